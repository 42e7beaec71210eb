#pragma once
// Speaker playback: one thread per session drains the speaker queue and writes whole 40 ms
// blocks of 24 kHz mono float samples to a blocking output stream.
#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "zuvo/audio.h"
#include "zuvo/queue.h"

namespace ovix {

using AudioBlock = std::vector<float>;
// An audio block, or the end-of-turn marker (none: a null pointer).
using SpeakerItem = std::shared_ptr<const AudioBlock>;
using SpeakerQueue = zuvo::BoundedQueue<SpeakerItem>;
constexpr size_t SPEAKER_QUEUE_SIZE = 600;

// The model's signed 16-bit little-endian PCM as float samples (each divided by 32768).
// Throws std::invalid_argument when the byte count is odd.
AudioBlock pcm16_to_block(const QByteArray& pcm);

// Queues a block without waiting; false (block dropped) when the queue is full.
bool put_audio_block(SpeakerQueue& queue, AudioBlock block);
// The blocks of one message, queued with a single wake-up of the speaker: puts through a batch
// do not wake it; the end of the batch does (also when it ends by an exception), whenever
// anything was queued, so the speaker never sleeps on queued audio.
class SpeakerBatch {
public:
    explicit SpeakerBatch(SpeakerQueue& queue) : queue_(queue) {}
    ~SpeakerBatch() { wake(); }
    SpeakerBatch(const SpeakerBatch&) = delete;
    SpeakerBatch& operator=(const SpeakerBatch&) = delete;
    // Queues a block without waiting; false (block dropped) when the queue is full.
    bool put(AudioBlock block);
    void wake();  // wakes the speaker now if anything was queued since the last wake

private:
    SpeakerQueue& queue_;
    bool queued_ = false;
};

// Queues the end-of-turn marker without ever waiting: on a full queue the oldest item gives
// way, so a running speaker still sees a marker after every turn.
void put_end_of_turn(SpeakerQueue& queue);
// Empties the queue (an interruption); returns how many items were dropped.
size_t drain_speaker_queue(SpeakerQueue& queue);

struct SpeakerConfig {
    int rate = 24000;                // SPK_RATE
    int buf_ms = 40;                 // AUDIO_BUF_MS
    std::optional<int> device;       // SPK_DEVICE; none: the default output device
    // Longest wait for an item before the stop mark is tested; 0: until an item comes, since
    // stop() and the destructor wake the thread (an idle speaker does not wake by itself).
    double wait = 0.0;
    double reopen_pause = 0.1;       // before the one reopen after a failure
};

class Speaker {
public:
    Speaker(std::shared_ptr<zuvo::platform::AudioBackend> backend, std::shared_ptr<SpeakerQueue> queue,
            SpeakerConfig config = {});
    // Sets the stop mark; a thread that has not ended by then is left to end by itself.
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void start();  // runs _play on a thread of its own, once
    void stop();   // the stop mark; wakes the waiting thread
    // The session's clean-up: stop mark, end-of-turn marker, then waits up to `timeout_s`.
    // True when the thread has ended.
    bool finish(double timeout_s = 2.0);
    bool ended() const;
    int block_size() const;  // BUF

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace ovix
