#pragma once
// Fake audio backend: a microphone that plays a WAV file (or samples) and a speaker that
// records every write with its time stamp. Devices, failures and pacing are scripted.
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zuvo/audio.h"

namespace zuvo::test {

struct Wav {
    int rate = 0;
    std::vector<int16_t> samples;
};
// Reads a mono 16-bit PCM WAV file; throws std::runtime_error.
Wav read_wav(const QString& path);
// Speaks `text` with espeak-ng into a mono 16-bit WAV at `rate` Hz (resampled with sox).
// Returns false when the tools are missing or fail.
bool make_speech_wav(const QString& text, const QString& path, int rate = 16000);

class FakeAudio : public platform::AudioBackend {
public:
    struct Input {
        std::vector<int16_t> samples;  // played once, then silence for ever
        int rate = 16000;              // opening at another rate fails, as a real device would
        bool refuse_open = false;
        int fail_reads_after = -1;     // reads that succeed on each open stream before all fail
        std::string read_error = "Unanticipated host error";
        double frame_period = 0.0;     // seconds one read of the samples takes
        double idle_period = 0.002;    // seconds one read of the silence after them takes
    };
    struct Written {
        double t = 0.0;  // steady clock, seconds
        int stream = 0;  // which output stream, counted from 1
        std::vector<float> samples;
    };

    static std::shared_ptr<FakeAudio> create() { return std::shared_ptr<FakeAudio>(new FakeAudio); }

    // Devices, in index order; returns the new index.
    int add_device(const std::string& name, int inputs, int outputs, double rate = 44100.0);
    void set_input(int device, Input input);
    void set_wav_input(int device, const QString& wav_path);  // throws if the file is unreadable
    void set_default_input(std::optional<int> d);
    void set_default_output(std::optional<int> d);
    // Reads on streams of this device fail from now on ("Device unavailable").
    void unplug(int device);
    void fail_device_queries(bool on);
    void fail_output_opens(int n);  // the next n output opens fail
    void fail_write(int n);         // the n-th write from now fails (1 = the next one)
    void fail_every_write(bool on);
    // While blocked, writes wait (they are released by unblock_writes or by stopping the stream).
    void block_writes(bool on);
    void set_write_pacing(double factor);  // sleeps factor × the written audio's length
    // Tells restarts whether the device list may have changed, as a system's watch of its
    // device sources would: only after add_device or unplug since the last start. Off: always.
    void watch_devices(bool on);

    std::vector<Written> writes() const;
    size_t write_count() const;
    std::vector<float> played() const;      // every written sample in order
    std::vector<std::string> events() const;
    int inits() const;
    int terminates() const;
    // Library shut-downs that happened while a stream was still open (never allowed).
    int unsafe_terminates() const;
    int open_outputs() const;
    int open_inputs() const;
    int input_reads() const;  // reads on every input stream so far
    bool wait_writes(size_t n, int timeout_ms = 5000) const;
    bool wait_event(const std::string& event, int timeout_ms = 5000) const;

protected:
    FakeAudio() = default;
    void lib_initialize() override;
    void lib_terminate() override;
    std::vector<platform::AudioDevice> lib_devices() override;
    std::optional<int> lib_default_input() override;
    std::optional<int> lib_default_output() override;
    std::unique_ptr<platform::AudioInput> lib_open_input(int device, int rate, int frames_per_buffer) override;
    std::unique_ptr<platform::AudioOutput> lib_open_output(std::optional<int> device, int rate,
                                                            int frames_per_buffer) override;
    bool lib_devices_may_have_changed() override;

private:
    friend class FakeInputStream;
    friend class FakeOutputStream;
    void event(const std::string& e);

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<platform::AudioDevice> devices_;
    std::vector<Input> inputs_;
    std::vector<bool> unplugged_;
    std::optional<int> default_in_, default_out_;
    bool fail_queries_ = false;
    int fail_output_opens_ = 0;
    int fail_write_countdown_ = 0;
    bool fail_every_write_ = false;
    bool block_writes_ = false;
    double write_pacing_ = 0.0;
    bool up_ = false;
    bool watch_ = false, changed_since_init_ = true;
    int inits_ = 0, terminates_ = 0, unsafe_terminates_ = 0;
    int open_in_ = 0, open_out_ = 0, out_streams_ = 0, input_reads_ = 0;
    std::vector<Written> writes_;
    std::vector<std::string> events_;
};

}  // namespace zuvo::test
