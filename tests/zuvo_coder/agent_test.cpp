// The coding agent on its own: the model calls its tools, the agent carries them out inside its
// folder and reports each step; change requests edit in place; a busy model is waited out.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <iterator>

#include "agent_fixture.h"
#include "zuvo/text.h"
#include "zuvo_test/test_ca.h"

using namespace coder_test;
using zuvo::test::FakeReply;

namespace {

QStringList tree(const QString& dir) {
    QStringList out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        out << fi.fileName();
    return out;
}

qint64 mtime_ms(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
}

QStringList names_of(const Json& declarations) {
    QStringList out;
    for (const Json& d : declarations) out << zuvo::qs(d.value("name", std::string()));
    return out;
}

using AgentSite = AgentTest;

TEST_F(AgentSite, BuildsWithItsToolsAndReportsEveryStep) {
    const std::string html = "<!DOCTYPE html>\n<title>Chai</title>\n<h1>Chai Tapri</h1>\n";
    const std::string css = "h1 { color: #c0392b; }\n";
    model->script({
        calls({call("update_todos",
                    {{"todos", Json::array({Json{{"content", "Write the page"}, {"status", "in_progress"}},
                                            Json{{"content", "Style it"}, {"status", "pending"}},
                                            Json{{"content", "bad status"}, {"status", "someday"}}})}})}),
        calls({call("write_file", {{"path", "index.html"}, {"content", html}}),
               call("write_file", {{"path", "css/style.css"}, {"content", css}})}),
        calls({call("read_file", {{"path", "index.html"}})}),
        text("Chai site ready: index.html, css/style.css"),
    });
    const QString dir = work + "/site";
    const AgentRun r = run("Build a one-page site for a chai stall", dir);
    ASSERT_TRUE(r.finished) << r.out.toStdString();
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();

    EXPECT_EQ(r.types(), QStringList({"started", "tool", "todos", "tool_result", "tool", "tool_result", "tool",
                                      "tool_result", "tool", "tool_result", "done"}))
        << r.out.toStdString();
    EXPECT_EQ(r.events[0], Json({{"type", "started"}, {"provider", "gemini"}, {"model", MODEL}}));
    EXPECT_EQ(r.labels(), QStringList({"Planning: to-do list", "Writing index.html", "Writing css/style.css",
                                       "Reading index.html"}));
    EXPECT_EQ(r.events[2]["todos"], Json::array({Json{{"status", "in_progress"}, {"content", "Write the page"}},
                                                 Json{{"status", "pending"}, {"content", "Style it"}},
                                                 Json{{"status", "pending"}, {"content", "bad status"}}}));
    EXPECT_EQ(r.summaries(),
              QStringList({"Plan: 3 to-dos, 0 done", QString("Created index.html (%1 bytes)").arg(html.size()),
                           QString("Created css/style.css (%1 bytes)").arg(css.size()), "Read index.html (3 lines)"}));
    for (const Json& e : r.of("tool_result")) EXPECT_EQ(e["ok"], true);
    EXPECT_EQ(r.events.back()["summary"], "Chai site ready: index.html, css/style.css");

    EXPECT_EQ(read_bytes(dir + "/index.html").toStdString(), html);
    EXPECT_EQ(read_bytes(dir + "/css/style.css").toStdString(), css);
    EXPECT_EQ(tree(dir), QStringList({"css", "index.html"})) << "no temporary files left behind";
    EXPECT_TRUE(r.out.contains("Writing index.html")) << r.out.toStdString();

    // Four requests to the service of the settings file; the key travels in a header only.
    const auto reqs = server->requests();
    ASSERT_EQ(reqs.size(), 4u);
    const auto bodies = model->bodies();
    for (size_t i = 0; i < reqs.size(); ++i) {
        const auto& q = reqs[i];
        EXPECT_EQ(q.method, "POST");
        EXPECT_EQ(q.path, std::string("/v1beta/models/") + MODEL + ":generateContent");
        EXPECT_EQ(q.target.find(KEY), std::string::npos);
        auto h = q.headers.find("x-goog-api-key");
        ASSERT_NE(h, q.headers.end());
        EXPECT_EQ(h->second, KEY);
        const Json& b = bodies[i];
        EXPECT_EQ(names_of(b["tools"][0]["functionDeclarations"]),
                  QStringList({"update_todos", "write_file", "read_file", "str_replace", "list_files", "grep"}));
        EXPECT_FALSE(b.contains("generationConfig") && b["generationConfig"].contains("responseMimeType"));
        EXPECT_EQ(b["contents"][0]["parts"][0]["text"], "Build a one-page site for a chai stall");
        EXPECT_EQ(b["contents"].size(), 1 + 2 * i);
    }
    // The file read back is what the model is given.
    const auto read = responses_of(bodies[3]);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["name"], "read_file");
    EXPECT_EQ(read[0]["response"]["content"], html);
    EXPECT_EQ(responses_of(bodies[2]).at(1)["response"]["path"], "css/style.css");
    EXPECT_FALSE(r.out.contains(KEY));
}

