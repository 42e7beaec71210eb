// The receive path and tool calls against the fake live server: transcripts, interruption,
// wake gate, malformed messages, tool responses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "live/live_audio.h"
#include "live/live_receive.h"
#include "live_fixture.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "trevix_api.h"
#include "zuvo/files.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/gated_writer.h"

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

// The session-resume memory cannot be written: the chat is told once, not at every turn.
TEST_F(LiveRecv, AConversationMemoryThatCannotBeWrittenIsSaidOnceInTheChat) {
    QDir().mkpath(ConversationMemory::path());  // a folder where the file goes
    connect_worker();
    // A turn's answer is shown only after the turn before was recorded whole.
    for (int i = 0; i < 4; ++i) {
        server->send(0, Json{{"serverContent", {{"outputTranscription", {{"text", "jawab " + std::to_string(i)}}},
                                                {"inputTranscription", {{"text", "sawaal"}}},
                                                {"turnComplete", true}}}});
        ASSERT_TRUE(wait_for_signal("sig_ovix_msg|jawab " + QString::number(i)));
    }
    const QStringList errors = sig->of("sig_error_msg");
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("❌ Conversation memory save nahi hui: ")) << errors[0].toStdString();
    EXPECT_EQ(logs->lines().filter("[MEMORY] Save failed: ").size(), 1);
    EXPECT_GE(_conv_memory()->size(), 6) << "the turns stay for the next write";
}

// The service ends generating before the turn is over (the audio still plays, transcript
// fragments keep coming): one turn is one pair of bubbles and one pair of records everywhere.
TEST_F(LiveRecv, ATurnEndsAtTurnCompleteWithEveryFragmentBeforeIt) {
    QMutex m;
    QStringList saved, adv;
    LiveMemoryHooks hooks;
    hooks.memory_save = [&](const QString& role, const QString& text) {
        QMutexLocker l(&m);
        saved << role + "|" + text;
    };
    hooks.add_conversation = [&](const QString& role, const QString& text) {
        QMutexLocker l(&m);
        adv << role + "|" + text;
    };
    set_live_memory_hooks(hooks);
    connect_worker();
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));  // the session's own, before any turn
    worker->set_listen_mode("tap");
    struct Case {
        Json answer;
        QStringList ovix_msgs, user_msgs, conv, records;
        int listening;
    };
    const std::vector<Case> cases = {
        {Json{{"audio", Json::array({pcm_b64(480), pcm_b64(480)})}, {"output", Json::array({"Abhi ", "das ", "baje hain."})},
              {"input", Json::array({"time ", "kya hai"})}},
         {"Abhi das baje hain."}, {"time kya hai"}, {"ovix|Abhi das baje hain.", "user|time kya hai"},
         {"ZUVO|Abhi das baje hain.", "user|time kya hai"}, 0},
        // A barge-in: interrupted, then turnComplete; the cut answer is dropped.
        {Json{{"audio", Json::array({pcm_b64(480)})}, {"output", Json::array({"Ek ", "minute"})},
              {"input", Json::array({"ruko"})}, {"interrupted", true}},
         {}, {"ruko"}, {"user|ruko"}, {"user|ruko"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        const int from = sig->all().size();
        {
            QMutexLocker l(&m);
            saved.clear();
            adv.clear();
        }
        const int turns_before = _conv_memory()->size();
        server->answer(0, c.answer);
        ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->all().mid(from).contains("sig_user_msg|" + c.user_msgs[0]); }));
        ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->all().mid(from).endsWith("sig_user_live|"); }));
        const QStringList got = sig->all().mid(from);
        auto of = [&](const QString& name) {
            QStringList out;
            for (const QString& line : got)
                if (line.startsWith(name + "|")) out << line.mid(name.size() + 1);
            return out;
        };
        EXPECT_EQ(of("sig_ovix_msg"), c.ovix_msgs) << got.join("\n").toStdString();
        EXPECT_EQ(of("sig_user_msg"), c.user_msgs);
        EXPECT_EQ(of("sig_status").filter("standby").size(), 1);
        EXPECT_EQ(of("sig_status").filter("listening").size(), c.listening);
        // Tap mode turns the microphone off once, after the last fragment.
        EXPECT_EQ(of("sig_mic_state"), QStringList{"false"});
        EXPECT_GT(got.indexOf("sig_mic_state|false"), got.indexOf("sig_user_live|" + c.user_msgs[0]));
        QStringList conv;
        for (const Turn& t : _conv_memory()->last(_conv_memory()->size() - turns_before)) conv << t.role + "|" + t.text;
        EXPECT_EQ(conv, c.conv);
        QMutexLocker l(&m);
        EXPECT_EQ(saved, c.records);
        EXPECT_EQ(adv, c.records);
    }
}

