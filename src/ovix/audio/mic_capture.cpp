#include "audio/mic_capture.h"

#include <algorithm>
#include <cmath>
#if defined(__linux__)
#include <pthread.h>
#endif

#include "audio/devices.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo/thread_timing.h"

namespace ovix {

using zuvo::platform::AudioInput;

MicFrame make_mic_frame(const int16_t* samples, int count, double gain) {
    MicFrame frame;
    frame.pcm.resize(count * 2);
    auto* out = reinterpret_cast<unsigned char*>(frame.pcm.data());
    const float g = float(gain);
    double squares = 0.0;
    for (int i = 0; i < count; ++i) {
        const float v = std::clamp(float(samples[i]) * g, -32768.0f, 32767.0f);
        squares += double(v) * double(v);
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(v));  // toward zero
        out[2 * i] = uint8_t(s & 0xFF);
        out[2 * i + 1] = uint8_t(s >> 8);
    }
    frame.rms = count > 0 ? std::sqrt(squares / count) : 0.0;
    return frame;
}

MicCapture::MicCapture(std::shared_ptr<zuvo::platform::AudioBackend> backend, std::shared_ptr<MicQueue> queue,
                       MicHooks hooks, MicTiming timing)
    : backend_(std::move(backend)), queue_(std::move(queue)), hooks_(std::move(hooks)), timing_(timing) {}

MicCapture::~MicCapture() {
    wake();
    if (thread_.joinable()) thread_.join();
}

void MicCapture::wake() {
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        woken_ = true;
    }
    wake_cv_.notify_all();
}

void MicCapture::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "zuvo-mic");
#endif
        zuvo::platform::prefer_prompt_wakeups();
        try {
            _mic_thread();
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[MIC]"), QStringLiteral("Stream crash: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            // nothing to describe; the thread still reports itself done below
        }
        std::lock_guard<std::mutex> lock(done_mutex_);
        done_ = true;
        done_cv_.notify_all();
    });
}

bool MicCapture::wait(double timeout_s) {
    std::unique_lock<std::mutex> lock(done_mutex_);
    return done_cv_.wait_for(lock, std::chrono::duration<double>(timeout_s), [&] { return done_; });
}

std::unique_ptr<AudioInput> MicCapture::_try_open_mic(int device_idx) {
    try {
        return backend_->open_input(device_idx, hooks_.rate, hooks_.frames);
    } catch (...) {
        return nullptr;
    }
}

std::vector<int> MicCapture::_get_device_fallback_list() {
    std::vector<int> list;
    auto add = [&](int index) {
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
    };
    if (hooks_.device)
        if (const auto configured = hooks_.device()) add(*configured);
    try {
        if (const auto best = _get_best_mic_device(*backend_)) add(*best);
    } catch (...) {
        // a failing device query only offers fewer candidates
    }
    try {
        if (const auto def = backend_->default_input()) add(*def);
    } catch (...) {
        // a failing device query only offers fewer candidates
    }
    try {
        for (const auto& d : backend_->devices()) {
            if (list.size() > 5) break;
            if (d.max_input_channels > 0) add(d.index);
        }
    } catch (...) {
        // a failing device query only offers fewer candidates
    }
    return list;
}

bool MicCapture::warn_due(double now) {
    if (now - last_warning_ > timing_.warn_every) {
        last_warning_ = now;
        return true;
    }
    return false;
}

// One sleep of the whole length: no wake-up in between unless wake() is called.
void MicCapture::pause(double seconds) {
    if (!timing_.wakeable) {
        zuvo::clock().sleep(seconds);
        return;
    }
    std::unique_lock<std::mutex> lock(wake_mutex_);
    if (seconds > 0) wake_cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return woken_; });
    woken_ = false;
}

void MicCapture::_mic_thread() {
    auto& clock = zuvo::clock();
    const QString tag = QStringLiteral("[MIC]");
    while (hooks_.running()) {
        try {
            backend_->rescan();  // sees devices plugged in or removed; skipped while streams are open
        } catch (...) {
            // the last device list is still usable
        }

        std::unique_ptr<AudioInput> input;
        int index = -1;
        for (int candidate : _get_device_fallback_list()) {
            input = _try_open_mic(candidate);
            if (input) {
                index = candidate;
                break;
            }
        }

        if (!input) {
            const int n = ++attempts_;
            if (warn_due(clock.wall())) {
                if (hooks_.error) hooks_.error(QStringLiteral("Mic: Koi microphone nahi mila — connect karo"));
                zuvo::log_line(tag, QStringLiteral("No mic found (attempt %1)").arg(n));
            }
            pause(std::min(timing_.backoff_step * n, timing_.backoff_max));
            continue;
        }
        attempts_ = 0;

        QString name = QStringLiteral("Device %1").arg(index);
        try {
            for (const auto& d : backend_->devices())
                if (d.index == index) name = zuvo::qs(d.name);
        } catch (...) {
            // the name keeps its "Device N" form
        }
        zuvo::log_line(tag, QStringLiteral("Started — [%1] ").arg(index) + name);
        last_read_error_.clear();

        stream(input);

        if (hooks_.running()) pause(timing_.reopen_pause);
    }
}

void MicCapture::stream(std::unique_ptr<AudioInput>& input) {
    auto& clock = zuvo::clock();
    const QString tag = QStringLiteral("[MIC]");
    try {
        input->start();
        std::vector<int16_t> samples(size_t(hooks_.frames));
        while (hooks_.running()) {
            try {
                input->read(samples.data(), hooks_.frames);
            } catch (const std::exception& e) {
                const std::string text = e.what();
                const double now = clock.wall();
                if (now - last_warning_ > timing_.warn_every || text != last_read_error_) {
                    last_warning_ = now;
                    last_read_error_ = text;
                    const QString t = QString::fromUtf8(text.c_str());
                    if (hooks_.error) hooks_.error(QStringLiteral("Mic error: ") + zuvo::cut_chars(t, 50));
                    zuvo::log_line(tag, QStringLiteral("Read error: ") + t);
                }
                break;
            }
            MicFrame frame = make_mic_frame(samples.data(), hooks_.frames, hooks_.gain ? hooks_.gain() : 1.0);
            if (!hooks_.mic_on()) {
                clock.sleep(timing_.off_sleep);
                continue;
            }
            try {
                if (hooks_.energy) hooks_.energy(frame.rms);
            } catch (...) {
                // per frame: a failing meter must not stop the capture
            }
            try {
                // A full queue drops the new frame.
                if (queue_->put_nowait(std::move(frame)) && hooks_.queued) hooks_.queued();
            } catch (...) {
                // per frame: the frame is dropped, as on a full queue
            }
        }
        input->stop();
        input.reset();
    } catch (const std::exception& e) {
        try {
            if (input) input->stop();
        } catch (...) {
            // the stream error below is the one reported
        }
        input.reset();
        const QString t = QString::fromUtf8(e.what());
        if (warn_due(clock.wall())) {
            if (hooks_.error) hooks_.error(QStringLiteral("Mic stream: ") + zuvo::cut_chars(t, 50));
            zuvo::log_line(tag, QStringLiteral("Stream crash: ") + t);
        }
    }
}

}  // namespace ovix
