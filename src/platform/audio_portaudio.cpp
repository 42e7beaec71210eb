// PortAudio backend: blocking streams, no callbacks. PortAudio (and with it ALSA and JACK) is
// opened when the backend is first initialised, so a start that plays and records nothing maps
// none of it.
#include "zuvo/audio.h"

#include <portaudio.h>

#include "zuvo/audio_sources.h"
#include "zuvo/library_beside.h"

#include <QLibrary>
#include <string>

namespace zuvo::platform {

namespace {

#define ZUVO_PA_ENTRIES(X)                                                                                         \
    X(Pa_Initialize) X(Pa_Terminate) X(Pa_GetErrorText) X(Pa_GetLastHostErrorInfo) X(Pa_GetDeviceCount)           \
    X(Pa_GetDeviceInfo) X(Pa_GetDefaultInputDevice) X(Pa_GetDefaultOutputDevice) X(Pa_OpenStream)                 \
    X(Pa_CloseStream) X(Pa_StartStream) X(Pa_StopStream) X(Pa_IsStreamStopped) X(Pa_ReadStream) X(Pa_WriteStream)

// PortAudio's entries, from the library opened on first use.
struct PortAudioApi {
#define ZUVO_PA_MEMBER(f) decltype(&::f) f = nullptr;
    ZUVO_PA_ENTRIES(ZUVO_PA_MEMBER)
#undef ZUVO_PA_MEMBER
    QString problem;  // why the library could not be opened
};

#ifdef __linux__
// JACK's client entry in front of libjack (libzuvo_jack_gate beside this library), loaded into the
// global scope before PortAudio so that PortAudio's calls bind to it. Without it JACK is asked as
// before.
using JackGateFn = void (*)(int);
JackGateFn jack_gate = nullptr;

void load_jack_gate() {
    static QLibrary lib(libraries_folder() + QStringLiteral("/libzuvo_jack_gate"));
    lib.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (lib.load()) jack_gate = reinterpret_cast<JackGateFn>(lib.resolve("zuvo_jack_gate_server_running"));
}
#else
void load_jack_gate() {}
#endif

const PortAudioApi& pa() {
    static const PortAudioApi api = [] {
        load_jack_gate();
        PortAudioApi a;
        QString why;
#define ZUVO_PA_LOAD(f)                                                                                             \
    if (why.isEmpty())                                                                                             \
        a.f = reinterpret_cast<decltype(&::f)>(system_library_entry(QStringLiteral("portaudio"), 2, #f, &why));
        ZUVO_PA_ENTRIES(ZUVO_PA_LOAD)
#undef ZUVO_PA_LOAD
        a.problem = why;
        return a;
    }();
    if (!api.problem.isEmpty()) throw AudioError("PortAudio not loaded: " + zuvo::u8(api.problem));
    return api;
}

std::string pa_text(PaError err) {
    std::string text = pa().Pa_GetErrorText(err);
    if (err == paUnanticipatedHostError) {
        const PaHostErrorInfo* info = pa().Pa_GetLastHostErrorInfo();
        if (info && info->errorText && *info->errorText) text += std::string(": ") + info->errorText;
    }
    return text;
}

void check(PaError err) {
    if (err < 0) throw AudioError(pa_text(err));
}

const PaDeviceInfo* device_info(int device) {
    const int count = pa().Pa_GetDeviceCount();
    if (count < 0) throw AudioError(pa_text(count));
    if (device < 0 || device >= count) throw AudioError("Invalid device " + std::to_string(device));
    const PaDeviceInfo* info = pa().Pa_GetDeviceInfo(device);
    if (!info) throw AudioError("Invalid device " + std::to_string(device));
    return info;
}

#ifdef __linux__
// ALSA and JACK print many lines on stderr whenever PortAudio probes for devices (a machine
// without a sound card or a JACK server prints some sixty per start); their own handlers
// silence them. Both libraries come with PortAudio, so their functions are looked up in it.
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}
void jack_quiet(const char*) {}

void silence_library_chatter() {
    static const bool done = [] {
        using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using JackHandler = void (*)(const char*);
        const auto entry = [](const char* name) { return system_library_entry(QStringLiteral("portaudio"), 2, name); };
        if (void* f = entry("snd_lib_error_set_handler")) reinterpret_cast<int (*)(AlsaHandler)>(f)(&alsa_quiet);
        if (void* f = entry("jack_set_error_function")) reinterpret_cast<void (*)(JackHandler)>(f)(&jack_quiet);
        if (void* f = entry("jack_set_info_function")) reinterpret_cast<void (*)(JackHandler)>(f)(&jack_quiet);
        return true;
    }();
    (void)done;
}
#else
void silence_library_chatter() {}
#endif

class PaInput : public AudioInput {
public:
    explicit PaInput(PaStream* stream) : stream_(stream) {}
    ~PaInput() override { pa().Pa_CloseStream(stream_); }
    void start() override { check(pa().Pa_StartStream(stream_)); }
    void read(int16_t* out, int frames) override {
        const PaError err = pa().Pa_ReadStream(stream_, out, static_cast<unsigned long>(frames));
        if (err != paNoError && err != paInputOverflowed) throw AudioError(pa_text(err));
    }
    void stop() override {
        if (pa().Pa_IsStreamStopped(stream_) == 1) return;
        check(pa().Pa_StopStream(stream_));
    }

private:
    PaStream* stream_;
};

class PaOutput : public AudioOutput {
public:
    explicit PaOutput(PaStream* stream) : stream_(stream) {}
    ~PaOutput() override { pa().Pa_CloseStream(stream_); }
    void start() override { check(pa().Pa_StartStream(stream_)); }
    void write(const float* samples, int frames) override {
        const PaError err = pa().Pa_WriteStream(stream_, samples, static_cast<unsigned long>(frames));
        if (err != paNoError && err != paOutputUnderflowed) throw AudioError(pa_text(err));
    }
    void stop() override {
        if (pa().Pa_IsStreamStopped(stream_) == 1) return;
        check(pa().Pa_StopStream(stream_));
    }

private:
    PaStream* stream_;
};

class PortAudioBackend : public AudioBackend {
public:
    ~PortAudioBackend() override { shut_down(); }

protected:
    void lib_initialize() override {
        pa();  // opens the library, or says why it cannot
        silence_library_chatter();
        sources_.mark();  // before the library reads them: a change meanwhile shows next time
#ifdef __linux__
        // JACK is only entered while a server runs (its metadata store can hang a client otherwise).
        if (jack_gate) jack_gate(sources_.jack_server_seen() ? 1 : 0);
#endif
        check(pa().Pa_Initialize());
    }
    bool lib_devices_may_have_changed() override { return sources_.changed(); }
    void lib_terminate() override { check(pa().Pa_Terminate()); }

    std::vector<AudioDevice> lib_devices() override {
        const int count = pa().Pa_GetDeviceCount();
        if (count < 0) throw AudioError(pa_text(count));
        std::vector<AudioDevice> out;
        for (int i = 0; i < count; ++i) {
            const PaDeviceInfo* info = pa().Pa_GetDeviceInfo(i);
            if (!info) continue;
            AudioDevice d;
            d.index = i;
            d.name = info->name ? info->name : "";
            d.max_input_channels = info->maxInputChannels;
            d.max_output_channels = info->maxOutputChannels;
            d.default_sample_rate = info->defaultSampleRate;
            out.push_back(std::move(d));
        }
        return out;
    }

    std::optional<int> lib_default_input() override {
        const PaDeviceIndex d = pa().Pa_GetDefaultInputDevice();
        if (d == paNoDevice) return std::nullopt;
        return int(d);
    }

    std::optional<int> lib_default_output() override {
        const PaDeviceIndex d = pa().Pa_GetDefaultOutputDevice();
        if (d == paNoDevice) return std::nullopt;
        return int(d);
    }

    std::unique_ptr<AudioInput> lib_open_input(int device, int rate, int frames_per_buffer) override {
        const PaDeviceInfo* info = device_info(device);
        PaStreamParameters p{};
        p.device = device;
        p.channelCount = 1;
        p.sampleFormat = paInt16;
        p.suggestedLatency = info->defaultLowInputLatency;
        PaStream* stream = nullptr;
        check(pa().Pa_OpenStream(&stream, &p, nullptr, rate, static_cast<unsigned long>(frames_per_buffer),
                            paNoFlag, nullptr, nullptr));
        return std::make_unique<PaInput>(stream);
    }

    std::unique_ptr<AudioOutput> lib_open_output(std::optional<int> device, int rate,
                                                  int frames_per_buffer) override {
        int index = 0;
        if (device) {
            index = *device;
        } else {
            const PaDeviceIndex d = pa().Pa_GetDefaultOutputDevice();
            if (d == paNoDevice) throw AudioError("No default output device");
            index = d;
        }
        const PaDeviceInfo* info = device_info(index);
        PaStreamParameters p{};
        p.device = index;
        p.channelCount = 1;
        p.sampleFormat = paFloat32;
        p.suggestedLatency = info->defaultLowOutputLatency;
        PaStream* stream = nullptr;
        check(pa().Pa_OpenStream(&stream, nullptr, &p, rate, static_cast<unsigned long>(frames_per_buffer),
                            paNoFlag, nullptr, nullptr));
        return std::make_unique<PaOutput>(stream);
    }

private:
    AudioSourceWatch sources_{system_audio_sources()};
};

}  // namespace

std::shared_ptr<AudioBackend> make_portaudio_backend() { return std::make_shared<PortAudioBackend>(); }

}  // namespace zuvo::platform
