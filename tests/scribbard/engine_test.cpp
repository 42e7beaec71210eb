#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "coder_fixture.h"
#include "scribbard/contract.h"
#include "tuneset/tuneset.h"
#include "zuvo/text.h"
#include "zuvo_test/wait.h"

using namespace scribbard;
using namespace scribbard::test;
using zuvo::test::wait_until;

namespace {

QString canon(const QString& p) { return QFileInfo(p).canonicalFilePath(); }
QString arg(const Json& call, int i) { return zuvo::qs(call["argv"][i].get<std::string>()); }

Json ev(Json e) { return Json{{"event", std::move(e)}}; }
Json write_file(const char* rel) { return Json{{"write", rel}, {"content", "<html></html>"}}; }
Json done(const char* summary = "All set") { return ev({{"type", "done"}, {"summary", summary}}); }

// Lets the loop run for a moment so that anything still queued would show.
void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    wait_until([&] { return t.elapsed() > ms; }, ms + 1000);
}

}  // namespace

using Engine = CoderTest;

TEST_F(Engine, CommandLineEnvironmentAndDefaultFolder) {
    home().keys().entries[tuneset::KEY_TARGET] = "k-stored-77";
    home().write("app/.env", "ZC_FROM_DOTENV = 'yes'\n");
    scenario(Json::array({Json::array({write_file("site/index.html"), done()})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("Build a website for my bakery");
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.seen.last(), "done: All set");

    const auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    const Json& call = c[0];
    // The fake logs its arguments from the script on; the Node program itself is argument 0.
    ASSERT_EQ(call["argv"].size(), 11u) << call["argv"].dump();
    EXPECT_EQ(canon(arg(call, 0)), canon(module_ + "/zuvo_coder/dist/cli.js"));
    EXPECT_EQ(arg(call, 1), "run");
    EXPECT_EQ(arg(call, 2), "Build a website for my bakery\n\n" + WEBSITE_INSTRUCTIONS);
    EXPECT_EQ(arg(call, 3), "--dir");
    EXPECT_EQ(arg(call, 4), QDir::homePath() + "/ZUVO_Websites");
    EXPECT_TRUE(QFileInfo(QDir::homePath() + "/ZUVO_Websites/site/index.html").isFile());
    EXPECT_EQ(arg(call, 5), "--progress-file");
    EXPECT_TRUE(arg(call, 6).endsWith("_zc.jsonl"));
    EXPECT_EQ(canon(QFileInfo(arg(call, 6)).absolutePath()), canon(QDir::tempPath()));
    EXPECT_EQ(arg(call, 7), "--provider");
    EXPECT_EQ(arg(call, 8), "gemini");
    EXPECT_EQ(arg(call, 9), "--model");
    EXPECT_EQ(arg(call, 10), "gemini-3.5-flash-lite");
    EXPECT_EQ(canon(zuvo::qs(call["cwd"].get<std::string>())), canon(module_ + "/zuvo_coder"));
    EXPECT_EQ(call["env"].value("GEMINI_API_KEY", ""), "k-stored-77");
    EXPECT_EQ(call["env"].value("ZC_FROM_DOTENV", ""), "yes");
}

TEST_F(Engine, TaskTextAndModelTable) {
    const struct {
        const char* task;
        bool raw;
        const char* provider;
        std::optional<QString> model;
        bool instructions;
        QStringList tail;
    } cases[] = {
        {"Build a website for my bakery", false, "gemini", std::nullopt, true, {"gemini", "--model", "gemini-3.5-flash-lite"}},
        {"fix my Website footer", false, "gemini", QString("m-x"), true, {"gemini", "--model", "m-x"}},
        {"Build a website for my bakery", true, "openai", std::nullopt, false, {"openai"}},
        {"fix my Website footer", true, "gemini", QString(""), false, {"gemini"}},
        {"write a poem", false, "claude", std::nullopt, false, {"claude"}},
    };
    scenario(Json::array({Json::array({ev({{"type", "done"}})})}));
    int n = 0;
    for (const auto& c : cases) {
        auto e = engine();
        Recorder r;
        r.attach(e.get());
        e->run(c.task, out_, c.provider, c.model, c.raw, false);
        ASSERT_TRUE(wait_end(r)) << c.task;
        EXPECT_EQ(r.seen.last(), "done: Website ready!");
        const Json call = calls().at(n++);
        const QString want = QString(c.task) + (c.instructions ? "\n\n" + WEBSITE_INSTRUCTIONS : QString());
        EXPECT_EQ(arg(call, 2), want) << c.task;
        QStringList tail;
        for (size_t i = 8; i < call["argv"].size(); ++i) tail << arg(call, int(i));
        EXPECT_EQ(tail, c.tail) << c.task;
        EXPECT_EQ(arg(call, 4), canon(out_));
    }
}

TEST_F(Engine, EventsArriveInOrder) {
    scenario(Json::array({Json::array({
        ev({{"type", "started"}, {"provider", "gemini"}, {"model", "gm"}}),
        Json{{"print", "npm notice"}},
        Json{{"sleep", 60}},
        ev({{"type", "tool"}, {"label", "write_file index.html"}}),
        ev({{"type", "tool"}}),
        ev({{"type", "tool_result"}, {"summary", "wrote 3 KB"}, {"ok", false}}),
        ev({{"type", "tool_result"}}),
        ev({{"type", "todos"}, {"todos", Json::array({{{"status", "completed"}, {"content", "Plan"}},
                                                      {{"status", "in_progress"}, {"content", "Build"}}})}}),
        ev({{"type", "mystery"}}),
        ev({{"text", "no type"}}),
        ev({{"type", "tool_result"}, {"ok", "yes"}}),  // wrong kind: dropped
        ev({{"type", "notice"}, {"text", "halfway"}}),
        write_file("index.html"),
        done("Site ready\nfolder: bakery"),
    })}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("make a page", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    QStringList events;
    for (const QString& s : r.seen)
        if (!s.startsWith("line: ")) events << s;
    EXPECT_EQ(events, (QStringList{"started: gemini | gm", "tool: write_file index.html", "tool: Working...",
                                   "tool_result: wrote 3 KB | false", "tool_result:  | true", "todos: 2",
                                   "notice: halfway", "done: Site ready\nfolder: bakery"}));
    EXPECT_TRUE(r.seen.contains("line: npm notice"));
    ASSERT_EQ(r.todos.size(), 1);
    EXPECT_EQ(r.todos[0][1].toMap()["status"].toString(), "in_progress");
    EXPECT_EQ(r.todos[0][1].toMap()["content"].toString(), "Build");
    EXPECT_FALSE(e->is_running());
}

TEST_F(Engine, RetriesWhenDoneBringsNoFiles) {
    home().write("out/old.html", "old");
    scenario(Json::array({Json::array({done()})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("make it", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.seen, (QStringList{"notice: Model ne koi file nahi banayi — retry 1/2",
                                   "notice: Model ne koi file nahi banayi — retry 2/2",
                                   "error: ZUVO Coder ne koi file nahi banayi (model ne kaam nahi kiya). Dobara try "
                                   "karo ya prompt detail mein do."}));
    const auto c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(arg(c[0], 2), "make it");
    EXPECT_EQ(arg(c[1], 2), "make it\n\n" + CREATE_FILES_REMINDER);
    EXPECT_EQ(arg(c[2], 2), "make it\n\n" + CREATE_FILES_REMINDER);  // texts never pile up
    EXPECT_NE(arg(c[0], 6), arg(c[1], 6));                           // a progress file per attempt

    // Without expect_files the first file-less done is a success.
    Recorder r2;
    r2.attach(e.get());
    e->run("make it", out_, "gemini", std::nullopt, true, false);
    ASSERT_TRUE(wait_end(r2));
    EXPECT_EQ(r2.seen, QStringList{"done: All set"});
}

TEST_F(Engine, WhatCountsAsNewFiles) {
    const struct {
        const char* name;
        Json steps;
        bool done;
    } cases[] = {
        {"new file", Json::array({write_file("a/b/new.html"), done()}), true},
        {"rewritten later", Json::array({Json{{"write", "old.html"}, {"mtime_offset", 30}}, done()}), true},
        {"rewritten earlier", Json::array({Json{{"write", "old.html"}, {"mtime_offset", -3600}}, done()}), false},
        {"only deleted", Json::array({Json{{"delete", "old.html"}}, done()}), false},
    };
    for (const auto& c : cases) {
        home().write("out/old.html", "old");
        QFile::remove(scenario_path_ + ".log");
        scenario(Json::array({c.steps, Json::array({ev({{"type", "error"}, {"message", "quota gone"}})})}));
        auto e = engine();
        Recorder r;
        r.attach(e.get());
        e->run("t", out_, "gemini", std::nullopt, true);
        ASSERT_TRUE(wait_end(r)) << c.name;
        EXPECT_EQ(r.seen.last(), c.done ? "done: All set" : "error: quota gone") << c.name;
    }
}

TEST_F(Engine, FailuresRetryWithTheResumeNote) {
    scenario(Json::array({
        Json::array({ev({{"type", "error"}, {"message", "timeout\nstack"}})}),
        Json::array({done()}),
        Json::array({write_file("x.html"), done("fixed")}),
    }));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.seen, (QStringList{"notice: Error aaya — retry 1/2: timeout",
                                   "notice: Model ne koi file nahi banayi — retry 2/2", "done: fixed"}));
    const auto c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(arg(c[1], 2), "t\n\n" + RESUME_NOTE);
    EXPECT_EQ(arg(c[2], 2), "t\n\n" + CREATE_FILES_REMINDER);
    // Each attempt's progress file goes once its process has ended and the file is read.
    EXPECT_TRUE(wait_until([&] { return progress_files_left().isEmpty(); }, 15000))
        << progress_files_left().join(' ').toStdString();
}

// A run that failed for good and a launch without Node.js leave no progress file behind either.
TEST_F(Engine, ProgressFilesGoWhenTheirAttemptsEnd) {
    scenario(Json::array({Json::array({ev({{"type", "error"}, {"message", "boom"}})})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.seen.last(), "error: boom");
    EXPECT_TRUE(wait_until([&] { return progress_files_left().isEmpty(); }, 15000))
        << progress_files_left().join(' ').toStdString();

    set_node_lookup({home().file("none/node.exe")}, "zc-no-such-node");
    Recorder r2;
    r2.attach(e.get());
    e->run("t", out_);
    set_node_lookup({});
    ASSERT_EQ(r2.count("error: Node.js nahi mila!"), 1);
    EXPECT_TRUE(progress_files_left().isEmpty()) << progress_files_left().join(' ').toStdString();
}

TEST_F(Engine, FailureMessagesAndFatalMarkers) {
    const QString hundred = QString(100, QChar('x'));
    const struct {
        Json message;
        QStringList want;
    } cases[] = {
        {"status 429, too many requests", {"error: status 429, too many requests"}},
        {"Invalid API key", {"error: Invalid API key"}},
        {zuvo::u8(hundred), {"notice: Error aaya — retry 1/2: " + hundred.left(70), "done: All set"}},
        {"", {"notice: Error aaya — retry 1/2: ", "done: All set"}},
        {nullptr, {"notice: Error aaya — retry 1/2: null", "done: All set"}},
    };
    for (const auto& c : cases) {
        QFile::remove(scenario_path_ + ".log");
        scenario(Json::array({Json::array({ev({{"type", "error"}, {"message", c.message}})}),
                              Json::array({write_file("y.html"), done()})}));
        auto e = engine();
        Recorder r;
        r.attach(e.get());
        e->run("t", out_, "gemini", std::nullopt, true);
        ASSERT_TRUE(wait_end(r));
        EXPECT_EQ(r.seen, c.want) << c.message.dump();
    }
    // Without a message the default text is used.
    QFile::remove(scenario_path_ + ".log");
    scenario(Json::array({Json::array({ev({{"type", "error"}}), Json{{"exit", 0}}}), Json::array({write_file("z.html"), done()})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.seen.first(), "notice: Error aaya — retry 1/2: Error");
}

TEST_F(Engine, ProcessErrorCarriesTheLastLines) {
    scenario(Json::array({Json::array({Json{{"print", "one"}}, Json{{"stdout", "two  \r\n\r\n"}},
                                       Json{{"stderr", "three"}}, Json{{"exit", 2}}})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.count("notice: Error aaya — retry 1/2: ZUVO Coder process error (exit 2)"), 1);
    EXPECT_EQ(r.count("notice: Error aaya — retry 2/2: ZUVO Coder process error (exit 2)"), 1);
    EXPECT_EQ(r.seen.last(), "error: ZUVO Coder process error (exit 2)\none\ntwo  \nthree");
    EXPECT_EQ(r.count("line: "), 9);
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(Engine, AnAttemptEndsOnceAndARunAlwaysEnds) {
    // An error event followed by a failing exit ends the attempt once.
    scenario(Json::array({Json::array({ev({{"type", "error"}, {"message", "quota exceeded"}}), Json{{"exit", 1}}})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r));
    settle();
    EXPECT_EQ(r.seen, QStringList{"error: quota exceeded"});

    // A clean exit without a result, then a done with a summary that is no text.
    QFile::remove(scenario_path_ + ".log");
    scenario(Json::array({Json::array({Json{{"exit", 0}}}),
                          Json::array({write_file("q.html"), ev({{"type", "done"}, {"summary", 5}})}),
                          Json::array({Json{{"exit", 0}}})}));
    Recorder r2;
    r2.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_end(r2));
    EXPECT_EQ(r2.seen, (QStringList{
        "notice: Error aaya — retry 1/2: ZUVO Coder bina result ke band ho gaya (exit 0)",
        "notice: Error aaya — retry 2/2: ZUVO Coder ka result samajh nahi aaya (summary text nahi hai)",
        "error: ZUVO Coder bina result ke band ho gaya (exit 0)\n"}));
}

TEST_F(Engine, RefusalsAndMissingRuntime) {
    auto e = engine();
    Recorder r;
    r.attach(e.get());

    set_node_lookup({home().file("none/node.exe")}, "zc-no-such-node");
    e->run("t", out_);
    ASSERT_EQ(r.seen.size(), 1);  // reported before run returns
    EXPECT_EQ(r.seen[0], "error: Node.js nahi mila!\n" + NODE_DOWNLOAD_URL +
                             " install karo\nPhir: zuvo_coder/ mein 'npm install && npm run build'");
    EXPECT_FALSE(e->is_running());
    set_node_lookup({});

    // The next run is accepted; a second one meanwhile is refused and leaves it alone.
    scenario(Json::array({Json::array({Json{{"wait_for", zuvo::u8(home().file("go"))}}, write_file("w.html"), done()})}));
    e->run("t", out_);
    e->run("other", out_);
    EXPECT_EQ(r.seen.last(), "error: ZUVO Coder already running!");
    home().write("go", "");
    ASSERT_TRUE(wait_until([&] { return r.count("done: ") == 1; }, 15000));
    EXPECT_EQ(calls().size(), 1u);

    // No agent program: nothing starts and no folder is made.
    QFile::remove(module_ + "/zuvo_coder/dist/cli.js");
    auto bare = engine();
    Recorder r2;
    r2.attach(bare.get());
    bare->run("t", home().file("never"));
    EXPECT_EQ(r2.seen, QStringList{"error: ZUVO Coder build nahi mili!\n" + module_ +
                                   "/zuvo_coder/dist/cli.js\nFix: zuvo_coder/ mein 'npm install && npm run build' chalao"});
    EXPECT_FALSE(QFileInfo::exists(home().file("never")));
    EXPECT_FALSE(bare->is_available());
}

TEST_F(Engine, OutputFolderThatCannotBeMadeThrows) {
    home().write("blocker", "a file, not a folder");
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    EXPECT_THROW(e->run("t", home().file("blocker/sub")), CoderError);
    EXPECT_FALSE(e->is_running());
    EXPECT_TRUE(r.seen.isEmpty());
}

TEST_F(Engine, StopEndsTheRunSilently) {
    scenario(Json::array({Json::array({ev({{"type", "started"}}), Json{{"hang", true}}}),
                          Json::array({ev({{"type", "notice"}, {"text", "second run"}}), write_file("s.html"), done()})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->stop();  // nothing started: harmless
    e->run("t", out_);
    ASSERT_TRUE(wait_until([&] { return r.count("started: ") == 1; }));
    const Json call = calls().at(0);
    const QString pf = arg(call, 6);
    ASSERT_TRUE(QFile::exists(pf));
    e->stop();
    EXPECT_FALSE(e->is_running());
    EXPECT_FALSE(QFile::exists(pf));
    EXPECT_TRUE(wait_until([&] { return !pid_alive(call["pid"].get<long long>()); }));
    e->stop();  // twice is fine

    // The next run starts from attempt 1 and hears nothing of the stopped one.
    e->run("t", out_);
    ASSERT_TRUE(wait_end(r));
    settle();
    EXPECT_EQ(r.seen, (QStringList{"started: ? | ?", "notice: second run", "done: All set"}));
    // A run that ended by itself has removed its progress file with its process; a stop
    // after it is harmless.
    const QString pf2 = arg(calls().at(1), 6);
    EXPECT_TRUE(wait_until([&] { return !QFile::exists(pf2); }, 15000));
    e->stop();
    EXPECT_FALSE(QFile::exists(pf2));
}

TEST_F(Engine, StopKillsAHungAgent) {
    scenario(Json::array({Json::array({Json{{"ignore_sigterm", true}}, ev({{"type", "tool"}, {"label", "stuck"}}),
                                       Json{{"hang", true}}})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_);
    ASSERT_TRUE(wait_until([&] { return r.count("tool: ") == 1; }));
    const long long pid = calls().at(0)["pid"].get<long long>();
    e->stop();
    EXPECT_TRUE(wait_until([&] { return !pid_alive(pid); }));
    settle();
    EXPECT_EQ(r.count("error: ") + r.count("done: ") + r.count("notice: "), 0);
}

TEST_F(Engine, StopDuringTheRetryPause) {
    scenario(Json::array({Json::array({done()})}));
    auto e = engine();
    e->timing.retry_pause_ms = 400;
    Recorder r;
    r.attach(e.get());
    e->run("t", out_);
    ASSERT_TRUE(wait_until([&] { return r.count("notice: ") == 1; }));
    e->stop();
    settle(600);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(r.seen, QStringList{"notice: Model ne koi file nahi banayi — retry 1/2"});
}

TEST_F(Engine, PartialAndInvalidProgressLines) {
    scenario(Json::array({Json::array({
        Json{{"raw", "{\"type\":\"notice\",\"text\":\"a\"}\n{\"type\":\"noti"}},
        Json{{"sleep", 120}},
        Json{{"raw", "ce\",\"text\":\"b\"}\n"}},
        Json{{"hex", "ff fe 80 0a"}},
        Json{{"raw", "not json at all\n\n"}},
        Json{{"sleep", 60}},
        ev({{"type", "notice"}, {"text", "c"}}),
        write_file("p.html"),
        Json{{"raw", "{\"type\":\"done\",\"summary\":\"tail\"}"}},  // no line end, then exit
    })}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_);
    ASSERT_TRUE(wait_end(r));
    EXPECT_EQ(r.seen, (QStringList{"notice: a", "notice: b", "notice: c", "done: tail"}));
}

TEST_F(Engine, DestroyedWhileRunning) {
    scenario(Json::array({Json::array({Json{{"ignore_sigterm", true}}, ev({{"type", "started"}}), Json{{"hang", true}}})}));
    long long pid = 0;
    {
        auto e = engine();
        Recorder r;
        r.attach(e.get());
        e->run("t", out_);
        ASSERT_TRUE(wait_until([&] { return r.count("started: ") == 1; }));
        pid = calls().at(0)["pid"].get<long long>();
    }
    EXPECT_TRUE(wait_until([&] { return !pid_alive(pid); }));
}

TEST_F(Engine, ARestartedRunHearsNothingOfTheOldOne) {
    Json burst = Json::array();
    for (int i = 0; i < 40; ++i) burst.push_back(ev({{"type", "notice"}, {"text", "old " + std::to_string(i)}}));
    burst.push_back(Json{{"print", "old line"}});
    burst.push_back(Json{{"hang", true}});
    scenario(Json::array({burst, Json::array({ev({{"type", "notice"}, {"text", "new"}}), write_file("n.html"), done()})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    int mark = -1;
    // Restart from inside a slot, while the old run's events are still queued.
    QObject::connect(e.get(), &ZuvoCoderEngine::sig_notice, [&](const QString& t) {
        if (t == "old 0" && mark < 0) {
            e->stop();
            e->run("again", out_);
            mark = r.seen.size();
        }
    });
    e->run("t", out_);
    ASSERT_TRUE(wait_end(r));
    settle();
    ASSERT_GT(mark, 0);
    EXPECT_EQ(r.seen.mid(mark), (QStringList{"notice: new", "done: All set"}));
}

TEST_F(Engine, AnUnreadableDotenvEndsTheRun) {
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    home().write("app/.env", "A=\xff\n");
    e->run("t", out_);
    EXPECT_EQ(r.seen, QStringList{"error: ZUVO Coder .env file padh nahi paaye (UTF-8 text chahiye)"});
    EXPECT_FALSE(e->is_running());
    EXPECT_TRUE(calls().empty());
}

TEST_F(Engine, OutputLinesAreDecodedAndSplit) {
    scenario(Json::array({Json::array({Json{{"stdout", "a\rb\r\nc\n\n"}}, Json{{"stdout_hex", "ff 0a e2 9c 94 0a"}},
                                       Json{{"stdout", "  \ntail"}}, Json{{"exit", 3}}})}));
    auto e = engine();
    Recorder r;
    r.attach(e.get());
    e->run("t", out_, "gemini", std::nullopt, true);
    ASSERT_TRUE(wait_until([&] { return r.count("notice: ") == 1; }));
    e->stop();
    QStringList lines;
    for (const QString& s : r.seen)
        if (s.startsWith("line: ")) lines << s.mid(6);
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", QString(QChar::ReplacementCharacter), "✔", "  ", "tail"}));
    EXPECT_EQ(r.seen.last(), "notice: Error aaya — retry 1/2: ZUVO Coder process error (exit 3)");
}
