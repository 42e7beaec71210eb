// The microphone capture thread on the fake backend.
#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "audio/mic_capture.h"
#include "zuvo/clock.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace ovix;
using zuvo::test::FakeAudio;

namespace {

int16_t sample_at(const QByteArray& pcm, int i) {
    const auto* u = reinterpret_cast<const unsigned char*>(pcm.constData());
    return int16_t(uint16_t(u[2 * i] | u[2 * i + 1] << 8));
}

// Wall clock and sleeps in virtual time: every sleep is recorded and returns at once.
class VirtualClock : public zuvo::Clock {
public:
    double wall() const override { std::lock_guard<std::mutex> l(m_); return t_; }
    double monotonic() const override { return wall(); }
    void sleep(double s) override {
        {
            std::lock_guard<std::mutex> l(m_);
            sleeps_.push_back(s);
            t_ += s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<double> sleeps() const { std::lock_guard<std::mutex> l(m_); return sleeps_; }

private:
    mutable std::mutex m_;
    double t_ = 1.7e9;
    std::vector<double> sleeps_;
};

class AudioMic : public zuvo::test::HomeTest {
protected:
    void TearDown() override {
        running = false;
        if (mic) {
            mic->wake();
            EXPECT_TRUE(mic->wait(5.0));
        }
        mic.reset();
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }

    void start(size_t capacity = MIC_QUEUE_SIZE, MicTiming timing = fast()) {
        queue = std::make_shared<MicQueue>(capacity);
        MicHooks h;
        h.running = [this] {
            ++running_reads;
            return running.load();
        };
        h.mic_on = [this] { return mic_on.load(); };
        h.gain = [this] { return gain.load(); };
        h.device = [this]() -> std::optional<int> {
            const int d = device.load();
            return d < 0 ? std::nullopt : std::optional<int>(d);
        };
        h.energy = [this](double) { ++energies; };
        h.error = [this](const QString& text) {
            QMutexLocker l(&errors_mutex);
            errors << text;
        };
        mic = std::make_unique<MicCapture>(fake, queue, h, timing);
        mic->start();
    }
    static MicTiming fast() {
        MicTiming t;
        t.backoff_step = 0.005;
        t.backoff_max = 0.02;
        t.reopen_pause = 0.005;
        t.off_sleep = 0.0;
        return t;
    }
    QStringList error_lines() {
        QMutexLocker l(&errors_mutex);
        return errors;
    }
    std::vector<MicFrame> take(size_t n, int timeout_ms = 5000) {
        std::vector<MicFrame> out;
        zuvo::test::wait_until([&] {
            while (auto f = queue->get_nowait()) out.push_back(std::move(*f));
            return out.size() >= n;
        }, timeout_ms);
        return out;
    }

    std::shared_ptr<FakeAudio> fake = FakeAudio::create();
    std::shared_ptr<MicQueue> queue;
    std::unique_ptr<MicCapture> mic;
    std::atomic<bool> running{true}, mic_on{true};
    std::atomic<double> gain{2.5};
    std::atomic<int> device{-1};
    std::atomic<int> energies{0};
    std::atomic<int> running_reads{0};
    QMutex errors_mutex;
    QStringList errors;
};

}  // namespace

TEST_F(AudioMic, GainClipAndLevel) {
    struct Case { int16_t in; int16_t out; };
    const Case cases[] = {{20000, 32767}, {-20000, -32768}, {3, 7}, {-3, -7}, {0, 0}, {13106, 32765}};
    for (const auto& c : cases) {
        const std::vector<int16_t> in(320, c.in);
        const MicFrame f = make_mic_frame(in.data(), 320, 2.5);
        ASSERT_EQ(f.pcm.size(), 640);
        EXPECT_EQ(sample_at(f.pcm, 0), c.out) << c.in;
        EXPECT_EQ(sample_at(f.pcm, 319), c.out) << c.in;
    }
    // The level comes from the clipped values before the fraction is dropped.
    const std::vector<int16_t> threes(320, 3);
    EXPECT_DOUBLE_EQ(make_mic_frame(threes.data(), 320, 2.5).rms, 7.5);
    std::vector<int16_t> mixed(320, 0);
    mixed[0] = 20000;  // clipped to 32767
    EXPECT_NEAR(make_mic_frame(mixed.data(), 320, 2.5).rms, std::sqrt(32767.0 * 32767.0 / 320), 1e-6);
}

TEST_F(AudioMic, PlaysTheWavFileFrameByFrame) {
    const QString wav = home().file("hello.wav");
    ASSERT_TRUE(zuvo::test::make_speech_wav("Hello Zuvo, what time is it?", wav));
    const auto samples = zuvo::test::read_wav(wav).samples;
    ASSERT_GT(samples.size(), 320u * 20);
    const int mic_dev = fake->add_device("USB Microphone", 1, 0, 48000);
    fake->set_wav_input(mic_dev, wav);

    zuvo::test::LogCapture log;
    start();
    const size_t n = samples.size() / 320;
    const auto frames = take(n);
    ASSERT_GE(frames.size(), n);
    for (size_t i = 0; i < n; ++i) {
        const MicFrame want = make_mic_frame(samples.data() + 320 * i, 320, 2.5);
        ASSERT_EQ(frames[i].pcm, want.pcm) << "frame " << i;
        ASSERT_DOUBLE_EQ(frames[i].rms, want.rms);
    }
    EXPECT_GE(energies.load(), int(n));
    EXPECT_TRUE(log.contains("[MIC] Started — [0] USB Microphone"));
    double loudest = 0;
    for (size_t i = 0; i < n; ++i) loudest = std::max(loudest, frames[i].rms);
    EXPECT_GT(loudest, 1000.0);  // it is speech, not silence
    EXPECT_TRUE(error_lines().isEmpty());
}

TEST_F(AudioMic, MicOffQueuesNothingButKeepsReading) {
    fake->add_device("USB Microphone", 1, 0);
    mic_on = false;
    start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return fake->input_reads() > 50; }));
    EXPECT_TRUE(queue->empty());
    EXPECT_EQ(energies.load(), 0);
    EXPECT_EQ(fake->open_inputs(), 1);  // the stream stays open
    mic_on = true;
    EXPECT_FALSE(take(10).empty());
    EXPECT_GT(energies.load(), 0);
}

