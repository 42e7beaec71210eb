#pragma once
// The microphone capture thread: 20 ms frames of 16 kHz mono 16-bit PCM with their level,
// handed to the sender through a bounded queue. It picks and opens a device itself, reopens
// after failures and backs off while no microphone can be opened.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zuvo/audio.h"
#include "zuvo/queue.h"

namespace ovix {

// One microphone frame: the PCM after gain and clipping, and its root-mean-square level on
// the 16-bit scale.
struct MicFrame {
    QByteArray pcm;
    double rms = 0.0;
};
using MicQueue = zuvo::BoundedQueue<MicFrame>;
constexpr size_t MIC_QUEUE_SIZE = 600;

// Applies the gain in single precision, clips to the 16-bit range and drops the fraction.
MicFrame make_mic_frame(const int16_t* samples, int count, double gain);

struct MicTiming {
    double warn_every = 5.0;    // least time between two chat reports
    double backoff_step = 2.0;  // wait after the n-th cycle without a device: n × step ...
    double backoff_max = 10.0;  // ... at most this
    double reopen_pause = 1.0;  // after a stream ended
    double off_sleep = 0.02;    // after a frame read while the microphone is off
    // Waits end early when wake() is called, so that the thread ends soon after `running`
    // turns false; 0 takes each wait in one piece through the clock (tests' virtual time).
    bool wakeable = true;
};

// What the capture thread reads from and reports to its worker; `running` and `mic_on` are
// required, the rest may be left empty.
struct MicHooks {
    std::function<bool()> running;
    std::function<bool()> mic_on;
    std::function<double()> gain;                // read for every frame
    std::function<std::optional<int>()> device;  // the configured device, read at every open
    std::function<void(double)> energy;          // each queued frame's level
    std::function<void(const QString&)> error;   // chat lines
    std::function<void()> queued;                // after each frame put into the queue
    int rate = 16000;
    int frames = 320;
};

class MicCapture {
public:
    MicCapture(std::shared_ptr<zuvo::platform::AudioBackend> backend, std::shared_ptr<MicQueue> queue,
               MicHooks hooks, MicTiming timing = {});
    // Waits for the thread; its worker must have cleared `running` first.
    ~MicCapture();
    // Ends a back-off or reopen wait now, so that the thread sees `running` again; called by
    // the worker after it clears `running`. A thread that is waiting wakes for nothing else.
    void wake();
    MicCapture(const MicCapture&) = delete;
    MicCapture& operator=(const MicCapture&) = delete;

    void start();                // runs _mic_thread on a thread of its own, once
    bool wait(double timeout_s); // true once the thread has ended

    // The thread body; returns when `running` is false.
    void _mic_thread();
    // Opens (without starting) a stream on the device, or none when it refuses.
    std::unique_ptr<zuvo::platform::AudioInput> _try_open_mic(int device_idx);
    // Devices to try, in order, each once, at most six.
    std::vector<int> _get_device_fallback_list();

    int attempts() const { return attempts_.load(); }

private:
    bool warn_due(double now);
    void pause(double seconds);
    void stream(std::unique_ptr<zuvo::platform::AudioInput>& input);  // closes it

    std::shared_ptr<zuvo::platform::AudioBackend> backend_;
    std::shared_ptr<MicQueue> queue_;
    MicHooks hooks_;
    MicTiming timing_;
    std::thread thread_;
    std::mutex done_mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::atomic<int> attempts_{0};
    std::mutex wake_mutex_;
    std::condition_variable wake_cv_;
    bool woken_ = false;
    double last_warning_ = 0.0;
    std::string last_read_error_;
};

}  // namespace ovix
