// Opening apps: the search-path road, Settings pages, focusing, launching and watching, errors.
#include <QTemporaryDir>

#include "fixture.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/wait.h"

namespace holtern_test {
namespace {

using namespace holtern;

class Open : public HolternTest {
protected:
    void SetUp() override {
        HolternTest::SetUp();
        P::set_os_name("Windows");
    }
    double since(double start) const { return const_cast<Open*>(this)->clock().wall_now - start; }
};

TEST_F(Open, AOneWordRequestStartsAProgramOnTheSearchPath) {
    for (const char* program : {"cmd", "cmd.exe"}) {
        const QString installed = QLatin1String(program);
        SCOPED_TRACE(installed.toStdString());
        P::FakeProgramRunner r;
        P::set_program_runner(&r);
        r.install(installed);
        const OpenResult res = open_app("cmd");
        EXPECT_EQ(res.to_json().dump(), R"({"found":true,"ok":true,"status":"launched","name":"cmd","message":"✅ cmd khul gaya","alternatives":[]})");
        ASSERT_EQ(r.calls().size(), 1u);
        EXPECT_TRUE(r.calls()[0].detached);
        EXPECT_EQ(r.calls()[0].program, "/usr/bin/" + installed);
        EXPECT_TRUE(r.calls()[0].args.isEmpty());
        P::set_program_runner(&runner);
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Open, PowerAndSignOutProgramsAreNeverStarted) {
    for (const QString& p : REFUSED_PROGRAMS()) runner.install(p);
    for (const QString& p : REFUSED_PROGRAMS()) {
        SCOPED_TRACE(p.toStdString());
        const OpenResult res = open_app(p + " karo");
        EXPECT_EQ(res.status, "notfound");
    }
    for (const auto& c : runner.calls()) EXPECT_FALSE(c.detached) << c.program.toStdString();
}

TEST_F(Open, AProgramInTheCurrentFolderIsNeverStarted) {
    P::set_program_runner(nullptr);  // the real look-up
    QTemporaryDir here, elsewhere;
    for (const QString& dir : {here.path(), elsewhere.path()}) {
        QFile f(dir + "/vexlotool");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QString old_dir = QDir::currentPath();
    const QByteArray old_path = qgetenv("PATH");
    QDir::setCurrent(here.path());
    qputenv("PATH", ".::" + old_path);
    const OpenResult in_cwd = open_app("vexlotool");
    qputenv("PATH", elsewhere.path().toUtf8() + ":" + old_path);
    const OpenResult on_path = open_app("vexlotool");
    QDir::setCurrent(old_dir);
    qputenv("PATH", old_path);
    EXPECT_EQ(in_cwd.status, "notfound");
    EXPECT_EQ(on_path.status, "launched");
    EXPECT_EQ(on_path.name, "vexlotool");
    EXPECT_TRUE(zuvo::test::wait_until([&] { return QFileInfo::exists(elsewhere.path() + "/vexlotool.ran"); }));
    EXPECT_FALSE(QFileInfo::exists(here.path() + "/vexlotool.ran"));
}

TEST_F(Open, AnExactIndexMatchSkipsTheSearchPathAndFocusesARunningWindow) {
    runner.install("notepad");
    index_of({"Notepad", "Notepad++", "Notepad Beta"});
    const auto w = window("Untitled - Notepad", "notepad.exe", 42);
    windows.add("Other", QRect(), QString(), 43);
    const OpenResult res = open_app("notepad kholo");
    EXPECT_EQ(res.status, "focused");
    EXPECT_TRUE(res.found && res.ok);
    EXPECT_EQ(res.name, "Notepad");
    EXPECT_EQ(res.hwnd, std::optional<WindowId>(w));
    EXPECT_EQ(res.message, "✅ Notepad pehle se khula tha — saamne le aaya");
    EXPECT_EQ(res.alternatives, QStringList{"Notepad++"});  // 92.5 is more than 6 below 100
    EXPECT_EQ(windows.active_id, w);
    EXPECT_TRUE(runner.calls().empty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Open, ALaunchIsConfirmedByTheAppsWindowAtTheFirstCheck) {
    start_apps = {{"Spotify", "SpotifyAB.Spotify"}};
    WindowId w = 0;
    on_open = [&] { w = window("Spotify Premium", "spotify.exe", 50); };
    const double t0 = clock().wall_now;
    const OpenResult res = open_app("spotify");
    EXPECT_EQ(opened, QStringList{"shell:AppsFolder\\SpotifyAB.Spotify"});
    EXPECT_EQ(res.status, "launched");
    EXPECT_EQ(res.hwnd, std::optional<WindowId>(w));
    EXPECT_EQ(res.message, "✅ Spotify khul gaya");
    EXPECT_NEAR(since(t0), 0.4, 1e-6);
    EXPECT_EQ(windows.active_id, w);
}

TEST_F(Open, AnotherNewWindowConfirmsOnlyAfterTheGrace) {
    start_apps = {{"Vexlo", "vexlo.id"}};
    WindowId w = 0;
    on_open = [&] { w = window("Loading…", "launcher.exe", 60); };
    const double t0 = clock().wall_now;
    const OpenResult res = open_app("vexlo");
    EXPECT_EQ(res.status, "launched");
    EXPECT_EQ(res.hwnd, std::optional<WindowId>(w));
    EXPECT_GT(since(t0), 2.0);
    EXPECT_LT(since(t0), 2.41);
}

TEST_F(Open, NoWindowInTimeIsUnverifiedAndZeroSecondsChecksNothing) {
    start_apps = {{"Vexlo", "vexlo.id"}};
    double t0 = clock().wall_now;
    OpenResult res = open_app("vexlo");
    EXPECT_EQ(res.to_json().dump(), R"j({"found":true,"ok":true,"status":"unverified","name":"Vexlo","message":"⚠️ Vexlo chalaya par abhi window dikhi nahi (load ho raha ho sakta hai)","alternatives":[]})j");
    EXPECT_GE(since(t0), 10.0);
    EXPECT_LT(since(t0), 10.41);
    windows.clear_calls();
    t0 = clock().wall_now;
    res = open_app("vexlo", 0);
    EXPECT_EQ(res.status, "unverified");
    EXPECT_EQ(since(t0), 0.0);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(windows.ops(false).filter("list").size() == 1);  // the one look before the launch
}

TEST_F(Open, OffWindowsALaunchIsUnverified) {
    P::set_os_name("Linux");
    start_apps = {{"Spotify", "/usr/share/applications/spotify.desktop"}};
    window("Spotify", "spotify", 5);
    const OpenResult res = open_app("spotify", 1.0);
    EXPECT_EQ(opened, QStringList{"/usr/share/applications/spotify.desktop"});
    EXPECT_EQ(res.status, "unverified");
}

TEST_F(Open, SettingsPagesWhenTheIndexHasNoCandidate) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"bluetooth settings", "ms-settings:bluetooth"}, {"wi-fi setting", "ms-settings:network-wifi"},
        {"network wifi settings", "ms-settings:network-wifi"}, {"settings kholo", "ms-settings:"},
        {"display setting", "ms-settings:display"}, {"sound settings", "ms-settings:sound"},
        {"battery settings", "ms-settings:batterysaver"}, {"update settings", "ms-settings:windowsupdate"},
        {"privacy settings", "ms-settings:privacy"}, {"apps settings", "ms-settings:appsfeatures"},
        {"personalization settings", "ms-settings:personalization"}};
    for (const auto& [request, address] : cases) {
        SCOPED_TRACE(request.toStdString());
        opened.clear();
        const OpenResult res = open_app(request);
        EXPECT_EQ(opened, QStringList{address});
        EXPECT_EQ(res.to_json().dump(), R"({"found":true,"ok":true,"status":"launched","name":"Settings","message":"✅ Settings khul gayi","alternatives":[]})");
    }
    // With an index candidate the index road wins.
    opened.clear();
    index_of({"Bluetooth Settings Helper"});
    EXPECT_EQ(open_app("bluetooth settings", 0).name, "Bluetooth Settings Helper");
    EXPECT_EQ(opened, QStringList{"shell:AppsFolder\\id.Bluetooth Settings Helper"});
}

TEST_F(Open, NothingFoundAfterARebuild) {
    int builds = 0;
    set_index_sources({[&] { ++builds; return NamedPaths{{"Zzz", "z"}}; }, [] { return NamedPaths{}; }, [] { return NamedPaths{}; }});
    const OpenResult res = open_app("kholo please");
    EXPECT_EQ(builds, 1);  // the forced rebuild; the filler-only search never loads the index
    EXPECT_EQ(res.to_json().dump(), R"({"found":false,"ok":false,"status":"notfound","name":"","message":"❌ 'kholo please' naam ka koi installed app nahi mila.","alternatives":[]})");
    // A Settings page the shell cannot open falls through as well.
    shell_fails = true;
    EXPECT_EQ(open_app("bluetooth settings").message, "❌ 'bluetooth settings' naam ka koi installed app nahi mila.");
}

// A runner whose look-up changes the index, as a refresh finishing at that moment would.
class IndexChangingRunner : public P::FakeProgramRunner {
public:
    std::function<void()> hook;
    QString find(const QString& program) override {
        if (hook) std::exchange(hook, {})();
        return P::FakeProgramRunner::find(program);
    }
};

TEST_F(Open, SuggestionsEndTheNotFoundMessage) {
    IndexChangingRunner r;
    P::set_program_runner(&r);
    r.hook = [this] { index_of({"Spotify", "Spotify Beta", "Spotify Lite", "Spotify Plus"}); };
    const OpenResult res = open_app("spotify");
    P::set_program_runner(&runner);
    EXPECT_EQ(res.status, "notfound");
    EXPECT_EQ(res.alternatives, QStringList({"Spotify", "Spotify Beta", "Spotify Lite"}));
    EXPECT_EQ(res.message, "❌ 'spotify' naam ka koi installed app nahi mila. Kya ye the: Spotify, Spotify Beta, Spotify Lite?");
}

TEST_F(Open, AnEntryThatCannotBeOpenedIsAnError) {
    start_apps = {{"Vexlo", "gone.id"}, {"Vexlo+", "v2"}};
    shell_fails = true;
    const OpenResult res = open_app("vexlo");
    EXPECT_EQ(res.to_json().dump(), R"({"found":true,"ok":false,"status":"error","name":"Vexlo","message":"❌ App kholne mein error: shell said no","alternatives":["Vexlo+"]})");
}

}  // namespace
}  // namespace holtern_test
