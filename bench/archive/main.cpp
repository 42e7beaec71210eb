// bench_archive [MB]: builds a tree of about MB megabytes (default 300: text, binary-ish and
// random files in nested folders), then times file_compress and file_extract beside
// `zip -r` and `unzip`, and prints the time ratios and this process's peak memory.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <random>
#include <sys/resource.h>

#include "quorvane.h"

namespace {

class NoOpen : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl&) {}
};

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

qint64 make_tree(const QString& root, qint64 target) {
    std::mt19937_64 rng(42);
    qint64 written = 0;
    int n = 0;
    const QByteArray words = "lorem ipsum dolor sit amet zuvo office tool archive benchmark data line ";
    while (written < target) {
        const QString dir = root + QString("/d%1/s%2").arg(n % 17).arg(n % 5);
        QDir().mkpath(dir);
        QFile f(dir + QString("/f%1.%2").arg(n).arg(n % 3 == 0 ? "txt" : n % 3 == 1 ? "bin" : "dat"));
        if (!f.open(QIODevice::WriteOnly)) return written;
        const qint64 size = 4096 + qint64(rng() % (4 << 20));
        QByteArray chunk(int(std::min<qint64>(size, 1 << 20)), '\0');
        qint64 left = size;
        while (left > 0) {
            for (int i = 0; i < chunk.size(); i += 8) {
                const quint64 r = rng();
                if (n % 3 == 0) {
                    for (int k = 0; k < 8 && i + k < chunk.size(); ++k) chunk[i + k] = words[int((r >> (k * 8)) % 7 + i % (words.size() - 8))];
                } else if (n % 3 == 1) {
                    for (int k = 0; k < 8 && i + k < chunk.size(); ++k) chunk[i + k] = char((r >> (k * 8)) & 0x0F);
                } else {
                    memcpy(chunk.data() + i, &r, size_t(std::min(8, chunk.size() - i)));
                }
            }
            const qint64 w = std::min<qint64>(left, chunk.size());
            f.write(chunk.constData(), w);
            left -= w;
        }
        written += size;
        ++n;
    }
    return written;
}

double run_timed(const QString& program, const QStringList& args, const QString& cwd) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 mb = argc > 1 ? QString(argv[1]).toLongLong() : 300;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    NoOpen no_open;
    QDesktopServices::setUrlHandler("file", &no_open, "open");
    quorvane::load();

    const QString root = home.path() + "/work";
    QDir().mkpath(root);
    QDir::setCurrent(root);
    const qint64 bytes = make_tree(root + "/tree", mb << 20);
    std::printf("tree_mb %.1f\n", double(bytes) / (1 << 20));
    const double rss_before = peak_rss_mb();

    QElapsedTimer t;
    t.start();
    const QString packed = quorvane::file_compress(root + "/tree", "ours.zip", "zip");
    const double ours_c = t.elapsed() / 1000.0;
    if (!packed.startsWith("✅")) std::fprintf(stderr, "%s\n", packed.toUtf8().constData());
    const double zip_c = run_timed("zip", {"-r", "-q", "theirs.zip", "tree"}, root);

    t.restart();
    const QString unpacked = quorvane::file_extract(root + "/ours.zip", root + "/out_ours");
    const double ours_x = t.elapsed() / 1000.0;
    if (!unpacked.startsWith("✅")) std::fprintf(stderr, "%s\n", unpacked.toUtf8().constData());
    const double unzip_x = run_timed("unzip", {"-q", "theirs.zip", "-d", "out_theirs"}, root);

    std::printf("compress_s %.2f zip_r_s %.2f compress_ratio %.2f\n", ours_c, zip_c, ours_c / zip_c);
    std::printf("extract_s %.2f unzip_s %.2f extract_ratio %.2f\n", ours_x, unzip_x, ours_x / unzip_x);
    std::printf("archive_mb ours %.1f zip %.1f\n", QFileInfo(root + "/ours.zip").size() / 1048576.0,
                QFileInfo(root + "/theirs.zip").size() / 1048576.0);
    std::printf("peak_rss_mb %.1f (after building the tree %.1f)\n", peak_rss_mb(), rss_before);
    std::printf("targets: ratio <= 1.5, rss < 100 MB\n");
    QDesktopServices::unsetUrlHandler("file");
    return 0;
}

#include "main.moc"
