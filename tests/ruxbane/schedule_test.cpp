// The daily update in cron (a fake crontab on a temp PATH), launchd and the Windows scheduler.
#include <QTemporaryDir>

#include "fixture.h"
#include "zuvo_test/fake_program_runner.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;

// A crontab that keeps its table in a file; FAKE_CRON_FAIL makes "-l" fail with that text.
const char* FAKE_CRONTAB = R"(#!/bin/sh
table="$FAKE_CRON_TABLE"
case "$1" in
  -l)
    if [ -n "$FAKE_CRON_FAIL" ]; then echo "$FAKE_CRON_FAIL" >&2; exit 1; fi
    if [ -f "$table" ]; then /bin/cat "$table"; else echo "no crontab for tester" >&2; exit 1; fi ;;
  -)
    /bin/cat > "$table"
    echo written >> "$table.writes" ;;
esac
)";

class Cron : public RuxbaneTest {
protected:
    void SetUp() override {
        RuxbaneTest::SetUp();
        old_path_ = qgetenv("PATH");
        bin_ = bin_dir_.path();
        table_ = bin_dir_.path() + "/table";
        QFile f(bin_ + "/crontab");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FAKE_CRONTAB);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin_.toUtf8());
        qputenv("FAKE_CRON_TABLE", table_.toUtf8());
        P::set_program_runner(&system_);
    }
    void TearDown() override {
        qputenv("PATH", old_path_);
        qunsetenv("FAKE_CRON_TABLE");
        qunsetenv("FAKE_CRON_FAIL");
        RuxbaneTest::TearDown();
    }
    QByteArray table() const {
        QFile f(table_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void set_table(const QByteArray& t) {
        QFile f(table_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(t);
    }
    bool written() const { return QFile::exists(table_ + ".writes"); }

    P::SystemProgramRunner system_;
    QTemporaryDir bin_dir_;
    QString bin_, table_;
    QByteArray old_path_;
};

const QByteArray OUR_LINE = "5 7 * * * /opt/zuvo/bin/ruxbane /opt/zuvo/bin/libruxbane.so --scheduled  # ZODIROD_IdizAzozora";

TEST_F(Cron, ScheduleKeepsTheUsersLinesAndOneOfOurs) {
    EXPECT_EQ(_schedule_daily_update(), "Daily game update scheduled at 03:00 via cron.");
    EXPECT_EQ(table(), "0 3 * * * /opt/zuvo/bin/ruxbane /opt/zuvo/bin/libruxbane.so --scheduled  # ZODIROD_IdizAzozora\n");
    set_table("MAILTO=me\n0 3 * * * old # ZODIROD_IdizAzozora\n0 1 * * * /usr/bin/backup\n"
              "1 1 * * * /opt/zuvo/bin/libruxbane.so --by-hand\n");
    EXPECT_EQ(_schedule_daily_update(7, 5), "Daily game update scheduled at 07:05 via cron.");
    EXPECT_EQ(_schedule_daily_update(7, 5), "Daily game update scheduled at 07:05 via cron.");
    EXPECT_EQ(table(), "MAILTO=me\n0 1 * * * /usr/bin/backup\n" + OUR_LINE + "\n");
    EXPECT_EQ(_get_schedule_status(),
              "Game update is scheduled: 5 7 * * * /opt/zuvo/bin/ruxbane /opt/zuvo/bin/libruxbane.so --scheduled");
}

TEST_F(Cron, PathsWithBlanksAndPercentAreQuoted) {
    set_run_paths("/home/a b/bin/ruxbane", "/home/a b/100%/it's/libruxbane.so");
    EXPECT_EQ(_schedule_daily_update(3, 0), "Daily game update scheduled at 03:00 via cron.");
    EXPECT_EQ(table(), "0 3 * * * '/home/a b/bin/ruxbane' '/home/a b/100\\%/it'\\''s/libruxbane.so' --scheduled  "
                       "# ZODIROD_IdizAzozora\n");
}

TEST_F(Cron, CancelRemovesOnlyOurLine) {
    EXPECT_EQ(_get_schedule_status(), "No scheduled game update found.");
    EXPECT_EQ(_cancel_scheduled_update(), "Scheduled update cancelled.");
    EXPECT_EQ(table(), "\n");
    set_table("0 1 * * * /usr/bin/backup\n1 1 * * * /opt/zuvo/bin/libruxbane.so --by-hand\n" + OUR_LINE + "\n");
    EXPECT_EQ(_cancel_scheduled_update(), "Scheduled update cancelled.");
    EXPECT_EQ(table(), "0 1 * * * /usr/bin/backup\n1 1 * * * /opt/zuvo/bin/libruxbane.so --by-hand\n");
}

TEST_F(Cron, FailingReadNeverReplacesTheTable) {
    set_table("0 1 * * * /usr/bin/backup\n");
    qputenv("FAKE_CRON_FAIL", "crontab: your account is locked");
    EXPECT_EQ(_schedule_daily_update(), "Scheduling failed: crontab: your account is locked");
    EXPECT_EQ(_cancel_scheduled_update(), "Cancel failed: crontab: your account is locked");
    EXPECT_EQ(_get_schedule_status(), "No scheduled game update found.");
    EXPECT_FALSE(written());
    EXPECT_EQ(table(), "0 1 * * * /usr/bin/backup\n");
}

TEST_F(Cron, NoCrontabCommand) {
    QFile::remove(bin_ + "/crontab");
    EXPECT_EQ(_schedule_daily_update().left(27), "Scheduling failed: [Errno 2");
    EXPECT_EQ(_cancel_scheduled_update().left(23), "Cancel failed: [Errno 2");
    EXPECT_EQ(_get_schedule_status(), "No scheduled game update found.");
}

using Scheduler = RuxbaneTest;

TEST_F(Scheduler, WindowsTaskArguments) {
    P::set_os_name("Windows");
    set_run_paths("C:\\Zuvo\\ruxbane.exe", "C:\\Zuvo\\ruxbane.dll");
    runner.install("schtasks");
    EXPECT_EQ(_schedule_daily_update(7, 5), "Daily game update scheduled at 07:05.");
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, QStringList({"/Delete", "/TN", "ZODIROD_IdizAzozora", "/F"}));
    // Runs as the user who registered it: no "/RL HIGHEST /RU SYSTEM".
    EXPECT_EQ(calls[1].args, QStringList({"/Create", "/TN", "ZODIROD_IdizAzozora", "/TR",
                                          "\"C:\\Zuvo\\ruxbane.exe\" \"C:\\Zuvo\\ruxbane.dll\" --scheduled", "/SC",
                                          "DAILY", "/ST", "07:05", "/F"}));
    runner.script("schtasks", {"/Create"}, P::program_failed(1, "ERROR: Access is denied.\r\n"));
    EXPECT_EQ(_schedule_daily_update(), "Scheduling failed: ERROR: Access is denied.");

    runner.script("schtasks", {"/Query"}, P::program_ok("\r\nFolder: \\\r\nTaskName: \\ZODIROD_IdizAzozora\r\n"
                                                        "Next Run Time:  1/2/2027 3:00:00 AM \r\nStatus: Ready\r\n"));
    EXPECT_EQ(_get_schedule_status(), "Game update scheduled. Next Run Time:  1/2/2027 3:00:00 AM");
    runner.script("schtasks", {"/Query"}, P::program_ok("Nazwa zadania: ZODIROD_IdizAzozora\r\n"));
    EXPECT_EQ(_get_schedule_status(), "Game update is scheduled.");
    runner.script("schtasks", {"/Query"}, P::program_failed(1));
    EXPECT_EQ(_get_schedule_status(), "No scheduled game update found.");
    EXPECT_EQ(_cancel_scheduled_update(), "Scheduled update cancelled.");
    runner.script("schtasks", {"/Delete"}, P::program_failed(1));
    EXPECT_EQ(_cancel_scheduled_update(), "No scheduled update found.");
    // A scheduler that cannot be started is the call's failure.
    P::FakeProgramRunner none;
    P::set_program_runner(&none);
    EXPECT_THROW(_get_schedule_status(), std::runtime_error);
    P::set_program_runner(&runner);
}

TEST_F(Scheduler, LaunchAgentFile) {
    P::set_os_name("Darwin");
    set_run_paths("/Applications/Zuvo & Co/ruxbane", "/Applications/Zuvo & Co/libruxbane.dylib");
    runner.install("launchctl");
    EXPECT_EQ(_cancel_scheduled_update(), "No scheduled update found.");
    EXPECT_TRUE(runner.calls().empty());
    EXPECT_EQ(_schedule_daily_update(7, 5), "Daily game update scheduled at 07:05 via launchd.");
    const QString plist = home().path() + "/Library/LaunchAgents/duz.avorodo.zavididuvaz.plist";
    EXPECT_EQ(home().read("Library/LaunchAgents/duz.avorodo.zavididuvaz.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\"\n"
              "  \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\"><dict>\n"
              "    <key>Label</key><string>duz.avorodo.zavididuvaz</string>\n"
              "    <key>ProgramArguments</key>\n"
              "    <array>\n"
              "        <string>/Applications/Zuvo &amp; Co/ruxbane</string>\n"
              "        <string>/Applications/Zuvo &amp; Co/libruxbane.dylib</string>\n"
              "        <string>--scheduled</string>\n"
              "    </array>\n"
              "    <key>StartCalendarInterval</key>\n"
              "    <dict>\n"
              "        <key>Hour</key><integer>7</integer>\n"
              "        <key>Minute</key><integer>5</integer>\n"
              "    </dict>\n"
              "    <key>RunAtLoad</key><false/>\n"
              "</dict></plist>");
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, QStringList({"unload", plist}));
    EXPECT_EQ(calls[1].args, QStringList({"load", plist}));
    EXPECT_EQ(_get_schedule_status(), "Game update is scheduled via launchd.");
    runner.script("launchctl", {"load"}, P::program_failed(5, "Load failed: 5: Input/output error\n"));
    EXPECT_EQ(_schedule_daily_update(), "Scheduling failed: Load failed: 5: Input/output error");
    EXPECT_EQ(_cancel_scheduled_update(), "Scheduled update cancelled.");
    EXPECT_FALSE(QFile::exists(plist));
    EXPECT_EQ(_get_schedule_status(), "No scheduled game update found.");
}

}  // namespace
}  // namespace ruxbane_test
