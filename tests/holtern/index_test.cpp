// The installed-app index: normal form, junk names, the sources and their merge, the cache
// file, staleness and the background refresh.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "fixture.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/wait.h"

namespace holtern_test {
namespace {

using namespace holtern;

class Index : public HolternTest {};

TEST_F(Index, NormalFormTable) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Sound Recorder", "sound recorder"}, {"Café Über", "cafe uber"}, {"Straße", "strae"},
        {"Word 2016 (64-bit)", "word 2016 64 bit"}, {"Notepad++", "notepad++"}, {"C#  Studio", "c# studio"},
        {"vexlo.exe", "vexlo exe"}, {"  !!--  ", ""}, {"微信", ""}, {"", ""}, {"ﬁle  Ⅻ\tx", "file xii x"}};
    for (const auto& [in, want] : cases) EXPECT_EQ(_norm(in), want) << in.toStdString();
}

TEST_F(Index, JunkIsSearchedInTheRawNameWithoutWordBoundaries) {
    for (const QString n : {"Uninstall Vexlo", "Vexlo Website", "Release Notes", "EULA", "What's New", "Whats New",
                            "License", "Licence", "Manually Sync", "Supporter", "README", "Setup Log"})
        EXPECT_TRUE(_is_junk(n)) << n.toStdString();
    for (const QString n : {"Read-me", "What’s New", "Spotify", "Notepad++"}) EXPECT_FALSE(_is_junk(n)) << n.toStdString();
    // Junk and empty names are never indexed.
    const auto idx = merge_sources({{"Uninstall Vexlo", "a"}, {"!!!", "b"}, {"Read-me", "c"}}, {}, {});
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_EQ(idx[0].name, "Read-me");
}

TEST_F(Index, AShortcutWithTheNameOfAStartAppAddsNothing) {
    const auto idx = merge_sources({{"Spotify", "Spotify.App"}}, {{"spotify", "/lnk/spotify.lnk"}, {"Vexlo", "/lnk/Vexlo.lnk"}}, {});
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_EQ(idx[0].kind, "shell");
    EXPECT_EQ(idx[0].target, "Spotify.App");
    EXPECT_TRUE(idx[0].aliases.isEmpty());
    EXPECT_EQ(idx[1].kind, "file");
    EXPECT_EQ(idx[1].target, "/lnk/Vexlo.lnk");
}

