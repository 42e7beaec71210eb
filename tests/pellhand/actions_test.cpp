// Sound, display, media keys, apps, paths, web addresses and power, with recording
// stand-ins for every outside program and for the browser and file manager.
#include <gtest/gtest.h>

#include "fixture.h"

using namespace pellhand;
using pellhand_test::PellhandTest;
using zuvo::platform::program_failed;
using zuvo::platform::program_ok;

namespace {
const QString kPactl = QStringLiteral("pactl");
}

class Sound : public PellhandTest {};

TEST_F(Sound, WithoutPactlNothingPretendsToWork) {
    EXPECT_EQ(get_volume(), std::nullopt);
    EXPECT_FALSE(is_muted());
    EXPECT_FALSE(set_volume(40).ok);
    EXPECT_FALSE(toggle_mute().ok);
    EXPECT_FALSE(media_key(QStringLiteral("volumeup")).ok);
    EXPECT_FALSE(media_key(QStringLiteral("playpause")).ok) << "no playerctl either";
    EXPECT_TRUE(runner.calls().empty());
}

TEST_F(Sound, ReadsAndSetsTheDefaultSink) {
    runner.script(kPactl, {"get-sink-volume"},
                  program_ok("Volume: front-left: 42598 /  65% / -11.23 dB,   front-right: 42598 /  65% / -11.23 dB\n"
                             "        balance 0.00\n"));
    runner.script(kPactl, {"get-sink-mute"}, program_ok("Mute: yes\n"));
    EXPECT_EQ(get_volume(), 65);
    EXPECT_TRUE(is_muted());

    ActionResult r = set_volume(150);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Volume 100% kar diya"));
    EXPECT_EQ(runner.calls().back().args, (QStringList{"set-sink-volume", "@DEFAULT_SINK@", "100%"}));
    set_volume(-3);
    EXPECT_EQ(runner.calls().back().args, (QStringList{"set-sink-volume", "@DEFAULT_SINK@", "0%"}));

    r = toggle_mute();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Mute ho gaya"));
    runner.script(kPactl, {"get-sink-mute"}, program_ok("Mute: no\n"));
    EXPECT_EQ(toggle_mute().message, QStringLiteral("Unmute ho gaya"));

    // Boosted past 100% still reads as a slider value.
    runner.script(kPactl, {"get-sink-volume"}, program_ok("Volume: mono: 98304 / 150% / 10.57 dB\n"));
    EXPECT_EQ(get_volume(), 100);
}

TEST_F(Sound, FailuresCarryTheReason) {
    runner.script(kPactl, {}, program_failed(1, "Connection failure: Connection refused\npa_context_connect() failed\n"));
    EXPECT_EQ(get_volume(), std::nullopt);
    EXPECT_FALSE(is_muted());
    const ActionResult r = set_volume(30);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Volume set nahi hua: Connection failure: Connection refused"));
}

