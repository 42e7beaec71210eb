#pragma once
// The sender's speech detector: decides which microphone frames reach the model, starts an
// utterance on the second loud frame in a row with up to 80 ms of lead-in, and ends it with
// the end-of-audio-stream message after a run of quiet frames. While the assistant's audio
// plays (and a short tail after it) the threshold is raised (echo guard).
#include <QByteArray>
#include <QString>
#include <deque>

#include "audio/mic_capture.h"

namespace ovix {

// How one send went. `busy`: the service refused audio ("CONTENT_TYPE_AUDIO" in its text).
enum class SendResult { ok, closed, busy, failed };

// Where the detector's output goes: the session's socket and status signal.
class SpeechSink {
public:
    virtual ~SpeechSink() = default;
    virtual SendResult send_audio(const QByteArray& pcm) = 0;  // one audio-frame message
    virtual SendResult send_audio_end() = 0;                   // the end-of-audio-stream message
    virtual void status(const QString& key, const QString& label) = 0;
};

// What the send loop does after a frame.
enum class GateStep {
    next,       // take the next frame
    end_task,   // the send task ends
    busy_wait,  // wait 0.2 s, then the next frame
};

constexpr double ECHO_TAIL_S = 0.35;
constexpr double ECHO_FACTOR = 1.8;
constexpr int MIN_FRAMES_FOR_END = 5;
constexpr int PREROLL_FRAMES = 5;
constexpr double BUSY_WAIT_S = 0.2;

// True while the assistant's queued audio plays, and for the tail after it.
bool bot_talking(double now, double bot_audio_until);
// The level at and above which a frame is loud.
double speech_threshold(double silence_rms, bool bot_talking);

class SpeechGate {
public:
    struct Input {
        double now = 0.0;              // wall clock
        double bot_audio_until = 0.0;  // _bot_audio_until
        double silence_rms = 35.0;     // SILENCE_RMS
        int silence_frames = 16;       // SILENCE_FRAMES
    };

    // One frame taken while the microphone is on.
    GateStep on_frame(const MicFrame& frame, const Input& in, SpeechSink& sink);
    // A frame taken while the microphone is off: the utterance is abandoned without an end
    // message; the loud-frame count and the lead-in survive.
    void mic_off();

    bool was_live() const { return was_live_; }
    int speech_confirm() const { return speech_confirm_; }
    int silent() const { return silent_; }
    int frames_sent() const { return frames_sent_; }
    int preroll_size() const { return int(preroll_.size()); }

private:
    bool was_live_ = false;
    int speech_confirm_ = 0;
    int silent_ = 0;
    int frames_sent_ = 0;
    std::deque<QByteArray> preroll_;
};

}  // namespace ovix
