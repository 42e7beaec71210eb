#include "fuzz_common.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "zuvo/credentials.h"

namespace fuzz {

namespace {
QTemporaryDir* dir = nullptr;
}

void init() {
    if (dir) return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // In memory where there is such a place: the stores sync every write to disk.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    dir = new QTemporaryDir(base + QStringLiteral("/zuvo-fuzz-XXXXXX"));
    qputenv("HOME", dir->path().toUtf8());
    qunsetenv("GEMINI_API_KEY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QCoreApplication(argc, argv);
    zuvo::platform::set_credentials(new zuvo::platform::FakeCredentialStore());
    std::atexit([] { delete dir; });
}

QString home() { return dir->path(); }

void put_file(const QString& path, const uint8_t* data, size_t size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes(data, size));
}

void remove_dir(const QString& relative) {
    QDir d(home() + QLatin1Char('/') + relative);
    if (d.exists()) d.removeRecursively();
}

void drain_events() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace fuzz
