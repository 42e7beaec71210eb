#include "live/live_send.h"

#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"

namespace ovix {

namespace {
const QString ZUVO_SEND = QStringLiteral("[ZUVO]");
// Frames handled in one go before the loop gets a turn (a backlog of stale frames).
constexpr int PASSES_PER_TURN = 64;
}  // namespace

Json audio_frame_msg(const QByteArray& pcm) {
    Json audio = Json::object();
    audio["mimeType"] = "audio/pcm;rate=16000";
    audio["data"] = pcm.toBase64().toStdString();
    Json input = Json::object();
    input["audio"] = std::move(audio);
    return Json{{"realtimeInput", std::move(input)}};
}

Json audio_end_msg() { return Json{{"realtimeInput", Json{{"audioStreamEnd", true}}}}; }

Json image_frame_msg(const QString& b64_jpeg) {
    Json video = Json::object();
    video["mimeType"] = "image/jpeg";
    video["data"] = b64_jpeg.toStdString();
    Json input = Json::object();
    input["video"] = std::move(video);
    return Json{{"realtimeInput", std::move(input)}};
}

SendTask::SendTask(LiveRun* run) : LiveTask(run) {}

// The task dies with its run (its parent), whose wake-up function goes with it.
SendTask::~SendTask() = default;

void SendTask::start() {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        set_idle(false);
        run_passes();
    });
    run_->sender_wake = [this] { wake(); };
    timer_->start(0);
}

void SendTask::cancel() {
    run_->sender_wake = nullptr;
    set_idle(false);
    LiveTask::cancel();
}

void SendTask::wake() {
    if (finished() || !idle_ || in_passes_) return;
    timer_->stop();
    set_idle(false);
    run_passes();
}

void SendTask::set_idle(bool on) {
    idle_ = on;
    run_->worker().set_sender_asleep(on);
}

void SendTask::wait(double seconds) {
    if (finished()) return;
    timer_->start(std::max(0, int(seconds * 1000.0 + 0.5)));
}

void SendTask::run_passes() {
    if (finished()) return;
    in_passes_ = true;
    double delay = 0;
    int n = 0;
    bool more = true;
    while (more && n++ < PASSES_PER_TURN) more = pass(&delay);
    in_passes_ = false;
    if (finished()) return;
    if (more) {
        wait(0);  // a backlog: the loop gets a turn first
    } else if (delay < 0) {
        set_idle(true);  // nothing queued: a new frame or the worker's stop wakes the task
    } else {
        wait(delay);
    }
}

bool SendTask::pass(double* delay) {
    GeminiWorker& w = run_->worker();
    if (!w.running()) {
        finish();
        return false;
    }

    // At most one image per pass.
    if (auto sq = w.screen_queue()) {
        if (auto img = sq->get_nowait()) {
            QString err;
            bool closed = false;
            if (!run_->send(image_frame_msg(*img), &err, &closed)) {
                if (closed) {
                    finish();
                    return false;
                }
                zuvo::log_line(ZUVO_SEND, QStringLiteral("Screen frame skip: ") + err);
            }
        }
    }

    std::optional<MicFrame> frame;
    try {
        if (auto mq = w.mic_queue()) frame = mq->get_nowait();
    } catch (...) {
        frame.reset();
    }
    if (!frame) {
        *delay = -1;  // wait for a wake-up
        return false;
    }

    if (!w.mic_on()) {
        gate_.mic_off();
        return true;
    }

    SpeechGate::Input in;
    in.now = zuvo::clock().wall();
    in.bot_audio_until = w._bot_audio_until();
    in.silence_rms = SILENCE_RMS.load();
    in.silence_frames = SILENCE_FRAMES;
    switch (gate_.on_frame(*frame, in, *this)) {
    case GateStep::next:
        return true;
    case GateStep::busy_wait:
        *delay = run_->timing().audio_busy_wait;
        return false;
    case GateStep::end_task:
        finish();
        return false;
    }
    return true;
}

SendResult SendTask::send_msg(const Json& msg) {
    QString err;
    bool closed = false;
    if (run_->send(msg, &err, &closed)) return SendResult::ok;
    if (closed) return SendResult::closed;
    if (err.contains(QLatin1String("CONTENT_TYPE_AUDIO"))) return SendResult::busy;
    return SendResult::failed;
}

SendResult SendTask::send_audio(const QByteArray& pcm) { return send_msg(audio_frame_msg(pcm)); }
SendResult SendTask::send_audio_end() { return send_msg(audio_end_msg()); }

void SendTask::status(const QString& key, const QString& label) { emit run_->worker().sig_status(key, label); }

}  // namespace ovix
#include "moc_live_send.cpp"