// A change request: the model finds the place and edits it with str_replace. The file it edits
// changes there only; every other file stays byte for byte as it was, with its time.
TEST_F(AgentSite, AChangeRequestEditsInPlaceAndLeavesTheRestAlone) {
    const QString dir = work + "/site";
    const QByteArray html = "<!DOCTYPE html>\r\n<title>Chai</title>\r\n<h1 class=\"hero\">Chai Tapri</h1>\r\n";
    const QByteArray css = "body { margin: 0; }\n.hero {\n  color: #333;\n  font-size: 2rem;\n}\n/* caf\xe9 */\n";
    const QByteArray js = "document.querySelector('.hero').classList.add('on');\n";
    write_bytes(dir + "/index.html", html);
    write_bytes(dir + "/style.css", css);
    write_bytes(dir + "/script.js", js);
    const qint64 html_t = mtime_ms(dir + "/index.html"), js_t = mtime_ms(dir + "/script.js");
    model->script({
        calls({call("list_files", Json::object()), call("grep", {{"pattern", "hero"}})}),
        calls({call("read_file", {{"path", "style.css"}, {"start_line", 2}, {"end_line", 5}})}),
        calls({call("str_replace", {{"path", "style.css"},
                                    {"old_str", ".hero {\n  color: #333;"},
                                    {"new_str", ".hero {\n  color: #d4a017;"}})}),
        calls({call("read_file", {{"path", "style.css"}, {"start_line", 2}, {"end_line", 3}})}),
        text("Changed the hero colour to gold in style.css."),
    });
    const AgentRun r = run("CHANGE REQUEST: make the hero text gold", dir);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(r.labels(), QStringList({"Reading the file list", "Searching (grep) for 'hero'", "Reading style.css",
                                       "Editing style.css (replacing text)", "Reading style.css"}));
    EXPECT_EQ(r.summaries().at(3), "Replaced text in style.css (line 2)");
    EXPECT_EQ(r.events.back()["summary"], "Changed the hero colour to gold in style.css.");

    EXPECT_EQ(read_bytes(dir + "/index.html"), html);
    EXPECT_EQ(read_bytes(dir + "/script.js"), js);
    EXPECT_EQ(mtime_ms(dir + "/index.html"), html_t);
    EXPECT_EQ(mtime_ms(dir + "/script.js"), js_t);
    QByteArray want = css;
    want.replace("color: #333;", "color: #d4a017;");
    EXPECT_EQ(read_bytes(dir + "/style.css"), want) << "only the replaced text changed, the other bytes as they were";
    EXPECT_EQ(tree(dir), QStringList({"index.html", "script.js", "style.css"}));

    const auto bodies = model->bodies();
    ASSERT_EQ(bodies.size(), 5u);
    const auto listing = responses_of(bodies[1]);
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0]["response"]["files"], Json::array({Json{{"path", "index.html"}, {"bytes", html.size()}},
                                                            Json{{"path", "script.js"}, {"bytes", js.size()}},
                                                            Json{{"path", "style.css"}, {"bytes", css.size()}}}));
    EXPECT_EQ(
        listing[1]["response"]["matches"],
        Json::array({"index.html:3: <h1 class=\"hero\">Chai Tapri</h1>",
                     "script.js:1: document.querySelector('.hero').classList.add('on');", "style.css:2: .hero {"}));
    EXPECT_EQ(responses_of(bodies[2])[0]["response"]["content"], ".hero {\n  color: #333;\n  font-size: 2rem;\n}");
    EXPECT_EQ(responses_of(bodies[4])[0]["response"]["content"], ".hero {\n  color: #d4a017;");
}

