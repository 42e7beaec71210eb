#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include "calvast/engine.h"
#include "calvast/instructions.h"
#include "calvast/site_check.h"
#include "calvast/store.h"
#include "scribbard/contract.h"
#include "scribbard/engine.h"
#include "studio_fixture.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/wait.h"

using namespace calvast;
using namespace calvast::test;
using zuvo::Json;
using zuvo::test::wait_until;

namespace {

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


bool pid_alive(long long pid) {
    const QByteArray s = read_file(QString("/proc/%1/stat").arg(pid));
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s[close + 2] != 'Z';
}

void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    wait_until([&] { return t.elapsed() > ms; }, ms + 1000);
}

class Engine : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        zuvo::set_clock(nullptr);  // the bridge and the folder names want real time here
        module_ = home().file("app");
        QDir().mkpath(module_ + "/zuvo_coder/dist");
        ASSERT_TRUE(QFile::copy(ZUVO_FAKE_AGENT_JS, module_ + "/zuvo_coder/dist/cli.js"));
        scribbard::set_module_dir(module_);
        scenario_ = home().file("scenario.json");
        qputenv("FAKE_AGENT_SCENARIO", QFile::encodeName(scenario_));
        old_tmp_ = qgetenv("TMPDIR");
        QDir().mkpath(home().file("tmp"));
        qputenv("TMPDIR", QFile::encodeName(home().file("tmp")));
    }
    void TearDown() override {
        engine_.reset();
        scribbard::set_module_dir(QString());
        qunsetenv("FAKE_AGENT_SCENARIO");
        if (old_tmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_tmp_);
        StudioTest::TearDown();
    }
    void scenario(const Json& attempts) {
        QFile f(scenario_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(zuvo::json_dumps(Json{{"attempts", attempts}})));
    }
    std::vector<Json> calls() const {
        std::vector<Json> out;
        QFile f(scenario_ + ".log");
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            Json j;
            if (!line.isEmpty() && zuvo::json_parse(line.toStdString(), j)) out.push_back(j);
        }
        return out;
    }
    static QString task_of(const Json& call) { return zuvo::qs(call["argv"][2].get<std::string>()); }

    StudioEngine& engine() {
        if (!engine_) {
            engine_ = std::make_unique<StudioEngine>();
            auto* c = engine_->coder();
            c->timing.tail_ms = 15;
            c->timing.retry_pause_ms = 20;
            c->timing.stop_wait_ms = 300;
            auto* e = engine_.get();
            QObject::connect(e, &StudioEngine::sig_log, [this](const QString& s) { seen << "log: " + s; });
            QObject::connect(e, &StudioEngine::sig_step, [this](int n) { seen << QString("step: %1").arg(n); steps << n; });
            QObject::connect(e, &StudioEngine::sig_files, [this] { seen << "files"; });
            QObject::connect(e, &StudioEngine::sig_ready, [this](const QString& f) { seen << "ready: " + f; });
            QObject::connect(e, &StudioEngine::sig_done, [this](const QString& f, const QString& s) {
                seen << "done: " + f + " | " + s;
            });
            QObject::connect(e, &StudioEngine::sig_error, [this](const QString& m) { seen << "error: " + m; });
        }
        return *engine_;
    }
    bool wait_end(int ms = 60000) {
        return wait_until([&] { return count("done: ") + count("error: ") > 0; }, ms);
    }
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& s : seen) n += s.startsWith(prefix);
        return n;
    }
    QStringList logs() const {
        QStringList out;
        for (const QString& s : seen)
            if (s.startsWith("log: ")) out << s.mid(5);
        return out;
    }

    QString module_, scenario_;
    QByteArray old_tmp_;
    std::unique_ptr<StudioEngine> engine_;
    QStringList seen;
    QList<int> steps;
};

}  // namespace

