#pragma once
// The sending task of a run: microphone frames through the speech detector, the end of each
// utterance, and queued screen or camera images, up to the model over the run's socket.
#include <QTimer>

#include "audio/speech_gate.h"
#include "live/live_run.h"

namespace ovix {

// The three upstream messages.
Json audio_frame_msg(const QByteArray& pcm);
Json audio_end_msg();
Json image_frame_msg(const QString& b64_jpeg);

class SendTask : public LiveTask, private SpeechSink {
    Q_OBJECT
public:
    explicit SendTask(LiveRun* run);
    ~SendTask() override;
    void start() override;
    void cancel() override;

    const SpeechGate& gate() const { return gate_; }

private:
    // Passes until there is nothing to do; then sleeps until input arrives or the worker stops.
    void run_passes();
    // One pass; false when the task has to wait (`delay` seconds, < 0 until woken) or has ended.
    bool pass(double* delay);
    void wait(double seconds);
    void wake();
    void set_idle(bool on);

    SendResult send_audio(const QByteArray& pcm) override;
    SendResult send_audio_end() override;
    void status(const QString& key, const QString& label) override;
    SendResult send_msg(const Json& msg);

    SpeechGate gate_;
    QTimer* timer_ = nullptr;
    bool idle_ = false;  // waiting for input (a wake-up may cut the wait short)
    bool in_passes_ = false;
};

}  // namespace ovix
