#include "zuvo/store_lock.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "zuvo/kept_file.h"
#include "zuvo/log.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zuvo {

namespace {

// The lock file is removed by its holder before it lets go, so none lies about at rest; a
// writer that got the lock of a file removed meanwhile takes the new one instead.
void give(long long fd, const QString& path) {
    if (fd < 0) return;
#ifdef _WIN32
    (void)path;
    CloseHandle(reinterpret_cast<HANDLE>(fd));
#else
    ::unlink(QFile::encodeName(path).constData());
    ::close(int(fd));  // closing drops the lock
#endif
}

#ifndef _WIN32
// Whether `fd` is still the file at `path` (not one its last holder removed).
bool still_there(int fd, const QByteArray& path) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
#endif

// Opens the lock file and takes it, waiting up to `wait_ms`; -1 when it cannot be had.
long long take(const QString& path, int wait_ms) {
    if (path.isEmpty()) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    auto pause = std::chrono::microseconds(200);
    const auto wait = [&] {
        if (std::chrono::steady_clock::now() >= until) {
            log_line(QStringLiteral("[Store]"),
                     QStringLiteral("%1 stayed locked by another process; going on without the lock").arg(path));
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(16000));
        return true;
    };
#ifdef _WIN32
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    for (;;) {
        OVERLAPPED o{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) return reinterpret_cast<long long>(h);
        if (!wait()) {
            CloseHandle(h);
            return -1;
        }
    }
#else
    const QByteArray native = QFile::encodeName(path);
    for (;;) {
        // No folder (nothing stored yet), or one that cannot be written: the write says so itself.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (still_there(fd, native)) return fd;
                break;  // taken from a holder that removed it: the new file
            }
            if (!wait()) {
                ::close(fd);
                return -1;
            }
        }
        ::close(fd);
    }
#endif
}

}  // namespace

QString store_lock_path(const QString& store) {
    const QFileInfo f(store);
    return f.path() + QStringLiteral("/.") + f.fileName() + QStringLiteral(".lock");
}

StoreLock::StoreLock(const QString& store, int wait_ms)
    : path_(store.isEmpty() ? QString() : store_lock_path(store)), fd_(take(path_, wait_ms)) {}

StoreLock::~StoreLock() { give(fd_, path_); }

StoreMutex::StoreMutex(std::function<QString()> store) : store_(std::move(store)) {}

StoreMutex::~StoreMutex() { give(fd_, path_); }

void StoreMutex::lock() {
    m_.lock();
    if (depth_++ == 0) {
        try {
            const QString store = store_ ? store_() : QString();
            path_ = store.isEmpty() ? QString() : store_lock_path(store);
            fd_ = take(path_, 5000);
        } catch (...) {
            fd_ = -1;
        }
    }
}

void StoreMutex::unlock() {
    if (--depth_ == 0) {
        give(fd_, path_);
        fd_ = -1;
    }
    m_.unlock();
}

quint64 store_check(const QByteArray& bytes) { return kept::check_of(bytes.constData(), bytes.size()); }

}  // namespace zuvo