TEST_F(Sound, MediaKeys) {
    runner.install(kPactl);
    runner.install(QStringLiteral("playerctl"));
    struct Case { const char* key; const char* program; QStringList args; };
    const std::vector<Case> cases = {
        {"prevtrack", "playerctl", {"previous"}},
        {"playpause", "playerctl", {"play-pause"}},
        {"nexttrack", "playerctl", {"next"}},
        {"volumeup", "pactl", {"set-sink-volume", "@DEFAULT_SINK@", "+5%"}},
        {"volumedown", "pactl", {"set-sink-volume", "@DEFAULT_SINK@", "-5%"}},
        {"volumemute", "pactl", {"set-sink-mute", "@DEFAULT_SINK@", "toggle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        runner.clear_calls();
        EXPECT_TRUE(media_key(QString::fromLatin1(c.key)).ok);
        ASSERT_EQ(runner.calls().size(), 1u);
        EXPECT_EQ(runner.calls()[0].program, QString::fromLatin1(c.program));
        EXPECT_EQ(runner.calls()[0].args, c.args);
    }
    runner.clear_calls();
    const ActionResult unknown = media_key(QStringLiteral("eject; rm -rf /"));
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(runner.calls().empty());

    runner.script(QStringLiteral("playerctl"), {}, program_failed(1, "No players found\n"));
    const ActionResult none = media_key(QStringLiteral("nexttrack"));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, QStringLiteral("Koi media player nahi chal raha"));
}

class Display : public PellhandTest {
protected:
    void backlight(const QString& name, const QByteArray& type, int max, int now) {
        const QString base = QStringLiteral("sys/class/backlight/") + name + QLatin1Char('/');
        home().write(base + QStringLiteral("type"), type + "\n");
        home().write(base + QStringLiteral("max_brightness"), QByteArray::number(max) + "\n");
        home().write(base + QStringLiteral("brightness"), QByteArray::number(now) + "\n");
    }
    void SetUp() override {
        PellhandTest::SetUp();
        set_sys_root(home().file(QStringLiteral("sys")));
    }
};

TEST_F(Display, NoBacklightMeansUnsupported) {
    EXPECT_EQ(get_brightness(), std::nullopt);
    const ActionResult r = set_brightness(50);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Is display par brightness control nahi hai"));
}

TEST_F(Display, UsesTheFirmwareBacklightAndScalesToItsRange) {
    backlight(QStringLiteral("acpi_video0"), "firmware", 15, 9);
    backlight(QStringLiteral("intel_backlight"), "raw", 1200, 600);
    EXPECT_EQ(get_brightness(), 60);
    const ActionResult r = set_brightness(40);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(home().read(QStringLiteral("sys/class/backlight/acpi_video0/brightness")), QByteArray("6"));
    EXPECT_EQ(get_brightness(), 40);
    set_brightness(250);
    EXPECT_EQ(home().read(QStringLiteral("sys/class/backlight/acpi_video0/brightness")), QByteArray("15"));
    EXPECT_EQ(home().read(QStringLiteral("sys/class/backlight/intel_backlight/brightness")), QByteArray("600\n"));
}

class Apps : public PellhandTest {
protected:
    void entry(const QString& rel, const QByteArray& body) { home().write(rel, "[Desktop Entry]\n" + body); }
};

TEST_F(Apps, SystemAppsStartTheFirstInstalledProgram) {
    runner.install(QStringLiteral("kcalc"));
    runner.install(QStringLiteral("xterm"));
    ActionResult r = open_app(QStringLiteral("calculator"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Calculator khul gaya"));
    r = open_app(QStringLiteral("terminal"));
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(started().size(), 2u);
    EXPECT_EQ(started()[0].program, QStringLiteral("kcalc"));
    EXPECT_EQ(started()[1].program, QStringLiteral("xterm"));
    EXPECT_TRUE(started()[0].args.isEmpty());

    r = open_app(QStringLiteral("task manager"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Task Manager is system par nahi mila"));
    EXPECT_FALSE(open_app(QStringLiteral("regedit")).ok);

    r = open_app(QStringLiteral("explorer"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(opened_paths(), QStringList{home().path()});
    EXPECT_EQ(started().size(), 2u);
}

TEST_F(Apps, OpenPathUsesTheDefaultHandler) {
    home().write(QStringLiteral("Docs/report.pdf"), "%PDF");
    ActionResult r = open_path(home().file(QStringLiteral("Docs/report.pdf")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, home().file(QStringLiteral("Docs/report.pdf")));
    r = open_path(QStringLiteral("~/Docs"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, home().file(QStringLiteral("Docs")));
    EXPECT_EQ(opened_paths(), (QStringList{home().file("Docs/report.pdf"), home().file("Docs")}));

    r = open_path(home().file(QStringLiteral("missing.txt")));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(open_path(QStringLiteral("  ")).ok);
    EXPECT_EQ(opened_paths().size(), 2);
}

TEST_F(Apps, ShortcutsLaunchTheirProgramWithoutAShell) {
    entry(QStringLiteral("sysdata/applications/editor.desktop"),
          "Type=Application\nName=Editor\nIcon=ed\n"
          "Exec=\"/opt/my apps/editor\" --title=%c \"a \\\\$HOME b\" %U %i 100%% ; reboot\nPath=/tmp\n");
    runner.install(QStringLiteral("editor"));
    const QString file = home().file(QStringLiteral("sysdata/applications/editor.desktop"));
    const ActionResult r = open_path(file);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0].program, QStringLiteral("/opt/my apps/editor"));
    EXPECT_EQ(started()[0].args,
              (QStringList{"--title=Editor", "a $HOME b", "--icon", "ed", "100%", ";", "reboot"}));
    EXPECT_EQ(started()[0].working_dir, QStringLiteral("/tmp"));
    EXPECT_TRUE(opened_paths().isEmpty());
}

TEST_F(Apps, TerminalShortcutsRunInATerminal) {
    entry(QStringLiteral("sysdata/applications/htop.desktop"), "Type=Application\nName=Htop\nExec=htop\nTerminal=true\n");
    const QString file = home().file(QStringLiteral("sysdata/applications/htop.desktop"));
    EXPECT_FALSE(open_path(file).ok) << "no terminal installed";
    runner.install(QStringLiteral("xterm"));
    EXPECT_TRUE(open_path(file).ok);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0].program, QStringLiteral("xterm"));
    EXPECT_EQ(started()[0].args, (QStringList{"-e", "htop"}));
}

TEST_F(Apps, AStrayShortcutIsOnlyADocument) {
    // A .desktop file that arrived in Downloads is not run just because it was opened.
    entry(QStringLiteral("Downloads/free-game.desktop"), "Type=Application\nName=Game\nExec=sh -c evil\n");
    const QString file = home().file(QStringLiteral("Downloads/free-game.desktop"));
    EXPECT_TRUE(open_path(file).ok);
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(opened_paths(), QStringList{file});

    // Marked executable by the user, it is trusted.
    runner.install(QStringLiteral("sh"));
    QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::ExeOwner);
    EXPECT_TRUE(open_path(file).ok);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0].program, QStringLiteral("sh"));
}

TEST_F(Apps, StartMenuListsVisibleApplicationsOnce) {
    entry(QStringLiteral(".local/share/applications/org.gimp.desktop"), "Type=Application\nName=GIMP (mine)\nExec=gimp-2.10\n");
    entry(QStringLiteral("sysdata/applications/org.gimp.desktop"), "Type=Application\nName=GIMP\nExec=gimp\n");
    entry(QStringLiteral("sysdata/applications/kde/kate.desktop"), "Type=Application\nName=kate\nExec=kate %U\n");
    entry(QStringLiteral("sysdata/applications/firefox.desktop"),
          "Type=Application\nName=Firefox\nName[xx]=Feuerfuchs\nExec=firefox %u\n\n[Desktop Action new]\nName=New Window\nExec=firefox --new-window\n");
    entry(QStringLiteral("sysdata/applications/hidden.desktop"), "Type=Application\nName=Hidden\nExec=h\nNoDisplay=true\n");
    entry(QStringLiteral("sysdata/applications/deleted.desktop"), "Type=Application\nName=Deleted\nExec=d\nHidden=true\n");
    entry(QStringLiteral("sysdata/applications/link.desktop"), "Type=Link\nName=A link\nURL=https://example.org\n");
    entry(QStringLiteral("sysdata/applications/needs.desktop"), "Type=Application\nName=Needs\nExec=needs\nTryExec=needs-bin\n");
    entry(QStringLiteral("sysdata/applications/gnome-only.desktop"), "Type=Application\nName=Gnome Only\nExec=g\nOnlyShowIn=GNOME;\n");
    entry(QStringLiteral("sysdata/applications/not-kde.desktop"), "Type=Application\nName=Not KDE\nExec=n\nNotShowIn=KDE;\n");
    home().write(QStringLiteral("sysdata/applications/broken.desktop"), "Name=No group\n");

    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    std::vector<std::pair<QString, QString>> apps = start_menu_apps();
    QStringList names;
    for (const auto& a : apps) names << a.first;
    EXPECT_EQ(names, (QStringList{"Firefox", "GIMP (mine)", "kate"}));
    EXPECT_EQ(apps[1].second, home().file(QStringLiteral(".local/share/applications/org.gimp.desktop")));
    EXPECT_EQ(apps[2].second, home().file(QStringLiteral("sysdata/applications/kde/kate.desktop")));

    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    runner.install(QStringLiteral("needs-bin"));
    names.clear();
    for (const auto& a : start_menu_apps()) names << a.first;
    EXPECT_EQ(names, (QStringList{"Firefox", "GIMP (mine)", "Gnome Only", "kate", "Needs", "Not KDE"}));
}

TEST_F(Apps, OpenUrlOpensOnlyWebAddresses) {
    ActionResult r = open_url(QStringLiteral("https://www.google.com/search?q=a%2Bb+c%2F"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Browser mein khola: www.google.com"));
    EXPECT_TRUE(open_url(QStringLiteral("youtube.com")).ok);
    EXPECT_TRUE(open_url(QStringLiteral("mailto:someone@example.org")).ok);
    EXPECT_EQ(opened_paths(), (QStringList{"https://www.google.com/search?q=a%2Bb+c%2F", "https://youtube.com",
                                           "mailto:someone@example.org"}));
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "http://", "ftp://x.org/f"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(open_url(QString::fromLatin1(bad)).ok);
    }
    EXPECT_EQ(opened_paths().size(), 3);
}

TEST_F(Apps, RevealWithoutAFileManagerServiceOpensTheFolder) {
    home().write(QStringLiteral("Docs/a.txt"), "x");
    ActionResult r = reveal_in_explorer(home().file(QStringLiteral("Docs/a.txt")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, home().file(QStringLiteral("Docs/a.txt")));
    EXPECT_EQ(opened_paths(), QStringList{home().file(QStringLiteral("Docs"))});
    EXPECT_FALSE(reveal_in_explorer(home().file(QStringLiteral("Docs/none.txt"))).ok);
    EXPECT_EQ(opened_paths().size(), 1);
}

class PowerActions : public PellhandTest {};

TEST_F(PowerActions, GoThroughThePlatformLayer) {
    EXPECT_TRUE(lock_pc().ok);
    EXPECT_TRUE(sleep_pc().ok);
    EXPECT_TRUE(sign_out().ok);
    const ActionResult r = restart_pc();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("PC 15 second mein restart hoga — 'Cancel shutdown' se roko"));
    EXPECT_TRUE(cancel_shutdown().ok);
    const ActionResult again = cancel_shutdown();
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("Koi restart ya shutdown pending nahi tha"));
    EXPECT_TRUE(shutdown_pc().ok);
    EXPECT_EQ(power.calls(), (std::vector<QString>{"lock", "sleep", "sign_out", "restart 15", "cancel_shutdown",
                                                   "cancel_shutdown", "shutdown 15"}));

    power.answer = {false, QStringLiteral("Access denied")};
    const ActionResult denied = sleep_pc();
    EXPECT_FALSE(denied.ok);
    EXPECT_EQ(denied.message, QStringLiteral("Sleep nahi hua: Access denied"));
}