TEST_F(Engine, BuildRunsTheAgentAndFinishesAfterACleanReview) {
    scenario(Json::array({with(good_site_steps(), {done("Built index.html, style.css, script.js")})}));
    auto& e = engine();
    ASSERT_TRUE(e.available());
    const QString brief = "A cosy coffee shop {request} site";
    const QString d = e.build(brief);
    EXPECT_TRUE(d.startsWith(root() + "/a-cosy-coffee-shop-request-"));
    EXPECT_EQ(e.dir, d);
    EXPECT_TRUE(e.working);
    EXPECT_EQ(e.mode, "build");
    ASSERT_TRUE(wait_end());
    EXPECT_FALSE(e.working);

    const QStringList want = {
        "step: 0", "log: Brief padh rahi hoon, plan bana rahi hoon…",
        "log: Writing index.html", "step: 1", "log: ✓ Created index.html", "files",
        "log: Creating style.css", "step: 2", "log: ✓ Created style.css", "files",
        "log: Writing script.js", "step: 3", "log: ✓ Wrote script.js", "files",
        "step: 4", "files", "log: Review: files padh kar check kar rahi hoon…",
        "log: Review ✓ — koi issue nahi", "files", "done: " + d + " | Built index.html, style.css, script.js"};
    // The agent may be ahead of its reports, so readiness can show at the first matching
    // result once both files are on disk: once, and never before index.html was reported.
    QStringList rest = seen;
    const int ready = int(rest.indexOf("ready: " + d));
    ASSERT_GE(ready, int(rest.indexOf("log: ✓ Created index.html")));
    EXPECT_EQ(rest[ready - 1], "files");
    rest.removeAt(ready);
    EXPECT_EQ(count("ready: "), 1);
    EXPECT_EQ(rest, want);

    const auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(task_of(c[0]), build_task(brief));
    EXPECT_EQ(zuvo::qs(c[0]["argv"][4].get<std::string>()), d);
    EXPECT_EQ(zuvo::qs(c[0]["argv"][8].get<std::string>()), "gemini");
    // The end of the job stamps the record again.
    Json rec;
    ASSERT_TRUE(zuvo::json_parse(read_bytes(d + "/.zuvo-site.json").toStdString(), rec));
    EXPECT_GT(rec["updated"].get<double>(), rec["created"].get<double>());
}

TEST_F(Engine, StepsAndLogLinesFromToolReports) {
    const std::string long_summary = "Edited " + std::string(100, 'x') + " and more";
    const Json labels = Json::array({tool("WRITING INDEX.HTML"), tool("Write script.js"),
                                     tool("writing index.html and style.css"), tool("grep hero"),
                                     tool("Reading script.js"), result(long_summary, false),
                                     write("index.html", "<p>"), result("wrote index.html"),
                                     result("listed files"), done("ok")});
    for (const char* mode : {"build", "refine"}) {
        SCOPED_TRACE(mode);
        seen.clear();
        steps.clear();
        QFile::remove(scenario_ + ".log");
        scenario(Json::array({labels, Json::array({done("fixed")})}));
        auto& e = engine();
        e.limit_s = {{"build", 30}, {"refine", 30}, {"fix", 30}};
        QString d;
        if (QString(mode) == "build") {
            d = e.build("steps");
        } else {
            d = root() + "/old-site";
            QDir().mkpath(d);
            e.refine(d, "make the hero {issues} red");
        }
        ASSERT_TRUE(wait_end());
        // Labels, then one step 4 per review (the page stays thin, so two fix rounds follow).
        // "grep" counts only when changing a site.
        if (QString(mode) == "build")
            EXPECT_EQ(steps, QList<int>({0, 1, 1, 2, 4, 4, 4, 4}));
        else
            EXPECT_EQ(steps, QList<int>({0, 1, 1, 2, 4, 4, 4, 4, 4}));
        const QStringList l = logs();
        EXPECT_TRUE(l.contains("✗ " + zuvo::qs(long_summary).left(90)));
        // In a refine job index.html alone makes the site ready; a build needs style.css too.
        EXPECT_EQ(count("ready: "), QString(mode) == "refine" ? 1 : 0);
        if (QString(mode) == "refine") {
            EXPECT_TRUE(seen.contains("ready: " + d));
            EXPECT_EQ(task_of(calls()[0]), refine_task("make the hero {issues} red"));
            Json rec;
            ASSERT_TRUE(zuvo::json_parse(read_bytes(d + "/.zuvo-site.json").toStdString(), rec));
            EXPECT_EQ(rec["edits"], Json::array({"make the hero {issues} red"}));
        }
        engine_.reset();
    }
}

TEST_F(Engine, RefineStepsCountGrep) {
    scenario(Json::array({Json::array({tool("grep hero"), done("ok")})}));
    auto& e = engine();
    const QString d = root() + "/s";
    write_files(d, {{"index.html", good_html().toUtf8()}, {"style.css", good_css()},
                    {"script.js", "document.getElementById('hero');\n"}});
    e.refine(d, "x");
    ASSERT_TRUE(wait_end());
    EXPECT_EQ(steps.mid(0, 3), QList<int>({0, 4, 4}));
    EXPECT_EQ(logs().first(), "Files padh rahi hoon, change dhundh rahi hoon…");
}