TEST_F(LiveRecv, InterruptionDrainsTheSpeakerQueueAndEndsTheEchoGuard) {
    connect_worker();
    server->send(0, audio_msg(480));
    server->send(0, audio_msg(480));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return queue() && queue()->size() == 2; }));
    EXPECT_GT(worker->_bot_audio_until(), 0.0);
    Json m = audio_msg(240);
    m["serverContent"]["interrupted"] = true;
    m["serverContent"]["outputTranscription"] = {{"text", "ruko"}};  // told after the message's audio is queued
    server->send(0, m);
    ASSERT_TRUE(wait_for_signal("sig_ovix_live|ruko"));
    const QStringList status = sig->of("sig_status");
    const int listening = status.indexOf("listening|LISTENING");
    ASSERT_GE(listening, 0);
    EXPECT_EQ(status.indexOf("speaking|SPEAKING", listening), listening + 1);
    ASSERT_EQ(queue()->size(), 1u);
    auto item = queue()->get_nowait();
    ASSERT_TRUE(item && *item);
    EXPECT_EQ((*item)->size(), 240u);
    EXPECT_FLOAT_EQ((**item)[0], 1000.0f / 32768.0f);
}

// The real speaker sleeps until woken: each message's audio parts wake it once they are all
// queued, whether the quick reader or the full parse takes the message, before the turn ends.
TEST_F(LiveRecv, AMessagesAudioPartsWakeTheSleepingSpeaker) {
    auto fake = zuvo::test::FakeAudio::create();
    fake->set_default_output(fake->add_device("Speakers (USB Audio)", 0, 2, 48000));
    LiveParts parts;
    parts.start_speaker = audio_live_parts(fake).start_speaker;
    set_live_parts(parts);
    connect_worker();
    auto three_parts = [](int16_t first) {
        Json list = Json::array();
        for (int k = 0; k < 3; ++k)
            list.push_back(Json{{"inlineData", {{"mimeType", "audio/pcm"}, {"data", pcm_b64(960, int16_t(first + k))}}}});
        return Json{{"serverContent", {{"modelTurn", {{"parts", list}}}}}};
    };
    server->send(0, three_parts(100));  // audio only: the quick reader
    ASSERT_TRUE(fake->wait_writes(3));
    Json with_text = three_parts(200);  // a transcript too: the full parse
    with_text["serverContent"]["outputTranscription"] = {{"text", "Haan"}};
    server->send(0, with_text);
    ASSERT_TRUE(fake->wait_writes(6));
    std::vector<float> firsts;
    for (const auto& w : fake->writes()) firsts.push_back(w.samples.at(0) * 32768.0f);
    EXPECT_EQ(firsts, (std::vector<float>{100, 101, 102, 200, 201, 202}));
    EXPECT_TRUE(wait_for_signal("sig_ovix_live|Haan"));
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
    EXPECT_EQ(worker->_bot_audio_until(), 0.0);
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));

    server->send(0, Json{{"serverContent", {{"inputTranscription", {{"text", "Zuvo, time batao"}}}}}});
    Json heard = audio_msg(480);
    heard["serverContent"]["outputTranscription"] = {{"text", "Das baje"}};
    heard["serverContent"]["turnComplete"] = true;
    server->send(0, heard);
    ASSERT_TRUE(wait_for_signal("sig_ovix_msg|Das baje"));
    EXPECT_TRUE(sig->has("sig_status|speaking|SPEAKING"));
    EXPECT_GT(worker->_awake_until(), 0.0);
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
    EXPECT_TRUE(worker->running());
}

