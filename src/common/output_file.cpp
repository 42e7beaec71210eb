#include "zuvo/output_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t creation_mask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return mode_t(mask & 0777);
            }
    }
    return 022;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The part at `part` is still the file behind `fd`.
bool still_ours(int fd, const QByteArray& part) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(part.constData(), &named) == 0 && same_file(held, named);
}

// Renames without ever replacing what stands at `to`: EEXIST when something does.
int rename_keeping(const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // File systems without the flag: a hard link fails where a name stands.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    // Neither (FAT): a look just before the rename is all there is.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

}  // namespace

QString errno_text(int e, const QString& path) {
    return QStringLiteral("[Errno %1] %2: '%3'").arg(e).arg(QString::fromLocal8Bit(std::strerror(e)), path);
}

QString output_part_name(const QString& file_name, int slot) {
    const QByteArray name = file_name.toUtf8();
    quint64 h = 0xcbf29ce484222325ull;
    for (const char c : name) h = (h ^ quint64(uchar(c))) * 0x100000001b3ull;
    // At most 32 bytes of the name, cut where a character begins.
    int keep = std::min<int>(name.size(), 32);
    while (keep > 0 && keep < name.size() && (uchar(name[keep]) & 0xC0) == 0x80) --keep;
    return QStringLiteral(".~") + QString::fromUtf8(name.left(keep)) + QLatin1Char('.') +
           QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0')) + (slot > 0 ? QStringLiteral("-%1").arg(slot) : QString()) +
           QStringLiteral(".part");
}

OutputFile::OutputFile(const QString& path, Existing existing) : existing_(existing) {
    QFileInfo info(path);
    // A link is written through, as any editor saving over it does.
    if (info.isSymLink() && !info.symLinkTarget().isEmpty()) info = QFileInfo(info.symLinkTarget());
    path_ = info.absoluteFilePath();
}

QString OutputFile::slot_path(int slot) const {
    const QFileInfo info(path_);
    return info.absolutePath() + QLatin1Char('/') + output_part_name(info.fileName(), slot);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(int e, const QString& about, const QString& extra) {
    errno_ = e;
    error_ = errno_text(e, about) + extra;
    return false;
}

bool OutputFile::open() {
    discard();
    // Slot by slot: the first one no writer holds is taken (created, or a part left by a killed
    // write taken over); parts of later slots no writer holds are left-overs and go.
    int first_error = 0;
    for (int slot = 0; slot < PART_SLOTS; ++slot) {
        const QString at = slot_path(slot);
        const QByteArray part = native(at);
        const bool taking = fd_ < 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int fd = ::open(part.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (taking ? O_CREAT : 0), 0600);
            if (fd < 0) {
                // Nothing there (a slot past the taken one), or a link: no part of ours.
                if (taking && errno != ELOOP && !first_error) first_error = errno;
                break;
            }
            // The lock says a writer is at work: one left by a killed write is free again.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && taking && !first_error) first_error = errno;
                ::close(fd);
                break;
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                break;
            }
            // Another writer may have put the part in place or removed it between the open and the lock.
            if (!still_ours(fd, part)) {
                ::close(fd);
                continue;
            }
            if (!taking) {
                ::unlink(part.constData());
                ::close(fd);
                break;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (::ftruncate(fd, 0) != 0) {
                if (!first_error) first_error = errno;
                ::unlink(part.constData());
                ::close(fd);
                break;
            }
            fd_ = fd;
            part_ = at;
            break;
        }
        // A folder that takes no file fails every slot alike.
        if (fd_ < 0 && first_error && first_error != EEXIST && first_error != EISDIR) return fail(first_error, path_);
    }
    if (fd_ < 0) return fail(EBUSY, path_, QStringLiteral(" (too many writes of this file at once)"));
    // A replaced file keeps its mode; a new one gets what the creation mask allows.
    struct stat old {};
    const bool replacing = ::stat(native(path_).constData(), &old) == 0 && S_ISREG(old.st_mode);
    ::fchmod(fd_, replacing ? (old.st_mode & 07777) : (0666 & ~creation_mask()));
    errno_ = 0;
    error_.clear();
    return true;
}

bool OutputFile::write(const QByteArray& bytes) {
    if (fd_ < 0) return fail(EBADF, path_);
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno, path_);
        }
        if (n == 0) return fail(ENOSPC, path_);
        p += n;
        left -= n;
    }
    return true;
}

OutputFile::Put OutputFile::commit() { return commit_as(path_); }

OutputFile::Put OutputFile::commit_as(const QString& path) {
    if (fd_ < 0) {
        if (error_.isEmpty()) fail(EBADF, path);
        return Put::Failed;
    }
    const QByteArray part = native(part_);
    const QString target = QFileInfo(path).absoluteFilePath();
    if (::fsync(fd_) != 0) {
        fail(errno, target);
        return Put::Failed;
    }
    if (!still_ours(fd_, part)) {
        fail(ENOENT, part_, QStringLiteral(" (the unfinished file was replaced or removed)"));
        return Put::Failed;
    }
    const QByteArray to = native(target);
    const int e = existing_ == Existing::Keep ? rename_keeping(part, to) : (::rename(part.constData(), to.constData()) == 0 ? 0 : errno);
    if (e == EEXIST && existing_ == Existing::Keep) {
        fail(EEXIST, target);
        return Put::Exists;
    }
    if (e != 0) {
        fail(e, target);
        return Put::Failed;
    }
    ::close(fd_);
    fd_ = -1;
    path_ = target;
    errno_ = 0;
    error_.clear();
    return Put::Done;
}

bool OutputFile::commit_free(const std::function<QString(int)>& name, int from) {
    auto taken = [](const QString& p) {
        struct stat st {};
        return ::lstat(native(p).constData(), &st) == 0;
    };
    for (int n = from; n < from + 100000; ++n) {
        const QString candidate = name(n);
        if (taken(candidate)) continue;
        const Put put = commit_as(candidate);
        if (put == Put::Done) return true;
        if (put == Put::Failed) return false;
    }
    return fail(EEXIST, name(from));
}

void OutputFile::discard() {
    if (fd_ < 0) return;
    const QByteArray part = native(part_);
    if (still_ours(fd_, part)) ::unlink(part.constData());
    ::close(fd_);
    fd_ = -1;
}

bool write_output_file(const QString& path, const QByteArray& data, QString* error) {
    OutputFile out(path);
    const bool ok = out.open() && out.write(data) && out.commit() == OutputFile::Put::Done;
    if (!ok && error) *error = out.error();
    return ok;
}

}  // namespace zuvo
