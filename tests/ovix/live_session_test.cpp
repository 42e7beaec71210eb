// A session run against the fake live server: connect, setup exchange, greeting and resume.
#include <QFile>
#include <QTimer>

#include "startup/persona.h"
#include "live/live_setup.h"
#include "live_fixture.h"
#include "zuvo/text.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

Json turn_text(const Json& msg) {
    if (!msg.is_object() || !msg.contains("clientContent")) return Json();
    return msg["clientContent"]["turns"][0]["parts"][0]["text"];
}

}  // namespace

TEST_F(LiveTest, FirstRunSendsSetupGreetsAndGoesOnline) {
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 2));
    const auto frames = server->frames(0);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].opcode, 2);  // binary
    // The wire bytes are the encoded setup of this run.
    EXPECT_EQ(frames[0].payload, _enc(_make_setup(WARM_BUILTIN_PROMPT, false, std::nullopt)));
    const auto conns = server->connections();
    EXPECT_EQ(conns[0].target,
              QStringLiteral("/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent?key=") + TEST_KEY);
    EXPECT_EQ(turn_text(server->messages(0)[1]), "Greet me warmly, say your name is ZUVO. Ask how I am. Friendly, short.");
    ASSERT_TRUE(wait_for_signal("sig_sys_msg|⚡  ZUVO ONLINE"));
    const QStringList all = sig->all();
    EXPECT_LT(all.indexOf("sig_connected|true"), all.indexOf("sig_status|standby|STANDBY"));
    EXPECT_EQ(sig->count("sig_error_msg"), 0);
}

TEST_F(LiveTest, AckRulesTimeoutUnexpectedFirstMessageAndSnakeCase) {
    server->set_scenario(Json::parse(R"({"connections": [
        {"ack": "setup_complete", "steps": [
            {"send": {"sessionResumptionUpdate": {"resumable": true, "newHandle": "h-1"}}},
            {"after_ms": 30, "close": {"code": 1011, "reason": "Internal error"}}]},
        {"ack": "none"},
        {"ack": {"hello": 1}}]})"));
    LiveTiming t = fast();
    t.setup_ack_timeout = 0.3;
    start_worker(&t);
    ASSERT_TRUE(wait_for_signal("sig_error_msg|ConnectionError: Setup ack timeout — check API key/network"));
    // The time-out leaves the handle for the next run.
    EXPECT_EQ(worker->_resume_handle(), std::optional<QString>("h-1"));
    ASSERT_TRUE(wait_for_log("[ZUVO] Unexpected first msg: {\"hello\":1}"));
    ASSERT_TRUE(wait_for_upgrades(3));
    EXPECT_EQ(server->messages(1)[0]["setup"]["sessionResumption"], (Json{{"handle", "h-1"}}));
    // "setup_complete" acknowledged the first run without a log line; an unexpected first message
    // still counts as acknowledged.
    EXPECT_EQ(logs->lines().filter("Unexpected first msg").size(), 1);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->of("sig_status").filter("STANDBY").size() == 2; }));
    EXPECT_EQ(sig->count("sig_connected"), 5);
    EXPECT_TRUE(logs->contains("[ZUVO] Session resumed via handle (seamless) ✅"));
}

TEST_F(LiveTest, RejectedResumeHandleIsDroppedAndTheNextRunStartsFresh) {
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"send": {"sessionResumptionUpdate": {"resumable": true, "newHandle": "stale"}}},
                   {"send": {"sessionResumptionUpdate": {"resumable": false, "newHandle": "ignored"}}},
                   {"after_ms": 20, "close": {"code": 1001, "reason": "bye"}}]},
        {"ack": "none", "steps": [{"close": {"code": 1008, "reason": "bad handle"}}]},
        {}]})"));
    _conv_memory()->add("user", "pehla sawaal");
    start_worker();
    ASSERT_TRUE(wait_for_upgrades(3));
    ASSERT_TRUE(wait_for_messages(2, 1));
    EXPECT_TRUE(logs->contains("[ZUVO] Resume handle rejected — fresh session next"));
    EXPECT_EQ(worker->_resume_handle(), std::nullopt);
    const Json third = server->messages(2)[0]["setup"];
    EXPECT_EQ(third["sessionResumption"], Json::object());
    // The fresh session carries the memory's context instead.
    EXPECT_NE(third["system_instruction"]["parts"][0]["text"].get<std::string>().find("User: pehla sawaal"), std::string::npos);
    EXPECT_EQ(server->messages(1)[0]["setup"]["sessionResumption"], (Json{{"handle", "stale"}}));
}

