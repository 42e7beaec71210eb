#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "sitehall/manager.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using sitehall::Json;
using sitehall::Manager;

namespace {

// One ordered record of every call the fakes see.
class Events {
public:
    void add(const QString& e) {
        QMutexLocker l(&m_);
        list_ << e;
    }
    QStringList all() const {
        QMutexLocker l(&m_);
        return list_;
    }
    void clear() {
        QMutexLocker l(&m_);
        list_.clear();
    }

private:
    mutable QMutex m_;
    QStringList list_;
};

class FakeSettings : public sitehall::Settings {
public:
    FakeSettings(Events& ev, QString projects, QString db) : ev(ev), projects(std::move(projects)), db(std::move(db)) {}
    Json validate_keys() override {
        ev.add(QStringLiteral("keys"));
        return keys;
    }
    QString projects_dir() override { return projects; }
    QString db_path() override { return db; }
    Events& ev;
    QString projects, db;
    Json keys = Json::parse(R"({"ok": true, "missing": []})");
};

class FakePreview : public sitehall::Preview {
public:
    explicit FakePreview(Events& ev) : ev(ev) {}
    QString start_preview(const QString& dir, const QString& name) override {
        ev.add(QStringLiteral("preview:") + name + QLatin1Char('|') + dir);
        if (!raise.empty()) throw std::runtime_error(raise);
        return address;
    }
    Events& ev;
    QString address = QStringLiteral("http://localhost:8000");
    std::string raise;
};

class FakeRepo : public sitehall::RepoPush {
public:
    explicit FakeRepo(Events& ev) : ev(ev) {}
    Json push_project(const QString& repo, const QString& dir) override {
        ev.add(QStringLiteral("push:") + repo + QLatin1Char('|') + dir);
        return answer;
    }
    bool push_file(const QString& repo, const QString& path, const QByteArray& content, const QString& msg) override {
        ev.add(QStringLiteral("push_file:") + repo + QLatin1Char('|') + path + QLatin1Char('|') + msg);
        pushed_file = content;
        return true;
    }
    Events& ev;
    Json answer = Json::parse(R"({"ok": true, "github_url": "https://github.com/zuvo/chai-site", "pushed": 4, "failed": []})");
    QByteArray pushed_file;
};

class FakeHosting : public sitehall::HostingDeploy {
public:
    explicit FakeHosting(Events& ev) : ev(ev) {}
    Json deploy_from_github(const QString& name, const QString& repo) override {
        ev.add(QStringLiteral("deploy:") + name + QLatin1Char('|') + repo);
        return answer;
    }
    Events& ev;
    Json answer = Json::parse(R"({"ok": true, "vercel_url": "https://chai-site.vercel.app", "live_url": "https://chai-site.vercel.app"})");
};

const char* const kPage = "<!DOCTYPE html><h1>Chai</h1>";

class Builder : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        projects = home().file(QStringLiteral("Hexaloom/projects"));
        QDir().mkpath(projects);
        db = home().file(QStringLiteral("Hexaloom/projects.json"));
        plan_answer = R"({"project_name": "chai-site", "title": "Chai Site", "theme": "dark"})";
        model.reply([this](const QString& prompt) -> QString {
            if (prompt.startsWith(QStringLiteral("\nYou are a website planner AI"))) return QString::fromUtf8(plan_answer.c_str());
            if (prompt.startsWith(QStringLiteral("\nYou are a professional copywriter")))
                return QStringLiteral("{\"hero\": {\"heading\": \"Chai\"}}");
            return QString::fromUtf8(kPage);
        });
        rebuild();
    }
    void rebuild(bool with_dialog = true) {
        sitehall::Parts parts;
        auto s = std::make_unique<FakeSettings>(ev, projects, db);
        auto p = std::make_unique<FakePreview>(ev);
        auto r = std::make_unique<FakeRepo>(ev);
        auto h = std::make_unique<FakeHosting>(ev);
        settings = s.get();
        preview = p.get();
        repo = r.get();
        hosting = h.get();
        parts.settings = std::move(s);
        parts.preview = std::move(p);
        parts.github = std::move(r);
        parts.vercel = std::move(h);
        parts.model = model.seam();
        if (with_dialog)
            parts.show_deploy_success = [this](const Json& result, QWidget* parent) {
                const bool gui = QThread::currentThread() == qApp->thread();
                ev.add(QStringLiteral("dialog:") + (gui ? "gui" : "worker") + (parent == &window ? "|window" : "|other") +
                       (running ? "|waiting" : "|after"));
                shown.push_back(result);
                if (!dialog_raise.empty()) throw std::runtime_error(dialog_raise);
            };
        hall = std::make_unique<Manager>(std::move(parts));
    }
    QString dir() const { return projects + QStringLiteral("/chai-site"); }
    QByteArray file(const QString& rel) const {
        QFile f(dir() + QLatin1Char('/') + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    Json records() const {
        QFile f(db);
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        return Json::parse(f.readAll().toStdString());
    }
    // Runs the command on a worker thread while this (GUI) thread keeps its events going.
    Json on_worker(const QString& command, QWidget* parent) {
        Json result;
        running = true;
        std::thread t([&]() {
            result = hall->handle_command(command, parent);
            running = false;
        });
        const bool finished = zuvo::test::wait_until([&]() { return !running.load(); }, 30000);
        t.join();
        EXPECT_TRUE(finished);
        return result;
    }
    // An existing project: its folder with a page and its record.
    void existing(bool with_index = true) {
        sitekeeper::Files files = {{"README.md", "# old read-me"}};
        if (with_index) files.push_back({"index.html", "old"});
        hall->_pm.write_files(QStringLiteral("chai-site"), files);
        hall->_db.save_project(QStringLiteral("chai-site"),
                               Json::parse(R"({"project_name": "chai-site", "local_path": "/old/path",
                                               "github_url": "https://github.com/zuvo/chai-site",
                                               "vercel_url": "https://old.vercel.app", "preview_url": "http://localhost:8009"})"));
        ev.clear();
    }
    static Json result(bool ok, const char* message, const char* name, const char* preview, const char* github,
                       const char* live) {
        Json r = Json::object();
        r["success"] = ok;
        r["message"] = message;
        r["project_name"] = name;
        r["preview_url"] = preview;
        r["github_url"] = github;
        r["live_url"] = live;
        return r;
    }

    Events ev;
    zuvo::test::ScriptedModel model;
    std::string plan_answer;
    QString projects, db;
    FakeSettings* settings = nullptr;
    FakePreview* preview = nullptr;
    FakeRepo* repo = nullptr;
    FakeHosting* hosting = nullptr;
    std::unique_ptr<Manager> hall;
    QWidget window;
    std::atomic<bool> running{false};
    std::vector<Json> shown;
    std::string dialog_raise;
};

}  // namespace

TEST_F(Builder, MissingKeysEndTheCommandBeforePlanning) {
    zuvo::test::LogCapture log;
    settings->keys = Json::parse(R"({"ok": false, "missing": ["GITHUB_TOKEN", "VERCEL_TOKEN"]})");
    EXPECT_EQ(hall->handle_command(QStringLiteral("create a chai website"), &window),
              result(false, "❌ Missing .env keys: GITHUB_TOKEN, VERCEL_TOKEN", "", "", "", ""));
    settings->keys = Json::object();
    EXPECT_EQ(hall->handle_command(QStringLiteral("create a chai website"))["message"], "❌ Missing .env keys: ");
    EXPECT_TRUE(model.calls().empty());
    EXPECT_EQ(ev.all(), QStringList({"keys", "keys"}));
    EXPECT_EQ(log.lines(), QStringList({"[Hexaloom] ❌ Missing .env keys: GITHUB_TOKEN, VERCEL_TOKEN",
                                        "[Hexaloom] ❌ Missing .env keys: "}));
}

TEST_F(Builder, RoutesByTheExactAction) {
    for (const char* action : std::vector<const char*>{"Update", "delete", "create", nullptr}) {
        Json plan = Json::parse(R"({"project_name": "chai-site"})");
        if (action) plan["action"] = action;
        EXPECT_EQ(hall->_route(plan)["message"], "✅ 'chai-site' created and deployed!") << (action ? action : "none");
    }
    EXPECT_EQ(hall->_route(Json::parse(R"({"action": "preview"})"))["message"], "❌ Project 'my-website' not found locally");
    EXPECT_EQ(hall->_route(Json::parse(R"({"action": "deploy", "project_name": "nope"})"))["message"],
              "❌ Project 'nope' not found — create it first");
    EXPECT_EQ(hall->_route(Json::parse(R"({"action": "status", "project_name": "nope"})"))["message"],
              "❌ No project found: 'nope'");

    // A create whose plan has no name fails through the general path.
    plan_answer = R"({"title": "No Name"})";
    EXPECT_EQ(hall->handle_command(QStringLiteral("create a chai website")),
              result(false, "❌ the plan has no 'project_name'", "", "", "", ""));
}

TEST_F(Builder, CreateRunsItsStepsInOrderAndWaitsForTheDialog) {
    zuvo::test::LogCapture log;
    const Json r = on_worker(QStringLiteral("create a chai website"), &window);
    EXPECT_EQ(r, result(true, "✅ 'chai-site' created and deployed!", "chai-site", "http://localhost:8000",
                        "https://github.com/zuvo/chai-site", "https://chai-site.vercel.app"));
    EXPECT_EQ(ev.all(), QStringList({"keys", "preview:chai-site|" + dir(), "push:chai-site|" + dir(),
                                     "deploy:chai-site|chai-site",
                                     "push_file:chai-site|README.md|ZUVO Hexaloom: add live URL",
                                     "dialog:gui|window|waiting"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], r);

    EXPECT_EQ(file("index.html"), QByteArray(kPage));
    EXPECT_TRUE(file("css/style.css").startsWith("/* ZUVO Hexaloom — Chai Site */\n"));
    EXPECT_TRUE(file("js/script.js").startsWith("// ZUVO Hexaloom Script\n"));
    EXPECT_TRUE(file("README.md").contains("## 🚀 Live URL\nhttps://chai-site.vercel.app\n"));
    EXPECT_EQ(repo->pushed_file, file("README.md"));
    EXPECT_TRUE(QFileInfo(dir() + "/assets").isDir());

    const Json rec = records()["chai-site"];
    QStringList keys;
    for (auto it = rec.begin(); it != rec.end(); ++it) keys << zuvo::qs(it.key());
    EXPECT_EQ(keys, QStringList({"project_name", "local_path", "github_url", "vercel_url", "preview_url", "updated_at",
                                 "created_at"}));
    EXPECT_EQ(rec["local_path"], zuvo::u8(QDir::toNativeSeparators(dir())));
    EXPECT_EQ(rec["vercel_url"], "https://chai-site.vercel.app");
    EXPECT_EQ(rec["preview_url"], "http://localhost:8000");

    EXPECT_TRUE(log.contains(QStringLiteral("[Hexaloom] Planning: create a chai website")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Hexaloom] Creating: chai-site")));
    EXPECT_EQ(log.lines().filter(QStringLiteral("[Sitekeeper] Wrote: ")).size(), 4);
    // The planner asked once without settings, then content and page with theirs.
    ASSERT_EQ(model.calls().size(), 3u);
    EXPECT_TRUE(model.calls()[0].config.is_null());
}

TEST_F(Builder, CreateNeverClaimsSuccessForAFailedPushOrDeploy) {
    struct Case {
        const char* push;
        const char* deploy;
        const char* message;
        const char* github;
        const char* live;
        const char* warning;
        bool deployed, readme, dialog;
    };
    const Case cases[] = {
        {R"({"ok": false, "error": "GITHUB_TOKEN or GITHUB_USERNAME missing in .env"})", nullptr,
         "❌ 'chai-site' GitHub push failed: GITHUB_TOKEN or GITHUB_USERNAME missing in .env", "", "",
         "[Hexaloom] GitHub warning: GITHUB_TOKEN or GITHUB_USERNAME missing in .env", false, false, false},
        // A repository missing a file is not deployed.
        {R"j({"ok": false, "github_url": "https://github.com/zuvo/chai-site", "pushed": 3, "failed": ["index.html(timed out)"],
              "error": "1 of 4 files not written: index.html(timed out)"})j",
         R"({"ok": true, "vercel_url": "https://v.app"})",
         "❌ 'chai-site' GitHub push failed: 1 of 4 files not written: index.html(timed out)",
         "https://github.com/zuvo/chai-site", "", "[Hexaloom] GitHub warning: 1 of 4 files not written", false, false, false},
        {R"j({"ok": false, "github_url": "https://github.com/zuvo/chai-site", "pushed": 0, "failed": ["index.html(timed out)"]})j",
         R"({"ok": true, "vercel_url": "https://v.app"})",
         "❌ 'chai-site' GitHub push failed: no file pushed (index.html(timed out))", "https://github.com/zuvo/chai-site", "",
         "[Hexaloom] GitHub warning: ", false, false, false},
        // A failed deploy never gets the "Website Deployed!" dialog.
        {nullptr, R"({"ok": true, "vercel_url": "", "live_url": "https://l.app"})",
         "❌ 'chai-site' deploy failed: no live address", "https://github.com/zuvo/chai-site", "", nullptr, true, false, false},
        {nullptr, R"({"ok": false, "error": "build failed"})", "❌ 'chai-site' deploy failed: build failed",
         "https://github.com/zuvo/chai-site", "", "[Hexaloom] Vercel warning: build failed", true, false, false},
        {nullptr, R"({"ok": true, "live_url": "https://l.app"})", "✅ 'chai-site' created and deployed!",
         "https://github.com/zuvo/chai-site", "https://l.app", nullptr, true, true, true},
        // No public alias in time: deployed, and told so.
        {nullptr,
         R"({"ok": true, "vercel_url": "https://chai-site-dpl1.vercel.app", "live_url": "https://chai-site-dpl1.vercel.app",
             "warning": "no production alias came in time; https://chai-site-dpl1.vercel.app may ask visitors to log in"})",
         "✅ 'chai-site' created and deployed! ⚠️ no production alias came in time; https://chai-site-dpl1.vercel.app may "
         "ask visitors to log in",
         "https://github.com/zuvo/chai-site", "https://chai-site-dpl1.vercel.app",
         "[Hexaloom] Vercel warning: no production alias came in time", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        rebuild();
        if (c.push) repo->answer = Json::parse(c.push);
        if (c.deploy) hosting->answer = Json::parse(c.deploy);
        shown.clear();
        zuvo::test::LogCapture log;
        const Json r = hall->handle_command(QStringLiteral("create a chai website"), &window);
        const bool ok = QString::fromUtf8(c.message).startsWith(QStringLiteral("✅"));
        EXPECT_EQ(r, result(ok, c.message, "chai-site", "http://localhost:8000", c.github, c.live));
        const QStringList e = ev.all();
        EXPECT_EQ(!e.filter(QStringLiteral("deploy:")).isEmpty(), c.deployed);
        EXPECT_EQ(!e.filter(QStringLiteral("push_file:")).isEmpty(), c.readme);
        EXPECT_EQ(shown.size(), c.dialog ? 1u : 0u);
        EXPECT_EQ(file("README.md").contains("_Deploying..._"), !c.readme);
        if (c.warning) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.warning)));
        }
        // The record is written as usual.
        EXPECT_EQ(records()["chai-site"]["github_url"], c.github);
        EXPECT_EQ(records()["chai-site"]["vercel_url"], c.live);
        ev.clear();
    }
}

