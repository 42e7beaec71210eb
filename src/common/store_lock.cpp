#include "zuvo/store_lock.h"

#include <QDir>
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

void give(long long fd) {
    if (fd < 0) return;
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(fd));
#else
    ::close(int(fd));  // closing drops the lock
#endif
}

// Opens the lock file and takes it, waiting up to `wait_ms`; -1 when it cannot be had.
long long take(const QString& store, int wait_ms) {
    if (store.isEmpty()) return -1;
    const QString path = store_lock_path(store);
#ifdef _WIN32
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    const auto locked = [h] {
        OVERLAPPED o{};
        return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o) != 0;
    };
    const long long fd = reinterpret_cast<long long>(h);
#else
    const QByteArray native = QFile::encodeName(path);
    int raw = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The store's first write makes its folder: made here already, so the first two writers
    // take turns too.
    if (raw < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
        raw = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A folder that cannot be written: the write says so itself.
    if (raw < 0) return -1;
    const auto locked = [raw] { return ::flock(raw, LOCK_EX | LOCK_NB) == 0; };
    const long long fd = raw;
#endif
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    auto pause = std::chrono::microseconds(200);
    while (!locked()) {
        if (std::chrono::steady_clock::now() >= until) {
            give(fd);
            log_line(QStringLiteral("[Store]"),
                     QStringLiteral("%1 stayed locked by another process; going on without the lock").arg(path));
            return -1;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(16000));
    }
    return fd;
}

}  // namespace

QString store_lock_path(const QString& store) { return store + QStringLiteral(".lock"); }

StoreLock::StoreLock(const QString& store, int wait_ms) : fd_(take(store, wait_ms)) {}

StoreLock::~StoreLock() { give(fd_); }

StoreMutex::StoreMutex(std::function<QString()> store) : store_(std::move(store)) {}

StoreMutex::~StoreMutex() { give(fd_); }

void StoreMutex::lock() {
    m_.lock();
    if (depth_++ == 0) {
        try {
            fd_ = take(store_ ? store_() : QString(), 5000);
        } catch (...) {
            fd_ = -1;
        }
    }
}

void StoreMutex::unlock() {
    if (--depth_ == 0) {
        give(fd_);
        fd_ = -1;
    }
    m_.unlock();
}

quint64 store_check(const QByteArray& bytes) { return kept::check_of(bytes.constData(), bytes.size()); }

}  // namespace zuvo
