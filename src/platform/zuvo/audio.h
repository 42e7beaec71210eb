#pragma once
// Audio devices and blocking streams: PortAudio on the desktop, a fake in tests.
//
// The backend is the one owner of the audio library's start and shut-down. Every open stream
// and every Hold keeps the library up; rescan() restarts it (to see devices plugged in or
// removed) only while nobody holds it, so a microphone reopen never closes the speaker.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuvo::platform {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioDevice {
    int index = 0;
    std::string name;  // UTF-8, as the library reports it
    int max_input_channels = 0;
    int max_output_channels = 0;
    double default_sample_rate = 0.0;
};

// Blocking mono capture stream of signed 16-bit samples.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    virtual void start() = 0;
    // Blocks until `frames` samples are in `out`; throws AudioError.
    virtual void read(int16_t* out, int frames) = 0;
    virtual void stop() = 0;
};

// Blocking mono playback stream of 32-bit float samples.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void start() = 0;
    // Blocks until the stream has taken all `frames` samples; throws AudioError.
    virtual void write(const float* samples, int frames) = 0;
    // Lets what was written play out, then stops.
    virtual void stop() = 0;
};

class AudioBackend : public std::enable_shared_from_this<AudioBackend> {
public:
    virtual ~AudioBackend() = default;

    // Keeps the library up while it lives.
    class Hold {
    public:
        explicit Hold(std::shared_ptr<AudioBackend> backend);  // throws AudioError
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::shared_ptr<AudioBackend> backend_;
    };

    // All of these start the library when it is down; they throw AudioError on failure.
    std::vector<AudioDevice> devices();
    std::optional<int> default_input();
    std::optional<int> default_output();
    // Opens without starting: `rate` Hz, one channel, `frames_per_buffer` frames, the
    // device's default low latency. Throws AudioError when the device refuses.
    std::unique_ptr<AudioInput> open_input(int device, int rate, int frames_per_buffer);
    // `device` none: the default output device.
    std::unique_ptr<AudioOutput> open_output(std::optional<int> device, int rate, int frames_per_buffer);

    // Shuts the library down and starts it again so the device list is read anew; does
    // nothing while a stream is open or a Hold lives, nor while the library is up and its
    // device list cannot have changed (lib_devices_may_have_changed). Throws AudioError if the
    // start fails.
    void rescan();

    int holders() const;       // open streams and Holds
    bool initialized() const;

    // Serialises every library call except reads and writes of a started stream.
    std::recursive_mutex& lib_mutex() const { return mutex_; }

protected:
    // Library hooks; called with the backend's lock held.
    virtual void lib_initialize() = 0;  // throws AudioError
    virtual void lib_terminate() = 0;   // throws AudioError
    virtual std::vector<AudioDevice> lib_devices() = 0;
    virtual std::optional<int> lib_default_input() = 0;
    virtual std::optional<int> lib_default_output() = 0;
    virtual std::unique_ptr<AudioInput> lib_open_input(int device, int rate, int frames_per_buffer) = 0;
    virtual std::unique_ptr<AudioOutput> lib_open_output(std::optional<int> device, int rate,
                                                          int frames_per_buffer) = 0;
    // Whether a restart could list other devices than the running library does; by default
    // always.
    virtual bool lib_devices_may_have_changed() { return true; }

    // For the destructor of a backend: shuts the library down if it is up and nobody holds it.
    void shut_down();

private:
    void acquire();
    void release();
    void ensure_up();

    mutable std::recursive_mutex mutex_;
    int holders_ = 0;
    bool initialized_ = false;
};

// PortAudio.
std::shared_ptr<AudioBackend> make_portaudio_backend();

// The process-wide backend: PortAudio unless a test installed another.
std::shared_ptr<AudioBackend> audio_backend();
void set_audio_backend(std::shared_ptr<AudioBackend> backend);  // nullptr restores PortAudio

}  // namespace zuvo::platform
