#include "zuvo/named_lock.h"

#include <QDir>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zuvo::platform {

namespace {

std::atomic<NamedLocks*> installed_locks{nullptr};

bool valid_name(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
        if (!ok) return false;
    }
    return true;
}

LockOutcome failed(const QString& error) { return {LockState::Failed, error}; }

}  // namespace

SystemNamedLocks::~SystemNamedLocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, h] : held_) {
#ifdef _WIN32
        CloseHandle(reinterpret_cast<HANDLE>(h));
#else
        ::close(int(h));
#endif
    }
}

QString SystemNamedLocks::lock_path(const QString& name) {
    if (!valid_name(name)) return {};
    // XDG_RUNTIME_DIR, else a folder Qt makes for this user alone (mode 0700, ownership checked).
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) return {};
    return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

LockOutcome SystemNamedLocks::acquire(const QString& name) {
    if (!valid_name(name)) return failed(QStringLiteral("invalid lock name"));
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.count(name)) return {LockState::Taken, {}};
#ifdef _WIN32
    HANDLE h = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
    const DWORD code = GetLastError();
    if (!h) return failed(QStringLiteral("CreateMutexW failed: %1").arg(code));
    if (code == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return {LockState::HeldElsewhere, {}};
    }
    held_[name] = reinterpret_cast<long long>(h);
    return {LockState::Taken, {}};
#else
    const QString path = lock_path(name);
    if (path.isEmpty()) return failed(QStringLiteral("no runtime folder for this user"));
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return failed(QStringLiteral("lock file is not this user's own file"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return {LockState::HeldElsewhere, {}};
        return failed(QString::fromLocal8Bit(std::strerror(e)));
    }
    held_[name] = fd;
    return {LockState::Taken, {}};
#endif
}

void SystemNamedLocks::release(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(name);
    if (it == held_.end()) return;
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(it->second));
#else
    ::close(int(it->second));  // closing the descriptor drops the lock; the file stays for the next holder
#endif
    held_.erase(it);
}

NamedLocks& named_locks() {
    static SystemNamedLocks system;
    NamedLocks* b = installed_locks.load();
    return b ? *b : system;
}

void set_named_locks(NamedLocks* backend) { installed_locks.store(backend); }

}  // namespace zuvo::platform
