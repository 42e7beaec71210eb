#pragma once
#include "zuvo/power.h"

namespace zuvo::platform {

// Records the actions asked for; does nothing.
class FakePower : public Power {
public:
    PowerOutcome lock() override;
    PowerOutcome sleep() override;
    PowerOutcome sign_out() override;
    PowerOutcome restart(int delay_seconds) override;
    PowerOutcome shutdown(int delay_seconds) override;
    PowerOutcome cancel_shutdown() override;
    PowerOutcome shutdown_now() override;

    std::vector<QString> calls() const;  // "lock", "sleep", "sign_out", "restart 15", "shutdown_now", ...
    bool pending() const;
    PowerOutcome answer{true, QString()};  // what the next actions answer

private:
    PowerOutcome record(const QString& call);
    mutable std::mutex mutex_;
    std::vector<QString> calls_;
    bool pending_ = false;
};

}  // namespace zuvo::platform
