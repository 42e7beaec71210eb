// The real coding agent started the way users reach it: by the bridge's runner, and by the code
// studio's build flow, against the fake model service.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "calvast/engine.h"
#include "calvast/site_check.h"
#include "calvast/store.h"
#include "scribbard/contract.h"
#include "scribbard/engine.h"
#include "zuvo/text.h"
#include "zuvo_test/wait.h"

using namespace coder_test;
using zuvo::test::FakeReply;
using zuvo::test::wait_until;

namespace {

// A page the studio's review passes: doctype, title, viewport, its stylesheet and script, text.
std::string good_html() {
    std::string body;
    for (int i = 0; i < 8; ++i) body += "Fresh masala chai brewed over a slow flame at the corner of the old market. ";
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Chai Tapri</title>"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<link rel=\"stylesheet\" href=\"style.css\"></head><body>\n<main id=\"hero\" class=\"hero\">" +
           body + "</main>\n<script src=\"script.js\" defer></script></body></html>\n";
}
const char* GOOD_CSS =
    ":root{--bg:#2b1a10;--fg:#f6e7cf;--accent:#e0a458;}\n"
    "body{margin:0;font-family:Georgia,serif;background:var(--bg);color:var(--fg);line-height:1.6;}\n"
    ".hero{padding:4rem 1rem;max-width:60rem;margin:0 auto;opacity:0;transition:opacity .6s ease;}\n"
    ".hero.on{opacity:1;}\n"
    "@media (min-width:48rem){.hero{padding:6rem 2rem;font-size:1.2rem;}}\n";
const char* GOOD_JS = "document.getElementById('hero').classList.add('on');\n";

class AgentFlow : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        if (IsSkipped()) return;
        qputenv("GEMINI_API_KEY", KEY);
        old_tmp_ = qgetenv("TMPDIR");
        QDir().mkpath(home().file("tmp"));
        qputenv("TMPDIR", QFile::encodeName(home().file("tmp")));
        model->script(site_script());
    }
    // How a model builds the site with the tools: a plan, the three files in order, a read back.
    static std::vector<Turn> site_script() {
        return {calls({call("update_todos", {{"todos", Json::array({Json{{"content", "Write the three files"},
                                                                         {"status", "in_progress"}}})}})}),
                calls({call("write_file", {{"path", "index.html"}, {"content", good_html()}})}),
                calls({call("write_file", {{"path", "style.css"}, {"content", GOOD_CSS}})}),
                calls({call("write_file", {{"path", "script.js"}, {"content", GOOD_JS}})}),
                calls({call("read_file", {{"path", "index.html"}})}),
                text("Chai Tapri site: index.html, style.css, script.js")};
    }
    void TearDown() override {
        qunsetenv("GEMINI_API_KEY");
        if (old_tmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_tmp_);
        AgentTest::TearDown();
    }
    QByteArray old_tmp_;
};