TEST_F(LiveTest, GreetingOncePerWorkerUntilResetAndNeverOnAnEndedRun) {
    // Each run ends shortly after its acknowledgement; the greeting of the first run is due only
    // after that run has ended, so it must not reach the second connection.
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"after_ms": 10, "close": {"code": 1000, "reason": "done"}}]},
        {"steps": [{"after_ms": 400, "close": {"code": 1000, "reason": "done"}}]},
        {"steps": [{"after_ms": 400, "close": {"code": 1000, "reason": "done"}}]},
        {}]})"));
    LiveTiming t = fast();
    t.greet_delay = 0.25;
    start_worker(&t);
    ASSERT_TRUE(wait_for_log("[ZUVO] greet send failed: "));
    // Once the third run reports standby it has made its greeting choice.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->of("sig_status").filter("STANDBY").size() == 3; }));
    worker->reset_greet();
    ASSERT_TRUE(wait_for_upgrades(4));
    ASSERT_TRUE(wait_for_messages(3, 2));
    EXPECT_EQ(server->messages(0).size(), 1u);
    EXPECT_EQ(server->messages(1).size(), 1u);  // greeted once already
    EXPECT_EQ(server->messages(2).size(), 1u);
    EXPECT_EQ(turn_text(server->messages(3)[1]), "Greet me warmly, say your name is ZUVO. Ask how I am. Friendly, short.");
    EXPECT_EQ(sig->of("sig_sys_msg").filter("ZUVO ONLINE").size(), sig->of("sig_sys_msg").size());
}

TEST_F(LiveTest, FormalPromptGetsTheFormalGreeting) {
    start_worker();
    worker->set_prompt("You are KESMAR, formal.");  // becomes "ZUVO": warm by the name
    worker->stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 8000));
    delete worker;
    sig.reset();
    worker = new GeminiWorker();
    worker->set_timing(fast());
    sig = std::make_unique<SignalLog>(worker);
    worker->set_prompt("Be brief and professional.");
    worker->start_thread();
    const int conn = server->connection_count();
    ASSERT_TRUE(wait_for_messages(conn, 2));
    EXPECT_EQ(turn_text(server->messages(conn)[1]), "Greet professionally as ZUVO. Ask how you can help. Brief.");
}

TEST_F(LiveTest, MemoryOnFirstRunThenResumePromptOnReconnect) {
    for (int i = 1; i <= 6; ++i)
        _conv_memory()->add(i % 2 ? "user" : "ovix", QStringLiteral("turn %1 ").arg(i) + QString(70, QLatin1Char('x')));
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"after_ms": 50, "close": {"code": 1011, "reason": "Internal error"}}]}, {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_messages(1, 2));
    // First run: the memory rides in the system text; neither greeting nor resume prompt.
    EXPECT_EQ(server->frames(0)[0].payload,
              _enc(_make_setup(WARM_BUILTIN_PROMPT, true, std::nullopt)));
    EXPECT_EQ(server->messages(0).size(), 1u);
    EXPECT_EQ(sig->of("sig_sys_msg").value(0), "🔄 Session resumed — memory intact ✅");
    const QString x60 = QString(60 - 7, QLatin1Char('x'));
    const QString want = "[SYSTEM: Session reconnected. Memory intact. Last context: User: turn 3 " + x60 + " | ZUVO: turn 4 " +
                         x60 + " | User: turn 5 " + x60 + " | ZUVO: turn 6 " + x60 +
                         ". Resume naturally from where we left off. DO NOT re-greet. DO NOT say hello again. "
                         "If any task was in progress, continue it immediately.]";
    EXPECT_EQ(zuvo::qs(turn_text(server->messages(1)[1]).get<std::string>()), want);
    EXPECT_TRUE(wait_for_log("[ZUVO] Resume context injected ✅"));
}

