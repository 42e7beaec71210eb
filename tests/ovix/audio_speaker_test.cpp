// Speaker playback on the fake backend: whole output blocks, padding, stop, interruption,
// the end-of-turn marker on a full queue, and the one reopen after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/speaker.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/thread_wakes.h"
#include "zuvo_test/wait.h"

using namespace ovix;
using zuvo::test::FakeAudio;

namespace {

AudioBlock ramp(size_t n, float start) {
    AudioBlock b(n);
    for (size_t i = 0; i < n; ++i) b[i] = start + float(i) * 1e-4f;
    return b;
}

class AudioSpeaker : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        out_dev = fake->add_device("Speakers (USB Audio)", 0, 2, 48000);
        fake->set_default_output(out_dev);
    }
    void start(SpeakerConfig config = {}) {
        config.wait = 0.01;
        config.reopen_pause = 0.005;
        speaker = std::make_unique<Speaker>(fake, queue, config);
        speaker->start();
    }
    void TearDown() override {
        fake->block_writes(false);
        if (speaker) {
            EXPECT_TRUE(speaker->finish(2.0));
        }
        speaker.reset();
        HomeTest::TearDown();
    }
    std::vector<size_t> write_sizes() {
        std::vector<size_t> out;
        for (const auto& w : fake->writes()) out.push_back(w.samples.size());
        return out;
    }

    std::shared_ptr<FakeAudio> fake = FakeAudio::create();
    std::shared_ptr<SpeakerQueue> queue = std::make_shared<SpeakerQueue>(SPEAKER_QUEUE_SIZE);
    std::unique_ptr<Speaker> speaker;
    int out_dev = 0;
};

}  // namespace

TEST_F(AudioSpeaker, WritesWholeBlocksAndPadsTheTurnsTail) {
    start();
    EXPECT_EQ(speaker->block_size(), 960);
    const AudioBlock a = ramp(2000, 0.1f);
    ASSERT_TRUE(put_audio_block(*queue, a));
    ASSERT_TRUE(fake->wait_writes(2));
    EXPECT_EQ(write_sizes(), (std::vector<size_t>{960, 960}));  // 80 samples wait

    put_end_of_turn(*queue);
    ASSERT_TRUE(fake->wait_writes(3));
    const auto w = fake->writes();
    ASSERT_EQ(w[2].samples.size(), 960u);
    EXPECT_TRUE(std::equal(a.begin() + 1920, a.end(), w[2].samples.begin()));
    EXPECT_TRUE(std::all_of(w[2].samples.begin() + 80, w[2].samples.end(), [](float s) { return s == 0.0f; }));
    std::vector<float> first(a.begin(), a.begin() + 1920);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), fake->played().begin()));

    // Exactly one block: written, nothing held; two markers after it write nothing more.
    ASSERT_TRUE(put_audio_block(*queue, ramp(960, 0.5f)));
    put_end_of_turn(*queue);
    put_end_of_turn(*queue);
    ASSERT_TRUE(fake->wait_writes(4));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return queue->empty(); }));
    EXPECT_TRUE(speaker->finish(2.0));
    EXPECT_EQ(write_sizes(), (std::vector<size_t>{960, 960, 960, 960}));
    EXPECT_EQ(fake->events().back(), "close_out");
}

TEST_F(AudioSpeaker, OpensTheConfiguredOrDefaultDevice) {
    start();
    ASSERT_TRUE(fake->wait_event("start_out"));
    EXPECT_TRUE(fake->wait_event("open_out " + std::to_string(out_dev) + " 24000 960"));
    EXPECT_TRUE(speaker->finish(2.0));

    const int other = fake->add_device("Headphones", 0, 2);
    SpeakerConfig c;
    c.device = other;
    c.rate = 16000;
    c.buf_ms = 20;
    start(c);
    EXPECT_TRUE(fake->wait_event("open_out " + std::to_string(other) + " 16000 320"));
}

TEST_F(AudioSpeaker, StopLeavesQueuedBlocksUnplayed) {
    start();
    ASSERT_TRUE(fake->wait_event("start_out"));
    fake->block_writes(true);
    ASSERT_TRUE(put_audio_block(*queue, ramp(960, 0.1f)));  // the block in hand
    ASSERT_TRUE(zuvo::test::wait_until([&] { return queue->empty(); }));
    for (int i = 0; i < 100; ++i) put_audio_block(*queue, ramp(960, 0.2f));
    speaker->stop();
    fake->block_writes(false);
    EXPECT_TRUE(speaker->finish(2.0));
    EXPECT_EQ(fake->write_count(), 1u);
    const auto ev = fake->events();
    EXPECT_NE(std::find(ev.begin(), ev.end(), "stop_out"), ev.end());
    EXPECT_EQ(ev.back(), "close_out");
    EXPECT_EQ(fake->open_outputs(), 0);
}