TEST_F(AgentFlow, TheBridgeFindsAndRunsTheBuiltAgent) {
    // The agent folder sits next to the bridge library, where the program ships it.
    EXPECT_EQ(QDir(scribbard::module_dir()).canonicalPath(), QDir(QStringLiteral(ZUVO_BIN_DIR)).canonicalPath());
    scribbard::ZuvoCoderEngine engine;
    ASSERT_TRUE(engine.is_available());
    QStringList seen;
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_started,
                     [&](const QString& p, const QString& m) { seen << "started " + p + " " + m; });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_tool, [&](const QString& l) { seen << "tool " + l; });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_tool_result,
                     [&](const QString& s, bool ok) { seen << QString("result %1 ").arg(ok) + s.section(' ', 0, 1); });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_todos, [&](const QVariantList& t) { seen << QString("todos %1").arg(t.size()); });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_code_line, [&](const QString& l) {
        if (l.startsWith("  └ ")) seen << "line " + l.mid(2).section(' ', 0, 1);
    });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_done, [&](const QString& s) { seen << "done " + s; });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_error, [&](const QString& m) { seen << "error " + m; });

    const QString dir = work + "/bridge";
    engine.run("Build a website for a chai stall", dir, "gemini", QString(MODEL));
    ASSERT_TRUE(wait_until([&] { return !seen.filter(QRegularExpression("^(done|error) ")).isEmpty(); }, 60000))
        << seen.join('\n').toStdString();
    EXPECT_EQ(seen.filter(QRegularExpression("^(started|tool|todos|done|error) ")),
              QStringList({"started gemini gemini-test-model", "tool Planning: to-do list", "todos 1",
                           "tool Writing index.html", "tool Writing style.css", "tool Writing script.js",
                           "tool Reading index.html", "done Chai Tapri site: index.html, style.css, script.js"}))
        << seen.join('\n').toStdString();
    EXPECT_EQ(seen.filter("result 1 Created").size(), 3);
    EXPECT_EQ(seen.filter("line └ Created").size(), 3) << "the agent's console reaches the runner";
    EXPECT_EQ(read_bytes(dir + "/script.js"), GOOD_JS);
    // The run's task carried the bridge's website instructions to the model.
    EXPECT_NE(server->requests().at(0).body.find("[ZUVO instructions]"), std::string::npos);
}

TEST_F(AgentFlow, TheBridgeGivesUpAfterItsRetriesWhenTheModelFails) {
    model->clear_requests();
    const FakeReply e500 = service_error(500, "INTERNAL", "backend down");
    model->script({reply(e500), reply(e500), reply(e500)});
    scribbard::ZuvoCoderEngine engine;
    engine.timing.retry_pause_ms = 20;
    QStringList notices, errors, done;
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_notice, [&](const QString& t) { notices << t; });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_error, [&](const QString& m) { errors << m; });
    QObject::connect(&engine, &scribbard::ZuvoCoderEngine::sig_done, [&](const QString& s) { done << s; });
    engine.run("Build a site", work + "/failing", "gemini", QString(MODEL));
    ASSERT_TRUE(wait_until([&] { return !errors.isEmpty() || !done.isEmpty(); }, 60000));
    EXPECT_TRUE(done.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Model request failed: HTTP 500: backend down");
    EXPECT_EQ(notices.filter("Error aaya — retry").size(), scribbard::ZuvoCoderEngine::MAX_ATTEMPTS - 1);
    EXPECT_EQ(int(server->requests().size()), scribbard::ZuvoCoderEngine::MAX_ATTEMPTS);
}

// The code studio's build flow end to end: brief in, reviewed site out, with the real agent.
TEST_F(AgentFlow, TheStudioBuildsTheSiteWithTheRealAgent) {
    calvast::set_studio_dir(home().file("Projects/Studio"));
    calvast::StudioEngine studio;
    ASSERT_TRUE(studio.available());
    QStringList logs, errors;
    QString done_dir, summary, ready;
    QObject::connect(&studio, &calvast::StudioEngine::sig_log, [&](const QString& l) { logs << l; });
    QObject::connect(&studio, &calvast::StudioEngine::sig_error, [&](const QString& m) { errors << m; });
    QObject::connect(&studio, &calvast::StudioEngine::sig_ready, [&](const QString& d) { ready = d; });
    QObject::connect(&studio, &calvast::StudioEngine::sig_done, [&](const QString& d, const QString& s) {
        done_dir = d;
        summary = s;
    });
    const QString dir = studio.build("A site for my chai stall near the station");
    ASSERT_TRUE(wait_until([&] { return !done_dir.isEmpty() || !errors.isEmpty(); }, 90000)) << logs.join('\n').toStdString();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(done_dir, dir);
    EXPECT_EQ(ready, dir) << "the preview opens once index.html and style.css exist";
    EXPECT_EQ(summary, "Chai Tapri site: index.html, style.css, script.js");
    EXPECT_EQ(read_bytes(dir + "/index.html").toStdString(), good_html());
    EXPECT_EQ(read_bytes(dir + "/style.css"), GOOD_CSS);
    EXPECT_EQ(read_bytes(dir + "/script.js"), GOOD_JS);
    EXPECT_TRUE(calvast::static_check(dir).isEmpty()) << calvast::static_check(dir).join('\n').toStdString();
    EXPECT_TRUE(logs.contains("Review ✓ — koi issue nahi")) << logs.join('\n').toStdString();
    EXPECT_EQ(server->requests().size(), 6u) << "one agent run, no fix round";
    EXPECT_NE(server->requests().at(0).body.find("USER BRIEF: A site for my chai stall"), std::string::npos);
    EXPECT_TRUE(
        wait_until([&] { return QDir(home().file("tmp")).entryList({"*_zc.jsonl"}, QDir::Files).isEmpty(); }, 15000))
        << "no progress file left";
    calvast::set_studio_dir(QString());
}