TEST_F(Index, AppPathsMergeByExactNameOrPathOverlap) {
    struct Case {
        const char* what;
        NamedPaths start;
        NamedPaths paths;
        std::vector<std::pair<QString, QStringList>> want;  // names with aliases, in order
    };
    const std::vector<Case> cases = {
        {"overlap 1.0", {{"Vexlo Writer", "v"}}, {{"vexlo", "C:/Program Files/Vexlo Writer/vexlo.exe"}},
         {{"Vexlo Writer", {"vexlo"}}}},
        {"overlap 0.25 is no hit", {{"Vexlo Studio Tools Suite", "v"}}, {{"vexlo", "C:/Apps/vexlo.exe"}},
         {{"Vexlo Studio Tools Suite", {}}, {"vexlo", {}}}},
        {"overlap of exactly 0.3 is a hit",
         {{"Vexlo A1 A2 A3 A4 A5 A6 A7 B1 B2", "v"}},
         {{"vexlo", "C:/A1/A2/vexlo.exe"}},
         {{"Vexlo A1 A2 A3 A4 A5 A6 A7 B1 B2", {"vexlo"}}}},
        {"equal overlap: the earlier entry", {{"Vexlo Alpha", "a"}, {"Vexlo Beta", "b"}}, {{"vexlo", "C:/x/vexlo.exe"}},
         {{"Vexlo Alpha", {"vexlo"}}, {"Vexlo Beta", {}}}},
        {"own name once", {{"Vexlo", "v"}}, {{"vexlo", "C:/x/vexlo.exe"}, {"VEXLO", "C:/y/vexlo.exe"}},
         {{"Vexlo", {"vexlo"}}}},
        {"an alias is an exact hit", {{"Visual Studio Code", "c"}},
         {{"code", "C:/VS Code/code.exe"}, {"code", "C:/elsewhere/code.cmd"}},
         {{"Visual Studio Code", {"code"}}}},
        {"junk key without a hit is dropped", {{"Vexlo", "v"}}, {{"uninstall", "C:/x/uninstall.exe"}},
         {{"Vexlo", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto idx = merge_sources(c.start, {}, c.paths);
        ASSERT_EQ(idx.size(), c.want.size());
        for (size_t i = 0; i < idx.size(); ++i) {
            EXPECT_EQ(idx[i].name, c.want[i].first);
            EXPECT_EQ(idx[i].aliases, c.want[i].second);
        }
    }
    // A registered value is cleaned before it is matched: blanks, then quotes at either end.
    const QString cleaned = _clean_registered_path("  \"C:/Program Files/Vexlo Writer/vexlo.exe\"  ");
    EXPECT_EQ(cleaned, "C:/Program Files/Vexlo Writer/vexlo.exe");
    EXPECT_EQ(_clean_registered_path("\"\" a b \"\""), " a b ");
    EXPECT_EQ(merge_sources({{"Vexlo Writer", "v"}}, {}, {{"vexlo", cleaned}})[0].aliases, QStringList{"vexlo"});
    // The overlap 0.3 case above: 3 of its 10 words are among the path words.
    EXPECT_EQ(_norm("Vexlo A1 A2 A3 A4 A5 A6 A7 B1 B2").split(' ').size(), 10);
}

TEST_F(Index, StartAppsFromPowerShellOnWindows) {
    P::set_os_name("Windows");
    holtern::set_index_sources({{}, [] { return NamedPaths{}; }, [] { return NamedPaths{}; }});
    struct Case {
        QByteArray out;
        bool started;
        NamedPaths want;
        QString log;
    };
    const std::vector<Case> cases = {
        {R"({"Name": "Spotify", "AppID": "Spotify.App"})", true, {{"Spotify", "Spotify.App"}}, ""},
        {R"([{"Name":"A","AppID":"a"},{"Name":"","AppID":"b"},{"Name":"C"},{"Name":"D","AppID":"d"}])", true,
         {{"A", "a"}, {"D", "d"}}, ""},
        {"  \r\n", true, {}, ""},
        {"not json", true, {}, "[Apps] Get-StartApps: output is not JSON"},
        {R"([{"Name":"A","AppID":"a"}, 5])", true, {}, "[Apps] Get-StartApps: a Start app is not an object"},
        {"", false, {}, "[Apps] Get-StartApps: PowerShell could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        P::FakeProgramRunner r;
        P::set_program_runner(&r);
        P::ProgramOutcome o = P::program_ok(c.out);
        o.started = c.started;
        if (c.started) r.install("powershell");
        r.script("powershell", {}, o);
        zuvo::test::LogCapture log;
        EXPECT_EQ(_start_apps(), c.want);
        ASSERT_EQ(r.calls().size(), 1u);
        EXPECT_EQ(r.calls()[0].args.mid(0, 4), QStringList({"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"}));
        EXPECT_EQ(r.calls()[0].timeout_ms, 30000);
        if (c.log.isEmpty()) EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        else EXPECT_EQ(log.lines(), QStringList{c.log});
        P::set_program_runner(&runner);
    }
}

TEST_F(Index, StartMenuShortcutsWalkFilesBeforeSubfolders) {
    holtern::set_index_sources({[] { return NamedPaths{}; }, {}, [] { return NamedPaths{}; }});
    QTemporaryDir data;
    const QString root = data.path() + "/Microsoft/Windows/Start Menu/Programs";
    QDir().mkpath(root + "/Tools/Deep");
    for (const QString f : {"/Spotify.lnk", "/notes.txt", "/Tools/Vexlo.LNK", "/Tools/Deep/My.App.lnk"}) {
        QFile file(root + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("APPDATA", data.path().toUtf8());
    qputenv("ProgramData", "/nonexistent-programdata");
    const NamedPaths got = _start_menu_lnks();
    qunsetenv("APPDATA");
    qunsetenv("ProgramData");
    EXPECT_EQ(got, NamedPaths({{"Spotify", root + "/Spotify.lnk"},
                               {"Vexlo", root + "/Tools/Vexlo.LNK"},
                               {"My.App", root + "/Tools/Deep/My.App.lnk"}}));
}

TEST_F(Index, TheCacheIsOneLineOfCompactJsonWithTheBuildTime) {
    clock().wall_now = 1700000000.5;
    start_apps = {{"Spotify", "Spotify.App"}, {"Café", "cafe.id"}};
    app_paths = {{"spotify", "/opt/spotify/spotify.exe"}};
    const AppIndex idx = build_index();
    ASSERT_EQ(idx->size(), 2u);
    EXPECT_EQ(home().read(".vodo_zedi/apps_index.json"),
              QByteArray(R"({"ts": 1700000000.5, "apps": [)"
                         R"({"name": "Spotify", "kind": "shell", "target": "Spotify.App", "aliases": ["spotify"], "n": "spotify"}, )"
                         R"({"name": "Café", "kind": "shell", "target": "cafe.id", "aliases": [], "n": "cafe"}]})"));
    EXPECT_TRUE(logs().contains("[Apps] index ready: 2 apps"));
    // A fresh start loads it with its age.
    reset_index_state();
    EXPECT_TRUE(_load_cache());
    EXPECT_EQ(index_state().loaded_at, 1700000000.5);
    EXPECT_EQ(index_state().apps->at(0).aliases, QStringList{"spotify"});
}

TEST_F(Index, ACacheThatCannotBeSavedLeavesTheIndexInstalled) {
    home().write(".vodo_zedi", "a file where the folder should be");
    start_apps = {{"Spotify", "s"}};
    EXPECT_EQ(build_index()->size(), 1u);
    EXPECT_EQ(index_state().apps->size(), 1u);
    EXPECT_TRUE(logs().contains("[Apps] cache save: "));
}

TEST_F(Index, StaleAtExactlyTwelveHours) {
    start_apps = {{"Spotify", "s"}};
    std::atomic<int> builds{0};
    holtern::set_index_sources({[&] { ++builds; return start_apps; }, [] { return NamedPaths{}; }, [] { return NamedPaths{}; }});
    ensure_index();  // no cache: builds here
    EXPECT_EQ(builds.load(), 1);
    const double t0 = index_state().loaded_at;
    clock().wall_now = t0 + 43199.5;
    ensure_index();
    EXPECT_FALSE(index_state().building);
    EXPECT_EQ(builds.load(), 1);
    clock().wall_now = t0 + 43200.0;
    ensure_index();  // 43200 s old: a refresh starts
    ASSERT_TRUE(zuvo::test::wait_until([&] { return builds.load() == 2 && !index_state().building; }));
}

TEST_F(Index, ARunningRefreshServesTheOldIndexAndStartsNoSecondOne) {
    start_apps = {{"Old", "o"}};
    ensure_index();
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> refreshes{0};
    holtern::set_index_sources({[&] {
                                    ++refreshes;
                                    std::unique_lock<std::mutex> l(m);
                                    cv.wait(l, [&] { return release; });
                                    return NamedPaths{{"New", "n"}};
                                },
                                [] { return NamedPaths{}; }, [] { return NamedPaths{}; }});
    clock().advance(INDEX_TTL + 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ensure_index()->at(0).name, "Old");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return refreshes.load() == 1; }));
    EXPECT_TRUE(index_state().building);
    EXPECT_EQ(ensure_index()->at(0).name, "Old");
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !index_state().building; }));
    EXPECT_EQ(refreshes.load(), 1);
    EXPECT_EQ(ensure_index()->at(0).name, "New");
}

