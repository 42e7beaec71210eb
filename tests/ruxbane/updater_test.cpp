// game_updater on fixtures, and the ruxbane program.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "fixture.h"
#include "zuvo_test/wait.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;
using Updater = RuxbaneTest;

struct Recorder : Player {
    void write_log(const QString& t) override { logged << t; }
    QStringList logged;
};

Json cmd(std::initializer_list<std::pair<const char*, Json>> kv) {
    Json j = Json::object();
    for (const auto& [k, v] : kv) j[k] = v;
    return j;
}

TEST_F(Updater, ListTails) {
    EXPECT_EQ(game_updater(cmd({{"action", " LIST "}})), "Steam: Not installed. | Epic: Not natively supported on Linux.");
    make_steam();
    EXPECT_EQ(game_updater(cmd({{"action", "list"}, {"platform", "steam"}})), "Steam: No games found.");
    for (int i = 1; i <= 12; ++i) {
        game(QString("%1").arg(i, 2, 10, QChar('0')), "N" + QString::number(i), 4);
        const QString got = game_updater(cmd({{"action", "list"}, {"platform", "steam"}}));
        // The first eight names in the order the folder lists the manifests.
        QStringList first;
        for (const QString& f : listing(steam_dir() + "/steamapps", "appmanifest_*.acf").mid(0, 8))
            first << "N" + QString::number(f.mid(12, 2).toInt());
        if (i == 8) {
            EXPECT_EQ(got, "Steam (8 games): " + first.join(", ") + ".");
        } else if (i == 9) {
            EXPECT_EQ(got, "Steam (9 games): " + first.join(", ") + " and 1 more.");
        } else if (i == 12) {
            EXPECT_EQ(got, "Steam (12 games): " + first.join(", ") + " and 4 more.");
        }
    }
    P::set_os_name("Windows");
    qputenv("PROGRAMDATA", home().path().toUtf8());
    EXPECT_EQ(game_updater(cmd({{"action", "list"}, {"platform", "EPIC"}})), "Epic: No games found.");
    home().write("Epic/EpicGamesLauncher/Data/Manifests/a.item", R"({"AppName":"Fn","DisplayName":"Fortnite"})");
    EXPECT_EQ(game_updater(cmd({{"action", "list"}, {"platform", "epic"}})), "Epic (1 games): Fortnite.");
    qunsetenv("PROGRAMDATA");
}

TEST_F(Updater, ActionAndPlatformWords) {
    Recorder player;
    QStringList spoken;
    Speak speak = [&](const QString& t) { spoken << t; };
    EXPECT_EQ(game_updater(cmd({{"action", ""}}), &player, speak), "Unknown action: ''.");
    EXPECT_EQ(game_updater(cmd({{"action", "list"}, {"platform", "gog"}}), &player, speak), "No platforms found.");
    EXPECT_EQ(game_updater(cmd({{"action", "download_status"}, {"platform", "gog"}}), &player, speak), "");
    EXPECT_TRUE(player.logged.isEmpty());
    EXPECT_TRUE(spoken.isEmpty());
    EXPECT_EQ(game_updater(cmd({{"action", "update"}, {"platform", "gog"}}), &player, speak), "Nothing to do.");
    EXPECT_EQ(player.logged, QStringList{"[VoruDivodar] Nothing to do."});
    EXPECT_EQ(spoken, QStringList{"Nothing to do."});
    EXPECT_EQ(game_updater(cmd({{"action", "download_status"}})),
              "Steam: Not installed. Epic download status not available directly.");
    // An empty command: update on both clients.
    EXPECT_EQ(game_updater(Json::object()), "Steam: Not installed. | Epic: Not natively supported on Linux. Use Heroic Launcher.");
}

TEST_F(Updater, BadCommandsFail) {
    EXPECT_THROW(game_updater(Json::array()), TypeError);
    EXPECT_THROW(game_updater(cmd({{"action", "list"}, {"minute", "abc"}})), TypeError);
    EXPECT_THROW(game_updater(cmd({{"action", 5}})), TypeError);
    EXPECT_THROW(game_updater(cmd({{"hour", Json::array()}})), TypeError);
    // Whole numbers in every accepted form reach the schedule.
    P::set_os_name("Windows");
    runner.install("schtasks");
    EXPECT_EQ(game_updater(cmd({{"action", "schedule"}, {"hour", " 7 "}, {"minute", 5.9}})),
              "Daily game update scheduled at 07:05.");
}

TEST_F(Updater, InstallOfCs2WithItsLogLines) {
    make_steam();
    steam_running();
    runner.install("xdg-open");
    game("1", "Alpha", 4);
    Recorder player;
    QStringList spoken;
    const QString want = "Install started for 'Counter-Strike 2'. Steam will open the download dialog.";
    EXPECT_EQ(game_updater(cmd({{"action", "install"}, {"game_name", "CS2 "}}), &player,
                           [&](const QString& t) { spoken << t; }),
              want);
    EXPECT_EQ(logs().lines(), QStringList({"[VoruDivodar] 📖 Bilinen: Counter-Strike 2 (730)",
                                           "[VoruDivodar] 🔍 Kuruluyor: Counter-Strike 2 (AppID: 730)"}));
    EXPECT_EQ(runner.detached(), QStringList{"xdg-open steam://install/730"});
    EXPECT_EQ(player.logged, QStringList{"[VoruDivodar] " + want.left(100)});
    EXPECT_EQ(spoken, QStringList{want});
    EXPECT_TRUE(jobs.empty());
}

