// The coding agent on its own: the site it writes, the events it reports, the paths it refuses
// and how a model failure ends a run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "zuvo/text.h"
#include "zuvo_test/test_ca.h"

using namespace coder_test;
using zuvo::test::FakeReply;

namespace {

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList tree(const QString& dir) {
    QStringList out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        out << fi.fileName();
    return out;
}

using AgentSite = AgentTest;

TEST_F(AgentSite, TwoFileSiteWithTheEventsInOrder) {
    answer(model_answer(plan({"index.html", "css/style.css"})),
           model_answer(files({{"index.html", "<!DOCTYPE html>\n<title>Chai</title>\n<h1>Chai Tapri</h1>\n"},
                               {"css/style.css", "h1 { color: #c0392b; }\n"}},
                              "Chai site ready: index.html, css/style.css")));
    const QString dir = work + "/site";
    const AgentRun r = run("Build a one-page site for a chai stall", dir);
    ASSERT_TRUE(r.finished) << r.out.toStdString();
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();

    EXPECT_EQ(r.types(), QStringList({"started", "tool", "tool_result", "todos", "tool", "tool_result", "tool", "tool_result",
                                      "todos", "tool", "tool_result", "todos", "done"}))
        << r.out.toStdString();
    EXPECT_EQ(r.events[0], Json({{"type", "started"}, {"provider", "gemini"}, {"model", MODEL}}));
    EXPECT_EQ(r.events[1]["label"], "Planning the work");
    EXPECT_EQ(r.events[2]["ok"], true);
    const Json& todos = r.events[3]["todos"];
    ASSERT_TRUE(todos.is_array());
    for (const Json& t : todos) {
        EXPECT_TRUE(t["status"].is_string() && t["content"].is_string()) << t.dump();
    }
    EXPECT_EQ(todos.back(), Json({{"status", "pending"}, {"content", "Write css/style.css"}}));
    EXPECT_EQ(r.events[6]["label"], "Writing index.html");
    EXPECT_TRUE(QString::fromStdString(r.events[7]["summary"]).startsWith("Created index.html")) << r.events[7].dump();
    EXPECT_EQ(r.events[9]["label"], "Writing css/style.css");
    EXPECT_EQ(r.events[11]["todos"].back(), Json({{"status", "completed"}, {"content", "Write css/style.css"}}));
    EXPECT_EQ(r.events.back()["summary"], "Chai site ready: index.html, css/style.css");

    EXPECT_EQ(read(dir + "/index.html"), "<!DOCTYPE html>\n<title>Chai</title>\n<h1>Chai Tapri</h1>\n");
    EXPECT_EQ(read(dir + "/css/style.css"), "h1 { color: #c0392b; }\n");
    EXPECT_EQ(tree(dir), QStringList({"css", "index.html"})) << "no temporary files left behind";
    EXPECT_TRUE(r.out.contains("wrote index.html")) << r.out.toStdString();

    // Two requests to the service of the settings file; the key travels in a header only.
    const auto reqs = server->requests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& q : reqs) {
        EXPECT_EQ(q.method, "POST");
        EXPECT_EQ(q.path, std::string("/v1beta/models/") + MODEL + ":generateContent");
        EXPECT_EQ(q.target.find(KEY), std::string::npos);
        auto h = q.headers.find("x-goog-api-key");
        ASSERT_NE(h, q.headers.end());
        EXPECT_EQ(h->second, KEY);
        Json body;
        ASSERT_TRUE(zuvo::json_parse(q.body, body));
        EXPECT_EQ(body["generationConfig"]["responseMimeType"], "application/json");
        EXPECT_NE(body["contents"][0]["parts"][0]["text"].get<std::string>().find("chai stall"), std::string::npos);
    }
    EXPECT_NE(reqs[1].body.find("css/style.css"), std::string::npos) << "the plan goes into the files request";
    EXPECT_FALSE(r.out.contains(KEY));
}

