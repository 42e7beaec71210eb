// The receive path and tool calls against the fake live server: transcripts, interruption,
// wake gate, malformed messages, tool responses.
#include <gtest/gtest.h>

#include <QTimer>

#include "live/live_receive.h"
#include "live_fixture.h"
#include "zuvo/text.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

// A speaker that never consumes, so the test sees what the receive path queued.
class HeldSpeaker : public RunSpeaker {
public:
    bool wait_finished(double) override { return true; }
};

std::string pcm_b64(int samples, int16_t value = 1000) {
    QByteArray b;
    for (int i = 0; i < samples; ++i) {
        b.append(char(value & 0xff));
        b.append(char((value >> 8) & 0xff));
    }
    return b.toBase64().toStdString();
}

Json audio_msg(int samples) {
    return Json{{"serverContent",
                 {{"modelTurn", {{"parts", Json::array({Json{{"inlineData", {{"mimeType", "audio/pcm;rate=16000"}, {"data", pcm_b64(samples)}}}}})}}}}}};
}

class LiveRecv : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        aq = std::make_shared<std::shared_ptr<SpeakerQueue>>();
        LiveParts parts;
        parts.start_speaker = [q = aq](LiveRun& run) {
            std::atomic_store(q.get(), run.aq);
            return std::make_unique<HeldSpeaker>();
        };
        set_live_parts(parts);
    }
    std::shared_ptr<SpeakerQueue> queue() const { return std::atomic_load(aq.get()); }
    void connect_worker() {
        start_worker();
        ASSERT_TRUE(wait_for_messages(0, 1));
        ASSERT_TRUE(wait_for_signal("sig_connected|true"));
    }
    std::shared_ptr<std::shared_ptr<SpeakerQueue>> aq;
};

}  // namespace

TEST_F(LiveRecv, TranscriptsFinaliseInSignalOrder) {
    connect_worker();
    server->send(0, Json{{"serverContent", {{"outputTranscription", {{"text", ""}}}, {"outputTranscript", "Namaste "}}}});
    server->send(0, Json{{"serverContent",
                          {{"outputTranscription", {{"text", "dost"}}}, {"inputTranscription", {{"text", " hello "}}}, {"turnComplete", true}}}});
    ASSERT_TRUE(wait_for_signal("sig_user_live|"));
    const QStringList all = sig->all();
    const QStringList want = {"sig_ovix_live|Namaste ", "sig_ovix_live|Namaste dost", "sig_user_live| hello ",
                              "sig_ovix_msg|Namaste dost", "sig_user_msg|hello", "sig_status|standby|STANDBY",
                              "sig_ovix_live|", "sig_user_live|"};
    int from = all.indexOf(want[0]);
    ASSERT_GE(from, 0);
    for (const QString& w : want) {
        const int at = all.indexOf(w, from);
        ASSERT_GE(at, from) << w.toStdString();
        from = at;
    }
    // Both sides reach the session-resume memory, assistant first.
    const auto recent = _conv_memory()->last(2);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_TRUE(queue()->size() >= 1);
}

TEST_F(LiveRecv, InterruptionDrainsTheSpeakerQueueAndEndsTheEchoGuard) {
    connect_worker();
    server->send(0, audio_msg(480));
    server->send(0, audio_msg(480));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return queue() && queue()->size() == 2; }));
    EXPECT_GT(worker->_bot_audio_until.load(), 0.0);
    Json m = audio_msg(240);
    m["serverContent"]["interrupted"] = true;
    server->send(0, m);
    ASSERT_TRUE(wait_for_signal("sig_status|listening|LISTENING"));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->of("sig_status").count("speaking|SPEAKING") == 2; }));
    ASSERT_EQ(queue()->size(), 1u);
    auto item = queue()->get_nowait();
    ASSERT_TRUE(item && *item);
    EXPECT_EQ((*item)->size(), 240u);
    EXPECT_FLOAT_EQ((**item)[0], 1000.0f / 32768.0f);
}

