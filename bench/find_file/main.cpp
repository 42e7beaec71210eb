// bench_find_file [files]: a name that matches nothing, searched by the feature tools' file
// browser over a generated tree, against find(1) with the same root and the same pruning.
// Prints both times (best of three) and their ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "trevix/files.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // 100 folders of 10 sub-folders, files spread evenly; a pruned folder and a dot-folder too.
    int made = 0;
    for (int a = 0; made < files; ++a) {
        for (int b = 0; b < 10 && made < files; ++b) {
            const QString dir = QStringLiteral("%1/d%2/s%3").arg(root).arg(a).arg(b);
            QDir().mkpath(dir);
            for (int f = 0; f < 100 && made < files; ++f, ++made) {
                QFile(QStringLiteral("%1/file_%2.txt").arg(dir).arg(f)).open(QIODevice::WriteOnly);
            }
        }
    }
    for (const char* pruned : {"node_modules", ".git"}) {
        QDir().mkpath(root + "/d0/" + pruned);
        for (int f = 0; f < 200; ++f) QFile(QStringLiteral("%1/d0/%2/x%3").arg(root, pruned).arg(f)).open(QIODevice::WriteOnly);
    }
    const QString query = QStringLiteral("zz_matches_nothing");
    auto ours = [&] {
        const QString q = query.toLower();
        return trevix::FileBrowser::search({root}, [&](const QString& n) { return n.toLower().contains(q); }, true, 10);
    };
    auto theirs = [&] {
        QProcess p;
        p.start("find", {root, "(", "-name", ".*", "-o", "-name", "Windows", "-o", "-name", "System32", "-o", "-name",
                         "$Recycle.Bin", "-o", "-name", "node_modules", "-o", "-name", "__pycache__", ")", "-type", "d",
                         "-prune", "-o", "-type", "f", "-iname", "*" + query + "*", "-print"});
        p.waitForFinished(-1);
        return p.readAllStandardOutput();
    };
    auto best = [](auto fn) {
        double b = 1e18;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            fn();
            b = std::min(b, t.nsecsElapsed() / 1e6);
        }
        return b;
    };
    ours();
    theirs();  // warm the file-system cache for both
    const double a = best(ours), b = best(theirs);
    std::printf("files: %d\nfile_browser_ms: %.1f\nfind_ms: %.1f\nratio: %.2f (target <= 1.5)\n", made, a, b, a / b);
    return 0;
}