TEST_F(AudioMic, AFullQueueDropsTheNewestFrame) {
    const int d = fake->add_device("USB Microphone", 1, 0);
    FakeAudio::Input in;
    for (int i = 0; i < 320 * 20; ++i) in.samples.push_back(int16_t(i / 320 + 1));  // frame k holds k
    fake->set_input(d, in);
    gain = 1.0;
    start(5);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return fake->input_reads() > 30; }));
    std::vector<int> kept;
    while (auto f = queue->get_nowait()) kept.push_back(sample_at(f->pcm, 0));
    EXPECT_EQ(kept, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(AudioMic, GainIsReadForEveryFrame) {
    const int d = fake->add_device("USB Microphone", 1, 0);
    FakeAudio::Input in;
    in.samples.assign(320 * 400, 100);
    in.frame_period = 0.001;
    fake->set_input(d, in);
    gain = 1.0;
    start();
    ASSERT_FALSE(take(3).empty());
    gain = 2.0;
    std::vector<double> levels;
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        while (auto f = queue->get_nowait()) levels.push_back(f->rms);
        return !levels.empty() && levels.back() == 200.0;
    }));
    const auto first_new = std::find(levels.begin(), levels.end(), 200.0);
    EXPECT_TRUE(std::all_of(levels.begin(), first_new, [](double l) { return l == 100.0; }));
    EXPECT_TRUE(std::all_of(first_new, levels.end(), [](double l) { return l == 200.0; }));
}

