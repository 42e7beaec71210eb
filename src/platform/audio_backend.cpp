#include "zuvo/audio.h"

#include <mutex>

namespace zuvo::platform {

namespace {

// Streams keep the library up until they are closed; start, stop and close go through the
// backend's lock, reads and writes do not.
class HeldInput : public AudioInput {
public:
    HeldInput(std::shared_ptr<AudioBackend> backend, std::unique_ptr<AudioInput> inner)
        : hold_(backend), backend_(std::move(backend)), inner_(std::move(inner)) {}
    ~HeldInput() override {
        std::lock_guard<std::recursive_mutex> lock(backend_->lib_mutex());
        inner_.reset();
    }
    void start() override {
        std::lock_guard<std::recursive_mutex> lock(backend_->lib_mutex());
        inner_->start();
    }
    void read(int16_t* out, int frames) override { inner_->read(out, frames); }
    void stop() override {
        std::lock_guard<std::recursive_mutex> lock(backend_->lib_mutex());
        inner_->stop();
    }

private:
    AudioBackend::Hold hold_;
    std::shared_ptr<AudioBackend> backend_;
    std::unique_ptr<AudioInput> inner_;
};

class HeldOutput : public AudioOutput {
public:
    HeldOutput(std::shared_ptr<AudioBackend> backend, std::unique_ptr<AudioOutput> inner)
        : hold_(backend), backend_(std::move(backend)), inner_(std::move(inner)) {}
    ~HeldOutput() override {
        std::lock_guard<std::recursive_mutex> lock(backend_->lib_mutex());
        inner_.reset();
    }
    void start() override {
        std::lock_guard<std::recursive_mutex> lock(backend_->lib_mutex());
        inner_->start();
    }
    void write(const float* samples, int frames) override { inner_->write(samples, frames); }
    void stop() override {
        std::lock_guard<std::recursive_mutex> lock(backend_->lib_mutex());
        inner_->stop();
    }

private:
    AudioBackend::Hold hold_;
    std::shared_ptr<AudioBackend> backend_;
    std::unique_ptr<AudioOutput> inner_;
};

std::mutex g_backend_mutex;
std::shared_ptr<AudioBackend> g_backend;
std::shared_ptr<AudioBackend> g_portaudio;

}  // namespace

AudioBackend::Hold::Hold(std::shared_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    backend_->acquire();
}

AudioBackend::Hold::~Hold() { backend_->release(); }

void AudioBackend::ensure_up() {
    if (initialized_) return;
    lib_initialize();
    initialized_ = true;
}

void AudioBackend::acquire() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensure_up();
    ++holders_;
}

void AudioBackend::release() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (holders_ > 0) --holders_;
}

std::vector<AudioDevice> AudioBackend::devices() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensure_up();
    return lib_devices();
}

std::optional<int> AudioBackend::default_input() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensure_up();
    return lib_default_input();
}

std::optional<int> AudioBackend::default_output() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensure_up();
    return lib_default_output();
}

std::unique_ptr<AudioInput> AudioBackend::open_input(int device, int rate, int frames_per_buffer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensure_up();
    auto inner = lib_open_input(device, rate, frames_per_buffer);
    if (!inner) throw AudioError("input stream did not open");
    return std::make_unique<HeldInput>(shared_from_this(), std::move(inner));
}

std::unique_ptr<AudioOutput> AudioBackend::open_output(std::optional<int> device, int rate,
                                                       int frames_per_buffer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ensure_up();
    auto inner = lib_open_output(device, rate, frames_per_buffer);
    if (!inner) throw AudioError("output stream did not open");
    return std::make_unique<HeldOutput>(shared_from_this(), std::move(inner));
}

void AudioBackend::rescan() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (holders_ > 0) return;
    if (initialized_) {
        if (!lib_devices_may_have_changed()) return;  // a restart would read the same list
        lib_terminate();  // on failure the library stays as it was
        initialized_ = false;
    }
    ensure_up();
}

int AudioBackend::holders() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return holders_;
}

bool AudioBackend::initialized() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialized_;
}

void AudioBackend::shut_down() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!initialized_ || holders_ > 0) return;
    try {
        lib_terminate();
    } catch (...) {
        // the library is left as is; the next use initialises it again
    }
    initialized_ = false;
}

std::shared_ptr<AudioBackend> audio_backend() {
    std::lock_guard<std::mutex> lock(g_backend_mutex);
    if (g_backend) return g_backend;
    if (!g_portaudio) g_portaudio = make_portaudio_backend();
    return g_portaudio;
}

void set_audio_backend(std::shared_ptr<AudioBackend> backend) {
    std::lock_guard<std::mutex> lock(g_backend_mutex);
    g_backend = std::move(backend);
}

}  // namespace zuvo::platform