TEST_F(AudioSpeaker, StopsWithinOneWaitWhenIdle) {
    start();
    ASSERT_TRUE(fake->wait_event("start_out"));
    const auto t0 = std::chrono::steady_clock::now();
    speaker->stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return speaker->ended(); }, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(fake->write_count(), 0u);
}

// With its own settings (no timed wait) an idle speaker sleeps until an item comes; stop()
// wakes it, and so does the destructor of a speaker still waiting.
TEST_F(AudioSpeaker, AnIdleSpeakerSleepsUntilAnItemOrTheStopWakesIt) {
    for (const bool by_destructor : {false, true}) {
        SCOPED_TRACE(by_destructor ? "destructor" : "stop()");
        auto own = std::make_unique<Speaker>(fake, queue, SpeakerConfig{});
        own->start();
        ASSERT_TRUE(zuvo::test::wait_until([&] {
            const auto ev = fake->events();
            return std::count(ev.begin(), ev.end(), "start_out") == (by_destructor ? 2 : 1);
        }));
        const long before = zuvo::test::thread_switches("zuvo-speaker");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_LE(zuvo::test::thread_switches("zuvo-speaker") - before, 1);  // was 5 waits of 80 ms
        ASSERT_TRUE(put_audio_block(*queue, ramp(960, 0.3f)));  // an item still wakes it
        ASSERT_TRUE(fake->wait_writes(by_destructor ? 2 : 1));
        const auto t0 = std::chrono::steady_clock::now();
        if (by_destructor) {
            own.reset();  // the thread is left to end by itself
            EXPECT_TRUE(zuvo::test::wait_until([] { return zuvo::test::thread_switches("zuvo-speaker") < 0; }, 2000));
        } else {
            own->stop();
            ASSERT_TRUE(zuvo::test::wait_until([&] { return own->ended(); }, 2000));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        EXPECT_EQ(fake->write_count(), by_destructor ? 2u : 1u);
    }
}

// A message's blocks go in without waking a sleeping speaker and wake it once they are all in,
// also when the message ends by an exception half-way or meets a full queue.
TEST_F(AudioSpeaker, ABatchWakesTheSleepingSpeakerOnceItsBlocksAreIn) {
    queue = std::make_shared<SpeakerQueue>(4);
    speaker = std::make_unique<Speaker>(fake, queue, SpeakerConfig{});  // sleeps until woken
    speaker->start();
    ASSERT_TRUE(fake->wait_event("start_out"));
    auto asleep = [] {  // the speaker thread has not run for a while: it waits for an item
        return zuvo::test::wait_until([] {
            const long before = zuvo::test::thread_switches("zuvo-speaker");
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            return zuvo::test::thread_switches("zuvo-speaker") == before;
        }, 5000);
    };
    struct BadPart : std::exception {};
    size_t writes = 0;
    for (const char* how : {"whole", "ended by an exception", "full queue"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(asleep());
        const size_t n = how[0] == 'f' ? 6 : 3;
        try {
            SpeakerBatch batch(*queue);
            size_t taken = 0;
            for (size_t i = 0; i < n; ++i) taken += batch.put(ramp(960, 0.1f * float(i + 1)));
            EXPECT_EQ(taken, std::min<size_t>(n, 4));  // a full queue drops the rest
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(fake->write_count(), writes);  // all queued, the speaker not woken yet
            if (how[0] == 'e') throw BadPart();
        } catch (const BadPart&) {
        }
        writes += std::min<size_t>(n, 4);
        ASSERT_TRUE(fake->wait_writes(writes));
        ASSERT_TRUE(zuvo::test::wait_until([&] { return queue->empty(); }));
    }
    // A batch that queued nothing wakes nobody; the next plain put still does.
    { SpeakerBatch idle(*queue); }
    ASSERT_TRUE(put_audio_block(*queue, ramp(960, 0.7f)));
    EXPECT_TRUE(fake->wait_writes(writes + 1));
}

TEST_F(AudioSpeaker, InterruptionDrainsTheQueueAndKeepsThePartialBlock) {
    start();
    ASSERT_TRUE(fake->wait_event("start_out"));
    fake->block_writes(true);
    const AudioBlock a = ramp(2000, 0.1f);
    ASSERT_TRUE(put_audio_block(*queue, a));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return queue->empty(); }));
    for (int i = 0; i < 5; ++i) put_audio_block(*queue, ramp(960, 0.9f));  // the interrupted answer
    put_end_of_turn(*queue);
    EXPECT_EQ(drain_speaker_queue(*queue), 6u);
    EXPECT_TRUE(queue->empty());
    fake->block_writes(false);
    ASSERT_TRUE(fake->wait_writes(2));  // what was in hand plays out

    const AudioBlock next = ramp(880, 0.5f);  // the next turn
    ASSERT_TRUE(put_audio_block(*queue, next));
    ASSERT_TRUE(fake->wait_writes(3));
    const auto played = fake->played();
    ASSERT_EQ(played.size(), 2880u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), played.begin()));             // the held 80 first
    EXPECT_TRUE(std::equal(next.begin(), next.end(), played.begin() + 2000));
    EXPECT_EQ(std::count(played.begin(), played.end(), 0.9f), 0);
}