TEST_F(Index, CacheWithoutTsIsInstalledAtTimeZeroAndRefreshed) {
    home().write(".vodo_zedi/apps_index.json",
                 R"({"apps": [{"name": "Cached", "kind": "file", "target": "/c", "aliases": [], "n": "cached"}]})");
    start_apps = {{"Built", "b"}};
    EXPECT_EQ(ensure_index()->at(0).name, "Cached");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return index_state().apps->at(0).name == "Built" && !index_state().building; }));
}

TEST_F(Index, UnusableCachesAreIgnoredAndTheIndexIsBuilt) {
    start_apps = {{"Built", "b"}};
    for (const QByteArray& bad : {QByteArray("[1, 2]"), QByteArray("{not json"), QByteArray(R"({"ts": null, "apps": []})"),
                                 QByteArray(R"({"ts": 5, "apps": []})")}) {
        SCOPED_TRACE(bad.toStdString());
        reset_index_state();
        home().write(".vodo_zedi/apps_index.json", bad);
        EXPECT_EQ(ensure_index()->at(0).name, "Built");
    }
}

TEST_F(Index, DesktopEntriesAreStartAppsAndTheirProgramsAliases) {
    holtern::set_index_sources({});
    P::set_program_runner(nullptr);
    QTemporaryDir xdg;
    const QString apps = xdg.path() + "/share/applications";
    const QString bin = xdg.path() + "/bin";
    QDir().mkpath(apps);
    QDir().mkpath(bin);
    auto write = [](const QString& path, const QByteArray& text, bool exec) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        if (exec) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    write(bin + "/code", "#!/bin/sh\n", true);
    write(bin + "/spotify", "#!/bin/sh\n", true);
    write(apps + "/code.desktop", "[Desktop Entry]\nType=Application\nName=Visual Studio Code\nExec=env GDK_BACKEND=x11 code %F\n", false);
    write(apps + "/spotify.desktop", "[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %U\n", false);
    write(apps + "/hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nExec=spotify\nNoDisplay=true\n", false);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("XDG_DATA_HOME", (xdg.path() + "/share").toUtf8());
    qputenv("XDG_DATA_DIRS", (xdg.path() + "/none").toUtf8());
    qputenv("PATH", bin.toUtf8() + ":" + old_path);
    const AppIndex idx = build_index();
    qputenv("PATH", old_path);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    ASSERT_EQ(idx->size(), 2u);
    EXPECT_EQ(idx->at(0).name, "Spotify");
    EXPECT_EQ(idx->at(0).kind, "shell");
    EXPECT_EQ(idx->at(0).target, apps + "/spotify.desktop");
    EXPECT_EQ(idx->at(0).aliases, QStringList{"spotify"});
    EXPECT_EQ(idx->at(1).name, "Visual Studio Code");
    EXPECT_EQ(idx->at(1).aliases, QStringList{"code"});
}

TEST_F(Index, WarmBuildsOnItsOwnNamedThreadAndReturnsAtOnce) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> entered{false};
    QString thread_name;
    holtern::set_index_sources({[&] {
                                    char name[32] = {};
                                    pthread_getname_np(pthread_self(), name, sizeof name);
                                    thread_name = QString::fromLatin1(name);
                                    entered = true;
                                    std::unique_lock<std::mutex> l(m);
                                    cv.wait(l, [&] { return release; });
                                    return NamedPaths{{"Spotify", "s"}};
                                },
                                [] { return NamedPaths{}; }, [] { return NamedPaths{}; }});
    warm();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return entered.load(); }));
    EXPECT_EQ(thread_name, "holtern-warm");
    EXPECT_TRUE(index_state().apps->empty());
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !index_state().building && !index_state().apps->empty(); }));
}

}  // namespace
}  // namespace holtern_test
