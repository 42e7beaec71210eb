#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "zuvo_test/fake_login_start.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/wait.h"

#include "wakerun/wakerun.h"
#include "zuvo/log.h"
#include "zuvo/login_start.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"

namespace {

namespace pf = zuvo::platform;

struct Console {
    QStringList lines;
    Console() { zuvo::set_log_sink([this](const QString& l) { lines << l; }); }
    ~Console() { zuvo::set_log_sink({}); }
};

// Start at login as on Windows, over a fake Run key.
class OnWindows : public ::testing::Test {
protected:
    void SetUp() override {
        pf::set_os_name(QStringLiteral("Windows"));
        pf::set_login_start(&key);
        qunsetenv("ZUVO_BACKGROUND");
    }
    void TearDown() override {
        pf::set_os_name(QString());
        pf::set_login_start(nullptr);
        qunsetenv("ZUVO_BACKGROUND");
    }
    pf::FakeLoginStart key;
    Console console;
};

QString exe() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

TEST(Autostart, BackgroundLaunchTakesOnlyTheExactFlagOrTheVariableOne) {
    struct Case { QStringList argv; const char* env; bool want; };
    const Case cases[] = {
        {{"zuvo", "--background"}, nullptr, true},
        {{"zuvo", "--background=1"}, nullptr, false},
        {{"zuvo", "--Background"}, nullptr, false},
        {{"zuvo"}, "1", true},
        {{"zuvo"}, "true", false},
        {{"zuvo"}, "", false},
        {{"zuvo"}, " 1", false},
        {{"zuvo"}, nullptr, false},
    };
    for (const Case& c : cases) {
        if (c.env) qputenv("ZUVO_BACKGROUND", c.env);
        else qunsetenv("ZUVO_BACKGROUND");
        EXPECT_EQ(wakerun::is_background_launch(c.argv), c.want) << c.argv.join(' ').toStdString() << " env=" << (c.env ? c.env : "-");
    }
    qunsetenv("ZUVO_BACKGROUND");
    // Without a list, the process's own arguments (the test runner has no such flag).
    EXPECT_FALSE(wakerun::is_background_launch());
}

TEST(Autostart, LaunchCommandIsTheQuotedProgramWithTheFlagLast) {
    EXPECT_EQ(wakerun::launch_command(), '"' + exe() + "\" --background");
    EXPECT_EQ(wakerun::launch_command(true), '"' + exe() + "\" --background");
    EXPECT_EQ(wakerun::launch_command(false), '"' + exe() + '"');
}

TEST_F(OnWindows, EnableWritesTheValueAndReplacesAnOlderOne) {
    key.put("ZUVO", "\"C:\\Old\\zuvo.exe\" --background");
    EXPECT_TRUE(wakerun::is_enabled());  // an older location still counts as on
    EXPECT_EQ(*wakerun::registered_command(), "\"C:\\Old\\zuvo.exe\" --background");
    EXPECT_TRUE(wakerun::enable());
    EXPECT_EQ(key.values().at("ZUVO"), wakerun::launch_command(true));
    EXPECT_TRUE(wakerun::enable(false));
    EXPECT_EQ(key.values().at("ZUVO"), wakerun::launch_command(false));
    EXPECT_TRUE(wakerun::is_enabled());
    EXPECT_TRUE(console.lines.isEmpty());
}

TEST_F(OnWindows, DisableRemovesTheValueAndAMissingOneCountsAsDone) {
    key.put("ZUVO", "x");
    EXPECT_TRUE(wakerun::disable());
    EXPECT_FALSE(wakerun::is_enabled());
    EXPECT_FALSE(wakerun::registered_command().has_value());
    EXPECT_TRUE(wakerun::disable());  // never there: true, silent
    EXPECT_TRUE(console.lines.isEmpty());
}

TEST_F(OnWindows, FailuresAnswerFalseWithTheirLine) {
    key.put("ZUVO", "x");
    key.fail_reads("[WinError 5] Access is denied");
    EXPECT_FALSE(wakerun::is_enabled());
    EXPECT_FALSE(wakerun::registered_command().has_value());
    EXPECT_TRUE(console.lines.isEmpty());
    key.fail_writes("[WinError 5] Access is denied");
    EXPECT_FALSE(wakerun::enable());
    EXPECT_EQ(key.values().at("ZUVO"), "x");  // left as it was
    key.fail_removes("[WinError 5] Access is denied");
    EXPECT_FALSE(wakerun::disable());
    EXPECT_EQ(console.lines, QStringList({"[Autostart] enable: [WinError 5] Access is denied",
                                          "[Autostart] disable: [WinError 5] Access is denied"}));
}

TEST_F(OnWindows, FlagsSwitchAndReportInstallWinning) {
    EXPECT_TRUE(wakerun::handle_cli_flags(QStringList{"zuvo", "--uninstall-startup", "--install-startup"}));
    EXPECT_EQ(key.values().at("ZUVO"), wakerun::launch_command(true));
    EXPECT_TRUE(wakerun::handle_cli_flags(QStringList{"zuvo", "--uninstall-startup"}));
    EXPECT_TRUE(key.values().empty());
    key.fail_writes("denied");
    EXPECT_TRUE(wakerun::handle_cli_flags(QStringList{"zuvo", "--install-startup"}));
    key.fail_removes("denied");
    EXPECT_TRUE(wakerun::handle_cli_flags(QStringList{"zuvo", "--uninstall-startup"}));
    EXPECT_FALSE(wakerun::handle_cli_flags(QStringList{"zuvo", "--background", "--install-startup=1"}));
    EXPECT_EQ(console.lines, QStringList({"[ZUVO] Windows startup ON", "[ZUVO] Windows startup OFF",
                                          "[Autostart] enable: denied", "[ZUVO] startup ON nahi ho paya",
                                          "[Autostart] disable: denied", "[ZUVO] startup OFF nahi ho paya"}));
}

TEST(Autostart, OffWindowsEveryOperationAnswersFalseAndTouchesNothing) {
    pf::set_os_name(QStringLiteral("Linux"));
    pf::FakeLoginStart key;
    key.put("ZUVO", "x");
    pf::set_login_start(&key);
    Console console;
    EXPECT_FALSE(wakerun::is_enabled());
    EXPECT_FALSE(wakerun::registered_command().has_value());
    EXPECT_FALSE(wakerun::enable());
    EXPECT_FALSE(wakerun::disable());
    EXPECT_TRUE(console.lines.isEmpty());
    EXPECT_TRUE(wakerun::handle_cli_flags(QStringList{"zuvo", "--install-startup"}));
    EXPECT_TRUE(wakerun::handle_cli_flags(QStringList{"zuvo", "--uninstall-startup"}));
    EXPECT_EQ(console.lines, QStringList({"[ZUVO] startup ON nahi ho paya", "[ZUVO] startup OFF nahi ho paya"}));
    EXPECT_EQ(key.values().at("ZUVO"), "x");
    pf::set_login_start(nullptr);
    pf::set_os_name(QString());
    // The machine's own backend off Windows writes nothing either.
    EXPECT_FALSE(pf::SystemLoginStart().set("ZUVO", "x").ok);
}

TEST(Autostart, SpawnStartsTheProgramDetachedInBackgroundMode) {
    pf::FakeProgramRunner runner;
    runner.install(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    pf::set_program_runner(&runner);
    Console console;
    EXPECT_TRUE(wakerun::spawn_background());
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_TRUE(runner.calls()[0].detached);
    EXPECT_EQ(runner.calls()[0].program, exe());
    EXPECT_EQ(runner.calls()[0].args, QStringList{"--background"});
    pf::FakeProgramRunner refusing;
    pf::set_program_runner(&refusing);
    EXPECT_FALSE(wakerun::spawn_background());
    pf::set_program_runner(nullptr);
    ASSERT_EQ(console.lines.size(), 1);
    EXPECT_TRUE(console.lines[0].startsWith("[Autostart] spawn: could not start ")) << console.lines[0].toStdString();
}

TEST(Autostart, SpawnStartsARealDetachedChild) {
    QTemporaryDir dir;
    const QString mark = dir.filePath("spawned");
    qputenv("WAKERUN_SPAWN_MARK", mark.toLocal8Bit());
    EXPECT_TRUE(wakerun::spawn_background());
    qunsetenv("WAKERUN_SPAWN_MARK");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return QFileInfo::exists(mark); }, 10000));
    QFile f(mark);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "--background\n");
}

}  // namespace
