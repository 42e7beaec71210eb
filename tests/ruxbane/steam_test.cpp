// Platform query and Steam discovery.
#include "fixture.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;
using Discovery = RuxbaneTest;

TEST_F(Discovery, PlatformQueryPerSystemAndBoundComponent) {
    struct Case { const char* os; const char* word; bool win, mac, linux_; };
    for (const Case& c : {Case{"Windows", "windows", true, false, false}, Case{"Darwin", "mac", false, true, false},
                          Case{"Linux", "linux", false, false, true}, Case{"FreeBSD", "linux", false, false, false}}) {
        P::set_os_name(c.os);
        EXPECT_EQ(get_os(), c.word) << c.os;
        EXPECT_EQ(is_windows(), c.win) << c.os;
        EXPECT_EQ(is_mac(), c.mac) << c.os;
        EXPECT_EQ(is_linux(), c.linux_) << c.os;
    }
    // A system that is none of the three still searches the Linux folders and asks pgrep for "steam".
    P::set_os_name("FreeBSD");
    make_steam();
    EXPECT_EQ(_find_steam_path().value_or(""), steam_dir());
    steam_running();
    EXPECT_TRUE(_is_steam_running());
    EXPECT_EQ(runner.calls().back().args, QStringList({"-x", "steam"}));

    // A bound component answers; its missing operations stay built-in.
    PlatformQuery q;
    q.is_windows = [] { return true; };
    bind_config(&q);
    EXPECT_TRUE(is_windows());
    EXPECT_FALSE(is_linux());
}

TEST_F(Discovery, LibrariesDeduplicatedAndMissingOnesLeftOut) {
    const QString steam = make_steam();
    const QString other = home().path() + "/Games";
    QDir().mkpath(other + "/steamapps");
    // Without a library file only the own folder is listed, also when it does not exist.
    EXPECT_EQ(_get_steam_libraries(home().path() + "/nowhere"), QStringList{home().path() + "/nowhere/steamapps"});
    home().write(".steam/steam/steamapps/libraryfolders.vdf",
                 QStringLiteral("\"libraryfolders\"\n{\n \"0\" { \"path\" \"%1/\" }\n \"1\" { \"path\"\t\"%2\" }\n"
                                " \"2\" { \"path\" \"%2/./\" }\n \"3\" { \"path\" \"%3/Missing\" }\n}\n")
                     .arg(steam, other, home().path())
                     .toUtf8());
    EXPECT_EQ(_get_steam_libraries(steam), QStringList({steam + "/steamapps", other + "/steamapps"}));
}

TEST_F(Discovery, ManifestsReadAsTheClientWritesThem) {
    const QString lib = make_steam() + "/steamapps";
    manifest(lib, "10", "Alpha", 4);
    // No StateFlags or SizeOnDisk: zeros.
    QDir().mkpath(lib);
    home().write(".steam/steam/steamapps/appmanifest_20.acf", "\"AppState\"\n{\n\t\"appid\"\t\"20\"\n\t\"name\"\t\"Beta\"\n}\n");
    // Empty name: no record. No app id: no record.
    home().write(".steam/steam/steamapps/appmanifest_30.acf", "\"appid\" \"30\"\n\"name\" \"\"\n");
    home().write(".steam/steam/steamapps/appmanifest_40.acf", "\"name\" \"NoId\"\n");
    // An escaped quote ends the name, the backslash kept; the first app id wins; bad bytes dropped.
    home().write(".steam/steam/steamapps/appmanifest_50.acf",
                 "\"appid\" \"50\"\n\"appid\" \"51\"\n\"name\" \"Say \\\"Hi\\\"\xff\"\n\"StateFlags\" \"1026\"\n");
    home().write(".steam/steam/steamapps/other.acf", "\"appid\" \"60\"\n\"name\" \"NotAManifest\"\n");

    auto games = _get_steam_games(steam_dir());
    ASSERT_EQ(games.size(), 3u);
    // In the folder's own order (tested below); here by id.
    std::sort(games.begin(), games.end(), [](const SteamGame& a, const SteamGame& b) { return a.id < b.id; });
    EXPECT_EQ(games[0].id, "10");
    EXPECT_EQ(games[0].state, 4);
    EXPECT_EQ(games[0].size, 1000);
    EXPECT_EQ(games[0].lib, lib);
    EXPECT_EQ(games[0].acf, lib + "/appmanifest_10.acf");
    EXPECT_EQ(games[1].name, "Beta");
    EXPECT_EQ(games[1].state, 0);
    EXPECT_EQ(games[1].size, 0);
    EXPECT_EQ(games[2].id, "50");
    EXPECT_EQ(games[2].name, "Say \\");
    EXPECT_EQ(games[2].state, 1026);
}