TEST_F(LiveRecv, ToolResponsesInCompletionOrderWithResultsUncut) {
    const QString long_result = QString(500, QChar('r'));
    const QString long_error = QString(100, QChar('e'));
    std::vector<QString> notes;
    LiveMemoryHooks hooks;
    hooks.add_note = [&notes](const QString& title, const QString& content, const QStringList&) {
        notes.push_back(title + "=" + QString::number(content.size()));
        if (title == "T:noted_badly") throw std::runtime_error("memory not loaded");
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
        {"name": "build_website", "args": {"description": "   "}, "id": "c3"},
        {"name": "noted_badly", "id": "c4"}]}}}]}]})"));
    start_worker();
    auto responses = [&] {
        std::vector<Json> out;
        for (const Json& m : server->messages(0))
            if (m.contains("toolResponse")) out.push_back(m["toolResponse"]["functionResponses"]);
        return out;
    };
    ASSERT_TRUE(zuvo::test::wait_until([&] { return responses().size() == 4; }, 8000));
    const auto r = responses();
    ASSERT_EQ(r[0].size(), 1u);
    EXPECT_EQ(r[0][0]["id"], "c2");
    EXPECT_EQ(r[0][0]["response"]["result"], zuvo::u8(long_result));
    EXPECT_EQ(r[1][0]["id"], "c3");
    EXPECT_EQ(r[1][0]["response"]["result"], "ZUVO Coder started in the background — building the website now.");
    EXPECT_EQ(r[2][0]["id"], "c4");
    EXPECT_EQ(r[2][0]["response"]["result"], "❌ memory not loaded") << "a failing note fails the call";
    EXPECT_EQ(r[3][0]["id"], "c1");
    EXPECT_EQ(r[3][0]["name"], "slow_failing_tool_20");
    EXPECT_EQ(r[3][0]["response"]["result"], zuvo::u8("❌ " + long_error));
    ASSERT_TRUE(wait_for_signal("sig_build_website|Build a website."));
    EXPECT_TRUE(sig->has("sig_status|thinking|TOOL: slow_failing_t"));
    EXPECT_TRUE(sig->has("sig_tool_call|⚙  slow_failing_tool_20"));
    EXPECT_TRUE(sig->has("sig_tool_result|✓ quick: " + long_result.left(100)));
    ASSERT_TRUE(wait_for_signal("sig_tool_result|✓ slow_failing_tool_20: ❌ " + long_error.left(98)));
    EXPECT_TRUE(sig->has("sig_error_msg|Tool slow_failing_tool_20 failed: " + long_error.left(60)));
    EXPECT_TRUE(sig->has("sig_error_msg|Tool noted_badly failed: memory not loaded"));
    EXPECT_EQ(notes, (std::vector<QString>{"T:quick=200", "T:noted_badly=200"}));
}

namespace {

// The effects of tool calls in the order they happen, whichever thread they happen on.
struct Effects {
    QMutex m;
    QStringList list;
    void add(const QString& e) {
        QMutexLocker l(&m);
        list << e;
    }
    QStringList all() {
        QMutexLocker l(&m);
        return list;
    }
};

}  // namespace

