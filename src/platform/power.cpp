#include "zuvo/power.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "zuvo/log.h"

namespace zuvo::platform {

namespace {
QString outcome_text(const ProgramOutcome& o) {
    if (!o.started) return QStringLiteral("not installed");
    if (o.timed_out) return QStringLiteral("timed out");
    const QString err = QString::fromLocal8Bit(o.err).trimmed();
    return err.isEmpty() ? QStringLiteral("exit code %1").arg(o.exit_code) : err.section(QLatin1Char('\n'), 0, 0);
}
}  // namespace

LinuxPower::LinuxPower(ProgramRunner& runner, int ms_per_second)
    : runner_(runner), ms_per_second_(std::max(1, ms_per_second)) {}

LinuxPower::~LinuxPower() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

PowerOutcome LinuxPower::run(const QString& program, const QStringList& args) {
    const ProgramOutcome o = runner_.run(program, args, 10000);
    if (o.succeeded()) return {true, QString()};
    return {false, program + QStringLiteral(": ") + outcome_text(o)};
}

PowerOutcome LinuxPower::lock() {
    if (!runner_.find(QStringLiteral("loginctl")).isEmpty()) {
        const PowerOutcome o = run(QStringLiteral("loginctl"), {QStringLiteral("lock-session")});
        if (o.ok) return o;
    }
    if (!runner_.find(QStringLiteral("xdg-screensaver")).isEmpty())
        return run(QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")});
    return {false, QStringLiteral("no screen locker")};
}

PowerOutcome LinuxPower::sleep() {
    return run(QStringLiteral("systemctl"), {QStringLiteral("suspend")});
}

PowerOutcome LinuxPower::sign_out() {
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (session.isEmpty()) return {false, QStringLiteral("no login session")};
    return run(QStringLiteral("loginctl"), {QStringLiteral("terminate-session"), session});
}

PowerOutcome LinuxPower::restart(int delay_seconds) {
    return countdown(delay_seconds, QStringLiteral("reboot"));
}

PowerOutcome LinuxPower::shutdown(int delay_seconds) {
    return countdown(delay_seconds, QStringLiteral("poweroff"));
}

PowerOutcome LinuxPower::countdown(int delay_seconds, const QString& verb) {
    if (runner_.find(QStringLiteral("systemctl")).isEmpty())
        return {false, QStringLiteral("systemctl: not installed")};
    std::lock_guard<std::mutex> lock(mutex_);
    // A new request replaces a pending one.
    const unsigned gen = ++generation_;
    pending_ = true;
    wake_.notify_all();
    threads_.emplace_back(&LinuxPower::wait_and_fire, this, std::max(0, delay_seconds) * ms_per_second_,
                          verb, gen);
    return {true, QString()};
}

void LinuxPower::wait_and_fire(int delay_ms, const QString& verb, unsigned generation) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool replaced = wake_.wait_for(lock, std::chrono::milliseconds(delay_ms),
                                         [&] { return generation_ != generation; });
    if (replaced) return;
    pending_ = false;
    lock.unlock();
    const PowerOutcome o = run(QStringLiteral("systemctl"), {verb});
    if (!o.ok) log_line(QStringLiteral("[POWER]"), verb + QStringLiteral(" failed: ") + o.error);
}

PowerOutcome LinuxPower::cancel_shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return {false, QStringLiteral("nothing pending")};
    pending_ = false;
    ++generation_;
    wake_.notify_all();
    return {true, QString()};
}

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

namespace {
Power& live_power() {
    static SystemProgramRunner runner;
    static LinuxPower p(runner);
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
