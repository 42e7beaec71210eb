// The sending task in a session: images, microphone frames through the speech detector and
// the end of audio, on the wire of the fake live server.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "live/live_send.h"
#include "live/live_setup.h"
#include "live_fixture.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

MicFrame frame(int16_t value, double rms) {
    MicFrame f;
    f.pcm = QByteArray(640, 0);
    for (int i = 0; i < 320; ++i) {
        f.pcm[2 * i] = char(value & 0xff);
        f.pcm[2 * i + 1] = char((value >> 8) & 0xff);
    }
    f.rms = rms;
    return f;
}

class LiveSend : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        LiveParts parts;
        parts.make_send_task = [](LiveRun& run) -> LiveTask* { return new SendTask(&run); };
        set_live_parts(parts);
    }
    void connect_worker() {
        start_worker();
        ASSERT_TRUE(wait_for_messages(0, 1));
        ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));
    }
    // Client messages after the setup that carry realtime input.
    std::vector<Json> realtime() const {
        std::vector<Json> out;
        for (const Json& m : server->messages(0))
            if (m.is_object() && m.contains("realtimeInput")) out.push_back(m);
        return out;
    }
    void put(const MicFrame& f) {
        worker->mic_queue()->put_nowait(f);
        worker->wake_sender();
    }
};

}  // namespace

TEST_F(LiveSend, MessagesOnTheWire) {
    const QByteArray pcm = frame(1234, 0).pcm;
    EXPECT_EQ(_enc(audio_frame_msg(pcm)),
              QByteArray("{\"realtimeInput\": {\"audio\": {\"mimeType\": \"audio/pcm;rate=16000\", \"data\": \"") +
                  pcm.toBase64() + "\"}}}");
    EXPECT_EQ(pcm.toBase64().size(), 856);
    EXPECT_EQ(_enc(audio_end_msg()), QByteArray("{\"realtimeInput\": {\"audioStreamEnd\": true}}"));
    EXPECT_EQ(_enc(image_frame_msg("/9j/4AAQ")),
              QByteArray("{\"realtimeInput\": {\"video\": {\"mimeType\": \"image/jpeg\", \"data\": \"/9j/4AAQ\"}}}"));
}

TEST_F(LiveSend, AnUtteranceGoesUpWithItsLeadInAndOneEndOfAudio) {
    connect_worker();
    // Three quiet frames, then speech: the second loud frame starts the utterance with four
    // frames of lead-in; sixteen quiet frames end it.
    for (int i = 0; i < 3; ++i) put(frame(int16_t(i + 1), 10));
    put(frame(100, 500));
    put(frame(101, 500));
    for (int i = 0; i < 16; ++i) put(frame(int16_t(200 + i), 5));
    put(frame(300, 5));  // after the end: not sent
    ASSERT_TRUE(zuvo::test::wait_until([&] { return realtime().size() >= 22; }));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->mic_queue()->empty(); }));
    const std::vector<Json> sent = realtime();
    ASSERT_EQ(sent.size(), 22u);
    std::vector<int> values;
    for (size_t i = 0; i < 21; ++i) {
        const QByteArray b = QByteArray::fromBase64(QByteArray::fromStdString(sent[i]["realtimeInput"]["audio"]["data"].get<std::string>()));
        values.push_back(int(int16_t(uint16_t(quint8(b[0])) | uint16_t(quint8(b[1])) << 8)));
    }
    std::vector<int> want = {1, 2, 3, 100, 101};
    for (int i = 0; i < 16; ++i) want.push_back(200 + i);
    EXPECT_EQ(values, want);
    EXPECT_EQ(sent[21], Json::parse(R"({"realtimeInput": {"audioStreamEnd": true}})"));
    ASSERT_TRUE(wait_for_signal("sig_status|thinking|THINKING..."));
    const QStringList status = sig->of("sig_status");
    const int listening = status.indexOf("listening|LISTENING");
    ASSERT_GE(listening, 0);
    EXPECT_EQ(status.indexOf("thinking|THINKING...", listening), listening + 1);
    EXPECT_TRUE(logs->contains("[ZUVO] audioStreamEnd — 5 frames, silence 16, rms=5.0"));
}

TEST_F(LiveSend, MicrophoneOffDropsFramesAndImagesStillGo) {
    connect_worker();
    worker->set_mic(false);
    for (int i = 0; i < 10; ++i) put(frame(int16_t(100 + i), 500));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->mic_queue()->empty(); }));
    for (const char* img : {"aW1nMQ==", "aW1nMg==", "aW1nMw=="}) worker->push_screen_frame(img);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return realtime().size() >= 3; }));
    const std::vector<Json> sent = realtime();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["realtimeInput"]["video"]["data"], "aW1nMQ==");
    EXPECT_EQ(sent[2]["realtimeInput"]["video"]["data"], "aW1nMw==");
    EXPECT_FALSE(sig->has("sig_status|listening|LISTENING"));
}

TEST_F(LiveSend, AClosedConnectionEndsTheSenderAndTheRun) {
    server->set_scenario(Json::parse(R"({"connections": [{"steps": [{"after_ms": 60, "drop": true}]}, {}]})"));
    connect_worker();
    ASSERT_TRUE(wait_for_upgrades(2));
    // The next run has a fresh sender that still takes frames.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->count("sig_connected") == 3; }));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->of("sig_status").count("standby|STANDBY") >= 2; }));
    put(frame(7, 500));
    put(frame(8, 500));
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        for (const Json& m : server->messages(1))
            if (m.contains("realtimeInput")) return true;
        return false;
    }));
}

TEST_F(LiveSend, AnIdleSenderSleepsUntilAFrameOrTheStopWakesIt) {
    LiveTiming t = fast();
    t.keepalive_poll = 3600;  // only the sender can notice the stop within the test
    t.recv_timeout = 3600;
    start_worker(&t);
    ASSERT_TRUE(wait_for_messages(0, 1));
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));
    put(frame(5, 500));
    // The sender took the frame and went to sleep: a frame queued now without its wake-up waits,
    // nothing polls the queue.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->mic_queue()->empty() && worker->sender_asleep(); }));
    worker->mic_queue()->put_nowait(frame(6, 500));
    QElapsedTimer quiet;
    quiet.start();
    zuvo::test::wait_until([&] { return quiet.elapsed() > 300; }, 2000);
    EXPECT_FALSE(worker->mic_queue()->empty());
    worker->wake_sender();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->mic_queue()->empty(); }));
    // The stop wakes the sleeping sender, so the run ends (the keep-alive check and the receive
    // time-out alone would take an hour).
    worker->stop();
    EXPECT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 30000));
}