TEST_F(Updater, AutoShutdownAndJoins) {
    make_steam();
    steam_running();
    runner.install("xdg-open");
    game("1", "Alpha", 4);
    struct Case { Json when; bool on; };
    for (const Case& c : {Case{"TRUE", true}, Case{true, true}, Case{"yes", false}, Case{" true", false}, Case{1, false}}) {
        jobs.clear();
        const QString got = game_updater(cmd({{"action", "install"}, {"game_name", "rust"}, {"shutdown_when_done", c.when}}));
        EXPECT_EQ(got, QString("Install started for 'Rust'. Steam will open the download dialog.") +
                           (c.on ? " Auto-shutdown enabled." : ""))
            << c.when.dump();
        EXPECT_EQ(jobs.size(), c.on ? 1u : 0u);
    }
    jobs.clear();
    EXPECT_EQ(game_updater(cmd({{"action", "install"}, {"app_id", "730"}, {"shutdown_when_done", "true"}})),
              "Steam: Please specify a game name to install. | Auto-shutdown enabled. | "
              "Epic: Not natively supported on Linux. Use Heroic Launcher.");
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(game_updater(cmd({{"action", "install"}, {"game_name", "alp"}, {"platform", "steam"}})),
              "Steam: Alpha is already up to date.");
    // A non-digit app id counts as none.
    EXPECT_EQ(game_updater(cmd({{"action", "install"}, {"game_name", "Dota 2"}, {"app_id", "12ab"}})),
              "Install started for 'Dota 2'. Steam will open the download dialog.");
    // Without Steam no watcher starts.
    QDir(steam_dir()).removeRecursively();
    jobs.clear();
    EXPECT_EQ(game_updater(cmd({{"action", "update"}, {"platform", "steam"}, {"shutdown_when_done", true}})),
              "Steam: Not installed.");
    EXPECT_TRUE(jobs.empty());
}

TEST_F(Updater, WriteLogCutToHundredCodePoints) {
    make_steam();
    steam_running();
    runner.install("xdg-open");
    const QString name = QString("🎮").repeated(90);
    game("1", name, 0);
    Recorder player;
    QString spoken;
    const QString got = game_updater(cmd({{"action", "update"}, {"platform", "steam"}}), &player,
                                     [&](const QString& t) { spoken = t; });
    EXPECT_EQ(got, "Steam: Update started for: " + name + ".");
    EXPECT_EQ(spoken, got);
    ASSERT_EQ(player.logged.size(), 1);
    EXPECT_EQ(player.logged[0], "[VoruDivodar] " + QString("Steam: Update started for: ") + QString("🎮").repeated(73));
}

TEST(Program, RunCommandIsTheProgramBesideTheLibrary) {
    EXPECT_EQ(QFileInfo(_run_lib()).fileName(), "libruxbane.so");
    EXPECT_TRUE(QFileInfo(_run_lib()).isAbsolute());
    EXPECT_EQ(QFileInfo(_run_exe()).canonicalFilePath(), QFileInfo(RUXBANE_BIN).canonicalFilePath());
}

TEST(Program, ScheduledRunPrintsTwoLines) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("PATH", home.path());  // no tool of the machine is reached
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(RUXBANE_BIN, {"--scheduled"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_TRUE(QRegularExpression("^\\[VoruDivodar\\] 🕐 Scheduled run at \\d\\d:\\d\\d$").match(lines[0]).hasMatch());
    EXPECT_EQ(lines[1], "[VoruDivodar] ✅ Steam: Not installed. | Epic: Not natively supported on Linux. Use Heroic Launcher.");

    p.start(RUXBANE_BIN, QStringList());
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

// The daily run updates the installed games in the order the library folder lists their
// manifests, as the Steam client has left them there.
TEST_F(Updater, TheScheduledProgramUpdatesGamesInTheFoldersListingOrder) {
    QTemporaryDir home;
    const QString lib = home.path() + "/.steam/steam/steamapps";
    for (const char* id : {"70", "30", "110", "10", "90"}) manifest(lib, id, QStringLiteral("Game %1").arg(id), 0);
    // Steam runs; the link handler notes each link it is given.
    const auto tool = [&](const QString& name, const QByteArray& script) {
        QFile f(home.path() + "/bin/" + name);
        QDir().mkpath(home.path() + "/bin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    tool("pgrep", "echo 4242\n");
    tool("xdg-open", "echo \"$1\" >> \"$HOME/opened\"\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("PATH", home.path() + "/bin:/bin:/usr/bin");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(RUXBANE_BIN, {"--scheduled"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);

    QStringList ids, names;
    for (const QString& f : listing(lib, "appmanifest_*.acf")) {
        ids << f.mid(12).chopped(4);
        names << "Game " + ids.last();
    }
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[1], "[VoruDivodar] ✅ Steam: Update started for: " + names.mid(0, 3).join(", ") +
                            " and 2 more. | Epic: Not natively supported on Linux. Use Heroic Launcher.");
    QStringList links;
    for (const QString& id : ids) links << "steam://validate/" + id;
    QStringList opened;
    EXPECT_TRUE(zuvo::test::wait_until([&] {
        QFile f(home.path() + "/opened");
        opened = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
        return opened.size() >= links.size();
    }, 20000));
    // Each link goes to a handler of its own; the handlers may write in any order.
    opened.sort();
    links.sort();
    EXPECT_EQ(opened, links);
}

}  // namespace
}  // namespace ruxbane_test
