// Spoken words through the fake microphone, the capture thread and the speech detector; and
// decoded answer audio through the speaker, with the time stamps of its writes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <cmath>
#include <thread>

#include "audio/mic_capture.h"
#include "audio/speaker.h"
#include "audio/speech_gate.h"
#include "zuvo/clock.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/temp_home.h"

using namespace ovix;
using zuvo::test::FakeAudio;

namespace {

class Recorder : public SpeechSink {
public:
    SendResult send_audio(const QByteArray& pcm) override {
        frames.push_back(pcm);
        events << QStringLiteral("audio");
        return SendResult::ok;
    }
    SendResult send_audio_end() override {
        events << QStringLiteral("end");
        return SendResult::ok;
    }
    void status(const QString& key, const QString&) override { events << key; }
    QStringList events;
    std::vector<QByteArray> frames;
};

class AudioPipeline : public zuvo::test::HomeTest {};

}  // namespace

TEST_F(AudioPipeline, SpokenWordsBecomeOneUtterance) {
    const QString wav = home().file("question.wav");
    ASSERT_TRUE(zuvo::test::make_speech_wav("hello zuvo what is the time", wav));
    const auto speech = zuvo::test::read_wav(wav).samples;

    auto fake = FakeAudio::create();
    const int dev = fake->add_device("Microphone (USB Audio)", 1, 0, 48000);
    fake->set_wav_input(dev, wav);
    auto q = std::make_shared<MicQueue>(MIC_QUEUE_SIZE);
    std::atomic<bool> running{true};
    MicHooks h;
    h.running = [&] { return running.load(); };
    h.mic_on = [] { return true; };
    h.gain = [] { return 2.5; };
    MicCapture mic(fake, q, h);
    mic.start();

    SpeechGate gate;
    Recorder sink;
    SpeechGate::Input in;
    int handled = 0;
    QElapsedTimer timer;
    timer.start();
    while (!sink.events.contains("end") && timer.elapsed() < 10000) {
        auto frame = q->get(0.05);
        if (!frame) continue;
        in.now = zuvo::clock().wall();
        gate.on_frame(*frame, in, sink);
        ++handled;
    }
    running = false;
    EXPECT_TRUE(mic.wait(5.0));

    ASSERT_TRUE(sink.events.contains("end")) << handled << " frames handled";
    EXPECT_EQ(sink.events.first(), "listening");
    EXPECT_EQ(sink.events.count("listening"), 1);
    const int thinking = sink.events.indexOf("thinking");
    ASSERT_GT(thinking, 16);
    EXPECT_EQ(sink.events.indexOf("end"), thinking + 1);
    EXPECT_GE(int(sink.frames.size()), MIN_FRAMES_FOR_END + 16);
    // What was sent is the recording itself, gained: the loudest frame sent is speech.
    double loudest = 0;
    for (const QByteArray& f : sink.frames) {
        const auto* s = reinterpret_cast<const int16_t*>(f.constData());
        for (int i = 0; i < 320; ++i) loudest = std::max(loudest, std::abs(double(s[i])));
    }
    EXPECT_GT(loudest, 3000.0);
    // The last 16 frames before the end are the quiet run.
    for (size_t i = sink.frames.size() - 16; i < sink.frames.size(); ++i) {
        const auto* s = reinterpret_cast<const int16_t*>(sink.frames[i].constData());
        double squares = 0;
        for (int k = 0; k < 320; ++k) squares += double(s[k]) * s[k];
        EXPECT_LT(std::sqrt(squares / 320), 35.0) << i;
    }
    EXPECT_LE(sink.frames.size() * 320, speech.size() + 16 * 320 + 5 * 320);
}

TEST_F(AudioPipeline, AnswerAudioReachesTheSpeakerInOrderWithTimeStamps) {
    auto fake = FakeAudio::create();
    fake->set_default_output(fake->add_device("Speakers", 0, 2));
    fake->set_write_pacing(0.1);  // a tenth of real time
    auto aq = std::make_shared<SpeakerQueue>(SPEAKER_QUEUE_SIZE);
    Speaker speaker(fake, aq);
    speaker.start();

    // Ten chunks of 100 ms as the model sends them (16-bit PCM at 24 kHz), then the turn ends.
    std::vector<float> sent;
    for (int c = 0; c < 10; ++c) {
        QByteArray pcm;
        for (int i = 0; i < 2400; ++i) {
            const int16_t v = int16_t((c * 2400 + i) % 20000 - 10000);
            pcm.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        }
        AudioBlock block = pcm16_to_block(pcm);
        sent.insert(sent.end(), block.begin(), block.end());
        ASSERT_TRUE(put_audio_block(*aq, std::move(block)));
    }
    put_end_of_turn(*aq);
    ASSERT_TRUE(fake->wait_writes(25));  // 24,000 samples = 25 blocks of 960
    EXPECT_TRUE(speaker.finish(2.0));

    const auto writes = fake->writes();
    ASSERT_EQ(writes.size(), 25u);
    for (size_t i = 1; i < writes.size(); ++i) EXPECT_GE(writes[i].t, writes[i - 1].t);
    // Paced writes take time: the last block comes at least 24 × 4 ms after the first.
    EXPECT_GE(writes.back().t - writes.front().t, 24 * 0.004 * 0.9);
    EXPECT_EQ(fake->played(), sent);
}
