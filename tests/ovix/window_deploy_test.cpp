// Deploy jobs against recording fakes of the repository push and the hosting deploy.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

#include "window/deploy.h"
#include "window/handoff.h"
#include "fake_window_parts.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using w13::Json;
using w13::Rig;

namespace {

const QString kSuccess = QStringLiteral(
    "Website successfully banaya aur deploy kar diya! Live URL ready hai. QR code bhi show ho gaya screen pe. "
    "User ko warmly congratulate karo aur poocho koi aur kaam chahiye?");
const QString kFailure = QStringLiteral("Hexaloom mein thodi problem aayi. User ko batao kya hua aur kaise fix kare.");

void put(const QString& path, const QByteArray& data = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class Deploy : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = std::make_unique<Rig>();
        rig->make();
        site = tmp.filePath("my-site-1215-101010");
        put(site + "/index.html", "<h1>hi</h1>");
        put(site + "/css/style.css");
        put(site + "/.zuvo-site.json", "{\"prompt\": \"secret brief\"}");
        put(site + "/.zuvo-coder/progress.json");
        put(site + "/assets/.hidden");
        QFile::link(tmp.filePath("outside.txt"), site + "/link.txt");
        put(tmp.filePath("outside.txt"));
    }
    void TearDown() override {
        rig.reset();
        HomeTest::TearDown();
    }
    ovix::DeployJobs& d() { return *rig->parts->deploy; }
    w13::Record& rec() { return rig->host.rec; }
    QTemporaryDir tmp;
    QString site;
    std::unique_ptr<Rig> rig;
};

TEST_F(Deploy, ByHandPublishesOnlyTheSiteAndReportsTheLiveAddress) {
    d().on_deploy_site(site);
    EXPECT_EQ(rec().all().value(0), "flash:⬆ Deploy shuru…");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rig->hall->repo.rec.all(), QStringList({"Studio-Deploy:my-site-1215-101010"}));
    // Neither the site record, the agent's work folder, hidden files nor links go up.
    EXPECT_EQ(rig->hall->repo.files, QStringList({"css/style.css", "index.html"}));
    EXPECT_EQ(rig->hall->hosting.rec.all(), QStringList({"Studio-Deploy:my-site-1215-101010|my-site-1215-101010"}));
    EXPECT_TRUE(rig->hall->hosting.pushed_folder_there) << "the staged copy outlives the deploy";
    EXPECT_EQ(rec().with("badge:"),
              QStringList({"1:Live deploy ho gaya: https://site.example | GitHub: https://gh.example/u/site"}));
    EXPECT_EQ(rec().with("send:"), QStringList({kSuccess}));
    EXPECT_TRUE(QFile::exists(site + "/.zuvo-site.json"));  // the folder itself is untouched
}

TEST_F(Deploy, DeployThatDidNotGoLiveIsAFailure) {
    struct Case {
        Json answer;
        QString badge;
    };
    const std::vector<Case> cases = {
        {Json{{"ok", false}, {"error", "quota"}},
         "0:GitHub pe push ho gaya: https://gh.example/u/site (Vercel deploy skip: quota)"},
        {Json{{"ok", true}}, "0:GitHub pe push ho gaya: https://gh.example/u/site (Vercel deploy skip: )"},
    };
    for (const Case& c : cases) {
        rec().clear();
        rig->hall->hosting.answer = c.answer;
        d()._deploy_dir(site, "my-site-1215-101010", true);
        ASSERT_TRUE(rig->wait_for("send:"));
        EXPECT_EQ(rec().with("badge:"), QStringList({c.badge}));
        EXPECT_EQ(rec().with("send:"), QStringList({kFailure}));
    }
}

TEST_F(Deploy, FailedPushByHandIsReportedAutomaticOnlyOnTheConsole) {
    zuvo::test::LogCapture log;
    rig->hall->repo.answer = Json{{"ok", false}};
    d()._deploy_dir(site, "my-site-1215-101010", false);
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rec().with("badge:"), QStringList({"0:GitHub push skipped: None"}));
    EXPECT_EQ(rec().with("send:"), QStringList({kFailure}));
    EXPECT_TRUE(log.contains("[Studio->Hexaloom] GitHub push skipped: None"));
    EXPECT_TRUE(rig->hall->hosting.rec.all().isEmpty());

    rec().clear();
    rig->hall->repo.answer = Json{{"ok", false}, {"error", "GITHUB_TOKEN or GITHUB_USERNAME missing in .env"}};
    d()._deploy_dir(site, "my-site-1215-101010", true);
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return log.contains("GITHUB_USERNAME missing"); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(rec().all().isEmpty());
}

