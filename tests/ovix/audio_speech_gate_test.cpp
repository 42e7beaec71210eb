// The sender's speech detector: exact frame sequences, lead-in, end of speech, echo guard.
#include <gtest/gtest.h>

#include <QStringList>
#include <deque>

#include "audio/speech_gate.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using namespace ovix;

namespace {

// Records what the detector sends; each frame's bytes carry its number.
class RecordingSink : public SpeechSink {
public:
    SendResult send_audio(const QByteArray& pcm) override {
        const SendResult r = next_result();
        if (r == SendResult::ok) events << QStringLiteral("audio %1").arg(int(uint8_t(pcm.at(0))));
        else events << QStringLiteral("audio-failed %1").arg(int(uint8_t(pcm.at(0))));
        return r;
    }
    SendResult send_audio_end() override {
        const SendResult r = next_result();
        events << (r == SendResult::ok ? QStringLiteral("end") : QStringLiteral("end-failed"));
        return r;
    }
    void status(const QString& key, const QString& label) override { events << key + QLatin1Char('/') + label; }

    // Results of the coming sends, in order; ok once they run out.
    std::deque<SendResult> script;
    QStringList events;

private:
    SendResult next_result() {
        if (script.empty()) return SendResult::ok;
        const SendResult r = script.front();
        script.pop_front();
        return r;
    }
};

constexpr double LOUD = 100.0;
constexpr double QUIET = 10.0;

class AudioSpeechGate : public zuvo::test::HomeTest {
protected:
    // Feeds frames by a pattern: 'L' loud, 'q' quiet; frames are numbered from 1 on.
    std::vector<GateStep> feed(const std::string& pattern, double rms_loud = LOUD) {
        std::vector<GateStep> steps;
        for (char c : pattern) {
            MicFrame f;
            f.pcm = QByteArray(640, char(++n_));
            f.rms = c == 'L' ? rms_loud : QUIET;
            steps.push_back(gate.on_frame(f, in, sink));
        }
        return steps;
    }
    QStringList audio(std::initializer_list<int> frames) {
        QStringList out;
        for (int f : frames) out << QStringLiteral("audio %1").arg(f);
        return out;
    }
    int n_ = 0;
    SpeechGate gate;
    SpeechGate::Input in;
    RecordingSink sink;
};

}  // namespace

TEST_F(AudioSpeechGate, StartsOnSecondLoudFrameWithFourLeadInFrames) {
    feed("qqq");
    EXPECT_TRUE(sink.events.isEmpty());
    feed("L");
    EXPECT_TRUE(sink.events.isEmpty());  // one loud frame alone starts nothing
    feed("L");
    EXPECT_EQ(sink.events, QStringList{"listening/LISTENING"} + audio({1, 2, 3, 4, 5}));
    EXPECT_EQ(gate.frames_sent(), 5);
    EXPECT_TRUE(gate.was_live());
    // Lead-in holds at most four earlier frames.
    sink.events.clear();
    SpeechGate fresh;
    gate = fresh;
    feed("qqqqqqLL");
    EXPECT_EQ(sink.events, QStringList{"listening/LISTENING"} + audio({9, 10, 11, 12, 13}));
}

TEST_F(AudioSpeechGate, LoneLoudFramesBetweenQuietOnesSendNothing) {
    feed("qLqqLqLq");
    EXPECT_TRUE(sink.events.isEmpty());
    EXPECT_FALSE(gate.was_live());
}

TEST_F(AudioSpeechGate, InsideAnUtteranceTheFirstLoudFrameAfterQuietIsHeldBack) {
    feed("qqqLL");
    sink.events.clear();
    feed("q");
    EXPECT_EQ(gate.silent(), 1);
    feed("L");
    EXPECT_EQ(gate.silent(), 0);
    feed("L");
    EXPECT_EQ(sink.events, audio({6, 8}));  // the quiet one is sent, the first loud one is not
    EXPECT_EQ(gate.frames_sent(), 6);        // quiet frames are not counted
}

TEST_F(AudioSpeechGate, EndsAfterTheQuietRunWithOneEndMessage) {
    zuvo::test::LogCapture log;
    feed("qqqLLLL");  // frames_sent 7
    sink.events.clear();
    feed(std::string(15, 'q'));
    EXPECT_EQ(sink.events.size(), 15);
    EXPECT_TRUE(gate.was_live());
    MicFrame last;
    last.pcm = QByteArray(640, char(++n_));
    last.rms = 12.25;
    gate.on_frame(last, in, sink);
    ASSERT_EQ(sink.events.size(), 18);
    EXPECT_EQ(sink.events[15], "audio 23");  // the 16th quiet frame goes out before the end
    EXPECT_EQ(sink.events[16], "thinking/THINKING...");
    EXPECT_EQ(sink.events[17], "end");
    EXPECT_FALSE(gate.was_live());
    EXPECT_EQ(gate.frames_sent(), 0);
    EXPECT_TRUE(log.contains("[ZUVO] audioStreamEnd — 7 frames, silence 16, rms=12.2"));
    feed("q");
    EXPECT_EQ(sink.events.size(), 18);  // a 17th quiet frame sends nothing
}

