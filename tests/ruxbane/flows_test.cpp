// Steam's update and install flows.
#include "fixture.h"
#include "zuvo_test/fake_program_runner.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;
using Flows = RuxbaneTest;

TEST_F(Flows, StartingSteam) {
    const QString steam = make_steam();
    // Not running, no executable.
    EXPECT_FALSE(_ensure_steam_running(steam));
    EXPECT_TRUE(logs().contains("[VoruDivodar] ❌ Steam bulunamadı: " + steam + "/steam.sh"));
    // Started but never up: 20 polls of 1 s.
    home().write(".steam/steam/steam.sh", "");
    runner.install(steam + "/steam.sh");
    runner.install("steam.sh");
    EXPECT_FALSE(_ensure_steam_running(steam));
    EXPECT_TRUE(logs().contains("[VoruDivodar] ⚠️ Steam başlatılamadı"));
    EXPECT_EQ(clock.slept.size(), 20u);
    EXPECT_EQ(runner.detached(), QStringList{steam + "/steam.sh"});
    // Up at the third poll, then 4 s.
    clock.slept.clear();
    int polls = 0;
    clock.on_sleep = [&] {
        if (++polls == 3) steam_running();
    };
    EXPECT_TRUE(_ensure_steam_running(steam));
    EXPECT_EQ(clock.slept, std::vector<double>({1, 1, 1, 4}));
    EXPECT_TRUE(logs().contains("[VoruDivodar] ✅ Steam çalışıyor"));
    // Already running: nothing logged.
    zuvo::test::LogCapture quiet;
    EXPECT_TRUE(_ensure_steam_running(steam));
    EXPECT_TRUE(quiet.lines().isEmpty());
}

TEST_F(Flows, UpdateSentences) {
    const QString steam = make_steam();
    steam_running();
    runner.install("xdg-open");
    EXPECT_EQ(_update_steam_games(steam), "No Steam games found.");
    game("1", "Alpha", 4);
    game("2", "Beta", 4);
    game("3", "Gamma", 1026);
    game("4", "Delta", 6);
    EXPECT_EQ(_update_steam_games(steam),
              "Update started for: Delta. Already updating: Gamma. 2 game(s) already up to date.");
    EXPECT_EQ(runner.detached(), QStringList{"xdg-open steam://validate/4"});
    EXPECT_EQ(_update_steam_games(steam, QString("ALP")), "Alpha is already up to date.");
    // Games are named in the order the folder lists their manifests.
    const QStringList installed = in_listing_order({{"1", "Alpha"}, {"2", "Beta"}, {"3", "Gamma"}, {"4", "Delta"}});
    EXPECT_EQ(_update_steam_games(steam, QString("Zeta")), "Game 'Zeta' not found. Installed: " + installed.join(", ") + "...");
    for (int i = 5; i <= 8; ++i) game(QString::number(i), "Extra" + QString::number(i), 0);
    const QStringList extras = in_listing_order({{"5", "Extra5"}, {"6", "Extra6"}, {"7", "Extra7"}, {"8", "Extra8"}});
    EXPECT_EQ(_update_steam_games(steam, QString("extra")), "Update started for: " + extras.mid(0, 3).join(", ") + " and 1 more.");
    // Every hand-over failing: only the errors.
    P::FakeProgramRunner bare;
    bare.script("pgrep", {"-x", "steam"}, P::program_ok("1\n"));
    P::set_program_runner(&bare);
    EXPECT_EQ(_update_steam_games(steam, QString("extra")).left(22), "Errors: " + extras[0] + ": [Errno");
}

TEST_F(Flows, InstallAnswers) {
    const QString steam = make_steam();
    steam_running();
    runner.install("xdg-open");
    game("730", "Counter-Strike 2", 516);
    game("440", "Team Fortress 2", 1026);
    EXPECT_EQ(_install_steam_game(steam), "Please specify a game name or AppID.");
    EXPECT_EQ(_install_steam_game(steam, QString("team")), "'Team Fortress 2' is currently downloading or updating.");
    EXPECT_EQ(_install_steam_game(steam, std::nullopt, QString("730")), "'Counter-Strike 2' has a pending update. Update started.");
    EXPECT_EQ(runner.detached(), QStringList{"xdg-open steam://validate/730"});
    // An app id only: no lookup, the id stands for the name.
    EXPECT_EQ(_install_steam_game(steam, std::nullopt, QString("570")),
              "Install started for '570'. Steam will open the download dialog.");
    // A non-digit app id counts as none: the name is looked up.
    EXPECT_EQ(_install_steam_game(steam, QString("dota 2"), QString("abc")),
              "Install started for 'Dota 2'. Steam will open the download dialog.");
    EXPECT_TRUE(logs().contains("[VoruDivodar] 🔍 Kuruluyor: Dota 2 (AppID: 570)"));
    EXPECT_TRUE(jobs.empty());  // no dialog thread off Windows
}

TEST_F(Flows, WindowsInstallStartsTheDialogHandler) {
    P::set_os_name("Windows");
    home().write("Steam/steam.exe", "");
    const QString steam = home().path() + "/Steam";
    runner.script("tasklist", {}, P::program_ok("steam.exe 1"));
    runner.install(steam + "/steam.exe");
    runner.install("steam.exe");
    EXPECT_EQ(_install_steam_game(steam, QString("rust")), "Install started for 'Rust'. Steam will open the download dialog.");
    EXPECT_EQ(runner.detached(), QStringList{steam + "/steam.exe steam://install/252490"});
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();  // no drives: the handler ends at once
}

}  // namespace
}  // namespace ruxbane_test