TEST_F(AudioMic, CandidateOrder) {
    fake->add_device("Line In", 1, 0, 22050);         // 0
    fake->add_device("Speakers", 0, 2);                // 1
    fake->add_device("Headset Microphone", 1, 0);      // 2: best
    for (int i = 3; i < 10; ++i) fake->add_device("Input " + std::to_string(i), 1, 0, 22050);
    fake->set_default_input(5);
    start();
    running = false;  // only the list is asked for here
    ASSERT_TRUE(mic->wait(5.0));

    struct Case { int configured; std::vector<int> list; };
    const Case cases[] = {
        {-1, {2, 5, 0, 3, 4, 6}},
        {7, {7, 2, 5, 0, 3, 4}},
        {2, {2, 5, 0, 3, 4, 6}},   // the configured device is also the best: listed once
        {5, {5, 2, 0, 3, 4, 6}},
        {1, {1, 2, 5, 0, 3, 4}},   // configured is used even when it is no input device
    };
    for (const auto& c : cases) {
        device = c.configured;
        EXPECT_EQ(mic->_get_device_fallback_list(), c.list) << c.configured;
    }
    // Failing look-ups keep what was listed.
    device = 7;
    fake->fail_device_queries(true);
    EXPECT_EQ(mic->_get_device_fallback_list(), std::vector<int>{7});
}

TEST_F(AudioMic, SkipsDevicesThatRefuse) {
    const int configured = fake->add_device("Broken Mic", 1, 0);
    const int wrong_rate = fake->add_device("USB Headset", 1, 0, 48000);  // the best by name
    const int good = fake->add_device("Line In", 1, 0, 22050);
    FakeAudio::Input refuse;
    refuse.refuse_open = true;
    fake->set_input(configured, refuse);
    FakeAudio::Input rate48;
    rate48.rate = 48000;  // refuses 16 kHz
    fake->set_input(wrong_rate, rate48);
    device = configured;
    zuvo::test::LogCapture log;
    start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return log.contains("[MIC] Started"); }));
    EXPECT_TRUE(log.contains(QStringLiteral("[MIC] Started — [%1] Line In").arg(good)));
    EXPECT_TRUE(error_lines().isEmpty());  // skipped silently
    EXPECT_EQ(fake->events().front(), "init");
}

TEST_F(AudioMic, NoMicrophoneBacksOffAndReportsAtMostEveryFiveSeconds) {
    VirtualClock vclock;
    zuvo::set_clock(&vclock);
    zuvo::test::LogCapture log;
    MicTiming timing;  // the real timings, in virtual time, each wait in one piece
    timing.wakeable = false;
    start(MIC_QUEUE_SIZE, timing);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return vclock.sleeps().size() >= 7; }));
    const auto sleeps = vclock.sleeps();
    const std::vector<double> expected = {2, 4, 6, 8, 10, 10, 10};
    EXPECT_EQ(std::vector<double>(sleeps.begin(), sleeps.begin() + 7), expected);
    // Reported at 0 s, then at 6, 12, 20, 30 and 40 s: never twice within 5 s.
    const QStringList errs = error_lines();
    ASSERT_GE(errs.size(), 6);
    EXPECT_EQ(errs.first(), "Mic: Koi microphone nahi mila — connect karo");
    EXPECT_TRUE(log.contains("[MIC] No mic found (attempt 1)"));
    EXPECT_FALSE(log.contains("[MIC] No mic found (attempt 2)"));
    EXPECT_TRUE(log.contains("[MIC] No mic found (attempt 3)"));

    // A microphone plugged in later is found at the next cycle.
    fake->add_device("USB Microphone", 1, 0);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return log.contains("[MIC] Started — [0] USB Microphone"); }));
    EXPECT_EQ(mic->attempts(), 0);
    EXPECT_FALSE(take(3).empty());
}

