// File operations: copy, move, delete (trash or for good) and rename.
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal.h"
#include "quorvane.h"
#include "zuvo/output_file.h"
#include "zuvo/text.h"
#include "zuvo/trash.h"

namespace quorvane {

using zuvo::u8;

namespace {

[[noreturn]] void fail_errno(int e, const QString& path) {
    throw std::runtime_error("[Errno " + std::to_string(e) + "] " + std::strerror(e) + ": '" + u8(path) + "'");
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A destination found beyond the working folder counts only when it is a folder.
QString resolve_destination(const QString& destination) {
    const QString found = _resolve_path(destination);
    if (found.isEmpty()) return destination;
    if (QFileInfo::exists(destination)) return found;
    return QFileInfo(found).isDir() ? found : destination;
}

bool same_file(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::stat(native(a).constData(), &sa) != 0 || ::stat(native(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A descriptor closed on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies one file's content, its times and its mode (links followed), written whole beside the
// target and put in place once complete: a copy that fails half way leaves the target as it
// was. With `replace` false a target that stands (or appears meanwhile) is never replaced.
void copy_file_with_times(const QString& source, const QString& target, bool replace = true) {
    if (same_file(source, target))
        throw std::runtime_error("'" + u8(source) + "' and '" + u8(target) + "' are the same file");
    Fd in{::open(native(source).constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) fail_errno(errno, source);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) fail_errno(errno, source);
    if (S_ISDIR(st.st_mode)) fail_errno(EISDIR, source);
    zuvo::OutputFile out(target, replace ? zuvo::OutputFile::Existing::Replace : zuvo::OutputFile::Existing::Keep);
    if (!out.open()) throw std::runtime_error(u8(out.error()));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_errno(errno, source);
        }
        if (!out.write(QByteArray::fromRawData(buf, int(n)))) throw std::runtime_error(u8(out.error()));
    }
    ::fchmod(out.fd(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd(), times);
    if (out.commit() != zuvo::OutputFile::Put::Done) throw std::runtime_error(u8(out.error()));
}

void make_parents_of(const QString& target) {
    const QString folder = folder_part(target);
    if (folder.isEmpty()) return;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder '" + u8(folder) + "'");
}

// Copies a tree into `target` (made when missing); failures of single files are gathered.
void copy_tree(const QString& source, const QString& target, QStringList& errors) {
    if (!QFileInfo(target).isDir() && !QDir().mkpath(target)) {
        errors << QStringLiteral("cannot create the folder '") + target + QLatin1Char('\'');
        return;
    }
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString to = target + QLatin1Char('/') + e.fileName();
        if (e.isDir()) {
            copy_tree(e.filePath(), to, errors);
        } else {
            try {
                copy_file_with_times(e.filePath(), to);
            } catch (const std::exception& ex) {
                errors << QString::fromUtf8(ex.what());
            }
        }
    }
}

// Rename that never replaces an item already there.
bool rename_noreplace(const QString& from, const QString& to, int* error) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return false;
    }
#endif
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        *error = EEXIST;
        return false;
    }
    if (::rename(native(from).constData(), native(to).constData()) == 0) return true;
    *error = errno;
    return false;
}

// Removes a tree for good, stopping at the first item that cannot go.
void remove_tree(const QString& path) {
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink()) {
            remove_tree(e.filePath());
        } else if (::unlink(native(e.filePath()).constData()) != 0) {
            fail_errno(errno, e.filePath());
        }
    }
    if (::rmdir(native(path).constData()) != 0) fail_errno(errno, path);
}

void move_item(const QString& source, const QString& target) {
    const QFileInfo src(source);
    if (src.isDir() && !src.isSymLink()) {
        const QString s = QDir::cleanPath(src.absoluteFilePath());
        const QString t = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        if (t == s || t.startsWith(s + QLatin1Char('/')))
            throw std::runtime_error("Cannot move a directory '" + u8(source) + "' into itself '" + u8(target) + "'");
    }
    if (::rename(native(source).constData(), native(target).constData()) == 0) return;
    const int e = errno;
    if (e != EXDEV) fail_errno(e, source);
    // Another file system: copy, then remove the original.
    if (src.isDir() && !src.isSymLink()) {
        QStringList errors;
        copy_tree(source, target, errors);
        if (!errors.isEmpty()) throw std::runtime_error(u8(errors.join(QStringLiteral("; "))));
        remove_tree(source);
    } else {
        copy_file_with_times(source, target);
        if (::unlink(native(source).constData()) != 0) fail_errno(errno, source);
    }
}

}  // namespace

