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
    // Runs the system's own shutdown command now and waits for it (Windows gives its usual
    // 10 s). Ok once the command ran, whatever its exit status; not ok when it could not start.
    virtual PowerOutcome shutdown_now() = 0;
};

// The machine's own power commands, chosen by os_name() at each call:
//   Windows: shutdown /s, /r, /l and /a (the system keeps the countdown), rundll32 for lock
//            and sleep;
//   macOS:   osascript to System Events for shut down, restart and log out, pmset for lock
//            and sleep;
//   others:  systemd and logind (systemctl, loginctl), xdg-screensaver as the locker's fallback.
// Off Windows the countdown runs here and the command fires when it ends.
class SystemPower : public Power {
public:
    // `ms_per_second` scales the countdown (tests run it in milliseconds).
    explicit SystemPower(ProgramRunner& runner, int ms_per_second = 1000);
    ~SystemPower() override;
    PowerOutcome lock() override;
    PowerOutcome sleep() override;
    PowerOutcome sign_out() override;
    PowerOutcome restart(int delay_seconds) override;
    PowerOutcome shutdown(int delay_seconds) override;
    PowerOutcome cancel_shutdown() override;
    PowerOutcome shutdown_now() override;

private:
    PowerOutcome run(const QString& program, const QStringList& args);
    PowerOutcome timed(int delay_seconds, const QString& windows_flag, const QString& mac_words,
                       const QString& systemctl_verb);
    PowerOutcome countdown(int delay_seconds, const QString& program, const QStringList& args);
    void wait_and_fire(int delay_ms, const QString& program, const QStringList& args, unsigned generation);

    ProgramRunner& runner_;
    int ms_per_second_;
    std::mutex mutex_;
    std::condition_variable wake_;
    unsigned generation_ = 0;
    bool pending_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// The process-wide power actions: the live machine unless a test installed another.
Power& power();
void set_power(Power* p);  // nullptr restores the live machine

}  // namespace zuvo::platform