TEST_F(Engine, RuntimeIssuesAreMergedAndFixed) {
    scenario(Json::array({with(good_site_steps(), {done("first")}), Json::array({done("fixed the console")})}));
    auto& e = engine();
    int asked = 0;
    e.runtime_checker = [&](const QString&, RuntimeDone cb) {
        ++asked;
        if (asked == 1) {
            QTimer::singleShot(10, [cb] {
                cb(QStringList{"Console error: boom", "Console error: boom", "Console error: " + QString(120, 'z')});
                cb(QStringList{"a second answer is ignored"});
            });
        } else {
            cb(std::nullopt);
        }
    };
    const QString d = e.build("runtime");
    ASSERT_TRUE(wait_end());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(e.rounds, 1);
    const QStringList l = logs();
    const int at = int(l.indexOf("Review: 2 issue mile — code padhkar fix kar rahi hoon (round 1/2)"));
    ASSERT_GE(at, 0) << l.join("\n").toStdString();
    EXPECT_EQ(l[at + 1], "  • Console error: boom");
    EXPECT_EQ(l[at + 2], "  • " + ("Console error: " + QString(120, 'z')).left(100));
    EXPECT_EQ(l.last(), "Review ✓ — koi issue nahi");
    // The job's answer is what its first run made; the fix round only repaired it.
    EXPECT_EQ(seen.last(), "done: " + d + " | first");
    EXPECT_TRUE(e.issues_left.isEmpty());
    const auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(task_of(c[1]), fix_task({"Console error: boom", "Console error: " + QString(120, 'z')}));
    EXPECT_EQ(count("step: 0"), 1);  // fix rounds do not restart the steps
}

TEST_F(Engine, TwoFixRoundsAtMost) {
    // The agent never repairs the page: no title, no viewport, a missing stylesheet.
    const QByteArray bad = "<!doctype html><link rel=stylesheet href=\"style.css\">" + QByteArray(500, 'w');
    scenario(Json::array({Json::array({write("index.html", bad), result("Created index.html"), done("built")}),
                          Json::array({tool("Editing index.html"), done("tried")})}));
    auto& e = engine();
    const QString d = e.build("stubborn");
    ASSERT_TRUE(wait_end());
    EXPECT_EQ(calls().size(), 3u);
    const QStringList issues = static_check(d);
    ASSERT_EQ(issues.size(), 3);
    const QStringList l = logs();
    EXPECT_TRUE(l.contains("Review: 3 issue mile — code padhkar fix kar rahi hoon (round 1/2)"));
    EXPECT_TRUE(l.contains("Review: 3 issue mile — code padhkar fix kar rahi hoon (round 2/2)"));
    EXPECT_FALSE(l.join("\n").contains("round 3"));
    EXPECT_EQ(l.last(), "Review: 3 chhote warnings bache");
    // What was built, not the last fix's words, and the checks that still fail.
    EXPECT_EQ(seen.mid(seen.size() - 2), QStringList({"files", "done: " + d + " | built"}));
    EXPECT_EQ(e.issues_left, issues);
    EXPECT_EQ(task_of(calls()[2]), fix_task(issues));

    // The next job starts with none left over.
    scenario(Json::array({with(good_site_steps(), {done("rebuilt")})}));
    seen.clear();
    e.build("better");
    EXPECT_TRUE(e.issues_left.isEmpty());
    ASSERT_TRUE(wait_end());
    EXPECT_TRUE(e.issues_left.isEmpty());
}

// A new site that ends before the agent wrote any file leaves no folder to count among the
// sites; one with a file, and a site being changed, keep theirs.
TEST_F(Engine, ABuildThatEndsWithNothingLeavesNoFolder) {
    auto& e = engine();
    scenario(Json::array({Json::array({ev({{"type", "error"}, {"message", "API key invalid"}})})}));
    const QString failed = e.build("fails at once");
    ASSERT_TRUE(wait_end());
    EXPECT_EQ(seen.last(), "error: API key invalid");
    EXPECT_FALSE(QFileInfo::exists(failed));

    seen.clear();
    scenario(
        Json::array({Json::array({write("index.html", "<p>"), ev({{"type", "error"}, {"message", "quota gone"}})})}));
    const QString half = e.build("fails after a file");
    ASSERT_TRUE(wait_end());
    EXPECT_TRUE(QFileInfo::exists(half + "/index.html"));

    seen.clear();
    scenario(Json::array({Json::array({hang()})}));
    const QString stopped = e.build("stopped early");
    ASSERT_TRUE(wait_until([&] { return calls().size() == 3; }));
    e.cancel();
    EXPECT_FALSE(QFileInfo::exists(stopped));

    seen.clear();
    scenario(Json::array({Json::array({ev({{"type", "error"}, {"message", "API key invalid"}})})}));
    const QString site = root() + "/kept";
    write_files(site, {{".zuvo-site.json", "{}"}});
    e.refine(site, "change it");
    ASSERT_TRUE(wait_end());
    EXPECT_TRUE(QFileInfo::exists(site + "/.zuvo-site.json"));

    ASSERT_EQ(list_projects().size(), 2u);
}

