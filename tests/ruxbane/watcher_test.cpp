// Download status and the shutdown watcher on virtual time.
#include "fixture.h"
#include "zuvo_test/fake_program_runner.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;
using Watcher = RuxbaneTest;

TEST_F(Watcher, StatusText) {
    const QString steam = make_steam();
    EXPECT_EQ(_get_download_status(steam), "No active downloads or pending updates.");
    game("1", "Up", 4);
    EXPECT_EQ(_get_download_status(steam), "No active downloads or pending updates.");
    game("2", "Down", 1026);
    game("3", "Down Two", 1026);
    QMap<QString, QString> pending;
    for (int i = 0; i < 7; ++i) {
        game(QString::number(10 + i), "P" + QString::number(i), i % 2 ? 6 : 516);
        pending[QString::number(10 + i)] = "P" + QString::number(i);
    }
    // Named in the order the folder lists the manifests.
    EXPECT_EQ(_get_download_status(steam), "Downloading: " + in_listing_order({{"2", "Down"}, {"3", "Down Two"}}).join(", ") +
                                               ". Pending updates: " + in_listing_order(pending).mid(0, 5).join(", ") +
                                               " and 2 more.");
}

class Watch : public Watcher {
protected:
    // Scripted states per check: the manifests change at every sleep.
    void script(std::vector<std::vector<std::pair<QString, int>>> steps) {
        make_steam();
        steps_ = std::move(steps);
        step_ = 0;
        apply(0);
        clock.on_sleep = [this] { apply(++step_); };
    }
    void apply(size_t i) {
        if (i >= steps_.size()) return;
        QDir(steam_dir() + "/steamapps").removeRecursively();
        int id = 1;
        for (const auto& [name, state] : steps_[i]) game(QString::number(id++), name, state);
    }
    Speak recorder() {
        return [this](const QString& t) { spoken << t; };
    }
    QStringList spoken;

private:
    std::vector<std::vector<std::pair<QString, int>>> steps_;
    size_t step_ = 0;
};

TEST_F(Watch, NoDownloadInTwentyFourChecks) {
    script({{{"Idle", 4}}});
    _watch_and_shutdown(steam_dir(), recorder());
    EXPECT_EQ(clock.slept, std::vector<double>(24, 5.0));
    EXPECT_TRUE(spoken.isEmpty());
    EXPECT_TRUE(power.calls().empty());
    EXPECT_EQ(logs().lines(), QStringList{"[VoruDivodar]..."});
}

TEST_F(Watch, DownloadThenDoneShutsDownOnce) {
    // Before the first check, two checks downloading, then both up to date.
    script({{{"A", 0}, {"B", 4}}, {{"A", 1026}, {"B", 1026}}, {{"A", 1026}, {"B", 4}}, {{"A", 4}, {"B", 4}}});
    _watch_and_shutdown(steam_dir(), recorder(), 30, 12);
    const QString both = in_listing_order({{"1", "A"}, {"2", "B"}}).join(", ");
    EXPECT_EQ(spoken, QStringList({"Download started for " + both + ". I'll shut down when done.",
                                   "Download complete. Shutting down now."}));
    EXPECT_EQ(power.calls(), std::vector<QString>{"shutdown_now"});
    EXPECT_EQ(clock.slept, std::vector<double>({5, 30, 30, 5})) << "5 s after the last check, then the command";
}

TEST_F(Watch, EachSystemRunsItsOwnShutdownCommand) {
    struct Case { const char* os; QString program; QStringList args; };
    const Case cases[] = {
        {"Windows", "shutdown", {"/s", "/t", "10"}},
        {"Darwin", "osascript", {"-e", "tell app \"System Events\" to shut down"}},
        {"Linux", "systemctl", {"poweroff"}},
        {"FreeBSD", "systemctl", {"poweroff"}},
    };
    for (const Case& c : cases) {
        P::FakeProgramRunner machine;
        machine.install(c.program);
        P::SystemPower system(machine);
        P::set_power(&system);
        P::set_os_name(QLatin1String(c.os));
        clock.slept.clear();
        script({{{"A", 0}}, {{"A", 1026}}, {{"A", 4}}});
        _watch_and_shutdown(steam_dir(), recorder());
        P::set_power(&power);
        P::set_os_name(QStringLiteral("Linux"));
        ASSERT_EQ(machine.calls().size(), 1u) << c.os;
        EXPECT_EQ(machine.calls()[0].program, c.program) << c.os;
        EXPECT_EQ(machine.calls()[0].args, c.args) << c.os;
        EXPECT_LT(machine.calls()[0].timeout_ms, 0) << "waited for without a limit";
        EXPECT_EQ(clock.slept, std::vector<double>({5, 30, 5})) << c.os;
    }
    // A shutdown program that cannot be started ends the watcher with the failure.
    P::FakeProgramRunner bare;
    P::SystemPower none(bare);
    P::set_power(&none);
    script({{{"A", 0}}, {{"A", 1026}}, {{"A", 4}}});
    EXPECT_THROW(_watch_and_shutdown(steam_dir(), recorder()), std::runtime_error);
    P::set_power(&power);
}

TEST_F(Watch, PausedDownloadKeepsWatchToDeadline) {
    script({{{"A", 0}}, {{"A", 1026}}, {{"A", 1538}}});
    _watch_and_shutdown(steam_dir(), recorder(), 1800, 1);
    EXPECT_EQ(spoken, QStringList({"Download started for A. I'll shut down when done.",
                                   "Download taking too long. Cancelling auto-shutdown."}));
    EXPECT_TRUE(power.calls().empty());
    EXPECT_EQ(clock.slept, std::vector<double>({5, 1800, 1800}));
}

TEST_F(Watch, ZeroHoursAndFailingShutdown) {
    script({{{"A", 1026}}});
    _watch_and_shutdown(steam_dir(), recorder(), 30, 0);
    EXPECT_EQ(spoken.last(), "Download taking too long. Cancelling auto-shutdown.");
    // The power layer refusing ends the watcher with its failure, nothing more spoken.
    spoken.clear();
    script({{{"A", 0}}, {{"A", 1026}}, {{"A", 4}}});
    power.answer = {false, "not allowed"};
    EXPECT_THROW(_watch_and_shutdown(steam_dir(), recorder()), std::runtime_error);
    EXPECT_EQ(spoken.size(), 2);
}

}  // namespace
}  // namespace ruxbane_test
