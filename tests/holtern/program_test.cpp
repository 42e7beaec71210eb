// The plugin through Qt's loader, and the holtern program run by itself.
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "fixture.h"
#include "holtern_api.h"
#include "zuvo_test/wait.h"

namespace holtern_test {
namespace {

class Program : public HolternTest {};

TEST_F(Program, ThePluginWarmsTheIndexInTheBackground) {
    start_apps = {{"Spotify", "s"}};
    QPluginLoader loader(QStringLiteral(HOLTERN_PLUGIN_FILE));
    auto* m = qobject_cast<holtern::Module*>(loader.instance());
    ASSERT_TRUE(m) << loader.errorString().toStdString();
    m->start();
    EXPECT_TRUE(holtern::index_state().apps->empty());  // setting up does nothing
    EXPECT_FALSE(QFileInfo::exists(home().file(".vodo_zedi")));
    m->warm();
    ASSERT_TRUE(zuvo::test::wait_until([] { return !holtern::index_state().apps->empty() && !holtern::index_state().building; }));
    EXPECT_EQ(holtern::index_state().apps->at(0).name, "Spotify");
}

TEST_F(Program, TheCommandLineWordsAreTheRequestAndSpotifyTheDefault) {
    P::set_os_name("Windows");
    index_of({"Vexlo Pad"});
    testing::internal::CaptureStdout();
    holtern::run_program({"vexlo", "pad", "kholo"});
    holtern::run_program({});
    const QStringList out = QString::fromStdString(testing::internal::GetCapturedStdout())
                                .split('\n', Qt::SkipEmptyParts)
                                .filter(QRegularExpression("^\\{"));  // console lines of the index aside
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith(R"({"found": true, "ok": true, "status": "unverified", "name": "Vexlo Pad", )")) << out[0].toStdString();
    EXPECT_EQ(out[1], QString::fromUtf8(R"({"found": false, "ok": false, "status": "notfound", "name": "", )"
                                        R"("message": "❌ 'spotify' naam ka koi installed app nahi mila.", "alternatives": []})"));
}

TEST(HolternProgram, WithoutArgumentsItOpensSpotifyAndPrintsTheResultOnOneLine) {
    QTemporaryDir home, xdg;
    const QString bin = xdg.path() + "/bin", apps = xdg.path() + "/share/applications";
    QDir().mkpath(bin);
    QDir().mkpath(apps);
    const QString marker = xdg.path() + "/spotify-ran";
    {
        QFile f(bin + "/spotify");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QFile d(apps + "/spotify.desktop");
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %U\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", xdg.path() + "/share");
    env.insert("XDG_DATA_DIRS", xdg.path() + "/none");
    env.insert("PATH", bin + ":/usr/bin:/bin");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HOLTERN_BIN), QStringList());
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QByteArray(R"({"found": true, "ok": true, "status": "unverified", "name": "Spotify", )"
                                       R"j("message": "⚠️ Spotify chalaya par abhi window dikhi nahi (load ho raha ho sakta hai)", )j"
                                       R"("alternatives": []})"))
        << out.toStdString();
    EXPECT_TRUE(zuvo::test::wait_until([&] { return QFileInfo::exists(marker); }, 10000)) << "spotify was not started";
    QFile cache(home.path() + "/.vodo_zedi/apps_index.json");
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QByteArray text = cache.readAll();
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(text.startsWith(R"({"ts": )"));
    EXPECT_TRUE(text.contains(R"("name": "Spotify", "kind": "shell", "target": ")" + apps.toUtf8() +
                              R"(/spotify.desktop", "aliases": ["spotify"], "n": "spotify"})"));
}

}  // namespace
}  // namespace holtern_test
