#include "zuvo/user_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "zuvo/log.h"

namespace zuvo {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString system_error(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Why `dir` cannot serve as a folder, from what lies there instead; empty when it is a folder
// (or a link to one) or nothing is there yet.
QString not_a_folder(const QString& dir) {
    struct stat st {};
    if (::lstat(native(dir).constData(), &st) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("%1: %2").arg(dir, system_error(errno));
    if (S_ISDIR(st.st_mode)) return QString();
    if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        if (::stat(native(dir).constData(), &to) == 0) {
            if (S_ISDIR(to.st_mode)) return QString();
            return QStringLiteral("%1 is a link to %2, which is no folder").arg(dir, QFile::symLinkTarget(dir));
        }
        const int e = errno;
        if (e == ENOENT) return QStringLiteral("%1 is a link to %2, which does not exist").arg(dir, QFile::symLinkTarget(dir));
        return QStringLiteral("%1 is a link that cannot be followed: %2").arg(dir, system_error(e));
    }
    if (S_ISREG(st.st_mode)) return QStringLiteral("%1 is a file, not a folder").arg(dir);
    return QStringLiteral("%1 is not a folder").arg(dir);
}

// Folders whose files were looked over in this process.
std::mutex private_mutex;
QSet<QString>& looked_over() {
    static auto* s = new QSet<QString>;  // outlives threads still saving at exit
    return *s;
}

// The files directly in `dir` that this user owns and others may read become owner-only.
void tighten_files(const QString& dir) {
    const uid_t me = ::geteuid();
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& n : names) {
        const QByteArray path = native(dir + QLatin1Char('/') + n);
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && (st.st_mode & 077))
            ::chmod(path.constData(), st.st_mode & 0700);  // a read-only or mode-less file system refuses: left
    }
}

bool empty_dir(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Copies one regular file to `to` (new), flushed to the disk; *error names the side that failed.
bool copy_file(const QString& from, const QString& to, mode_t mode, QString* error) {
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = QStringLiteral("%1: %2").arg(from, system_error(errno));
        return false;
    }
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0700);
    if (out < 0) {
        *error = QStringLiteral("%1: %2").arg(to, system_error(errno));
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = QStringLiteral("%1: %2").arg(from, system_error(errno));
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buf + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                *error = QStringLiteral("%1: %2").arg(to, system_error(put < 0 ? errno : ENOSPC));
                ok = false;
            } else {
                done += put;
            }
        }
        if (!ok) break;
    }
    if (ok && ::fsync(out) != 0) {
        *error = QStringLiteral("%1: %2").arg(to, system_error(errno));
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        *error = QStringLiteral("%1: %2").arg(to, system_error(errno));
        ok = false;
    }
    ::close(in);
    return ok;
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
            if (got < 0) {
                *error = QStringLiteral("%1: %2").arg(src, system_error(errno));
                return false;
            }
            if (::symlink(raw.left(int(got)).constData(), native(dst).constData()) != 0) {
                *error = QStringLiteral("%1: %2").arg(dst, system_error(errno));
                return false;
            }
        } else if (S_ISREG(st.st_mode)) {
            if (!copy_file(src, dst, st.st_mode, error)) return false;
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

bool make_private_folder(const QString& dir, const QString& tag, QString* error) {
    const QString odd = not_a_folder(dir);
    if (!odd.isEmpty()) {
        if (error) *error = odd;
        return false;
    }
    const QByteArray path = native(dir);
    struct stat st {};
    bool made = false;
    if (::stat(path.constData(), &st) != 0) {
        const QString parent = QFileInfo(dir).absolutePath();
        if ((!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) ||
            (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) || ::stat(path.constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode)) {
            const int e = errno ? errno : ENOTDIR;
            if (error) *error = QStringLiteral("cannot create the folder %1: %2").arg(dir, system_error(e));
            return false;
        }
        made = true;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(private_mutex);
        if (!looked_over().contains(dir)) {
            looked_over().insert(dir);
            first = true;
        }
    }
    // Only a folder of this user's that lets others in is changed: one that is read-only,
    // another user's or on a file system without modes is used as it is.
    const bool open = (st.st_mode & 077) && st.st_uid == ::geteuid();
    if (open && ::chmod(path.constData(), 0700) != 0 && first)
        log_line(tag, QStringLiteral("%1 could not be made private: %2").arg(dir, system_error(errno)));
    if (!made && (first || open)) tighten_files(dir);
    return true;
}

QString user_data_dir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/zuvo"));
}

QString user_data_folder(const QString& name, const QString& beside, const QString& tag, QString* error) {
    const QString data = user_data_dir();
    QString data_error;
    const bool data_ok = make_private_folder(data, tag, &data_error);
    const QString target = data + QLatin1Char('/') + name;
    const QString old = beside.isEmpty() ? QString() : QDir::cleanPath(QDir(beside).absoluteFilePath(name));
    struct stat st {};
    if (!old.isEmpty() && old != target && ::lstat(native(old).constData(), &st) == 0) {
        const QString left = QStringLiteral("%1 beside the program left as it is: ").arg(old);
        if (S_ISLNK(st.st_mode)) {
            log_line(tag, left + QStringLiteral("it is a link"));
        } else if (S_ISDIR(st.st_mode) && st.st_uid != ::geteuid()) {
            log_line(tag, left + QStringLiteral("it belongs to another user"));
        } else if (S_ISDIR(st.st_mode)) {
            // Until a move has completed, the records stay where they are and are used there.
            auto stay = [&](const QString& line) {
                log_line(tag, line);
                QString ignored;
                make_private_folder(old, tag, &ignored);
                return old;
            };
            const QString unusable = data_ok ? not_a_folder(target) : data_error;
            if (!unusable.isEmpty()) return stay(QStringLiteral("%1 beside the program stays in use: %2").arg(old, unusable));
            const QFileInfo there(target);
            if (there.exists() && !(there.isDir() && !there.isSymLink() && empty_dir(target))) {
                log_line(tag, left + QStringLiteral("%1 holds this user's data").arg(target));
            } else {
                if (there.exists()) ::rmdir(native(target).constData());
                QString why;
                bool old_stays = false;
                if (!move_folder(old, target, &why, &old_stays))
                    return stay(QStringLiteral("%1 could not be moved to %2: %3; it stays in use there").arg(old, target, why));
                log_line(tag, QStringLiteral("moved %1 to %2").arg(old, target) +
                                  (old_stays ? QStringLiteral(" (copied; the old folder could not be removed)") : QString()));
            }
        }
    }
    if (!data_ok) {
        if (error) *error = data_error;
        return QString();
    }
    if (!make_private_folder(target, tag, error)) return QString();
    return target;
}

}  // namespace zuvo
