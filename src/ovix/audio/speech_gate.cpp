#include "audio/speech_gate.h"

#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

bool bot_talking(double now, double bot_audio_until) { return now < bot_audio_until + ECHO_TAIL_S; }

double speech_threshold(double silence_rms, bool talking) { return silence_rms * (talking ? ECHO_FACTOR : 1.0); }

void SpeechGate::mic_off() {
    was_live_ = false;
    silent_ = 0;
    frames_sent_ = 0;
}

GateStep SpeechGate::on_frame(const MicFrame& frame, const Input& in, SpeechSink& sink) {
    const QString tag = QStringLiteral("[ZUVO]");
    const double threshold = speech_threshold(in.silence_rms, bot_talking(in.now, in.bot_audio_until));
    const bool is_speech = frame.rms >= threshold;

    preroll_.push_back(frame.pcm);
    while (int(preroll_.size()) > PREROLL_FRAMES) preroll_.pop_front();

    if (is_speech) {
        silent_ = 0;
        ++speech_confirm_;
        if (speech_confirm_ >= 2 && !was_live_) {
            was_live_ = true;
            frames_sent_ = 0;
            sink.status(QStringLiteral("listening"), QStringLiteral("LISTENING"));
            for (size_t i = 0; i + 1 < preroll_.size(); ++i) {
                const SendResult r = sink.send_audio(preroll_[i]);
                if (r == SendResult::closed) return GateStep::end_task;
                if (r != SendResult::ok) break;
                ++frames_sent_;
            }
        } else if (speech_confirm_ < 2) {
            return GateStep::next;
        }
        switch (sink.send_audio(frame.pcm)) {
        case SendResult::ok:
            ++frames_sent_;
            return GateStep::next;
        case SendResult::busy:
            zuvo::log_line(tag, QStringLiteral("Audio chunk skipped — model busy"));
            return GateStep::busy_wait;
        case SendResult::closed:
        case SendResult::failed:
            return GateStep::end_task;
        }
        return GateStep::next;
    }

    speech_confirm_ = 0;
    if (!was_live_) return GateStep::next;
    ++silent_;
    if (sink.send_audio(frame.pcm) == SendResult::closed) return GateStep::end_task;
    if (silent_ < in.silence_frames) return GateStep::next;

    was_live_ = false;
    if (frames_sent_ < MIN_FRAMES_FOR_END) {
        zuvo::log_line(tag, QStringLiteral("audioStreamEnd SKIPPED — sirf %1 frames bheje (noise, not speech)")
                                .arg(frames_sent_));
        frames_sent_ = 0;
        return GateStep::next;
    }
    sink.status(QStringLiteral("thinking"), QStringLiteral("THINKING..."));
    zuvo::log_line(tag, QStringLiteral("audioStreamEnd — %1 frames, silence %2, rms=")
                            .arg(frames_sent_)
                            .arg(silent_) +
                            zuvo::qs(zuvo::format_fixed(frame.rms, 1)));
    frames_sent_ = 0;
    switch (sink.send_audio_end()) {
    case SendResult::ok:
        return GateStep::next;
    case SendResult::busy:
        zuvo::log_line(tag, QStringLiteral("audioStreamEnd skipped — model busy"));
        return GateStep::next;
    case SendResult::closed:
    case SendResult::failed:
        return GateStep::end_task;
    }
    return GateStep::next;
}

}  // namespace ovix