TEST_F(LiveRecv, AToolCallDispatchesThenNotesThenReportsThenAnswers) {
    Effects fx;
    LiveMemoryHooks hooks;
    hooks.add_note = [&fx](const QString& title, const QString& content, const QStringList& tags) {
        fx.add("note " + title + " " + content + " " + tags.join(","));
        if (title == "T:bad_note") throw std::runtime_error("disk gone");
    };
    set_live_memory_hooks(hooks);
    set_live_tool_dispatch([&fx](const QString& name, const Json&, QObject* ctx, ToolDone done, ToolFailed) {
        fx.add("dispatch " + name);
        if (name == "clock_tool") return done("ok");            // one that answers at once, as the clock does
        QTimer::singleShot(20, ctx, [done] { done("ok"); });  // a tool that answers later
    });
    server->set_frame_observer([&fx](const zuvo::test::LiveClientFrame& f) {
        if (!f.payload.contains("toolResponse")) return;
        const Json r = Json::parse(f.payload.toStdString())["toolResponse"]["functionResponses"][0];
        fx.add("response " + zuvo::qs(r["id"].get<std::string>()) + " " +
               zuvo::qs(r["response"]["result"].get<std::string>()));
    });
    connect_worker();
    QObject::connect(worker, &GeminiWorker::sig_tool_result, worker, [&fx](const QString& t) { fx.add(t); },
                     Qt::DirectConnection);
    QObject::connect(worker, &GeminiWorker::sig_error_msg, worker, [&fx](const QString& t) { fx.add(t); },
                     Qt::DirectConnection);
    const QStringList good = {"dispatch good_tool", "note T:good_tool ok tool", "✓ good_tool: ok", "response g1 ok"};
    const QStringList bad = {"dispatch bad_note", "note T:bad_note ok tool", "Tool bad_note failed: disk gone",
                             "✓ bad_note: ❌ disk gone", "response b1 ❌ disk gone"};
    const QStringList at_once = {"dispatch clock_tool", "note T:clock_tool ok tool", "✓ clock_tool: ok",
                                 "response k1 ok"};
    for (const auto& [call, want] : {std::pair{Json{{"name", "good_tool"}, {"id", "g1"}}, good},
                                     std::pair{Json{{"name", "bad_note"}, {"id", "b1"}}, bad},
                                     std::pair{Json{{"name", "clock_tool"}, {"id", "k1"}}, at_once}}) {
        const int from = fx.all().size();
        server->send(0, Json{{"toolCall", {{"functionCalls", Json::array({call})}}}});
        ASSERT_TRUE(zuvo::test::wait_until([&] { return fx.all().size() >= from + want.size(); }, 8000))
            << fx.all().join(" / ").toStdString();
        EXPECT_EQ(fx.all().mid(from), want);
    }
    server->set_frame_observer({});
}

// The program's wiring with the real life memory: its file write waits at a closed gate, or
// fails, and the answers go out all the same.
TEST_F(LiveRecv, AStuckOrFailingMemoryFileDoesNotHoldBackTheToolResponse) {
    trevix::set_root(home().file("program"));
    ASSERT_TRUE(QDir().mkpath(trevix::MEM_DIR()));
    trevix::KESMARMemory::_reset();
    trevix::KESMARMemory::load();
    struct Restore {
        ~Restore() { trevix::KESMARMemory::set_file_writer({}); }
    } restore;
    zuvo::test::GatedWriter gate;  // opened again before `restore` goes
    trevix::KESMARMemory::set_file_writer(gate.fn());
    Modules m;
    m.set_HAS_ADV(true);
    m.set_OVIXMemory(&trevix::memory_api());
    wire_live_session(m, zuvo::test::FakeAudio::create());
    // Only the life memory's hooks are kept from the wiring (`m` goes before the worker).
    LiveMemoryHooks hooks = live_memory_hooks();
    ASSERT_TRUE(hooks.add_note);
    hooks.memory_save = {};
    set_live_memory_hooks(hooks);
    set_live_api_key_source({});
    set_live_persona_prompt_source({});
    set_live_tools_source({});
    const LiveParts test_parts = [this] {
        LiveParts p;
        p.start_speaker = [q = aq](LiveRun& run) {
            std::atomic_store(q.get(), run.aq);
            return std::make_unique<HeldSpeaker>();
        };
        return p;
    }();
    set_live_parts(test_parts);  // the memory hooks stay as wired
    set_live_tool_dispatch([](const QString& name, const Json&, QObject*, ToolDone done, ToolFailed) {
        done("🕒 " + name);
    });
    auto results = [&] {
        QStringList out;
        for (const Json& msg : server->messages(0))
            if (msg.contains("toolResponse"))
                out << zuvo::qs(msg["toolResponse"]["functionResponses"][0]["response"]["result"].get<std::string>());
        return out;
    };
    connect_worker();

    gate.close();
    server->send(0, Json{{"toolCall", {{"functionCalls", Json::array({Json{{"name", "get_datetime"}, {"id", "t1"}}})}}}});
    ASSERT_TRUE(gate.wait_held()) << "the note's write began";
    server->send(0, Json{{"toolCall", {{"functionCalls", Json::array({Json{{"name", "get_time"}, {"id", "t2"}}})}}}});
    ASSERT_TRUE(zuvo::test::wait_until([&] { return results().size() == 2; }, 8000));
    EXPECT_EQ(results(), (QStringList{"🕒 get_datetime", "🕒 get_time"}));
    EXPECT_EQ(gate.held(), 1) << "both answers left while the first write still waited";
    EXPECT_EQ(gate.writes(), 0);

    gate.fail_with("No space left on device");
    gate.open();
    server->send(0, Json{{"toolCall", {{"functionCalls", Json::array({Json{{"name", "get_day"}, {"id", "t3"}}})}}}});
    ASSERT_TRUE(zuvo::test::wait_until([&] { return results().size() == 3; }, 8000));
    EXPECT_EQ(results()[2], "🕒 get_day") << "a failed write is the memory's own business";
    ASSERT_TRUE(wait_for_log("[Memory] No space left on device"));

    gate.fail_with(QString());
    trevix::KESMARMemory::flush();
    Json d;
    ASSERT_EQ(zuvo::read_json_file(trevix::MEM_FILE(), d), zuvo::StoreState::Ok);
    ASSERT_EQ(d["notes"].size(), 3u);
    EXPECT_EQ(d["notes"][2]["title"], "T:get_day");
    EXPECT_EQ(d["notes"][2]["content"], "🕒 get_day");
}


