#include "zuvo/reminders.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <atomic>

#include "zuvo/program_runner.h"

namespace zuvo::platform {

namespace {

// PowerShell -EncodedCommand takes base64 of UTF-16LE text.
QString encode_command(const QString& command) {
    QByteArray utf16le;
    utf16le.reserve(command.size() * 2);
    for (const QChar c : command) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(utf16le.toBase64());
}

// Task names and app ids are expected to be plain; anything else is dropped rather than
// quoted, so they can never end a literal.
QString plain_name(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            if (c.unicode() < 128) out.append(c);
    return out;
}

}  // namespace

QString PowerShellReminderScheduler::toast_command(const QString& message, const QString& app_id) {
    const QString data = QString::fromLatin1(message.toUtf8().toBase64());
    return QStringLiteral(
               "$m = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('%1')); "
               "[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, "
               "ContentType = WindowsRuntime] | Out-Null; "
               "$x = [Windows.UI.Notifications.ToastNotificationManager]::GetTemplateContent(1); "
               "$x.GetElementsByTagName('text').Item(0).InnerText = $m; "
               "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('%2')"
               ".Show([Windows.UI.Notifications.ToastNotification]::new($x))")
        .arg(data, plain_name(app_id));
}

QString PowerShellReminderScheduler::registration_script(const ToastReminder& reminder) {
    const QString at = reminder.at.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
    const QString action_args = QStringLiteral("-WindowStyle Hidden -EncodedCommand ") +
                                encode_command(toast_command(reminder.message, reminder.app_id));
    return QStringLiteral(
               "$t = New-ScheduledTaskTrigger -Once -At '%1'; "
               "$a = New-ScheduledTaskAction -Execute 'powershell.exe' -Argument '%2'; "
               "Register-ScheduledTask -TaskName '%3' -Trigger $t -Action $a -Force | Out-Null")
        .arg(at, action_args, plain_name(reminder.name));
}

QStringList PowerShellReminderScheduler::arguments(const ToastReminder& reminder) {
    return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"), registration_script(reminder)};
}

void PowerShellReminderScheduler::schedule_toast(const ToastReminder& reminder) {
    if (!reminder.at.isValid()) throw ReminderError("reminder time is not a valid date-time");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(options_.program, arguments(reminder));
    if (!process.waitForStarted(options_.timeout_ms))
        throw ReminderError(("cannot start PowerShell: " + process.errorString()).toStdString());
    if (!process.waitForFinished(options_.timeout_ms)) {
        process.kill();
        process.waitForFinished(2000);
        throw ReminderError(QStringLiteral("PowerShell timed out after %1 s")
                                .arg(options_.timeout_ms / 1000.0)
                                .toStdString());
    }
    process.readAll();  // output is discarded
}

QStringList SystemdReminderScheduler::arguments(const ToastReminder& reminder, const QString& notify_send) {
    const QString unit = plain_name(reminder.name);
    QStringList args{QStringLiteral("--user"),
                     QStringLiteral("--unit=") + unit,
                     QStringLiteral("--collect"),
                     QStringLiteral("--quiet"),
                     QStringLiteral("--on-calendar=") + reminder.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:00")),
                     QStringLiteral("--timer-property=AccuracySec=1s")};
    // The user manager may not know the session the notification should reach.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) args << QStringLiteral("--setenv=%1=%2").arg(QLatin1String(name), value);
    }
    const QString app = plain_name(reminder.app_id);
    args << QStringLiteral("--") << notify_send;
    if (!app.isEmpty()) args << QStringLiteral("--app-name=") + app;
    args << QStringLiteral("--") << reminder.message;
    return args;
}

void SystemdReminderScheduler::schedule_toast(const ToastReminder& reminder) {
    if (!reminder.at.isValid()) throw ReminderError("reminder time is not a valid date-time");
    const QString unit = plain_name(reminder.name);
    if (unit.isEmpty()) throw ReminderError("reminder name is empty");
    ProgramRunner& runner = program_runner();
    const QString systemd_run = runner.find(QStringLiteral("systemd-run"));
    if (systemd_run.isEmpty()) throw ReminderError("systemd-run not found: reminders need systemd");
    const QString notify_send = runner.find(QStringLiteral("notify-send"));
    if (notify_send.isEmpty()) throw ReminderError("notify-send not found (package libnotify-bin)");

    // A timer of the same name is replaced: the old one is stopped (there may be none).
    const QString systemctl = runner.find(QStringLiteral("systemctl"));
    if (!systemctl.isEmpty())
        runner.run(systemctl, {QStringLiteral("--user"), QStringLiteral("stop"), unit + QStringLiteral(".timer")},
                   options_.timeout_ms);

    const ProgramOutcome out = runner.run(systemd_run, arguments(reminder, notify_send), options_.timeout_ms);
    if (!out.started) throw ReminderError("cannot start systemd-run");
    if (out.timed_out)
        throw ReminderError(QStringLiteral("systemd-run timed out after %1 s").arg(options_.timeout_ms / 1000.0).toStdString());
    if (out.exit_code != 0) {
        QString why = QString::fromUtf8(out.err).trimmed().section(QLatin1Char('\n'), 0, 0);
        if (why.isEmpty()) why = QStringLiteral("exit code %1").arg(out.exit_code);
        throw ReminderError(("systemd user timer not registered: " + why).toStdString());
    }
}

void UnavailableReminderScheduler::schedule_toast(const ToastReminder&) {
    throw ReminderError("scheduled reminders need the Windows Task Scheduler, not available here");
}

namespace {

ReminderScheduler& system_scheduler() {
#if defined(Q_OS_WIN)
    static PowerShellReminderScheduler instance;
#elif defined(Q_OS_LINUX)
    static SystemdReminderScheduler instance;
#else
    static UnavailableReminderScheduler instance;
#endif
    return instance;
}

std::atomic<ReminderScheduler*> installed_reminders{nullptr};

}  // namespace

ReminderScheduler& reminders() {
    ReminderScheduler* s = installed_reminders.load();
    return s ? *s : system_scheduler();
}

void set_reminders(ReminderScheduler* scheduler) { installed_reminders.store(scheduler); }

}  // namespace zuvo::platform
