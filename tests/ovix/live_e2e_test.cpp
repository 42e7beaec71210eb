// One whole spoken turn: an espeak-ng recording through the fake microphone and the worker up
// to the fake live server, and the server's answer back to the fake speaker and the signals.
#include <gtest/gtest.h>

#include <cmath>

#include "live/live_audio.h"
#include "live/live_send.h"
#include "live_fixture.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/thread_wakes.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;
using zuvo::test::FakeAudio;

namespace {

QByteArray pcm_of(const std::vector<int16_t>& s) {
    QByteArray b;
    for (int16_t v : s) b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    return b;
}

std::vector<int16_t> samples_of(const QByteArray& pcm) {
    std::vector<int16_t> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(quint8(pcm[int(2 * i)])) | uint16_t(quint8(pcm[int(2 * i + 1)])) << 8);
    return out;
}

std::vector<int16_t> tone(int n, int seed) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s[size_t(i)] = int16_t(std::lround(8000.0 * std::sin((i + seed) * 0.05)));
    return s;
}

Json audio_chunk(const std::vector<int16_t>& s) {
    return Json{{"serverContent",
                 {{"modelTurn",
                   {{"parts", Json::array({Json{{"inlineData", {{"mimeType", "audio/pcm;rate=24000"},
                                                                {"data", pcm_of(s).toBase64().toStdString()}}}}})}}}}}};
}

class LiveE2E : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        fake = FakeAudio::create();
        mic = fake->add_device("Headset Microphone (USB Audio)", 1, 0, 16000);
        fake->set_default_output(fake->add_device("Speakers (USB Audio)", 0, 2, 48000));
        MIC_GAIN = 2.5;
        LiveAudioTiming t;
        t.mic.reopen_pause = 0.01;
        t.mic.backoff_step = 0.01;
        t.speaker_reopen_pause = 0.01;
        set_live_parts(audio_live_parts(fake, t));
    }
    std::shared_ptr<FakeAudio> fake;
    int mic = 0;
};

}  // namespace

