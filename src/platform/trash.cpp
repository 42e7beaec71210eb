#include "zuvo/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo::platform {

namespace {
std::atomic<Trash*> installed_trash{nullptr};

QString errno_text(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

bool make_private_dir(const QString& path) {
    if (QFileInfo(path).isDir()) return true;
    if (!QDir().mkpath(path)) return false;
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return true;
}
}  // namespace

HomeTrash::HomeTrash(QString data_home) : data_home_(std::move(data_home)) {}

QString HomeTrash::trash_dir() const {
    QString base = data_home_;
    if (base.isEmpty()) base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME", QDir::homePath());
        if (home.isEmpty()) return QString();
        base = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base) + QStringLiteral("/Trash");
}

bool HomeTrash::available() { return !trash_dir().isEmpty(); }

QString HomeTrash::backend_name() const { return QStringLiteral("freedesktop trash"); }

TrashOutcome HomeTrash::move_to_trash(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const QString dir = trash_dir();
    if (dir.isEmpty()) return {false, QStringLiteral("no home folder for the trash")};
    const QFileInfo item(path);
    if (!item.exists() && !item.isSymLink()) return {false, QStringLiteral("No such file or directory: ") + path};
    const QString absolute = QDir::cleanPath(item.absoluteFilePath());
    const QString files = dir + QStringLiteral("/files");
    const QString info = dir + QStringLiteral("/info");
    if (!make_private_dir(dir) || !make_private_dir(files) || !make_private_dir(info))
        return {false, QStringLiteral("cannot create the trash folder ") + dir};
    if (absolute == dir || dir.startsWith(absolute + QLatin1Char('/')))
        return {false, QStringLiteral("the trash cannot go into itself")};

    // Claim a free name through its .trashinfo file (created exclusively), then move.
    const QString name = item.fileName();
    const QString stem = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    const QString url_path = QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/"));
    const QByteArray content = QByteArrayLiteral("[Trash Info]\nPath=") + url_path.toUtf8() +
                               QByteArrayLiteral("\nDeletionDate=") +
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() +
                               QByteArrayLiteral("\n");
    for (int n = 1; n < 10000; ++n) {
        QString candidate = name;
        if (n > 1)
            candidate = (stem.isEmpty() || suffix.isEmpty() || name.startsWith(QLatin1Char('.')))
                            ? name + QStringLiteral(".%1").arg(n)
                            : stem + QStringLiteral(".%1.").arg(n) + suffix;
        const QString info_path = info + QLatin1Char('/') + candidate + QStringLiteral(".trashinfo");
        const QString target = files + QLatin1Char('/') + candidate;
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) continue;
        const QByteArray ip = QFile::encodeName(info_path);
        const int fd = ::open(ip.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {false, QStringLiteral("cannot write to the trash: ") + errno_text(errno)};
        }
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        if (!written) {
            ::unlink(ip.constData());
            return {false, QStringLiteral("cannot write to the trash")};
        }
        if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) != 0) {
            const int e = errno;
            ::unlink(ip.constData());
            if (e == EXDEV) return {false, QStringLiteral("the item is on another file system than the trash")};
            return {false, errno_text(e)};
        }
        return {true, QString()};
    }
    return {false, QStringLiteral("no free name in the trash")};
}

Trash& trash() {
    static HomeTrash home;
    Trash* t = installed_trash.load();
    return t ? *t : home;
}

void set_trash(Trash* t) { installed_trash.store(t); }

}  // namespace zuvo::platform