TEST_F(LiveRecv, AudioTheQuickReaderLeavesToTheFullParseBehavesAsBefore) {
    // Escaped data, a broken tail and a bad second part: as the full parse has them.
    const std::string part1 = R"({"inlineData": {"mimeType": "audio/pcm", "data": "AIA="}})";  // one sample, -1.0
    server->set_scenario(Json{{"connections", Json::array({Json{{"steps", Json::array({
        Json{{"after_ms", 20}, {"send_raw", R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm", "data": "\/\/8="}}]}}})"}},
        Json{{"after_ms", 20}, {"send_raw", R"({"serverContent": {"modelTurn": {"parts": [)" + part1 + "]}}} }"}},
        Json{{"after_ms", 20}, {"send_raw", R"({"serverContent": {"modelTurn": {"parts": [)" + part1 + "]}}}"}},
        Json{{"after_ms", 200}, {"send_raw", R"({"serverContent": {"modelTurn": {"parts": [)" + part1 + R"(, {"inlineData": {"mimeType": "audio/pcm", "data": "@@@@"}}]}}})"}},
    })}}, Json::object()})}});
    connect_worker();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return queue() && queue()->size() == 2; }));
    const std::shared_ptr<SpeakerQueue> first = queue();
    ASSERT_TRUE(wait_for_log("audio data is not valid base64"));
    ASSERT_TRUE(wait_for_upgrades(2));
    const QStringList errors = sig->of("sig_error_msg");
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].startsWith("Receive error: ")) << errors[0].toStdString();
    std::vector<float> got;
    while (auto item = first->get_nowait()) {
        if (!*item) break;  // the run's end-of-turn marker
        got.insert(got.end(), (*item)->begin(), (*item)->end());
    }
    // The escaped chunk, the one after the broken message, and the good part before the bad one.
    EXPECT_EQ(got, (std::vector<float>{-1.0f / 32768.0f, -1.0f, -1.0f}));
    EXPECT_EQ(sig->of("sig_status").count("speaking|SPEAKING"), 1);
}

TEST_F(LiveRecv, TheReceiveTimeoutCountsFromTheLastMessage) {
    LiveTiming t = fast();
    t.recv_timeout = 0.6;
    start_worker(&t);
    ASSERT_TRUE(wait_for_messages(0, 1));
    ASSERT_TRUE(wait_for_signal("sig_connected|true"));
    const QString line = "recv 90s timeout";
    for (int i = 0; i < 15; ++i) {  // 1.5 s of messages, audio and transcripts, 0.1 s apart
        server->send(0, i % 2 ? audio_msg(48) : Json{{"serverContent", {{"inputTranscription", {{"text", "a"}}}}}});
        QThread::msleep(100);
    }
    EXPECT_FALSE(logs->contains(line));
    const double quiet_from = zuvo::clock().monotonic();
    ASSERT_TRUE(wait_for_log(line, 3000));
    double at = 0;
    for (const auto& [when, text] : logs->stamped())
        if (text.contains(line)) at = when;
    EXPECT_GE(at - quiet_from, 0.45);
}