// A change request through the studio: the agent edits the one place with str_replace; the
// review passes and the other files are byte for byte as they were.
TEST_F(AgentFlow, TheStudioChangesASiteInPlace) {
    calvast::set_studio_dir(home().file("Projects/Studio"));
    const QString dir = home().file("Projects/Studio/chai-1214-003512");
    write_bytes(dir + "/index.html", QByteArray::fromStdString(good_html()));
    write_bytes(dir + "/style.css", GOOD_CSS);
    write_bytes(dir + "/script.js", GOOD_JS);
    model->script(
        {calls({call("grep", {{"pattern", "--accent"}})}),
         calls({call("read_file", {{"path", "style.css"}, {"start_line", 1}, {"end_line", 1}})}),
         calls({call("str_replace",
                     {{"path", "style.css"}, {"old_str", "--accent:#e0a458;"}, {"new_str", "--accent:#d4a017;"}})}),
         text("style.css: the accent colour is gold now.")});
    calvast::StudioEngine studio;
    QStringList logs, errors;
    QString done_dir, summary;
    QObject::connect(&studio, &calvast::StudioEngine::sig_log, [&](const QString& l) { logs << l; });
    QObject::connect(&studio, &calvast::StudioEngine::sig_error, [&](const QString& m) { errors << m; });
    QObject::connect(&studio, &calvast::StudioEngine::sig_done, [&](const QString& d, const QString& s) {
        done_dir = d;
        summary = s;
    });
    studio.refine(dir, "make the accent gold");
    ASSERT_TRUE(wait_until([&] { return !done_dir.isEmpty() || !errors.isEmpty(); }, 90000))
        << logs.join('\n').toStdString();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(summary, "style.css: the accent colour is gold now.");
    EXPECT_TRUE(studio.issues_left.isEmpty()) << studio.issues_left.join('\n').toStdString();
    EXPECT_EQ(read_bytes(dir + "/index.html").toStdString(), good_html());
    EXPECT_EQ(read_bytes(dir + "/script.js"), GOOD_JS);
    QByteArray css = GOOD_CSS;
    css.replace("--accent:#e0a458;", "--accent:#d4a017;");
    EXPECT_EQ(read_bytes(dir + "/style.css"), css);
    EXPECT_TRUE(logs.contains("Editing style.css (replacing text)")) << logs.join('\n').toStdString();
    EXPECT_TRUE(logs.contains("✓ Replaced text in style.css (line 1)")) << logs.join('\n').toStdString();
    EXPECT_TRUE(logs.contains("Review ✓ — koi issue nahi")) << logs.join('\n').toStdString();
    ASSERT_EQ(server->requests().size(), 4u) << "one agent run, no fix round";
    EXPECT_NE(server->requests().at(0).body.find("CHANGE REQUEST: make the accent gold"), std::string::npos);
    calvast::set_studio_dir(QString());
}

}  // namespace
