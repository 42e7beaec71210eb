#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "dernwick/task_tools.h"
#include "dernwick/tasks.h"
#include "fixture.h"
#include "zuvo/program_runner.h"
#include "zuvo/reminders.h"
#include "zuvo/text.h"
#include <QCryptographicHash>
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/log_capture.h"

using namespace dernwick;
using zuvo::platform::PowerShellReminderScheduler;
using zuvo::platform::ToastReminder;

namespace {

class Reminders : public dernwick_test::TaskTest {
protected:
    // An executable that stands in for PowerShell.
    QString fake_program(const QByteArray& body) {
        const QString path = home().file(QStringLiteral("fake_powershell.sh"));
        home().write(QStringLiteral("fake_powershell.sh"), "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
};

const QString HOSTILE = QStringLiteral("Mom ko call karo'; Remove-Item C:\\ -Recurse; \"$(calc)\" `n ‘’ | % 💊");

QString decode_utf16le_base64(const QString& b64) {
    const QByteArray raw = QByteArray::fromBase64(b64.toLatin1());
    QString out;
    for (int i = 0; i + 1 < raw.size(); i += 2) out.append(QChar(ushort(uchar(raw[i]) | (uchar(raw[i + 1]) << 8))));
    return out;
}

TEST_F(Reminders, NamesTheTaskByTitleAndCutsTheMessage) {
    const QString long_title = QStringLiteral("💊").repeated(70);
    _set_reminder(QStringLiteral("Doctor appointment"), QStringLiteral("2026-12-15T19:00:00"));
    _set_reminder(long_title, QStringLiteral("2026-12-16T07:05"));
    const auto all = reminders_.scheduled();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, QStringLiteral("KESMAR_cd112bae"));  // same title, same name
    EXPECT_EQ(all[0].at, QDateTime(QDate(2026, 12, 15), QTime(19, 0)));
    EXPECT_EQ(all[0].message, QStringLiteral("KESMAR Reminder: Doctor appointment"));
    EXPECT_EQ(all[0].app_id, QStringLiteral("KESMAR"));
    EXPECT_EQ(all[1].message, QStringLiteral("KESMAR Reminder: ") + QStringLiteral("💊").repeated(60));
    EXPECT_EQ(all[1].at, QDateTime(QDate(2026, 12, 16), QTime(7, 5)));
}

TEST_F(Reminders, FailuresBecomeOneConsoleLine) {
    zuvo::test::LogCapture log;
    _set_reminder(QStringLiteral("x"), QStringLiteral("kal shaam"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Reminder] Invalid isoformat string: 'kal shaam'")));
    EXPECT_TRUE(reminders_.scheduled().empty());

    zuvo::platform::UnavailableReminderScheduler none;
    zuvo::platform::set_reminders(&none);
    _set_reminder(QStringLiteral("x"), QStringLiteral("2026-12-15T19:00:00"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Reminder] scheduled reminders need the Windows Task Scheduler")));
}

TEST_F(Reminders, PowerShellScriptCarriesTheTitleOnlyAsData) {
    ToastReminder r{QStringLiteral("KESMAR_0a1b2c3d"), QDateTime(QDate(2026, 12, 15), QTime(19, 0, 42)),
                    QStringLiteral("KESMAR Reminder: ") + HOSTILE, QStringLiteral("KESMAR")};
    const QStringList args = PowerShellReminderScheduler::arguments(r);
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args.mid(0, 4), (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"}));
    const QString script = args[4];
    EXPECT_TRUE(script.contains(QStringLiteral("New-ScheduledTaskTrigger -Once -At '12/15/2026 19:00'")));
    EXPECT_TRUE(script.contains(QStringLiteral("New-ScheduledTaskAction -Execute 'powershell.exe' -Argument '-WindowStyle Hidden -EncodedCommand ")));
    EXPECT_TRUE(script.contains(QStringLiteral("Register-ScheduledTask -TaskName 'KESMAR_0a1b2c3d' -Trigger $t -Action $a -Force | Out-Null")));
    // Nothing but the script's own literals: no quote, backtick or double quote from the title.
    EXPECT_EQ(script.count(QLatin1Char('\'')), 8);
    EXPECT_FALSE(script.contains(QLatin1Char('"')));
    EXPECT_FALSE(script.contains(QStringLiteral("calc")));

    const QRegularExpression enc(QStringLiteral("-EncodedCommand ([A-Za-z0-9+/=]+)'"));
    const auto m = enc.match(script);
    ASSERT_TRUE(m.hasMatch());
    const QString toast = decode_utf16le_base64(m.captured(1));
    EXPECT_EQ(toast, PowerShellReminderScheduler::toast_command(r.message, r.app_id));
    EXPECT_TRUE(toast.contains(QStringLiteral("GetTemplateContent(1)")));
    EXPECT_TRUE(toast.contains(QStringLiteral("GetElementsByTagName('text').Item(0).InnerText = $m")));
    EXPECT_TRUE(toast.contains(QStringLiteral("CreateToastNotifier('KESMAR')")));
    EXPECT_FALSE(toast.contains(QStringLiteral("calc")));
    const QRegularExpression data(QStringLiteral("FromBase64String\\('([A-Za-z0-9+/=]+)'\\)"));
    const auto d = data.match(toast);
    ASSERT_TRUE(d.hasMatch());
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(d.captured(1).toLatin1())), r.message);
}

TEST_F(Reminders, PowerShellRunsDirectlyAndIsBoundedInTime) {
    const QString out = home().file(QStringLiteral("args.bin"));
    PowerShellReminderScheduler recorder({fake_program("printf '%s\\0' \"$@\" > '" + out.toUtf8() + "'\necho noise\nexit 3\n"), 5000});
    zuvo::platform::set_reminders(&recorder);
    zuvo::test::LogCapture log;
    _set_reminder(HOSTILE, QStringLiteral("2026-12-15T19:00:00"));
    EXPECT_FALSE(log.contains(QStringLiteral("[Reminder]")));  // exit code and output are not examined
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> got = f.readAll().split('\0');
    ASSERT_EQ(got.size(), 6);  // five arguments and the empty tail
    EXPECT_EQ(QString::fromUtf8(got[4]),
              PowerShellReminderScheduler::registration_script(
                  {QStringLiteral("KESMAR_") + QString::fromLatin1(QCryptographicHash::hash(HOSTILE.toUtf8(), QCryptographicHash::Md5).toHex().left(8)),
                   QDateTime(QDate(2026, 12, 15), QTime(19, 0)), QStringLiteral("KESMAR Reminder: ") + zuvo::cut_chars(HOSTILE, 60),
                   QStringLiteral("KESMAR")}));

    PowerShellReminderScheduler hanging({fake_program("exec sleep 30\n"), 200});
    zuvo::platform::set_reminders(&hanging);
    _set_reminder(QStringLiteral("x"), QStringLiteral("2026-12-15T19:00:00"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Reminder] PowerShell timed out after 0.2 s")));

    PowerShellReminderScheduler missing({home().file(QStringLiteral("no/powershell.exe")), 5000});
    zuvo::platform::set_reminders(&missing);
    _set_reminder(QStringLiteral("x"), QStringLiteral("2026-12-15T19:00:00"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Reminder] cannot start PowerShell")));
}

// The Linux backend: a transient systemd user timer running notify-send, on the fake runner.
class SystemdReminders : public Reminders {
protected:
    void SetUp() override {
        Reminders::SetUp();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) saved_.emplace_back(v, qgetenv(v));
        qputenv("DISPLAY", ":7");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        zuvo::platform::set_program_runner(&runner_);
        zuvo::platform::set_reminders(&systemd_);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
        zuvo::platform::set_program_runner(nullptr);
        Reminders::TearDown();
    }
    void install_all() {
        for (const char* p : {"systemd-run", "systemctl", "notify-send"}) runner_.install(QString::fromLatin1(p));
    }
    std::vector<std::pair<const char*, QByteArray>> saved_;
    zuvo::platform::FakeProgramRunner runner_;
    zuvo::platform::SystemdReminderScheduler systemd_;
};

TEST_F(SystemdReminders, StopsTheSameNameThenStartsATimerWithTheMessageAsOneArgument) {
    install_all();
    zuvo::test::LogCapture log;
    const QString name = QStringLiteral("KESMAR_") +
                         QString::fromLatin1(QCryptographicHash::hash(HOSTILE.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(set_reminder_checked(HOSTILE, QStringLiteral("2026-12-15T19:00:42")));
    EXPECT_FALSE(log.contains(QStringLiteral("[Reminder]")));
    const auto calls = runner_.calls();
    ASSERT_EQ(calls.size(), 4u);
    for (int i : {0, 2}) {
        EXPECT_EQ(calls[i].program, QStringLiteral("/usr/bin/systemctl"));
        EXPECT_EQ(calls[i].args, (QStringList{"--user", "stop", name + ".timer"}));
    }
    const QStringList expected{"--user", "--unit=" + name, "--collect", "--quiet", "--on-calendar=2026-12-15 19:00:00",
                               "--timer-property=AccuracySec=1s", "--setenv=DISPLAY=:7",
                               "--setenv=DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus", "--",
                               "/usr/bin/notify-send", "--app-name=KESMAR", "--",
                               "KESMAR Reminder: " + zuvo::cut_chars(HOSTILE, 60)};
    for (int i : {1, 3}) {
        EXPECT_EQ(calls[i].program, QStringLiteral("/usr/bin/systemd-run"));
        EXPECT_EQ(calls[i].args, expected);
        EXPECT_EQ(calls[i].timeout_ms, 10000);
        EXPECT_FALSE(calls[i].detached);
    }
}

TEST_F(SystemdReminders, FailsHonestlyWithoutItsProgramsOrAUserManager) {
    zuvo::test::LogCapture log;
    const QString due = QStringLiteral("2026-12-15T19:00:00");
    QString why;
    EXPECT_FALSE(set_reminder_checked(QStringLiteral("x"), due, &why));
    EXPECT_EQ(why, QStringLiteral("systemd-run not found: reminders need systemd"));

    runner_.install(QStringLiteral("systemd-run"));
    EXPECT_FALSE(set_reminder_checked(QStringLiteral("x"), due, &why));
    EXPECT_EQ(why, QStringLiteral("notify-send not found (package libnotify-bin)"));

    install_all();
    runner_.script(QStringLiteral("systemd-run"), {"--user"},
                   zuvo::platform::program_failed(1, "Failed to connect to bus: No medium found\nmore\n"));
    EXPECT_FALSE(set_reminder_checked(QStringLiteral("x"), due, &why));
    EXPECT_EQ(why, QStringLiteral("systemd user timer not registered: Failed to connect to bus: No medium found"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Reminder] systemd user timer not registered: Failed to connect to bus")));

    zuvo::platform::ProgramOutcome hung;
    hung.started = true;
    hung.timed_out = true;
    runner_.script(QStringLiteral("systemd-run"), {"--user"}, hung);
    EXPECT_FALSE(set_reminder_checked(QStringLiteral("x"), due, &why));
    EXPECT_EQ(why, QStringLiteral("systemd-run timed out after 10 s"));

    // The task tool says so in its answer.
    EXPECT_TRUE(task_create(QStringLiteral("x"), QString(), QStringLiteral("kal")).endsWith(QStringLiteral("\n   ⚠️ Reminder set nahi hua")));
}

}  // namespace
