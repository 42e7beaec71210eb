#pragma once
// One-shot reminders: a scheduled task that shows one toast at a given minute (the Windows
// Task Scheduler and toast notifier; a systemd user timer and notify-send on Linux), with a
// fake for tests.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zuvo::platform {

class ReminderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ToastReminder {
    QString name;     // scheduled task name; registering the same name again replaces it
    QDateTime at;     // local time, used to the minute
    QString message;  // toast text, shown verbatim
    QString app_id;   // notifier id
};

class ReminderScheduler {
public:
    virtual ~ReminderScheduler() = default;
    // Registers the reminder; throws ReminderError when it cannot be registered.
    virtual void schedule_toast(const ToastReminder& reminder) = 0;
};

// Registers through Windows PowerShell's scheduled-task cmdlets. The program is run directly
// (no shell) and waited for at most `timeout_ms`; its output and exit code are not examined.
class PowerShellReminderScheduler : public ReminderScheduler {
public:
    struct Options {
        QString program = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
        int timeout_ms = 10000;
    };
    PowerShellReminderScheduler() = default;
    explicit PowerShellReminderScheduler(Options options) : options_(std::move(options)) {}
    void schedule_toast(const ToastReminder& reminder) override;

    // The arguments given to the program: -NoProfile -ExecutionPolicy Bypass -Command <script>.
    static QStringList arguments(const ToastReminder& reminder);
    // The registration script. The message travels only as base64 data inside an encoded
    // command, so no title can change what runs.
    static QString registration_script(const ToastReminder& reminder);
    // The toast command that the scheduled task runs (before encoding).
    static QString toast_command(const QString& message, const QString& app_id);

private:
    Options options_;
};

// A transient systemd user timer that runs notify-send at the minute, both run through the
// program runner. The timer carries the reminder's name, so registering the same name again
// stops the earlier timer first. Without systemd-run, notify-send or a user manager to talk to,
// the registration fails with the reason.
class SystemdReminderScheduler : public ReminderScheduler {
public:
    struct Options {
        int timeout_ms = 10000;  // per program run
    };
    SystemdReminderScheduler() = default;
    explicit SystemdReminderScheduler(Options options) : options_(options) {}
    void schedule_toast(const ToastReminder& reminder) override;

    // The systemd-run arguments: the unit, the calendar time, the session variables the
    // notification needs (DISPLAY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS when set), then
    // `notify_send` with the message as one argument of its own.
    static QStringList arguments(const ToastReminder& reminder, const QString& notify_send);

private:
    Options options_;
};

// Where no scheduler exists: every registration fails with a plain reason.
class UnavailableReminderScheduler : public ReminderScheduler {
public:
    void schedule_toast(const ToastReminder& reminder) override;
};

// The process-wide scheduler: PowerShell on Windows, systemd on Linux, unavailable elsewhere,
// unless a test installed another.
ReminderScheduler& reminders();
void set_reminders(ReminderScheduler* scheduler);  // nullptr restores the system one

}  // namespace zuvo::platform