// Manifests are read in the order the folder lists them, library by library, never sorted.
TEST_F(Discovery, ManifestsComeInTheFoldersOwnListingOrder) {
    const QString own = make_steam() + "/steamapps";
    const QString other = home().path() + "/Games/steamapps";
    home().write(".steam/steam/steamapps/libraryfolders.vdf",
                 QStringLiteral("\"libraryfolders\" { \"1\" { \"path\" \"%1/Games\" } }\n").arg(home().path()).toUtf8());
    // Written neither in name order nor against it.
    for (const char* id : {"70", "30", "110", "10", "90", "50", "120", "20", "80", "40", "100", "60"}) {
        manifest(own, id, QStringLiteral("Own %1").arg(id), 4);
        manifest(other, QString(id) + "1", QStringLiteral("Other %1").arg(id), 4);
    }
    QStringList want;
    for (const QString& lib : {own, other}) {
        const QStringList listed = listing(lib, "appmanifest_*.acf");
        QStringList sorted = listed;
        sorted.sort();
        ASSERT_NE(listed, sorted) << "this folder lists its files sorted; the order would prove nothing";
        for (const QString& f : listed) want << lib + "/" + f;
    }
    QStringList got;
    for (const SteamGame& g : _get_steam_games(steam_dir())) got << g.acf;
    EXPECT_EQ(got, want);
}

TEST_F(Discovery, WindowsSearchRegistryThenDefaults) {
    P::set_os_name("Windows");
    const QString bad = home().path() + "/NoExe";
    const QString good = home().path() + "/Valve";
    QDir().mkpath(bad);
    home().write("Valve/steam.exe", "");
    QStringList asked;
    set_registry_reader([&](const QString& root, const QString& key, const QString& value) -> std::optional<QVariant> {
        asked << root + "\\" + key + ":" + value;
        if (key == "SOFTWARE\\WOW6432Node\\Valve\\Steam") return QVariant(bad);  // no steam.exe: passed over
        if (root == "HKEY_LOCAL_MACHINE") throw std::runtime_error("access denied");
        return QVariant(good);
    });
    EXPECT_EQ(_find_steam_windows().value_or(""), good);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(_steam_exe(good), good + "/steam.exe");

    // Without a registry answer, ProgramFiles(x86) unset: the relative "Steam" folder.
    set_registry_reader([](const QString&, const QString&, const QString&) { return std::optional<QVariant>(); });
    qunsetenv("ProgramFiles(x86)");
    qunsetenv("ProgramFiles");
    const QString old = QDir::currentPath();
    QDir::setCurrent(home().path());
    home().write("Steam/steam.exe", "");
    EXPECT_EQ(_find_steam_windows().value_or(""), "Steam");
    QDir::setCurrent(old);
}

TEST_F(Discovery, ExecutableAndLinkPerSystem) {
    P::set_os_name("Darwin");
    EXPECT_EQ(_steam_exe(home().path()), "/Applications/Steam.app/Contents/MacOS/steam_osx");
    runner.install("open");
    runner.install("xdg-open");
    _launch_steam_url("/x/steam", "steam://install/1");
    P::set_os_name("Linux");
    EXPECT_EQ(_steam_exe("/s"), "/s/steam.sh");
    _launch_steam_url("/x/steam", "steam://install/2");
    P::set_os_name("Windows");
    EXPECT_THROW(_launch_steam_url("C:/Steam/steam.exe", "steam://install/3"), std::exception);
    EXPECT_EQ(runner.detached(), QStringList({"open steam://install/1", "xdg-open steam://install/2",
                                              "C:/Steam/steam.exe steam://install/3"}));
}

TEST_F(Discovery, RunningTestAndWindowRectangle) {
    EXPECT_FALSE(_is_steam_running());  // pgrep cannot be started
    runner.script("pgrep", {"-x", "steam"}, P::program_ok("  \n"));
    EXPECT_FALSE(_is_steam_running());
    P::set_os_name("Windows");
    runner.script("tasklist", {}, P::program_ok("Image Name\nSTEAM.EXE   12 Console\n"));
    EXPECT_TRUE(_is_steam_running());

    windows.add("Steam", QRect(0, 0, 200, 300));  // exactly 200 wide
    windows.add("Steam hidden", QRect(0, 0, 900, 600));
    windows.windows.front().visible = false;
    EXPECT_FALSE(_get_steam_window_rect());
    windows.add("Steam", QRect(10, 20, 1000, 700));
    EXPECT_EQ(_get_steam_window_rect().value_or(QRect()), QRect(10, 20, 1000, 700));
    // The first in list order wins, whoever owns it.
    windows.add("Notes about Steam", QRect(5, 6, 700, 500));
    EXPECT_EQ(_get_steam_window_rect().value_or(QRect()), QRect(5, 6, 700, 500));
    windows.is_available = false;
    EXPECT_FALSE(_get_steam_window_rect());
}

}  // namespace
}  // namespace ruxbane_test