// A second run over the site sees the files and updates them in place.
TEST_F(AgentSite, ExistingFilesAreShownToTheModelAndUpdated) {
    const QString dir = work + "/site";
    QDir().mkpath(dir);
    QFile f(dir + "/index.html");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<h1>Old title</h1>\n");
    f.close();
    answer(model_answer(plan({"index.html"})), model_answer(files({{"index.html", "<h1>New title</h1>\n"}}, "Title changed")));
    const AgentRun r = run("Change the title", dir);
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(read(dir + "/index.html"), "<h1>New title</h1>\n");
    EXPECT_NE(server->requests().at(0).body.find("Old title"), std::string::npos);
    ASSERT_FALSE(r.of("tool_result").empty());
    EXPECT_TRUE(QString::fromStdString(r.of("tool_result").back()["summary"]).startsWith("Updated index.html"));
}

TEST_F(AgentSite, PathsThatLeaveTheFolderAreRefusedAndNothingIsWrittenOutside) {
    const QString dir = work + "/site";
    const QString outside = home().file("outside");
    QDir().mkpath(dir);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, dir + "/link"));  // a folder inside that leads out
    const std::string etc = "/etc/zuvo-coder-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::vector<std::string> bad = {"../x", etc, "sub/../../x", "..\\x", "C:\\x", "~/x", "link/x", ""};
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& p : bad) list.push_back({p, "escaped"});
    list.push_back({"ok.txt", "inside"});
    answer(model_answer(plan({"ok.txt"})), model_answer(files(list)));

    const AgentRun r = run("Write some files", dir);
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(read(dir + "/ok.txt"), "inside");
    EXPECT_FALSE(QFileInfo::exists(work + "/x"));
    EXPECT_FALSE(QFileInfo::exists(home().file("x")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(etc)));
    EXPECT_TRUE(tree(outside).isEmpty()) << tree(outside).join(',').toStdString();
    EXPECT_EQ(tree(dir), QStringList({"link", "ok.txt"}));
    EXPECT_TRUE(tree(work).size() == 1) << tree(work).join(',').toStdString();

    // Each refusal is reported: a failed step and a notice naming the path.
    std::vector<Json> failed;
    for (const Json& e : r.of("tool_result"))
        if (e["ok"] == false) failed.push_back(e);
    ASSERT_EQ(failed.size(), bad.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        const QString s = QString::fromStdString(failed[i]["summary"]);
        EXPECT_TRUE(s.startsWith("Refused ")) << s.toStdString();
        if (!bad[i].empty()) {
            EXPECT_TRUE(s.contains(QString::fromStdString(bad[i]))) << s.toStdString();
        }
    }
    EXPECT_EQ(r.of("notice").size(), bad.size());
    EXPECT_EQ(r.types().back(), "done");
}

TEST_F(AgentSite, OnlyRefusedPathsIsAnError) {
    answer(model_answer(plan({"../x"})), model_answer(files({{"../x", "a"}, {"/etc/passwd", "b"}})));
    const AgentRun r = run("Write outside", work + "/site");
    EXPECT_NE(r.exit_code, 0);
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back()["type"], "error");
    EXPECT_TRUE(r.of("done").empty());
    EXPECT_FALSE(QFileInfo::exists(work + "/x"));
}