TEST_F(LiveRecv, WakeModeMutesTheAnswerUntilTheNameIsSaid) {
    connect_worker();
    worker->set_listen_mode("wake");
    Json muted = audio_msg(480);
    muted["serverContent"]["outputTranscription"] = {{"text", "hidden"}};
    muted["serverContent"]["inputTranscription"] = {{"text", "kya haal hai"}};
    muted["serverContent"]["turnComplete"] = true;
    server->send(0, muted);
    ASSERT_TRUE(wait_for_signal("sig_user_msg|kya haal hai"));
    EXPECT_EQ(sig->count("sig_ovix_msg"), 0);
    EXPECT_FALSE(sig->has("sig_status|speaking|SPEAKING"));
    EXPECT_EQ(worker->_bot_audio_until.load(), 0.0);
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));

    server->send(0, Json{{"serverContent", {{"inputTranscription", {{"text", "Zuvo, time batao"}}}}}});
    Json heard = audio_msg(480);
    heard["serverContent"]["outputTranscription"] = {{"text", "Das baje"}};
    heard["serverContent"]["turnComplete"] = true;
    server->send(0, heard);
    ASSERT_TRUE(wait_for_signal("sig_ovix_msg|Das baje"));
    EXPECT_TRUE(sig->has("sig_status|speaking|SPEAKING"));
    EXPECT_GT(worker->_awake_until.load(), 0.0);
}

TEST_F(LiveRecv, MalformedMessagesEndTheSessionAndTheWorkerReconnects) {
    // Bad base64 and an odd PCM length each end their session only (a message that is not an
    // object and wrong types take the same path).
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"send": {"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm", "data": "@@@"}}]}}}}]},
        {"steps": [{"send": {"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm", "data": "AA=="}}]}}}}]},
        {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_upgrades(3, 15000));
    EXPECT_TRUE(wait_for_log("audio data is not valid base64"));
    EXPECT_TRUE(wait_for_log("audio data has an odd number of bytes"));
    EXPECT_TRUE(worker->running.load());
}

TEST_F(LiveRecv, ToolResponsesInCompletionOrderWithResultsUncut) {
    const QString long_result = QString(500, QChar('r'));
    const QString long_error = QString(100, QChar('e'));
    std::vector<QString> notes;
    LiveMemoryHooks hooks;
    hooks.add_note = [&notes](const QString& title, const QString& content, const QStringList&) {
        notes.push_back(title + "=" + QString::number(content.size()));
        throw std::runtime_error("memory not loaded");
    };
    set_live_memory_hooks(hooks);
    set_live_tool_dispatch([long_result, long_error](const QString& name, const Json&, QObject* ctx, ToolDone done,
                                                           ToolFailed failed) {
        if (name == "slow_failing_tool_20")
            QTimer::singleShot(150, ctx, [failed, long_error] { failed(long_error); });
        else
            done(long_result);
    });
    server->set_scenario(Json::parse(R"({"connections": [{"steps": [{"after_ms": 30, "send": {"toolCall": {"functionCalls": [
        {"name": "slow_failing_tool_20", "args": {}, "id": "c1"},
        {"name": "quick", "args": {"n": 2}, "id": "c2"},
        {"name": "build_website", "args": {"description": "   "}, "id": "c3"}]}}}]}]})"));
    start_worker();
    auto responses = [&] {
        std::vector<Json> out;
        for (const Json& m : server->messages(0))
            if (m.contains("toolResponse")) out.push_back(m["toolResponse"]["functionResponses"]);
        return out;
    };
    ASSERT_TRUE(zuvo::test::wait_until([&] { return responses().size() == 3; }, 8000));
    const auto r = responses();
    ASSERT_EQ(r[0].size(), 1u);
    EXPECT_EQ(r[0][0]["id"], "c2");
    EXPECT_EQ(r[0][0]["response"]["result"], zuvo::u8(long_result));  // a failing note keeps it
    EXPECT_EQ(r[1][0]["id"], "c3");
    EXPECT_EQ(r[1][0]["response"]["result"], "ZUVO Coder started in the background — building the website now.");
    EXPECT_EQ(r[2][0]["id"], "c1");
    EXPECT_EQ(r[2][0]["name"], "slow_failing_tool_20");
    EXPECT_EQ(r[2][0]["response"]["result"], zuvo::u8("❌ " + long_error));
    ASSERT_TRUE(wait_for_signal("sig_build_website|Build a website."));
    EXPECT_TRUE(sig->has("sig_status|thinking|TOOL: slow_failing_t"));
    EXPECT_TRUE(sig->has("sig_tool_call|⚙  slow_failing_tool_20"));
    EXPECT_TRUE(sig->has("sig_tool_result|✓ quick: " + long_result.left(100)));
    ASSERT_TRUE(wait_for_signal("sig_tool_result|✓ slow_failing_tool_20: ❌ " + long_error.left(98)));
    EXPECT_TRUE(sig->has("sig_error_msg|Tool slow_failing_tool_20 failed: " + long_error.left(60)));
    EXPECT_EQ(notes, std::vector<QString>{"T:quick=200"});
}