TEST_F(AudioSpeaker, EndOfTurnNeverWaitsOnAFullQueue) {
    // No speaker at all (it failed or ended): the marker still goes in at once.
    for (size_t i = 0; i < SPEAKER_QUEUE_SIZE; ++i) ASSERT_TRUE(put_audio_block(*queue, ramp(10, 0.1f)));
    EXPECT_FALSE(put_audio_block(*queue, ramp(10, 0.1f)));  // a block is dropped
    const auto t0 = std::chrono::steady_clock::now();
    put_end_of_turn(*queue);
    put_end_of_turn(*queue);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(queue->size(), SPEAKER_QUEUE_SIZE);
    std::vector<SpeakerItem> items;
    while (auto it = queue->get_nowait()) items.push_back(*it);
    EXPECT_EQ(items[items.size() - 1], nullptr);
    EXPECT_EQ(items[items.size() - 2], nullptr);
    EXPECT_NE(items[0], nullptr);
    // The session's clean-up with a speaker that never started returns at once.
    Speaker idle(fake, queue);
    EXPECT_TRUE(idle.finish(2.0));
}

TEST_F(AudioSpeaker, ReopensOnceAfterAFailure) {
    // The first open fails: one reopen, then it plays.
    fake->fail_output_opens(1);
    start();
    ASSERT_TRUE(fake->wait_event("start_out"));
    const AudioBlock a = ramp(1920, 0.1f);
    put_audio_block(*queue, a);
    ASSERT_TRUE(fake->wait_writes(2));
    EXPECT_TRUE(speaker->finish(2.0));

    // A write fails: the stream is reopened and the same block is written again.
    fake->fail_write(2);
    start();
    const size_t before = fake->write_count();
    put_audio_block(*queue, ramp(960 * 3, 0.3f));
    ASSERT_TRUE(fake->wait_writes(before + 3));
    const auto w = fake->writes();
    EXPECT_EQ(w[before].stream + 1, w[before + 1].stream);  // a new stream after the failure
    EXPECT_FLOAT_EQ(w[before + 1].samples[0], 0.3f + 960 * 1e-4f);
    EXPECT_FLOAT_EQ(w[before + 2].samples[0], 0.3f + 1920 * 1e-4f);
    EXPECT_FALSE(speaker->ended());
    // Each later failure gets its reopen again once a write went through.
    fake->fail_write(1);
    put_audio_block(*queue, ramp(960, 0.6f));
    ASSERT_TRUE(fake->wait_writes(before + 4));
    EXPECT_FALSE(speaker->ended());
    EXPECT_TRUE(speaker->finish(2.0));
}

TEST_F(AudioSpeaker, GivesUpAfterTheReopenFailsToo) {
    fake->fail_output_opens(2);
    start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return speaker->ended(); }));
    EXPECT_EQ(fake->open_outputs(), 0);

    fake->fail_every_write(true);
    start();
    put_audio_block(*queue, ramp(960, 0.1f));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return speaker->ended(); }));
    EXPECT_EQ(fake->write_count(), 0u);
    EXPECT_EQ(fake->open_outputs(), 0);
    // Nothing drains the queue now; the end-of-turn marker still never waits.
    for (size_t i = 0; i < SPEAKER_QUEUE_SIZE + 5; ++i) put_audio_block(*queue, ramp(10, 0.1f));
    put_end_of_turn(*queue);
    EXPECT_EQ(queue->size(), SPEAKER_QUEUE_SIZE);
}

TEST_F(AudioSpeaker, DecodesTheModelsPcm) {
    const char bytes[] = {0x00, 0x00, 0x00, char(0x80), char(0xFF), 0x7F, char(0xFF), char(0xFF), 0x00, 0x40};
    const AudioBlock b = pcm16_to_block(QByteArray(bytes, sizeof bytes));
    EXPECT_EQ(b, (AudioBlock{0.0f, -1.0f, 32767.0f / 32768.0f, -1.0f / 32768.0f, 0.5f}));
    EXPECT_TRUE(pcm16_to_block(QByteArray()).empty());
    EXPECT_THROW(pcm16_to_block(QByteArray(3, 'x')), std::invalid_argument);
}