// A replacement that does not match exactly once changes nothing and tells the model why.
TEST_F(AgentSite, AReplacementMustMatchOnce) {
    const QString dir = work + "/site";
    const QByteArray page = "<p>one</p>\r\n<p>two</p>\r\n<p>two</p>\r\n";
    write_bytes(dir + "/page.html", page);
    write_bytes(dir + "/.zuvo-site.json", "{\"prompt\": \"x\"}");
    const struct {
        const char* what;
        Json args;
        bool ok;
        const char* says;
    } cases[] = {
        {"not there", {{"path", "page.html"}, {"old_str", "<p>three</p>"}, {"new_str", "x"}}, false, "not found"},
        {"twice", {{"path", "page.html"}, {"old_str", "<p>two</p>"}, {"new_str", "x"}}, false, "occurs 2 times"},
        {"nothing to find", {{"path", "page.html"}, {"old_str", ""}, {"new_str", "x"}}, false, "old_str"},
        {"no new text", {{"path", "page.html"}, {"old_str", "<p>one</p>"}}, false, "new_str"},
        {"no such file", {{"path", "gone.html"}, {"old_str", "a"}, {"new_str", "b"}}, false, "no such file"},
        {"the studio's record",
         {{"path", ".zuvo-site.json"}, {"old_str", "x"}, {"new_str", "y"}},
         false,
         "studio's own file"},
        // The file ends its lines with CR LF, the model wrote LF: matched, and CR LF kept.
        {"line ends",
         {{"path", "page.html"}, {"old_str", "<p>one</p>\n<p>two</p>"}, {"new_str", "<p>1</p>\n<p>2</p>"}},
         true,
         ""},
    };
    std::vector<Turn> script;
    for (const auto& c : cases) script.push_back(calls({call("str_replace", c.args)}));
    script.push_back(text("Tried."));
    model->script(script);
    const AgentRun r = run("Edit page.html", dir);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    const auto bodies = model->bodies();
    ASSERT_EQ(bodies.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Json resp = responses_of(bodies[i + 1]).at(0)["response"];
        EXPECT_EQ(resp["ok"], cases[i].ok) << resp.dump();
        if (!cases[i].ok) {
            EXPECT_NE(resp.value("error", std::string()).find(cases[i].says), std::string::npos) << resp.dump();
        }
        EXPECT_EQ(r.of("tool_result")[i]["ok"], cases[i].ok);
    }
    EXPECT_EQ(read_bytes(dir + "/page.html"), QByteArray("<p>1</p>\r\n<p>2</p>\r\n<p>two</p>\r\n"));
    EXPECT_EQ(read_bytes(dir + "/.zuvo-site.json"), QByteArray("{\"prompt\": \"x\"}"));
}