TEST_F(AudioSpeechGate, ShortNoiseEndsWithoutEndMessage) {
    zuvo::test::LogCapture log;
    feed("LLL");  // right after the start: one lead-in frame, frames_sent 3
    EXPECT_EQ(gate.frames_sent(), 3);
    feed(std::string(16, 'q'));
    EXPECT_FALSE(sink.events.contains("end"));
    EXPECT_FALSE(sink.events.contains("thinking/THINKING..."));
    EXPECT_TRUE(log.contains("[ZUVO] audioStreamEnd SKIPPED — sirf 3 frames bheje (noise, not speech)"));
    EXPECT_EQ(gate.frames_sent(), 0);
}

TEST_F(AudioSpeechGate, SilenceFramesSettingIsReadPerFrame) {
    feed("qqqLL");
    in.silence_frames = 3;
    feed("qqq");
    EXPECT_EQ(sink.events.last(), "end");
}

TEST_F(AudioSpeechGate, MicOffAbandonsTheUtteranceButKeepsLeadIn) {
    feed("qqqLLL");
    gate.mic_off();
    EXPECT_FALSE(gate.was_live());
    EXPECT_EQ(gate.frames_sent(), 0);
    sink.events.clear();
    // The last frame before the switch was loud: one loud frame starts a new utterance at once.
    feed("L");
    EXPECT_EQ(sink.events, QStringList{"listening/LISTENING"} + audio({3, 4, 5, 6, 7}));
    EXPECT_FALSE(sink.events.contains("end"));
}

TEST_F(AudioSpeechGate, EchoGuardRaisesTheThresholdWhileTheAssistantSpeaks) {
    in.now = 1000.0;
    in.bot_audio_until = 1000.5;  // assistant audio still due
    feed("qqqLLLL", 50.0);
    EXPECT_TRUE(sink.events.isEmpty());  // 50 < 63
    feed("LL", 63.0);                  // at the raised threshold: loud
    EXPECT_EQ(sink.events.first(), "listening/LISTENING");

    struct Case { double now, until, rms_setting, level; bool loud; };
    const Case cases[] = {
        {1000.0, 999.7, 35, 50, false},   // inside the 0.35 s tail
        {1000.0, 999.6, 35, 50, true},     // tail over: 35 applies
        {1000.0, 0.0, 35, 50, true},      // after an interruption
        {1000.0, 0.0, 35, 35, true},      // at the threshold counts as loud
        {1000.0, 0.0, 50, 49.9, false},   // a new SILENCE_RMS applies at once
        {1000.0, 1001.0, 50, 89.9, false},
        {1000.0, 1001.0, 50, 90.0, true},
    };
    for (const auto& c : cases) {
        const double t = speech_threshold(c.rms_setting, bot_talking(c.now, c.until));
        EXPECT_EQ(c.level >= t, c.loud) << c.now << " " << c.until << " " << c.level;
    }
}

TEST_F(AudioSpeechGate, SendFailures) {
    zuvo::test::LogCapture log;
    // A closed connection in the lead-in ends the task.
    sink.script = {SendResult::closed};
    auto steps = feed("qqLL");
    EXPECT_EQ(steps.back(), GateStep::end_task);

    // Any other lead-in failure stops the lead-in; the current frame still goes out.
    SpeechGate g2;
    gate = g2;
    sink.events.clear();
    sink.script = {SendResult::ok, SendResult::failed};
    steps = feed("qqLL");
    EXPECT_EQ(steps.back(), GateStep::next);
    EXPECT_EQ(sink.events, (QStringList{"listening/LISTENING", "audio 5", "audio-failed 6", "audio 8"}));
    EXPECT_EQ(gate.frames_sent(), 2);

    // The model refusing audio: a log line and a short wait.
    sink.script = {SendResult::busy};
    steps = feed("L");
    EXPECT_EQ(steps.back(), GateStep::busy_wait);
    EXPECT_TRUE(log.contains("[ZUVO] Audio chunk skipped — model busy"));
    // Any other failure of the current loud frame ends the task.
    sink.script = {SendResult::failed};
    EXPECT_EQ(feed("L").back(), GateStep::end_task);

    // Quiet frames: failures are ignored, a closed connection ends the task.
    sink.script = {SendResult::failed};
    EXPECT_EQ(feed("q").back(), GateStep::next);
    sink.script = {SendResult::closed};
    EXPECT_EQ(feed("q").back(), GateStep::end_task);
}

TEST_F(AudioSpeechGate, EndMessageFailures) {
    zuvo::test::LogCapture log;
    in.silence_frames = 2;
    feed("qqqLL");
    sink.script = {SendResult::ok, SendResult::ok, SendResult::busy};
    EXPECT_EQ(feed("qq").back(), GateStep::next);
    EXPECT_TRUE(log.contains("[ZUVO] audioStreamEnd skipped — model busy"));
    EXPECT_FALSE(gate.was_live());  // not retried
    feed("LL");
    sink.script = {SendResult::ok, SendResult::ok, SendResult::closed};
    EXPECT_EQ(feed("qq").back(), GateStep::end_task);
    feed("LL");
    sink.script = {SendResult::ok, SendResult::ok, SendResult::failed};
    EXPECT_EQ(feed("qq").back(), GateStep::end_task);
}
