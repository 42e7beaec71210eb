#include "audio/speaker.h"

#include <chrono>
#include <stdexcept>
#if defined(__linux__)
#include <pthread.h>
#endif

#include "zuvo/thread_timing.h"

namespace ovix {

using zuvo::platform::AudioOutput;

AudioBlock pcm16_to_block(const QByteArray& pcm) {
    if (pcm.size() % 2) throw std::invalid_argument("PCM audio of odd length");
    const auto* u = reinterpret_cast<const unsigned char*>(pcm.constData());
    AudioBlock block(size_t(pcm.size() / 2));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(int16_t(uint16_t(u[2 * i] | u[2 * i + 1] << 8))) / 32768.0f;
    return block;
}

bool put_audio_block(SpeakerQueue& queue, AudioBlock block) {
    try {
        return queue.put_nowait(std::make_shared<const AudioBlock>(std::move(block)));
    } catch (...) {
        return false;
    }
}

bool SpeakerBatch::put(AudioBlock block) {
    try {
        const bool ok = queue_.put_nowait_quiet(std::make_shared<const AudioBlock>(std::move(block)));
        queued_ = queued_ || ok;
        return ok;
    } catch (...) {
        return false;
    }
}

void SpeakerBatch::wake() {
    if (!queued_) return;
    queued_ = false;
    queue_.notify();
}

void put_end_of_turn(SpeakerQueue& queue) {
    if (!queue.put_nowait(nullptr)) queue.put_dropping_oldest(nullptr);
}

size_t drain_speaker_queue(SpeakerQueue& queue) {
    size_t n = 0;
    while (queue.get_nowait()) ++n;
    return n;
}

struct Speaker::State {
    std::shared_ptr<zuvo::platform::AudioBackend> backend;
    std::shared_ptr<SpeakerQueue> queue;
    SpeakerConfig config;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;

    int buf_size() const { return config.rate * config.buf_ms / 1000; }
    void play();
};

namespace {

void close_quietly(std::unique_ptr<AudioOutput>& out) {
    if (!out) return;
    try {
        out->stop();
    } catch (...) {
        // the device may already be gone; closing must not throw
    }
    out.reset();
}

}  // namespace

// The thread body (_play). After a failure of the stream it reopens it once; a second
// failure without a good write in between ends the thread.
void Speaker::State::play() {
    const int BUF = buf_size();
    if (BUF <= 0) return;
    std::vector<float> buf;
    std::unique_ptr<AudioOutput> out;
    bool may_reopen = true;

    auto open = [&] {
        out = backend->open_output(config.device, config.rate, BUF);
        out->start();
    };
    auto recover = [&]() -> bool {
        close_quietly(out);
        if (!may_reopen || stop.load()) return false;
        may_reopen = false;
        std::this_thread::sleep_for(std::chrono::duration<double>(config.reopen_pause));
        if (stop.load()) return false;
        try {
            open();
            return true;
        } catch (...) {
            close_quietly(out);
            return false;
        }
    };
    auto write_block = [&](const float* samples) -> bool {
        for (;;) {
            try {
                out->write(samples, BUF);
                may_reopen = true;
                return true;
            } catch (...) {
                if (!recover()) return false;
            }
        }
    };

    try {
        open();
    } catch (...) {
        if (!recover()) return;
    }

    bool ok = true;
    while (ok && !stop.load()) {
        std::optional<SpeakerItem> item = config.wait > 0 ? queue->get(config.wait) : queue->get();
        if (!item) continue;
        if (!*item) {  // end of turn: pad the tail to a whole block
            if (!buf.empty()) {
                const size_t rest = buf.size() % size_t(BUF);
                if (rest) buf.resize(buf.size() + size_t(BUF) - rest, 0.0f);
                size_t pos = 0;
                while (ok && pos < buf.size()) {
                    ok = write_block(buf.data() + pos);
                    pos += size_t(BUF);
                }
                buf.clear();
            }
            continue;
        }
        const AudioBlock& block = **item;
        buf.insert(buf.end(), block.begin(), block.end());
        size_t pos = 0;
        while (ok && buf.size() - pos >= size_t(BUF)) {
            ok = write_block(buf.data() + pos);
            pos += size_t(BUF);
        }
        buf.erase(buf.begin(), buf.begin() + long(pos));
    }
    close_quietly(out);
}

Speaker::Speaker(std::shared_ptr<zuvo::platform::AudioBackend> backend, std::shared_ptr<SpeakerQueue> queue,
                 SpeakerConfig config)
    : state_(std::make_shared<State>()) {
    state_->backend = std::move(backend);
    state_->queue = std::move(queue);
    state_->config = config;
}

// An empty audio block: appended to nothing held, it writes nothing and only lets a waiting
// thread test the stop mark. A full queue gives its oldest item way (it would not be played).
static void wake_speaker(SpeakerQueue& queue) { queue.put_dropping_oldest(std::make_shared<const AudioBlock>()); }

Speaker::~Speaker() {
    state_->stop = true;
    if (!thread_.joinable()) return;
    wake_speaker(*state_->queue);
    if (ended()) thread_.join();
    else thread_.detach();  // it holds its own state and ends at its next test
}

void Speaker::start() {
    if (thread_.joinable()) return;
    std::shared_ptr<State> s = state_;
    thread_ = std::thread([s] {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "zuvo-speaker");
#endif
        zuvo::platform::prefer_prompt_wakeups();
        try {
            s->play();
        } catch (...) {
            // playback just ends; nobody waits on this thread's outcome
        }
        std::lock_guard<std::mutex> lock(s->mutex);
        s->ended = true;
        s->cv.notify_all();
    });
}

void Speaker::stop() {
    state_->stop = true;
    wake_speaker(*state_->queue);
}

bool Speaker::finish(double timeout_s) {
    state_->stop = true;
    put_end_of_turn(*state_->queue);
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!thread_.joinable()) return true;
    return state_->cv.wait_for(lock, std::chrono::duration<double>(timeout_s), [&] { return state_->ended; });
}

bool Speaker::ended() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->ended;
}

int Speaker::block_size() const { return state_->buf_size(); }

}  // namespace ovix
