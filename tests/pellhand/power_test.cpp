// Power actions and the program runner. Only recording runners are used: nothing here can
// lock, suspend or power off the machine.
#include <functional>
#include <gtest/gtest.h>

#include "zuvo/os.h"
#include "zuvo/power.h"
#include "zuvo/program_runner.h"
#include "zuvo_test/fake_power.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/wait.h"

using namespace zuvo::platform;

namespace {
bool called(const FakeProgramRunner& r, const QString& program, const QStringList& args) {
    for (const auto& c : r.calls())
        if (c.program == program && c.args == args) return true;
    return false;
}
}  // namespace

TEST(Power, LinuxActionsUseLogindAndSystemdArguments) {
    FakeProgramRunner runner;
    runner.install(QStringLiteral("loginctl"));
    runner.install(QStringLiteral("systemctl"));
    SystemPower power(runner, 1);

    EXPECT_TRUE(power.lock().ok);
    EXPECT_TRUE(called(runner, "loginctl", {"lock-session"}));
    EXPECT_TRUE(power.sleep().ok);
    EXPECT_TRUE(called(runner, "systemctl", {"suspend"}));

    qputenv("XDG_SESSION_ID", "c7");
    EXPECT_TRUE(power.sign_out().ok);
    EXPECT_TRUE(called(runner, "loginctl", {"terminate-session", "c7"}));
    qunsetenv("XDG_SESSION_ID");
    EXPECT_FALSE(power.sign_out().ok) << "no session to end";

    runner.script(QStringLiteral("systemctl"), {"suspend"}, program_failed(1, "Access denied\nmore"));
    const PowerOutcome o = power.sleep();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("systemctl: Access denied"));
}

TEST(Power, LockFallsBackToTheScreensaver) {
    FakeProgramRunner runner;
    runner.script(QStringLiteral("loginctl"), {"lock-session"}, program_failed(1));
    runner.install(QStringLiteral("xdg-screensaver"));
    SystemPower power(runner, 1);
    EXPECT_TRUE(power.lock().ok);
    EXPECT_TRUE(called(runner, "xdg-screensaver", {"lock"}));

    FakeProgramRunner bare;
    EXPECT_FALSE(SystemPower(bare, 1).lock().ok);
}

TEST(Power, CountdownFiresUnlessCancelled) {
    FakeProgramRunner runner;
    runner.install(QStringLiteral("systemctl"));
    SystemPower power(runner, 20);  // a "second" lasts 20 ms

    EXPECT_FALSE(power.cancel_shutdown().ok) << "nothing pending";
    ASSERT_TRUE(power.restart(15).ok);
    EXPECT_TRUE(power.cancel_shutdown().ok);
    EXPECT_FALSE(power.cancel_shutdown().ok);

    ASSERT_TRUE(power.shutdown(15).ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return called(runner, "systemctl", {"poweroff"}); }));
    EXPECT_FALSE(called(runner, "systemctl", {"reboot"})) << "the cancelled restart never fires";
    EXPECT_FALSE(power.cancel_shutdown().ok) << "already done";

    // A newer request replaces the pending one.
    runner.clear_calls();
    ASSERT_TRUE(power.restart(10).ok);
    ASSERT_TRUE(power.shutdown(1).ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return called(runner, "systemctl", {"poweroff"}); }));
    EXPECT_FALSE(zuvo::test::wait_until([&] { return called(runner, "systemctl", {"reboot"}); }, 400));
}

TEST(Power, CountdownNeedsSystemctl) {
    FakeProgramRunner runner;
    SystemPower power(runner, 1);
    EXPECT_FALSE(power.shutdown(15).ok);
    EXPECT_FALSE(power.cancel_shutdown().ok);
}