TEST_F(LiveE2E, SpokenQuestionReachesTheModelAndItsAnswerComesOutOfTheSpeaker) {
    const QString wav = home().file("question.wav");
    ASSERT_TRUE(zuvo::test::make_speech_wav("hello zuvo what is the time", wav));
    const std::vector<int16_t> spoken = zuvo::test::read_wav(wav).samples;
    fake->set_wav_input(mic, wav);

    // The answer: the user's words, two chunks of speech (4,900 samples at 24 kHz), the
    // assistant's words in two pieces, then the end of the turn.
    const std::vector<int16_t> a = tone(2400, 0), b = tone(2500, 2400);
    Json reply = Json::array();
    reply.push_back(Json{{"send", {{"serverContent", {{"inputTranscription", {{"text", "hello zuvo what is the time"}}}}}}}});
    reply.push_back(Json{{"send", audio_chunk(a)}});
    reply.push_back(Json{{"send", {{"serverContent", {{"outputTranscription", {{"text", "It is "}}}}}}}});
    reply.push_back(Json{{"send", audio_chunk(b)}});
    reply.push_back(Json{{"send", {{"serverContent", {{"outputTranscription", {{"text", "ten o'clock."}}}}}}}});
    reply.push_back(Json{{"send", {{"serverContent", {{"turnComplete", true}}}}}});
    server->set_scenario(Json{{"connections", Json::array({Json{{"on_audio_end", reply}}})}});

    start_worker();
    auto levels = std::make_shared<int>(0);
    QObject::connect(worker, &GeminiWorker::sig_energy, sig.get(), [levels](double) { ++*levels; });
    ASSERT_TRUE(wait_for_signal("sig_ovix_msg|It is ten o'clock.", 15000));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->of("sig_status").count("standby|STANDBY") == 2; }));
    // The session, microphone and speaker threads each asked to be run soon after they are woken.
    if (zuvo::test::system_keeps_thread_slices()) {
        for (const char* name : {"zuvo-live", "zuvo-mic", "zuvo-speaker"})
            EXPECT_EQ(zuvo::test::thread_slice_ns(name), 500000) << name;
    }

    // Upstream: audio frames that are frames of the gained recording in their order (a lone
    // loud frame after a quiet one stays behind), then one end of audio.
    std::vector<QByteArray> frames;
    int ends = 0;
    for (const Json& m : server->messages(0)) {
        if (!m.contains("realtimeInput")) continue;
        const Json& ri = m["realtimeInput"];
        if (ri.contains("audioStreamEnd")) {
            EXPECT_EQ(ri["audioStreamEnd"], true);
            ++ends;
            continue;
        }
        ASSERT_EQ(ends, 0) << "audio after the end of the utterance";
        EXPECT_EQ(ri["audio"]["mimeType"], "audio/pcm;rate=16000");
        const std::string data = ri["audio"]["data"];
        EXPECT_EQ(data.size(), 856u);
        frames.push_back(QByteArray::fromBase64(QByteArray::fromStdString(data)));
    }
    EXPECT_EQ(ends, 1);
    ASSERT_GE(int(frames.size()), 5 + 16);
    std::vector<int16_t> gained(spoken.size() + 40 * 320, 0);  // the quiet tail runs past the recording
    for (size_t i = 0; i < spoken.size(); ++i)
        gained[i] = int16_t(std::clamp(float(spoken[i]) * 2.5f, -32768.0f, 32767.0f));
    size_t at = 0, skipped = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const std::vector<int16_t> f = samples_of(frames[k]);
        ASSERT_EQ(f.size(), 320u);
        const size_t from = at;
        while (at + 320 <= gained.size() && !std::equal(f.begin(), f.end(), gained.begin() + long(at))) at += 320;
        ASSERT_LE(at + 320, gained.size()) << "frame " << k << " is not a later frame of the recording";
        if (k > 0) skipped += (at - from) / 320;
        at += 320;
    }
    EXPECT_LT(skipped, frames.size() / 4);
    // The last sixteen frames sent are the quiet run.
    for (size_t k = frames.size() - 16; k < frames.size(); ++k) {
        double sq = 0;
        for (int16_t v : samples_of(frames[k])) sq += double(v) * v;
        EXPECT_LT(std::sqrt(sq / 320), 35.0) << k;
    }

    // Downstream: the answer's samples in whole 960-sample blocks, the tail padded with silence.
    ASSERT_TRUE(fake->wait_writes(6));
    std::vector<float> want;
    for (int16_t v : a) want.push_back(float(v) / 32768.0f);
    for (int16_t v : b) want.push_back(float(v) / 32768.0f);
    want.resize(6 * 960, 0.0f);
    EXPECT_EQ(fake->played(), want);
    for (const auto& w : fake->writes()) EXPECT_EQ(w.samples.size(), 960u);

    // Signals in the order the turn went.
    const QStringList all = sig->all();
    const QStringList order = {"sig_status|listening|LISTENING", "sig_status|thinking|THINKING...",
                               "sig_user_live|hello zuvo what is the time", "sig_status|speaking|SPEAKING",
                               "sig_ovix_live|It is ", "sig_ovix_live|It is ten o'clock.",
                               "sig_ovix_msg|It is ten o'clock.", "sig_user_msg|hello zuvo what is the time",
                               "sig_status|standby|STANDBY"};
    int from = 0;
    for (const QString& line : order) {
        const int i = all.indexOf(line, from);
        ASSERT_GE(i, from) << line.toStdString() << "\n" << all.join("\n").toStdString();
        from = i;
    }
    EXPECT_EQ(sig->count("sig_error_msg"), 0);
    EXPECT_GT(*levels, 0);
    const auto turns = _conv_memory()->last(2);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].role, "ovix");
    EXPECT_EQ(turns[1].text, "hello zuvo what is the time");
}
