#include "zuvo/power.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "zuvo/log.h"
#include "zuvo/os.h"

namespace zuvo::platform {

namespace {
QString outcome_text(const ProgramOutcome& o) {
    if (!o.started) return QStringLiteral("not installed");
    if (o.timed_out) return QStringLiteral("timed out");
    const QString err = QString::fromLocal8Bit(o.err).trimmed();
    return err.isEmpty() ? QStringLiteral("exit code %1").arg(o.exit_code) : err.section(QLatin1Char('\n'), 0, 0);
}
// osascript's arguments for one order to System Events.
QStringList system_events(const QString& words) {
    return {QStringLiteral("-e"), QStringLiteral("tell app \"System Events\" to ") + words};
}
}  // namespace

SystemPower::SystemPower(ProgramRunner& runner, int ms_per_second)
    : runner_(runner), ms_per_second_(std::max(1, ms_per_second)) {}

SystemPower::~SystemPower() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

PowerOutcome SystemPower::run(const QString& program, const QStringList& args) {
    const ProgramOutcome o = runner_.run(program, args, 10000);
    if (o.succeeded()) return {true, QString()};
    return {false, program + QStringLiteral(": ") + outcome_text(o)};
}

PowerOutcome SystemPower::lock() {
    if (is_windows()) return run(QStringLiteral("rundll32.exe"), {QStringLiteral("user32.dll,LockWorkStation")});
    if (is_mac()) return run(QStringLiteral("pmset"), {QStringLiteral("displaysleepnow")});
    if (!runner_.find(QStringLiteral("loginctl")).isEmpty()) {
        const PowerOutcome o = run(QStringLiteral("loginctl"), {QStringLiteral("lock-session")});
        if (o.ok) return o;
    }
    if (!runner_.find(QStringLiteral("xdg-screensaver")).isEmpty())
        return run(QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")});
    return {false, QStringLiteral("no screen locker")};
}

PowerOutcome SystemPower::sleep() {
    if (is_windows()) return run(QStringLiteral("rundll32.exe"), {QStringLiteral("powrprof.dll,SetSuspendState"), QStringLiteral("0,1,0")});
    if (is_mac()) return run(QStringLiteral("pmset"), {QStringLiteral("sleepnow")});
    return run(QStringLiteral("systemctl"), {QStringLiteral("suspend")});
}

PowerOutcome SystemPower::sign_out() {
    if (is_windows()) return run(QStringLiteral("shutdown"), {QStringLiteral("/l")});
    if (is_mac()) return run(QStringLiteral("osascript"), system_events(QStringLiteral("log out")));
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (session.isEmpty()) return {false, QStringLiteral("no login session")};
    return run(QStringLiteral("loginctl"), {QStringLiteral("terminate-session"), session});
}

PowerOutcome SystemPower::restart(int delay_seconds) {
    return timed(delay_seconds, QStringLiteral("/r"), QStringLiteral("restart"), QStringLiteral("reboot"));
}

PowerOutcome SystemPower::shutdown(int delay_seconds) {
    return timed(delay_seconds, QStringLiteral("/s"), QStringLiteral("shut down"), QStringLiteral("poweroff"));
}

PowerOutcome SystemPower::timed(int delay_seconds, const QString& windows_flag, const QString& mac_words,
                                const QString& systemctl_verb) {
    if (is_windows())
        return run(QStringLiteral("shutdown"), {windows_flag, QStringLiteral("/t"), QString::number(std::max(0, delay_seconds))});
    if (is_mac()) return countdown(delay_seconds, QStringLiteral("osascript"), system_events(mac_words));
    return countdown(delay_seconds, QStringLiteral("systemctl"), {systemctl_verb});
}

PowerOutcome SystemPower::shutdown_now() {
    QString program = QStringLiteral("systemctl");
    QStringList args{QStringLiteral("poweroff")};
    if (is_windows()) {
        program = QStringLiteral("shutdown");
        args = QStringList{QStringLiteral("/s"), QStringLiteral("/t"), QStringLiteral("10")};
    } else if (is_mac()) {
        program = QStringLiteral("osascript");
        args = system_events(QStringLiteral("shut down"));
    }
    RunOptions o;
    o.program = program;
    o.args = args;
    o.timeout_ms = -1;
    const ProgramOutcome out = runner_.run(o);
    if (!out.started) return {false, program + QStringLiteral(": not installed")};
    return {true, QString()};
}

PowerOutcome SystemPower::countdown(int delay_seconds, const QString& program, const QStringList& args) {
    if (runner_.find(program).isEmpty()) return {false, program + QStringLiteral(": not installed")};
    std::lock_guard<std::mutex> lock(mutex_);
    // A new request replaces a pending one.
    const unsigned gen = ++generation_;
    pending_ = true;
    wake_.notify_all();
    threads_.emplace_back(&SystemPower::wait_and_fire, this, std::max(0, delay_seconds) * ms_per_second_, program,
                          args, gen);
    return {true, QString()};
}

void SystemPower::wait_and_fire(int delay_ms, const QString& program, const QStringList& args, unsigned generation) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool replaced = wake_.wait_for(lock, std::chrono::milliseconds(delay_ms),
                                         [&] { return generation_ != generation; });
    if (replaced) return;
    pending_ = false;
    lock.unlock();
    const PowerOutcome o = run(program, args);
    if (!o.ok) log_line(QStringLiteral("[POWER]"), args.last() + QStringLiteral(" failed: ") + o.error);
}

PowerOutcome SystemPower::cancel_shutdown() {
    if (is_windows()) return run(QStringLiteral("shutdown"), {QStringLiteral("/a")});
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return {false, QStringLiteral("nothing pending")};
    pending_ = false;
    ++generation_;
    wake_.notify_all();
    return {true, QString()};
}

namespace {
Power& live_power() {
    static SystemProgramRunner runner;
    static SystemPower p(runner);
    return p;
}
std::atomic<Power*> installed_power{nullptr};
}  // namespace

Power& power() {
    Power* p = installed_power.load();
    return p ? *p : live_power();
}

void set_power(Power* p) { installed_power.store(p); }

}  // namespace zuvo::platform