TEST(Power, EachSystemUsesItsOwnCommands) {
    using Act = std::function<PowerOutcome(Power&)>;
    const Act lock = [](Power& p) { return p.lock(); };
    const Act sleep = [](Power& p) { return p.sleep(); };
    const Act sign_out = [](Power& p) { return p.sign_out(); };
    const Act restart = [](Power& p) { return p.restart(15); };
    const Act shutdown = [](Power& p) { return p.shutdown(15); };
    const Act cancel = [](Power& p) { return p.cancel_shutdown(); };
    const Act now = [](Power& p) { return p.shutdown_now(); };
    const QString ev = QStringLiteral("tell app \"System Events\" to ");
    struct Case { const char* os; const char* what; Act act; QString program; QStringList args; };
    const Case cases[] = {
        {"Windows", "lock", lock, "rundll32.exe", {"user32.dll,LockWorkStation"}},
        {"Windows", "sleep", sleep, "rundll32.exe", {"powrprof.dll,SetSuspendState", "0,1,0"}},
        {"Windows", "sign out", sign_out, "shutdown", {"/l"}},
        {"Windows", "restart", restart, "shutdown", {"/r", "/t", "15"}},
        {"Windows", "shutdown", shutdown, "shutdown", {"/s", "/t", "15"}},
        {"Windows", "cancel", cancel, "shutdown", {"/a"}},
        {"Windows", "shutdown now", now, "shutdown", {"/s", "/t", "10"}},
        {"Darwin", "lock", lock, "pmset", {"displaysleepnow"}},
        {"Darwin", "sleep", sleep, "pmset", {"sleepnow"}},
        {"Darwin", "sign out", sign_out, "osascript", {"-e", ev + "log out"}},
        {"Darwin", "restart", restart, "osascript", {"-e", ev + "restart"}},
        {"Darwin", "shutdown", shutdown, "osascript", {"-e", ev + "shut down"}},
        {"Darwin", "shutdown now", now, "osascript", {"-e", ev + "shut down"}},
        {"Linux", "restart", restart, "systemctl", {"reboot"}},
        {"Linux", "shutdown", shutdown, "systemctl", {"poweroff"}},
        {"Linux", "shutdown now", now, "systemctl", {"poweroff"}},
    };
    for (const Case& c : cases) {
        set_os_name(QLatin1String(c.os));
        FakeProgramRunner runner;
        runner.install(c.program);
        SystemPower power(runner, 1);
        EXPECT_TRUE(c.act(power).ok) << c.os << " " << c.what;
        EXPECT_TRUE(zuvo::test::wait_until([&] { return !runner.calls().empty(); })) << c.os << " " << c.what;
        ASSERT_EQ(runner.calls().size(), 1u) << c.os << " " << c.what;
        EXPECT_EQ(runner.calls()[0].program, c.program) << c.os << " " << c.what;
        EXPECT_EQ(runner.calls()[0].args, c.args) << c.os << " " << c.what;
    }

    // Windows keeps the countdown itself: cancelling with none pending is its refusal.
    set_os_name(QStringLiteral("Windows"));
    FakeProgramRunner windows;
    windows.script(QStringLiteral("shutdown"), {"/a"}, program_failed(1116, "Unable to abort the system shutdown"));
    EXPECT_FALSE(SystemPower(windows, 1).cancel_shutdown().ok);
    // Shutting down now ignores the command's exit status, not a command that cannot start.
    set_os_name(QStringLiteral("Linux"));
    FakeProgramRunner refused;
    refused.script(QStringLiteral("systemctl"), {"poweroff"}, program_failed(1, "Access denied"));
    EXPECT_TRUE(SystemPower(refused, 1).shutdown_now().ok);
    FakeProgramRunner bare;
    EXPECT_FALSE(SystemPower(bare, 1).shutdown_now().ok);
    set_os_name(QString());
}

TEST(Power, FakeRecordsAndTracksThePendingCountdown) {
    FakePower fake;
    EXPECT_TRUE(fake.restart(15).ok);
    EXPECT_TRUE(fake.pending());
    EXPECT_TRUE(fake.cancel_shutdown().ok);
    EXPECT_FALSE(fake.cancel_shutdown().ok);
    EXPECT_EQ(fake.calls(), (std::vector<QString>{"restart 15", "cancel_shutdown", "cancel_shutdown"}));
}

TEST(ProgramRunner, RunsWithArgumentListsNotAShell) {
    SystemProgramRunner r;
    EXPECT_FALSE(r.find(QStringLiteral("sh")).isEmpty());
    EXPECT_TRUE(r.find(QStringLiteral("no-such-program-here")).isEmpty());

    // A shell would expand these; an argument list passes them through untouched.
    const ProgramOutcome o = r.run(QStringLiteral("printf"), {"%s|", "$HOME", "a b", "; echo x"}, 5000);
    ASSERT_TRUE(o.succeeded());
    EXPECT_EQ(o.out, QByteArray("$HOME|a b|; echo x|"));

    const ProgramOutcome failed = r.run(QStringLiteral("sh"), {"-c", "echo oops >&2; exit 3"}, 5000);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exit_code, 3);
    EXPECT_EQ(failed.err, QByteArray("oops\n"));

    const ProgramOutcome slow = r.run(QStringLiteral("sleep"), {"5"}, 100);
    EXPECT_TRUE(slow.timed_out);
    EXPECT_FALSE(slow.succeeded());

    EXPECT_FALSE(r.run(QStringLiteral("no-such-program-here"), {}, 1000).started);
    EXPECT_FALSE(r.start_detached(QStringLiteral("no-such-program-here"), {}, QString()));
}