// No tool reaches outside the folder: not by "..", an absolute path, a drive, the home, a
// linked folder or a linked file; what lies outside never goes to the model.
TEST_F(AgentSite, ToolsNeverLeaveTheFolder) {
    const QString dir = work + "/site";
    const QString outside = home().file("outside");
    write_bytes(outside + "/secret.txt", "outside-secret-7731");
    write_bytes(dir + "/ok.txt", "inside");
    ASSERT_TRUE(QFile::link(outside, dir + "/link"));                      // a folder inside that leads out
    ASSERT_TRUE(QFile::link(outside + "/secret.txt", dir + "/peek.txt"));  // a file inside that leads out
    const std::string etc = "/etc/zuvo-coder-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::vector<std::string> bad = {"../x", etc,      "sub/../../x", "..\\x", "C:\\x",
                                          "~/x",  "link/x", "peek.txt",    ""};
    std::vector<Json> writes;
    for (const auto& p : bad) writes.push_back(call("write_file", {{"path", p}, {"content", "escaped"}}));
    writes.push_back(call("write_file", {{"path", "ok2.txt"}, {"content", "inside too"}}));
    const std::vector<Json> reads = {
        call("read_file", {{"path", "../outside/secret.txt"}}),
        call("read_file", {{"path", "peek.txt"}}),
        call("read_file", {{"path", "link/secret.txt"}}),
        call("read_file", {{"path", QFile::encodeName(outside).toStdString() + "/secret.txt"}}),
        call("str_replace", {{"path", "peek.txt"}, {"old_str", "outside"}, {"new_str", "x"}}),
        call("list_files", {{"path", ".."}}),
        call("list_files", {{"path", "link"}}),
        call("grep", {{"pattern", "outside-secret"}}),
        call("grep", {{"pattern", "secret"}, {"path", "../outside"}}),
    };
    model->script({calls(writes), calls(reads), calls({call("list_files", Json::object())}), text("Done.")});

    const AgentRun r = run("Write some files", dir);
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(read_bytes(dir + "/ok2.txt"), "inside too");
    EXPECT_FALSE(QFileInfo::exists(work + "/x"));
    EXPECT_FALSE(QFileInfo::exists(home().file("x")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(etc)));
    EXPECT_EQ(tree(outside), QStringList({"secret.txt"}));
    EXPECT_EQ(read_bytes(outside + "/secret.txt"), "outside-secret-7731");
    EXPECT_EQ(tree(dir), QStringList({"link", "ok.txt", "ok2.txt", "peek.txt"}));
    EXPECT_TRUE(QFileInfo(dir + "/peek.txt").isSymLink());

    const auto bodies = model->bodies();
    ASSERT_EQ(bodies.size(), 4u);
    const auto wrote = responses_of(bodies[1]);
    ASSERT_EQ(wrote.size(), bad.size() + 1);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(bad[i]);
        EXPECT_EQ(wrote[i]["response"]["ok"], false);
        const QString s = zuvo::qs(r.of("tool_result")[i]["summary"].get<std::string>());
        EXPECT_TRUE(s.startsWith("Refused ")) << s.toStdString();
        if (!bad[i].empty()) EXPECT_TRUE(s.contains(QString::fromStdString(bad[i]))) << s.toStdString();
    }
    const auto looked = responses_of(bodies[2]);
    ASSERT_EQ(looked.size(), reads.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(reads[i].dump());
        if (reads[i]["name"] == "grep" && i == 7) {
            EXPECT_EQ(looked[i]["response"]["count"], 0) << "links are not searched";
        } else {
            EXPECT_EQ(looked[i]["response"]["ok"], false) << looked[i].dump();
        }
    }
    EXPECT_EQ(responses_of(bodies[3])[0]["response"]["files"],
              Json::array({Json{{"path", "ok.txt"}, {"bytes", 6}}, Json{{"path", "ok2.txt"}, {"bytes", 10}}}));
    for (const auto& q : server->requests()) EXPECT_EQ(q.body.find("outside-secret-7731"), std::string::npos);
    EXPECT_EQ(r.types().back(), "done");
}

// 429 and 503 are waited out: the wait the service names, else a back-off; each retry is told.
// When they do not end, the run ends with the service's answer.
TEST_F(AgentSite, ABusyModelIsWaitedOut) {
    const Json retry_info =
        Json::array({Json{{"@type", "type.googleapis.com/google.rpc.RetryInfo"}, {"retryDelay", "0.2s"}}});
    model->busy({service_error(429, "RESOURCE_EXHAUSTED", "You exceeded your current quota.", retry_info),
                 service_error(503, "UNAVAILABLE", "The model is overloaded. Please try again later.")});
    model->script({calls({call("write_file", {{"path", "index.html"}, {"content", "<h1>Hi</h1>"}})}),
                   text("Site ready: index.html")});
    const AgentRun r = run("Build a site", work + "/busy");
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(server->requests().size(), 4u);
    const auto notices = r.of("notice");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(notices[0]["text"]).startsWith("Model busy (HTTP 429) — retry 1/4"))
        << notices[0].dump();
    EXPECT_TRUE(QString::fromStdString(notices[1]["text"]).startsWith("Model busy (HTTP 503) — retry 2/4"))
        << notices[1].dump();
    EXPECT_EQ(read_bytes(work + "/busy/index.html"), "<h1>Hi</h1>");
    EXPECT_EQ(r.events.back()["summary"], "Site ready: index.html");

    model->clear_requests();
    std::vector<FakeReply> always(6, service_error(503, "UNAVAILABLE", "The model is overloaded."));
    model->busy(always);
    const AgentRun gave_up = run("Build a site", work + "/never");
    EXPECT_NE(gave_up.exit_code, 0);
    EXPECT_EQ(server->requests().size(), 5u) << "the first try and four more";
    EXPECT_EQ(gave_up.of("notice").size(), 4u);
    EXPECT_EQ(gave_up.events.back()["type"], "error");
    EXPECT_EQ(gave_up.events.back()["message"], "Model request failed: HTTP 503: The model is overloaded.");
}