TEST_F(Engine, WatchdogStopsTheRunAndReviewsWhatExists) {
    scenario(Json::array({with(good_site_steps(), {hang()})}));
    auto& e = engine();
    const QString d = e.build("slow agent");
    // Once the agent has written the site and all its reports are in, let the watchdog of the
    // run fire at once (a report still on its way would land between the lines checked below).
    ASSERT_TRUE(wait_until([&] { return count("ready: ") == 1 && logs().contains("✓ Wrote script.js"); }, 60000));
    QTimer* wd = e.findChild<QTimer*>();
    ASSERT_TRUE(wd && wd->isActive());
    EXPECT_GT(wd->interval(), 500000);  // a build run may take ten minutes
    wd->start(1);
    ASSERT_TRUE(wait_end());
    const QStringList l = logs();
    const int at = int(l.indexOf("Time limit — jo files ban chuki hain unka review kar rahi hoon…"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(l[at + 1], "Review: files padh kar check kar rahi hoon…");
    EXPECT_EQ(seen.last(), "done: " + d + " | Agent ne time limit tak kaam kiya; files review ke liye ready hain.");
    EXPECT_FALSE(e.coder()->is_running());
    const auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    const long long pid = c[0]["pid"].get<long long>();
    EXPECT_TRUE(wait_until([&] { return !pid_alive(pid); }, 15000));
    settle();
    EXPECT_EQ(count("done: "), 1);
    EXPECT_EQ(count("error: "), 0);
}

TEST_F(Engine, CancelStopsTheJobAndLateAnswersAreIgnored) {
    auto& e = engine();
    e.cancel();  // harmless without a job
    EXPECT_EQ(seen, QStringList{"log: Stopped."});
    seen.clear();

    scenario(Json::array({Json::array({write("index.html", "<p>"), Json{{"ignore_sigterm", true}}, hang()})}));
    e.build("cancel me");
    ASSERT_TRUE(wait_until([&] { return calls().size() == 1; }));
    e.cancel();
    EXPECT_FALSE(e.working);
    EXPECT_FALSE(e.coder()->is_running());
    settle(300);
    EXPECT_EQ(seen.last(), "log: Stopped.");
    EXPECT_EQ(count("done: ") + count("error: "), 0);
}

TEST_F(Engine, AReviewOfAnEarlierJobNeverEndsTheCurrentOne) {
    scenario(Json::array({with(good_site_steps(), {done("first")}), Json::array({hang()})}));
    auto& e = engine();
    RuntimeDone pending;
    e.runtime_checker = [&](const QString&, RuntimeDone cb) { pending = cb; };
    e.build("first site");
    ASSERT_TRUE(wait_until([&] { return bool(pending); }, 60000));
    e.cancel();
    const RuntimeDone old = pending;
    pending = nullptr;
    const QString d2 = e.build("second site");
    ASSERT_TRUE(wait_until([&] { return calls().size() == 2; }));
    old(QStringList{"Console error: from the first site"});
    settle();
    EXPECT_TRUE(e.working);
    EXPECT_EQ(e.dir, d2);
    EXPECT_EQ(count("done: ") + count("error: "), 0);
    e.cancel();
}

TEST_F(Engine, CancelDuringReviewStillEndsWithDoneAndNoFixRound) {
    scenario(Json::array({with(good_site_steps(), {done("first")})}));
    auto& e = engine();
    RuntimeDone pending;
    e.runtime_checker = [&](const QString&, RuntimeDone cb) { pending = cb; };
    const QString d = e.build("site");
    ASSERT_TRUE(wait_until([&] { return bool(pending); }, 60000));
    e.cancel();
    pending(QStringList{"Console error: x"});
    EXPECT_EQ(seen.last(), "done: " + d + " | first");
    EXPECT_EQ(e.rounds, 0);
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(Engine, AgentErrorsEndTheJob) {
    // A fatal error during the first fix round: no review and no done.
    const QByteArray thin = "<!doctype html><title>t</title>";
    scenario(Json::array({Json::array({write("index.html", thin), done("built")}),
                          Json::array({ev({{"type", "error"}, {"message", "API key invalid"}})})}));
    auto& e = engine();
    e.build("errors");
    ASSERT_TRUE(wait_end());
    EXPECT_EQ(seen.last(), "error: API key invalid");
    EXPECT_FALSE(e.working);
    EXPECT_EQ(e.rounds, 1);
    EXPECT_EQ(count("done: "), 0);
}

TEST_F(Engine, MissingAgentIsRefusedAtOnce) {
    QFile::remove(module_ + "/zuvo_coder/dist/cli.js");
    auto& e = engine();
    EXPECT_FALSE(e.available());
    e.build("nothing");
    // The bridge's refusal arrives before build returns.
    ASSERT_EQ(count("error: "), 1);
    EXPECT_TRUE(seen.last().startsWith("error: ZUVO Coder build nahi mili!"));
    EXPECT_FALSE(e.working);
}
