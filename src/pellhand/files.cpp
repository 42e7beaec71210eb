// Folder listings, size text and screenshots.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QSemaphore>
#include <QThread>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "internal.h"

namespace pellhand {

using detail::fail;
using detail::ok;

QString SHOT_DIR() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return QDir::cleanPath(pictures + QStringLiteral("/ZUVO Screenshots"));
}

namespace {

// Grabs the primary screen; must run on the GUI thread.
QImage grab_primary() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    const QRect g = screen->geometry();
    return screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

QString free_shot_name(const QDir& dir) {
    const QString stem = QStringLiteral("ZUVO_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = stem + QStringLiteral(".png");
    for (int i = 2; dir.exists(name); ++i) name = stem + QStringLiteral("_%1.png").arg(i);
    return dir.filePath(name);
}

bool is_image(const QFileInfo& fi) {
    static const QStringList kinds = {"png", "jpg", "jpeg", "bmp", "webp"};
    return fi.isFile() && kinds.contains(fi.suffix().toLower());
}

}  // namespace

ActionResult screenshot() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return fail(QStringLiteral("Screen capture ke liye display nahi hai"));
    QImage image;
    if (QThread::currentThread() == app->thread()) {
        image = grab_primary();
    } else {
        // Screens belong to the GUI thread. Waiting is bounded, so a GUI thread that is
        // itself waiting for this pool (or shutting down) cannot hang the job.
        struct Grab { QSemaphore ready; QImage image; };
        auto grab = std::make_shared<Grab>();
        QMetaObject::invokeMethod(app, [grab] {
            grab->image = grab_primary();
            grab->ready.release();
        }, Qt::QueuedConnection);
        if (!grab->ready.tryAcquire(1, timing().command_timeout_ms))
            return fail(QStringLiteral("Screenshot nahi le paya: screen ne jawab nahi diya"));
        image = grab->image;
    }
    if (image.isNull()) return fail(QStringLiteral("Screenshot nahi le paya: screen nahi mili"));

    const QString folder = SHOT_DIR();
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("Screenshots folder nahi bana: ") + folder);
    const QString path = free_shot_name(QDir(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return fail(QStringLiteral("Screenshot save nahi hua: ") + path);
    return ok(path);
}

std::vector<QString> list_screenshots(int n) {
    std::vector<QString> out;
    if (n <= 0) return out;
    QFileInfoList files = QDir(SHOT_DIR()).entryInfoList(QDir::Files);
    files.erase(std::remove_if(files.begin(), files.end(), [](const QFileInfo& fi) { return !is_image(fi); }),
                files.end());
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        if (ta != tb) return ta > tb;
        return a.fileName() > b.fileName();
    });
    for (const QFileInfo& fi : files) {
        if (int(out.size()) >= n) break;
        out.push_back(fi.absoluteFilePath());
    }
    return out;
}

std::vector<DirEntry> list_dir(const QString& folder) {
    const QFileInfo where(folder);
    if (folder.trimmed().isEmpty() || !where.isDir())
        throw std::runtime_error("folder not found: " + folder.toStdString());
    QDir dir(where.absoluteFilePath());
    if (!where.isReadable() || !where.isExecutable())
        throw std::runtime_error("folder not readable: " + folder.toStdString());
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                  QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    std::vector<DirEntry> rows;
    rows.reserve(size_t(infos.size()));
    for (const QFileInfo& fi : infos) {
        DirEntry e;
        e.name = fi.fileName();
        e.path = fi.absoluteFilePath();
        e.is_dir = fi.isDir();
        e.size = e.is_dir ? 0 : std::max<qint64>(0, fi.size());
        const QDateTime m = fi.lastModified();
        e.mtime = m.isValid() ? m.toMSecsSinceEpoch() / 1000.0 : 0.0;
        rows.push_back(std::move(e));
    }
    return rows;
}

QString human_size(qint64 bytes) {
    if (bytes < 1024) return QString::number(std::max<qint64>(0, bytes)) + QStringLiteral(" B");
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    for (;;) {
        // Round first, so 1023.96 KB reads "1.0 MB", not "1024.0 KB".
        const double shown = v >= 100 ? std::round(v) : std::round(v * 10) / 10;
        if (shown < 1024 || u == 5) {
            return (v >= 100 ? QString::number(shown, 'f', 0) : QString::number(shown, 'f', 1)) +
                   QLatin1Char(' ') + QLatin1String(units[u]);
        }
        v /= 1024.0;
        ++u;
    }
}

}  // namespace pellhand
