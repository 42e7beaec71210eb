#include "zuvo/user_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "zuvo/log.h"

namespace zuvo {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString system_error(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

bool make_private(const QString& dir, QString* error) {
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        if (error) *error = QStringLiteral("cannot create the folder %1: %2").arg(dir, system_error(errno ? errno : ENOTDIR));
        return false;
    }
    if (::chmod(native(dir).constData(), 0700) != 0) {
        if (error) *error = QStringLiteral("cannot make the folder %1 private: %2").arg(dir, system_error(errno));
        return false;
    }
    return true;
}

bool empty_dir(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Copies the tree below `from` into the new folder `to`: folders, regular files and links.
bool copy_tree(const QString& from, const QString& to, QString* error) {
    if (::mkdir(native(to).constData(), 0700) != 0) {
        *error = QStringLiteral("%1: %2").arg(to, system_error(errno));
        return false;
    }
    const QStringList names = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        const QString src = from + QLatin1Char('/') + n, dst = to + QLatin1Char('/') + n;
        struct stat st {};
        if (::lstat(native(src).constData(), &st) != 0) {
            *error = QStringLiteral("%1: %2").arg(src, system_error(errno));
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copy_tree(src, dst, error)) return false;
        } else if (S_ISLNK(st.st_mode)) {
            QByteArray raw(4096, '\0');
            const ssize_t got = ::readlink(native(src).constData(), raw.data(), size_t(raw.size()));
            if (got < 0 || ::symlink(raw.left(int(got)).constData(), native(dst).constData()) != 0) {
                *error = QStringLiteral("%1: %2").arg(src, system_error(errno));
                return false;
            }
        } else if (S_ISREG(st.st_mode)) {
            QFile in(src);
            if (!in.copy(dst)) {
                *error = QStringLiteral("%1: %2").arg(src, in.errorString());
                return false;
            }
        }
        // Pipes, sockets and devices are not data: left behind.
    }
    return true;
}

// Moves the folder `old` to `target` (missing), across file systems too. False with *error
// when nothing was moved; `old_stays` when it was copied but could not be removed.
bool move_folder(const QString& old, const QString& target, QString* error, bool* old_stays) {
    *old_stays = false;
    if (::rename(native(old).constData(), native(target).constData()) == 0) return true;
    // Another file system, or a program folder this user may not change: copied, then removed.
    const QString part = target + QStringLiteral(".moving");
    QDir(part).removeRecursively();
    if (!copy_tree(old, part, error)) {
        QDir(part).removeRecursively();
        return false;
    }
    if (::rename(native(part).constData(), native(target).constData()) != 0) {
        *error = QStringLiteral("%1: %2").arg(target, system_error(errno));
        QDir(part).removeRecursively();
        return false;
    }
    *old_stays = !QDir(old).removeRecursively();
    return true;
}

}  // namespace

QString user_data_dir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/zuvo"));
}

QString user_data_folder(const QString& name, const QString& beside, const QString& tag, QString* error) {
    const QString data = user_data_dir();
    if (!make_private(data, error)) return QString();
    const QString target = data + QLatin1Char('/') + name;
    const QString old = beside.isEmpty() ? QString() : QDir::cleanPath(QDir(beside).absoluteFilePath(name));
    struct stat st {};
    if (!old.isEmpty() && old != target && ::lstat(native(old).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid()) {
        const QFileInfo there(target);
        if (there.exists() && !(there.isDir() && !there.isSymLink() && empty_dir(target))) {
            log_line(tag, QStringLiteral("%1 beside the program left as it is: %2 holds this user's data").arg(old, target));
        } else {
            if (there.exists()) ::rmdir(native(target).constData());
            QString why;
            bool old_stays = false;
            if (move_folder(old, target, &why, &old_stays)) {
                log_line(tag, QStringLiteral("moved %1 to %2").arg(old, target) +
                                  (old_stays ? QStringLiteral(" (copied; the old folder could not be removed)") : QString()));
            } else {
                log_line(tag, QStringLiteral("%1 could not be moved to %2: %3").arg(old, target, why));
            }
        }
    }
    if (!make_private(target, error)) return QString();
    return target;
}

}  // namespace zuvo
