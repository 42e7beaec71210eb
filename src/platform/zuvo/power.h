#pragma once
// Power actions: lock, sleep, sign out, and restart or shut down after a countdown that can
// be cancelled. They run only through here; tests install FakePower.
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "zuvo/program_runner.h"

namespace zuvo::platform {

struct PowerOutcome {
    bool ok = false;
    QString error;  // why not, when !ok
};

class Power {
public:
    virtual ~Power() = default;
    virtual PowerOutcome lock() = 0;
    virtual PowerOutcome sleep() = 0;
    virtual PowerOutcome sign_out() = 0;
    // Starts the countdown; the machine restarts or powers off when it ends.
    virtual PowerOutcome restart(int delay_seconds) = 0;
    virtual PowerOutcome shutdown(int delay_seconds) = 0;
    // Stops a pending restart or shutdown; not ok when none is pending.
    virtual PowerOutcome cancel_shutdown() = 0;
};

// logind and systemd through their command-line tools.
class LinuxPower : public Power {
public:
    // `ms_per_second` scales the countdown (tests run it in milliseconds).
    explicit LinuxPower(ProgramRunner& runner, int ms_per_second = 1000);
    ~LinuxPower() override;
    PowerOutcome lock() override;
    PowerOutcome sleep() override;
    PowerOutcome sign_out() override;
    PowerOutcome restart(int delay_seconds) override;
    PowerOutcome shutdown(int delay_seconds) override;
    PowerOutcome cancel_shutdown() override;

private:
    PowerOutcome run(const QString& program, const QStringList& args);
    PowerOutcome countdown(int delay_seconds, const QString& verb);
    void wait_and_fire(int delay_ms, const QString& verb, unsigned generation);

    ProgramRunner& runner_;
    int ms_per_second_;
    std::mutex mutex_;
    std::condition_variable wake_;
    unsigned generation_ = 0;
    bool pending_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// Records the actions asked for; does nothing.
class FakePower : public Power {
public:
    PowerOutcome lock() override;
    PowerOutcome sleep() override;
    PowerOutcome sign_out() override;
    PowerOutcome restart(int delay_seconds) override;
    PowerOutcome shutdown(int delay_seconds) override;
    PowerOutcome cancel_shutdown() override;

    std::vector<QString> calls() const;  // "lock", "sleep", "sign_out", "restart 15", ...
    bool pending() const;
    PowerOutcome answer{true, QString()};  // what the next actions answer

private:
    PowerOutcome record(const QString& call);
    mutable std::mutex mutex_;
    std::vector<QString> calls_;
    bool pending_ = false;
};

// The process-wide power actions: the live machine unless a test installed another.
Power& power();
void set_power(Power* p);  // nullptr restores the live machine

}  // namespace zuvo::platform
