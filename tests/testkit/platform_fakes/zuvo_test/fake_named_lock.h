#pragma once
#include "zuvo/named_lock.h"

namespace zuvo::platform {

// Markers in memory: held elsewhere on request, scripted failures, a call log.
class FakeNamedLocks : public NamedLocks {
public:
    LockOutcome acquire(const QString& name) override;
    void release(const QString& name) override;

    void hold_elsewhere(const QString& name, bool held = true);
    void fail(const QString& name, const QString& error);  // empty error clears it
    bool holds(const QString& name) const;
    std::vector<QString> calls() const;  // "acquire NAME", "release NAME"

private:
    mutable std::mutex mutex_;
    std::set<QString> mine_, elsewhere_;
    std::map<QString, QString> failures_;
    std::vector<QString> calls_;
};

}  // namespace zuvo::platform