namespace {

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
qint64 status_kib(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':')) return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak resident size from now on: the kernel's own high-water mark where it can be reset,
// and a sampler beside it for where it cannot.
class PeakRss {
public:
    PeakRss() {
        QFile f("/proc/self/clear_refs");
        hwm_ok_ = f.open(QIODevice::WriteOnly) && f.write("5") == 1;
        sampler_ = std::thread([this] {
            while (!stop_.load()) {
                peak_ = std::max(peak_.load(), status_kib("VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PeakRss() { stop(); }
    qint64 stop() {
        if (sampler_.joinable()) {
            stop_ = true;
            sampler_.join();
        }
        return std::max(peak_.load(), hwm_ok_ ? status_kib("VmHWM") : qint64(0));
    }

private:
    bool hwm_ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> peak_{0};
    std::thread sampler_;
};

}  // namespace

// A 40 MiB frame from the peer: refused as too big before it is held, and the next session
// resumes. Transcript buffers keep at most their cap, and a full one is not shown again.
TEST_F(LiveRecv, AHugeMessageClosesTheSessionAsTooBigAndBuffersStayCapped) {
    ASSERT_GT(status_kib("VmRSS"), 0);
    const std::string prefix = R"({"serverContent": {"outputTranscription": {"text": ")";
    server->set_scenario(Json{{"connections", Json::array({
        Json{{"steps", Json::array({Json{{"send", {{"sessionResumptionUpdate", {{"resumable", true}, {"newHandle", "h-big"}}}}}},
                                   Json{{"after_ms", 300}, {"send_huge", {{"bytes", 40 << 20}, {"prefix", prefix}, {"suffix", "\"}}}"}}}}})}},
        Json::object()})}});
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 1));
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));
    const qint64 resting = status_kib("VmRSS");
    PeakRss peak;
    ASSERT_TRUE(wait_for_messages(1, 1, 15000));
    ASSERT_TRUE(wait_for_signal("sig_connected|true") && zuvo::test::wait_until([&] { return sig->count("sig_connected") == 3; }));
    const qint64 top = peak.stop();
    EXPECT_LT(top, 2 * resting) << "resting " << resting << " KiB, peak " << top << " KiB";
    EXPECT_TRUE(logs->contains("[ZUVO] Connection closed: sent 1009 (message too big)"));
    EXPECT_EQ(server->messages(1)[0]["setup"]["sessionResumption"], (Json{{"handle", "h-big"}}));
    for (const QString& t : sig->of("sig_ovix_live")) EXPECT_LE(zuvo::len_chars(t), MAX_TRANSCRIPT_CHARS);

    // Fragments beyond the cap: cut after the last character that fits whole; nothing after.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->of("sig_status").count("standby|STANDBY") == 2; }));
    const int from = sig->all().size();
    const QString big = QString(MAX_TRANSCRIPT_CHARS - 1, QChar('a')) + QString::fromUtf8("😀 and more");
    server->send(1, Json{{"serverContent", {{"outputTranscription", {{"text", zuvo::u8(big)}}}, {"inputTranscription", {{"text", zuvo::u8(big)}}}}}});
    for (int i = 0; i < 3; ++i)
        server->send(1, Json{{"serverContent", {{"outputTranscription", {{"text", "x"}}}, {"inputTranscription", {{"text", "y"}}}}}});
    server->send(1, Json{{"serverContent", {{"turnComplete", true}}}});
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->all().mid(from).contains("sig_status|standby|STANDBY"); }));
    const QStringList got = sig->all().mid(from);
    ASSERT_FALSE(got.isEmpty());
    const QString kept = big.left(MAX_TRANSCRIPT_CHARS + 1);  // the emoji is one character of the cap
    EXPECT_EQ(got.filter(QRegularExpression("^sig_(ovix|user)_live\\|.")),
              (QStringList{"sig_ovix_live|" + kept, "sig_user_live|" + kept}));
    EXPECT_TRUE(got.contains("sig_ovix_msg|" + kept));
    EXPECT_TRUE(got.contains("sig_user_msg|" + kept));
}
