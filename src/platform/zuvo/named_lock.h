#pragma once
// A named marker held by one process of the user's session until it releases it or ends:
// Windows: a named mutex (CreateMutexW, the handle kept open; ERROR_ALREADY_EXISTS means held).
// Elsewhere: flock on "<name>.lock" in the user's runtime folder (XDG_RUNTIME_DIR, or Qt's
// private per-user fallback), the descriptor kept open; the kernel drops the lock when the
// process ends. Tests install a FakeNamedLocks.
#include <QString>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace zuvo::platform {

enum class LockState {
    Taken,          // this process holds it now (or already did)
    HeldElsewhere,  // another holder has it
    Failed,         // the marker could not be made; `error` says why
};

struct LockOutcome {
    LockState state = LockState::Failed;
    QString error;
};

class NamedLocks {
public:
    virtual ~NamedLocks() = default;
    // Takes the marker `name` (letters, digits, "-", "_" and "." only) without waiting.
    virtual LockOutcome acquire(const QString& name) = 0;
    // Gives up a marker this process holds; nothing when it holds none.
    virtual void release(const QString& name) = 0;
};

class SystemNamedLocks : public NamedLocks {
public:
    ~SystemNamedLocks() override;
    LockOutcome acquire(const QString& name) override;
    void release(const QString& name) override;
    // The file behind `name` off Windows (empty for an invalid name or no runtime folder).
    static QString lock_path(const QString& name);

private:
    std::mutex mutex_;
    std::map<QString, long long> held_;  // name → descriptor or handle
};

NamedLocks& named_locks();
void set_named_locks(NamedLocks* backend);  // nullptr restores the system's

}  // namespace zuvo::platform