QString file_copy(const QString& source, const QString& destination, bool overwrite) {
    const QString src = _resolve_path(source);
    const QString dst = resolve_destination(destination);
    if (src.isEmpty()) return QStringLiteral("❌ Source nahi mila: ") + source;
    try {
        if (dst.isEmpty()) throw std::runtime_error("[Errno 2] No such file or directory: ''");
        const bool into = QFileInfo(dst).isDir();
        if (QFileInfo(src).isDir()) {
            const QString target = into ? join_path(dst, final_name(src)) : dst;
            if (QFileInfo::exists(target) && !overwrite) fail_errno(EEXIST, target);
            const QString s = QDir::cleanPath(QFileInfo(src).absoluteFilePath());
            const QString t = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
            if (t == s || t.startsWith(s + QLatin1Char('/')))
                throw std::runtime_error("Cannot copy a folder into itself: '" + u8(target) + "'");
            if (QFileInfo::exists(target) && !QFileInfo(target).isDir()) fail_errno(ENOTDIR, target);
            QStringList errors;
            copy_tree(src, target, errors);
            if (!errors.isEmpty()) throw std::runtime_error(u8(errors.join(QStringLiteral("; "))));
            return QStringLiteral("✅ Folder copy ho gaya: ") + target;
        }
        if (!into) make_parents_of(dst);
        const QString target = into ? join_path(dst, final_name(src)) : dst;
        if (!overwrite && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) fail_errno(EEXIST, target);
        copy_file_with_times(src, target, overwrite);
        return QStringLiteral("✅ File copy ho gayi:\n  From: ") + src + QStringLiteral("\n  To:   ") + target;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString file_move(const QString& source, const QString& destination) {
    const QString src = _resolve_path(source);
    const QString dst = resolve_destination(destination);
    if (src.isEmpty()) return QStringLiteral("❌ Source nahi mila: ") + source;
    try {
        if (dst.isEmpty()) throw std::runtime_error("[Errno 2] No such file or directory: ''");
        const bool into = QFileInfo(dst).isDir();
        if (!into) make_parents_of(dst);
        QString target = dst;
        if (into) {
            target = join_path(dst, final_name(src));
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                throw std::runtime_error("Destination path '" + u8(target) + "' already exists");
        }
        move_item(src, target);
        return QStringLiteral("✅ Move ho gaya:\n  From: ") + src + QStringLiteral("\n  To:   ") + target;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString file_delete(const QString& path, bool to_recycle) {
    const QString p = _resolve_path(path);
    if (p.isEmpty()) return QStringLiteral("❌ File nahi mili: ") + path;
    try {
        if (to_recycle) {
            // The trash or nothing: a recycle request never deletes for good.
            if (!frame().has.trash) throw std::runtime_error("no trash on this system: the item was not deleted");
            const auto out = zuvo::platform::trash().move_to_trash(p);
            if (!out.ok) throw std::runtime_error(u8(out.error) + ": the item was not deleted");
            return QStringLiteral("✅ Recycle Bin mein bheja: ") + p;
        }
        const QFileInfo info(p);
        if (info.isDir() && !info.isSymLink()) {
            remove_tree(p);
            return QStringLiteral("✅ Folder delete ho gaya: ") + p;
        }
        if (::unlink(native(p).constData()) != 0) fail_errno(errno, p);
        return QStringLiteral("✅ File delete ho gayi: ") + p;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString file_rename(const QString& path, const QString& new_name) {
    const QString p = _resolve_path(path);
    if (p.isEmpty()) return QStringLiteral("❌ File nahi mili: ") + path;
    try {
        if (new_name.isEmpty() || new_name == QLatin1String(".") || new_name == QLatin1String("..") ||
            new_name.contains(QLatin1Char('/')) || new_name.contains(QLatin1Char('\\')) || new_name.contains(QChar(0)))
            throw std::runtime_error("new_name must be a plain name without folders: '" + u8(new_name) + "'");
        const QString target = join_path(folder_part(p), new_name);
        int e = 0;
        if (!rename_noreplace(p, target, &e)) fail_errno(e, target);
        return QStringLiteral("✅ Rename ho gaya: ") + final_name(p) + QStringLiteral(" → ") + new_name;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

}  // namespace quorvane
