#include "live/live_audio.h"

#include <QPointer>

#include "live/gemini_worker.h"
#include "live/live_send.h"
#include "live/live_settings.h"

namespace ovix {

namespace {

class AudioRunSpeaker : public RunSpeaker {
public:
    explicit AudioRunSpeaker(std::unique_ptr<Speaker> speaker) : speaker_(std::move(speaker)) {}
    bool wait_finished(double seconds) override { return speaker_->finish(seconds); }

private:
    std::unique_ptr<Speaker> speaker_;
};

}  // namespace

LiveParts audio_live_parts(std::shared_ptr<zuvo::platform::AudioBackend> backend, LiveAudioTiming timing) {
    LiveParts parts;
    parts.start_mic_thread = [backend, timing](GeminiWorker& w) {
        auto b = backend ? backend : zuvo::platform::audio_backend();
        GeminiWorker* worker = &w;  // the worker joins this thread before it goes
        MicHooks hooks;
        hooks.running = [worker] { return worker->running(); };
        hooks.mic_on = [worker] { return worker->mic_on(); };
        hooks.gain = [] { return MIC_GAIN.load(); };
        hooks.device = [] { return MIC_DEVICE.get(); };
        hooks.energy = [worker](double level) { emit worker->sig_energy(level); };
        hooks.error = [worker](const QString& text) { emit worker->sig_error_msg(text); };
        hooks.queued = [worker] { worker->wake_sender(); };
        hooks.rate = MIC_RATE;
        hooks.frames = FRAMES;
        auto capture = std::make_shared<MicCapture>(b, w.mic_queue(), std::move(hooks), timing.mic);
        w.keep_mic_thread(capture, [c = capture.get()] { c->wake(); });
        capture->start();
    };
    parts.start_speaker = [backend, timing](LiveRun& run) -> std::unique_ptr<RunSpeaker> {
        SpeakerConfig config;
        config.rate = SPK_RATE;
        config.buf_ms = AUDIO_BUF_MS;
        config.device = SPK_DEVICE.get();
        config.wait = timing.speaker_wait;
        config.reopen_pause = timing.speaker_reopen_pause;
        auto speaker = std::make_unique<Speaker>(backend ? backend : zuvo::platform::audio_backend(), run.aq, config);
        speaker->start();
        return std::make_unique<AudioRunSpeaker>(std::move(speaker));
    };
    parts.make_send_task = [](LiveRun& run) -> LiveTask* { return new SendTask(&run); };
    return parts;
}

}  // namespace ovix