TEST_F(LiveTest, MemoryStaysWithinItsLimitAcrossReconnects) {
    for (int i = 1; i <= 49; ++i) _conv_memory()->add("user", QStringLiteral("old %1").arg(i));
    server->set_scenario(Json::parse(R"({"connections": [
        {}, {"steps": [{"after_ms": 20, "close": {"code": 1000, "reason": "r"}}]}, {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 1));
    for (int i = 1; i <= 4; ++i) _conv_memory()->add("ovix", QStringLiteral("new %1").arg(i));
    server->close(0, 1000, "r");
    ASSERT_TRUE(wait_for_messages(2, 2));
    EXPECT_EQ(_conv_memory()->size(), ConversationMemory::MAX_TURNS);
    Json file;
    zuvo::json_parse(home().read(".ovix/zuvo_session_memory.json").toStdString(), file);
    ASSERT_EQ(file.size(), 50u);
    EXPECT_EQ(file[0]["text"], "old 4");
    const std::string resume = turn_text(server->messages(2)[1]).get<std::string>();
    EXPECT_NE(resume.find("Last context: ZUVO: new 1 | ZUVO: new 2 | ZUVO: new 3 | ZUVO: new 4."), std::string::npos);
    const std::string sys = server->messages(2)[0]["setup"]["system_instruction"]["parts"][0]["text"];
    EXPECT_EQ(sys.find("User: old 23\n"), std::string::npos);  // 30 lines at most
    EXPECT_NE(sys.find("User: old 24\n"), std::string::npos);
}

TEST_F(LiveTest, ToolResultsGoBackOnTheirOwnRunOnly) {
    // A quick tool answers on the open run; a slow one answers after its run has ended and must
    // not reach the next connection.
    auto slow_done = std::make_shared<std::atomic<bool>>(false);
    set_live_tool_dispatch([this, slow_done](const QString& name, const Json& args, QObject* context, ToolDone done, ToolFailed) {
        if (name != "slow") return done("✅ " + name + " " + zuvo::qs(args.dump()));
        QTimer::singleShot(300, worker->get_loop().get(), [done, slow_done] {
            done("✅ late");
            *slow_done = true;
        });
        (void)context;
    });
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"send": {"toolCall": {"functionCalls": [
                        {"name": "slow", "args": {}, "id": "c1"},
                        {"name": "quick", "args": {"n": 2}, "id": "c2"}]}}},
                   {"after_ms": 60, "close": {"code": 1000, "reason": "x"}}]},
        {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_upgrades(2));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return slow_done->load(); }));
    ASSERT_TRUE(wait_for_messages(1, 1));  // the second run's socket is open
    // Frames keep their order: once the probe is there, a stray response would be too.
    worker->send_text("probe");
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        for (const Json& m : server->messages(1))
            if (m.dump().find("probe") != std::string::npos) return true;
        return false;
    }));
    std::vector<Json> responses;
    for (const Json& m : server->messages(0))
        if (m.contains("toolResponse")) responses.push_back(m);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(zuvo::qs(responses[0].dump()),
              QString::fromUtf8(R"({"toolResponse":{"functionResponses":[{"id":"c2","name":"quick","response":{"result":"✅ quick {\"n\":2}"}}]}})"));
    for (const Json& m : server->messages(1)) EXPECT_FALSE(m.contains("toolResponse"));
}