// Where the system can tell that its device list stayed the same, a cycle without a
// microphone keeps its back-off and its reports but does not restart the library; a device
// plugged in meanwhile restarts it at the next cycle, which finds the device.
TEST_F(AudioMic, NoMicrophoneCyclesRestartTheLibraryOnlyWhenItsDevicesMayHaveChanged) {
    VirtualClock vclock;
    zuvo::set_clock(&vclock);
    zuvo::test::LogCapture log;
    fake->watch_devices(true);
    MicTiming timing;
    timing.wakeable = false;
    start(MIC_QUEUE_SIZE, timing);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return vclock.sleeps().size() >= 6; }));
    const auto sleeps = vclock.sleeps();
    const std::vector<double> expected = {2, 4, 6, 8, 10, 10};
    EXPECT_EQ(std::vector<double>(sleeps.begin(), sleeps.begin() + 6), expected);
    EXPECT_EQ(fake->inits(), 1);
    EXPECT_EQ(fake->terminates(), 0);
    EXPECT_GE(error_lines().size(), 5);
    EXPECT_TRUE(log.contains("[MIC] No mic found (attempt 5)"));

    fake->add_device("USB Microphone", 1, 0);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return log.contains("[MIC] Started — [0] USB Microphone"); }));
    EXPECT_EQ(fake->inits(), 2);
    EXPECT_EQ(fake->terminates(), 1);
    EXPECT_EQ(mic->attempts(), 0);
    EXPECT_FALSE(take(3).empty());
}

TEST_F(AudioMic, ReadFailuresReopenAndReport) {
    const int d0 = fake->add_device("USB Microphone", 1, 0);
    const int d1 = fake->add_device("Line In", 1, 0, 22050);
    FakeAudio::Input failing;
    failing.fail_reads_after = 0;
    failing.read_error = "Unanticipated host error: the device went away while it was being read";
    fake->set_input(d0, failing);
    device = d0;
    zuvo::test::LogCapture log;
    start();
    // Each open is followed by a failing read; the first failure after each open is reported,
    // also within 5 s, since the last text is forgotten at every open.
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        int opens = 0;
        for (const auto& e : fake->events()) opens += e == "open_in 0";
        return opens >= 3;
    }));
    const QStringList errs = error_lines();
    ASSERT_GE(errs.size(), 2);
    for (const QString& e : errs) EXPECT_EQ(e, "Mic error: Unanticipated host error: the device went away whi");
    EXPECT_TRUE(log.contains("[MIC] Read error: " + QString::fromStdString(failing.read_error)));

    // Unplugging the device while it streams: one report, then another device is used.
    running = false;
    ASSERT_TRUE(mic->wait(5.0));
    mic.reset();
    running = true;
    fake->set_input(d0, FakeAudio::Input{});
    {
        QMutexLocker l(&errors_mutex);
        errors.clear();
    }
    start();
    take(5);
    fake->unplug(d0);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return log.contains(QStringLiteral("[MIC] Started — [%1] Line In").arg(d1)); }));
    EXPECT_EQ(error_lines(), QStringList{"Mic error: Device unavailable"});
}

TEST_F(AudioMic, WaitingForAMicrophoneSleepsUntilTheBackOffEndsOrAWakeStopsIt) {
    MicTiming timing;  // real back-off: 2 s, 4 s, ...
    start(MIC_QUEUE_SIZE, timing);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return mic->attempts() >= 1; }));
    // Within the first 2 s wait the thread does not wake to look at its flags.
    const int reads = running_reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(running_reads.load(), reads);
    EXPECT_EQ(mic->attempts(), 1);
    // The worker clears `running` and wakes it: it ends at once, not after the wait.
    running = false;
    mic->wake();
    EXPECT_TRUE(mic->wait(1.0));
}

TEST_F(AudioMic, StopsWithinAFrame) {
    const int d = fake->add_device("USB Microphone", 1, 0);
    FakeAudio::Input slow;
    slow.idle_period = 0.02;  // a real device's pace
    fake->set_input(d, slow);
    start();
    take(2);
    running = false;
    EXPECT_TRUE(mic->wait(1.0));
    EXPECT_EQ(fake->open_inputs(), 0);
    const auto ev = fake->events();
    EXPECT_EQ(ev.back(), "close_in 0");
}