TEST_F(Builder, UpdateFallsBackToTheRecord) {
    existing();
    repo->answer = Json::parse(R"({"ok": true, "github_url": "https://github.com/zuvo/chai-v2", "pushed": 3, "failed": []})");
    hosting->answer = Json::parse(R"({"ok": true, "vercel_url": "https://v2.app"})");
    const Json r = hall->handle_command(QStringLiteral("update the chai website"), &window);
    EXPECT_EQ(r, result(true, "✅ 'chai-site' updated and redeployed!", "chai-site", "http://localhost:8000",
                        "https://github.com/zuvo/chai-v2", "https://v2.app"));
    // Preview after the deploy here; the read-me is left alone.
    EXPECT_EQ(ev.all(), QStringList({"keys", "push:chai-site|" + dir(), "deploy:chai-site|chai-site",
                                     "preview:chai-site|" + dir(), "dialog:gui|window|after"}));
    EXPECT_EQ(file("README.md"), QByteArray("# old read-me"));
    EXPECT_EQ(file("index.html"), QByteArray(kPage));
    const Json rec = records()["chai-site"];
    EXPECT_EQ(rec["local_path"], "/old/path");
    EXPECT_EQ(rec["github_url"], "https://github.com/zuvo/chai-v2");
    EXPECT_EQ(rec["vercel_url"], "https://v2.app");

    // No address from the push: the recorded one; a deploy without vercel_url keeps the recorded
    // live address, and is no success.
    existing();
    repo->answer = Json::parse(R"({"ok": true, "pushed": 3})");
    hosting->answer = Json::parse(R"({"ok": true, "live_url": "https://l.app"})");
    EXPECT_EQ(hall->handle_command(QStringLiteral("update the chai website")),
              result(false, "❌ 'chai-site' deploy failed: no live address", "chai-site", "http://localhost:8000",
                     "https://github.com/zuvo/chai-site", "https://old.vercel.app"));

    // A failed push deploys nothing: the recorded repository holds an old or partial site.
    existing();
    repo->answer = Json::parse(R"({"ok": false, "error": "Bad credentials"})");
    hosting->answer = Json::parse(R"({"ok": true, "vercel_url": "https://v3.app"})");
    EXPECT_EQ(hall->handle_command(QStringLiteral("update the chai website"))["message"],
              "❌ 'chai-site' GitHub push failed: Bad credentials");
    EXPECT_TRUE(ev.all().filter(QStringLiteral("deploy:")).isEmpty());
    EXPECT_EQ(records()["chai-site"]["vercel_url"], "https://old.vercel.app");

    // A record without a page: the whole create pipeline.
    QFile::remove(dir() + "/index.html");
    hosting->answer = Json::parse(R"({"ok": true, "vercel_url": "https://v4.app"})");
    repo->answer = Json::parse(R"({"ok": true, "github_url": "https://github.com/zuvo/chai-site"})");
    EXPECT_EQ(hall->handle_command(QStringLiteral("update the chai website"))["message"], "✅ 'chai-site' created and deployed!");
}

TEST_F(Builder, DeployOnlyAndItsFallbacks) {
    EXPECT_EQ(hall->handle_command(QStringLiteral("deploy chai site")),
              result(false, "❌ Project 'chai-site' not found — create it first", "", "", "", ""));
    existing();
    hosting->answer = Json::parse(R"({"ok": true, "vercel_url": "https://v.app"})");
    EXPECT_EQ(hall->handle_command(QStringLiteral("deploy chai site"), &window),
              result(true, "✅ 'chai-site' deployed!", "chai-site", "", "https://github.com/zuvo/chai-site", "https://v.app"));
    EXPECT_EQ(ev.all(), QStringList({"keys", "push:chai-site|" + dir(), "deploy:chai-site|chai-site", "dialog:gui|window|after"}));

    // A deploy giving only live_url leaves deploy-only with no live address: recorded as empty.
    existing();
    repo->answer = Json::parse(R"({"ok": true})");
    hosting->answer = Json::parse(R"({"ok": true, "live_url": "https://l.app"})");
    EXPECT_EQ(hall->handle_command(QStringLiteral("deploy chai site")),
              result(false, "❌ 'chai-site' deploy failed: no live address", "chai-site", "",
                     "https://github.com/zuvo/chai-site", ""));
    EXPECT_EQ(records()["chai-site"]["vercel_url"], "");
    EXPECT_EQ(records()["chai-site"]["preview_url"], "http://localhost:8009");
}

TEST_F(Builder, PreviewAndStatusShowNoDialog) {
    EXPECT_EQ(hall->handle_command(QStringLiteral("preview chai site"), &window),
              result(false, "❌ Project 'chai-site' not found locally", "", "", "", ""));
    existing();
    const Json before = records();
    preview->address = QStringLiteral("http://localhost:8003");
    EXPECT_EQ(hall->handle_command(QStringLiteral("preview chai site"), &window),
              result(true, "Preview: http://localhost:8003", "chai-site", "http://localhost:8003", "", ""));
    EXPECT_EQ(hall->handle_command(QStringLiteral("status of chai site"), &window),
              result(true, "Status: 'chai-site'", "chai-site", "http://localhost:8009", "https://github.com/zuvo/chai-site",
                     "https://old.vercel.app"));
    EXPECT_EQ(records(), before);
    EXPECT_EQ(ev.all(), QStringList({"keys", "preview:chai-site|" + dir(), "keys"}));
    plan_answer = R"({"project_name": "tea"})";
    EXPECT_EQ(hall->handle_command(QStringLiteral("status of tea site"))["message"], "❌ No project found: 'tea'");
    EXPECT_TRUE(shown.empty());
}

TEST_F(Builder, APreviewThatCouldNotStartIsAnError) {
    existing();
    preview->address.clear();
    EXPECT_EQ(hall->handle_command(QStringLiteral("preview chai site"), &window),
              result(false, "❌ Preview could not start for 'chai-site'", "", "", "", ""));
    EXPECT_TRUE(shown.empty());
}

TEST_F(Builder, AFailureIsCutTo200CharactersAndStopsThePipeline) {
    zuvo::test::LogCapture log;
    preview->raise = std::string(150, 'a') + std::string(150, 'b');
    const Json r = hall->handle_command(QStringLiteral("create a chai website"), &window);
    EXPECT_EQ(r["message"], "❌ " + std::string(150, 'a') + std::string(50, 'b'));
    EXPECT_EQ(r["success"], false);
    EXPECT_EQ(r["project_name"], "");
    EXPECT_EQ(file("index.html"), QByteArray(kPage));  // what was written stays
    EXPECT_TRUE(records().is_null());                  // nothing is recorded
    EXPECT_TRUE(ev.all().filter(QStringLiteral("push:")).isEmpty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(Builder, DialogRules) {
    // Without a parent the pipeline shows none; the window asks for it afterwards.
    const Json created = on_worker(QStringLiteral("create a chai website"), nullptr);
    EXPECT_TRUE(shown.empty());
    hall->show_result_dialog(created, &window);
    EXPECT_EQ(ev.all().filter(QStringLiteral("dialog:")), QStringList({"dialog:gui|window|after"}));
    ev.clear();
    hall->show_result_dialog(result(true, "Status: 'chai-site'", "chai-site", "", "https://github.com/zuvo/chai-site", "https://v"),
                             &window);
    hall->show_result_dialog(result(true, "Preview: http://localhost:8000", "chai-site", "http://localhost:8000", "", ""),
                             &window);
    hall->show_result_dialog(result(false, "❌ boom", "", "", "", ""), &window);
    hall->show_result_dialog(result(false, "❌ 'chai-site' deploy failed: Build failed", "chai-site", "http://localhost:8000",
                                    "https://github.com/zuvo/chai-site", ""),
                             &window);
    EXPECT_TRUE(ev.all().isEmpty()) << "a failure shows no success dialog";

    // A failing or missing dialog costs only the dialog.
    zuvo::test::LogCapture log;
    dialog_raise = "no display";
    EXPECT_EQ(hall->handle_command(QStringLiteral("create a chai website"), &window)["success"], true);
    EXPECT_TRUE(log.contains(QStringLiteral("[Hexaloom] Popup error: no display")));
    rebuild(false);
    EXPECT_EQ(hall->handle_command(QStringLiteral("create a chai website"), &window)["success"], true);
    hall->show_result_dialog(created, &window);
    EXPECT_EQ(log.lines().filter(QStringLiteral("[Hexaloom] Popup error: the deploy result dialog is not available")).size(), 2);
}

TEST_F(Builder, RequiredPartsAndCommandTest) {
    EXPECT_TRUE(hall->is_hexaloom_command(QStringLiteral("the opposite corner")));
    EXPECT_FALSE(hall->is_hexaloom_command(QStringLiteral("make it live")));
    sitehall::Parts none;
    EXPECT_THROW(Manager{std::move(none)}, std::invalid_argument);
    EXPECT_EQ(hall->_github(), static_cast<sitehall::Repolink*>(repo));
    EXPECT_EQ(hall->_vercel(), static_cast<sitehall::HostingDeploy*>(hosting));
}