TEST_F(Deploy, RepositoryNamesAreCheckedBeforeThePush) {
    const std::vector<std::pair<QString, bool>> names = {
        {"my-site-1215-101010", true}, {"Site_2.v1", true},  {"", false},         {".", false},
        {"..", false},                {"a/b", false},       {"../../orgs/x", false}, {"my site", false},
        {"repo.git", false},          {"sïte", false},      {QString(101, 'a'), false}, {QString(100, 'a'), true},
    };
    for (const auto& [n, ok] : names) EXPECT_EQ(ovix::DeployJobs::valid_repo_name(n), ok) << n.toStdString();

    d()._deploy_dir(site, "../../orgs/acme/repos", false);
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_TRUE(rig->hall->repo.rec.all().isEmpty());
    EXPECT_EQ(rec().with("badge:"), QStringList({"0:GitHub push skipped: invalid repository name"}));
}

TEST_F(Deploy, HostingErrorIsCaughtAndScrubbed) {
    zuvo::test::LogCapture log;
    rig->hall->hosting.raise = true;
    d()._deploy_dir(site, "my-site-1215-101010", false);
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_TRUE(log.contains("[Studio->Hexaloom] deploy error: host down"));
    EXPECT_FALSE(log.contains("abc123secret"));
    ASSERT_EQ(rec().with("badge:").size(), 1);
    EXPECT_TRUE(rec().with("badge:")[0].startsWith("0:Deploy error: host down"));
    EXPECT_FALSE(rec().with("badge:")[0].contains("abc123secret"));
}

TEST_F(Deploy, BuilderMissing) {
    rig->mods.set_HAS_HEXALOOM(false);
    d()._deploy_dir(site, "my-site-1215-101010", false);
    d()._deploy_dir(site, "my-site-1215-101010", true);
    d()._auto_deploy_zuvo_coder_output();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(rec().all(), QStringList({"flash:✗ Hexaloom available nahi — deploy nahi ho sakta"}));
}

TEST_F(Deploy, CodingAgentOutputPublishesTheNewestNewFolder) {
    const QString out = tmp.filePath("agent-out");
    put(out + "/old/index.html");
    d()._note_zuvo_coder_job(out);
    EXPECT_EQ(d()._zuvo_coder_pre_dirs, QSet<QString>({"old"}));
    put(out + "/first/index.html");
    put(out + "/second/index.html", "<p>2</p>");
    const QDateTime base = QDateTime::currentDateTime();
    auto touch = [](const QString& p, const QDateTime& t) {
        struct utimbuf times;
        times.actime = times.modtime = time_t(t.toSecsSinceEpoch());
        ASSERT_EQ(::utime(QFile::encodeName(p).constData(), &times), 0);
    };
    touch(out + "/first", base.addSecs(-100));
    touch(out + "/second", base.addSecs(-10));
    touch(out + "/old", base);

    d()._on_zuvo_coder_done(QString(130, QLatin1Char('s')));
    EXPECT_EQ(rec().all().mid(0, 4), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|",
                                                  "badge:1:✅ " + QString(120, QLatin1Char('s'))}));
    ASSERT_TRUE(rig->wait_for("send:", 2));
    EXPECT_EQ(rig->hall->repo.rec.all(), QStringList({"ZuvoCoder-Deplo:second"}));
    EXPECT_EQ(rig->hall->repo.files, QStringList({"index.html"}));

    // No new folder: the whole output folder under the fixed name.
    rec().clear();
    d()._zuvo_coder_pre_dirs = {"old", "first", "second"};
    d()._auto_deploy_zuvo_coder_output();
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rig->hall->repo.rec.all().last(), "ZuvoCoder-Deplo:zuvo-coder-site");

    // No output folder recorded: nothing.
    d()._zuvo_coder_output_dir.reset();
    d()._auto_deploy_zuvo_coder_output();
    EXPECT_EQ(rig->hall->repo.rec.all().size(), 2);
}

TEST_F(Deploy, CodingAgentErrorHidesTheOverlay) {
    rig->parts->handoff->_zuvo_coder_running = true;
    d()._on_zuvo_coder_error(QString(120, QLatin1Char('e')));
    EXPECT_FALSE(rig->parts->handoff->_zuvo_coder_running);
    EXPECT_EQ(rec().all(), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|", "hide_overlay",
                                        "error:ZUVO Coder Error: " + QString(100, QLatin1Char('e'))}));
}

}  // namespace
