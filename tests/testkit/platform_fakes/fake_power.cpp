#include "zuvo_test/fake_power.h"

namespace zuvo::platform {

PowerOutcome FakePower::record(const QString& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    return answer;
}

PowerOutcome FakePower::lock() { return record(QStringLiteral("lock")); }

PowerOutcome FakePower::sleep() { return record(QStringLiteral("sleep")); }

PowerOutcome FakePower::sign_out() { return record(QStringLiteral("sign_out")); }

PowerOutcome FakePower::restart(int delay_seconds) {
    const PowerOutcome o = record(QStringLiteral("restart %1").arg(delay_seconds));
    std::lock_guard<std::mutex> lock(mutex_);
    if (o.ok) pending_ = true;
    return o;
}

PowerOutcome FakePower::shutdown(int delay_seconds) {
    const PowerOutcome o = record(QStringLiteral("shutdown %1").arg(delay_seconds));
    std::lock_guard<std::mutex> lock(mutex_);
    if (o.ok) pending_ = true;
    return o;
}

PowerOutcome FakePower::shutdown_now() { return record(QStringLiteral("shutdown_now")); }

PowerOutcome FakePower::cancel_shutdown() {
    record(QStringLiteral("cancel_shutdown"));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return {false, QStringLiteral("nothing pending")};
    pending_ = false;
    return answer;
}

std::vector<QString> FakePower::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

bool FakePower::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

}  // namespace zuvo::platform