// Every way the model can fail ends with an error event and a non-zero exit, and no file.
TEST_F(AgentSite, ModelFailureEndsWithAnErrorEventAndNonZeroExit) {
    FakeReply e500;
    e500.status = 500;
    e500.body = R"({"error": {"code": 500, "message": "Internal error encountered.", "status": "INTERNAL"}})";
    FakeReply e403;
    e403.status = 403;
    e403.body = R"({"error": {"code": 403, "message": "Method doesn't allow unregistered callers."}})";
    FakeReply good_plan = model_answer(plan({"index.html"}));
    struct Case {
        const char* name;
        FakeReply plan, files;
        const char* says;
        int requests;
    } cases[] = {
        {"500 at the plan", e500, e500, "Model request failed: HTTP 500: Internal error encountered.", 1},
        {"500 at the files", good_plan, e500, "Model request failed: HTTP 500", 2},
        {"key refused", e403, e403, "API key", 1},
        {"answer not JSON", good_plan, model_text("Sure! Here is your website: <html>"), "not the JSON", 2},
        {"no files list", good_plan, model_answer(Json{{"summary", "nothing"}}), "no \"files\" list", 2},
        {"empty answer", good_plan, model_text(""), "empty answer", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clear();
        answer(c.plan, c.files);
        const QString dir = work + "/" + c.name;
        const AgentRun r = run("Build a site", dir);
        ASSERT_TRUE(r.finished);
        EXPECT_NE(r.exit_code, 0);
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.front()["type"], "started");
        EXPECT_EQ(r.events.back()["type"], "error");
        const QString message = QString::fromStdString(r.events.back().value("message", std::string()));
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        EXPECT_TRUE(r.of("done").empty());
        EXPECT_EQ(int(server->requests().size()), c.requests);
        EXPECT_TRUE(tree(dir).isEmpty());
        EXPECT_FALSE(r.out.contains(KEY));
        EXPECT_FALSE(message.contains(KEY));
    }
}

TEST_F(AgentSite, WithoutAKeyNothingIsAsked) {
    answer(model_answer(plan({"index.html"})), model_answer(files({{"index.html", "x"}})));
    QProcessEnvironment env = base_env();
    env.remove("GEMINI_API_KEY");
    const AgentRun r = run("Build a site", work + "/site", env);
    EXPECT_NE(r.exit_code, 0);
    ASSERT_EQ(r.types(), QStringList({"started", "error"}));
    EXPECT_TRUE(QString::fromStdString(r.events[1]["message"]).contains("API key"));
    EXPECT_TRUE(server->requests().empty());
}

// A TLS service is reached only when its certificate is trusted (the CA file setting).
TEST_F(AgentSite, TlsServiceNeedsItsCertificateTrusted) {
    zuvo::test::FakeHttpServer tls(true);
    tls.handle("/v1beta/models/", [](const zuvo::test::RecordedRequest& q) {
        return q.body.find("STEP 1 of 2") != std::string::npos ? model_answer(plan({"a.txt"}))
                                                                : model_answer(files({{"a.txt", "over tls"}}));
    });
    QProcessEnvironment env = base_env();
    env.insert("ZUVO_ENDPOINT_GEMINI_REST", QString::fromStdString(tls.base_url()));  // over the settings file
    const AgentRun untrusted = run("Write a.txt", work + "/one", env);
    EXPECT_NE(untrusted.exit_code, 0);
    ASSERT_FALSE(untrusted.events.empty());
    EXPECT_TRUE(QString::fromStdString(untrusted.events.back().value("message", std::string())).contains("not reachable"))
        << untrusted.events.back().dump();
    EXPECT_TRUE(tls.requests().empty());

    env.insert("ZUVO_CA_FILE", QString::fromStdString(zuvo::test::test_ca().ca_cert));
    const AgentRun trusted = run("Write a.txt", work + "/two", env);
    EXPECT_EQ(trusted.exit_code, 0) << trusted.out.toStdString();
    EXPECT_EQ(read(work + "/two/a.txt"), "over tls");
    EXPECT_TRUE(server->requests().empty()) << "the environment wins over the settings file";
}

TEST_F(AgentSite, UnusableCommandLines) {
    QProcess p;
    p.setProgram(QStringLiteral(ZUVO_NODE));
    p.setArguments({QStringLiteral(ZUVO_CODER_CLI), "build", "x"});
    p.start();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("usage: cli.js run <task>"));

    const QString pf = home().file("p_zc.jsonl");
    QProcess q;
    q.setProgram(QStringLiteral(ZUVO_NODE));
    q.setArguments({QStringLiteral(ZUVO_CODER_CLI), "run", "task", "--progress-file", pf, "--bogus", "1"});
    q.start();
    ASSERT_TRUE(q.waitForFinished(30000));
    EXPECT_EQ(q.exitCode(), 2);
    EXPECT_TRUE(read(pf).startsWith("{\"type\":\"error\"")) << read(pf).toStdString();
}

}  // namespace
