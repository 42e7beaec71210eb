#include "zuvo_test/fake_named_lock.h"

namespace zuvo::platform {

namespace {
LockOutcome failed(const QString& error) { return {LockState::Failed, error}; }
}  // namespace

LockOutcome FakeNamedLocks::acquire(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(QStringLiteral("acquire ") + name);
    auto f = failures_.find(name);
    if (f != failures_.end()) return failed(f->second);
    if (elsewhere_.count(name)) return {LockState::HeldElsewhere, {}};
    mine_.insert(name);
    return {LockState::Taken, {}};
}

void FakeNamedLocks::release(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(QStringLiteral("release ") + name);
    mine_.erase(name);
}

void FakeNamedLocks::hold_elsewhere(const QString& name, bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held) elsewhere_.insert(name);
    else elsewhere_.erase(name);
}

void FakeNamedLocks::fail(const QString& name, const QString& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error.isEmpty()) failures_.erase(name);
    else failures_[name] = error;
}

bool FakeNamedLocks::holds(const QString& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mine_.count(name) > 0;
}

std::vector<QString> FakeNamedLocks::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

}  // namespace zuvo::platform