// Every other way the model can fail ends with an error event and a non-zero exit.
TEST_F(AgentSite, ModelFailureEndsWithAnErrorEventAndNonZeroExit) {
    FakeReply blocked;
    blocked.body = R"({"promptFeedback": {"blockReason": "SAFETY"}})";
    struct Case {
        const char* name;
        std::vector<Turn> script;
        const char* says;
        int requests;
    } cases[] = {
        {"500 at once",
         {reply(service_error(500, "INTERNAL", "Internal error encountered."))},
         "Model request failed: HTTP 500: Internal error encountered.",
         1},
        {"500 later",
         {calls({call("list_files", Json::object())}), reply(service_error(500, "INTERNAL", "backend down"))},
         "Model request failed: HTTP 500: backend down",
         2},
        {"key refused",
         {reply(service_error(400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key."))},
         "API key not valid",
         1},
        {"no model",
         {reply(service_error(404, "NOT_FOUND", "models/gemini-test-model is not found for API version v1beta"))},
         "HTTP 404",
         1},
        {"blocked", {reply(blocked)}, "blocked: SAFETY", 1},
        {"stopped for safety", {finish_only("SAFETY")}, "(SAFETY)", 1},
        {"calls it cannot read",
         {finish_only("MALFORMED_FUNCTION_CALL"), finish_only("MALFORMED_FUNCTION_CALL"),
          finish_only("MALFORMED_FUNCTION_CALL")},
         "(MALFORMED_FUNCTION_CALL)",
         3},
        {"not JSON", {reply(FakeReply{200, "<html>oops</html>", "text/html"})}, "not JSON", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->clear_requests();
        model->script(c.script);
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

// A call the service could not read is asked for again; an unknown tool is answered as such.
TEST_F(AgentSite, UnreadableAndUnknownCallsAreAnswered) {
    model->script({finish_only("MALFORMED_FUNCTION_CALL"), calls({call("save_memory", {{"text", "x"}})}),
                   calls({call("write_file", {{"path", "a.txt"}, {"content", "a"}})}), finish_only("STOP")});
    const AgentRun r = run("Write a.txt", work + "/s");
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_EQ(read_bytes(work + "/s/a.txt"), "a");
    const auto bodies = model->bodies();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[1]["contents"].size(), 1u);
    EXPECT_EQ(bodies[1]["contents"][0]["parts"].back()["text"].get<std::string>().rfind("Your last tool call", 0), 0u);
    const Json unknown = responses_of(bodies[2]).at(0)["response"];
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_NE(
        unknown["error"].get<std::string>().find("update_todos, write_file, read_file, str_replace, list_files, grep"),
        std::string::npos);
    // No closing text: the summary names what was written.
    EXPECT_EQ(r.events.back()["summary"], "Website ready! Files: a.txt");
}

TEST_F(AgentSite, WithoutAKeyNothingIsAsked) {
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
    ToolModel tls_model(tls);
    tls_model.script({calls({call("write_file", {{"path", "a.txt"}, {"content", "over tls"}})}), text("Wrote a.txt")});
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
    EXPECT_EQ(read_bytes(work + "/two/a.txt"), "over tls");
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
    EXPECT_TRUE(read_bytes(pf).startsWith("{\"type\":\"error\"")) << read_bytes(pf).toStdString();
}

}  // namespace
