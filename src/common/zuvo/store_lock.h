#pragma once
// Locks that every process of this user shares on one store: a hidden lock file beside the store
// (".<name>.lock") held with flock from a writer's read to its write, so two processes that
// read, change and write the same file never undo each other's change. The holder removes the
// file as it lets go; the kernel drops the lock when its holder ends, however it ends.
#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>

namespace zuvo {

// The lock file of `store`.
QString store_lock_path(const QString& store);

// Held for a scope: waits for the store's lock (other processes, and other threads of this one
// holding their own StoreLock on it). Not recursive: a thread holding one does not take a
// second on the same store. A lock that stays taken longer than `wait_ms` (a process stopped
// while it held it) or a lock file that cannot be made is given up: the scope then goes on
// without it, said once on the console.
class StoreLock {
public:
    explicit StoreLock(const QString& store, int wait_ms = 5000);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    QString path_;
    long long fd_ = -1;
};

// A long-lived lock of one store for std::lock_guard and std::unique_lock: this process's
// threads in turn (recursive on one thread), and while any holds it, the store's lock file
// for the other processes. `store` names the store's file at each first lock (it may follow
// HOME); an empty name locks this process only.
class StoreMutex {
public:
    explicit StoreMutex(std::function<QString()> store);
    ~StoreMutex();
    StoreMutex(const StoreMutex&) = delete;
    StoreMutex& operator=(const StoreMutex&) = delete;
    void lock();
    void unlock();

private:
    std::recursive_mutex m_;
    int depth_ = 0;
    std::function<QString()> store_;
    QString path_;
    long long fd_ = -1;
};

// A 64-bit check of a file's bytes: tells a store a writer last saw from one written since.
quint64 store_check(const QByteArray& bytes);

}  // namespace zuvo
