#include "live/live_tasks.h"

#include <QRegularExpression>
#include <QWebSocket>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "live/gemini_worker.h"
#include "live/live_receive.h"
#include "live/live_sources.h"
#include "zuvo/next_turn.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

namespace {
const QString ZUVO_TASKS = QStringLiteral("[ZUVO]");
int to_ms(double seconds) { return std::max(0, int(seconds * 1000.0 + 0.5)); }

// A duration as the service writes it ("10s", "1.5s"); none for anything else.
std::optional<double> duration_seconds(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)s$"));
    const auto m = form.match(zuvo::qs(v.get<std::string>()));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toDouble();
}
}  // namespace

// ---- receive -------------------------------------------------------------------------------

RecvTask::RecvTask(LiveRun* run, std::unique_ptr<LiveReceiver> receiver) : LiveTask(run), receiver_(std::move(receiver)) {}

void RecvTask::start() {
    tool_handler_ = live_parts().handle_tool_call;
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setTimerType(Qt::PreciseTimer);
    connect(idle_, &QTimer::timeout, this, &RecvTask::on_idle);
    waiting_since_ = std::chrono::steady_clock::now();
    idle_->start(to_ms(run_->timing().recv_timeout));
    run_->set_close_sink([this](const LiveFailure& f) { on_closed(f); });
    run_->set_message_sink([this](const QByteArray& b) { on_message(b); });
    if (run_->closed()) on_closed(run_->close_failure());
}

// The timer runs from the start of a wait; when a message has come since, it only sleeps on
// until the wait that began with that message is over.
void RecvTask::on_idle() {
    const double limit = run_->timing().recv_timeout;
    const auto now = std::chrono::steady_clock::now();
    const double waited = std::chrono::duration<double>(now - waiting_since_).count();
    if (waited < limit) {
        idle_->start(std::max(1, int(std::ceil((limit - waited) * 1000.0))));
        return;
    }
    if (!run_->worker().running()) return finish();
    zuvo::log_line(ZUVO_TASKS, QStringLiteral("recv 90s timeout — session still alive, continuing"));
    waiting_since_ = now;
    idle_->start(to_ms(limit));
}

void RecvTask::cancel() {
    run_->set_message_sink({});
    run_->set_close_sink({});
    LiveTask::cancel();
}

void RecvTask::on_message(const QByteArray& payload) {
    if (finished()) return;
    if (!run_->worker().running()) return finish();
    waiting_since_ = std::chrono::steady_clock::now();
    if (payload.size() > MAX_SERVER_MESSAGE_BYTES)
        return finish(LiveFailure::make(QStringLiteral("ValueError"), QStringLiteral("server message too large")));
    // The model's audio, the bulk of what arrives, goes to the speaker without building its JSON.
    if (receiver_ && scan_audio_message(payload, parts_)) {
        try {
            if (receiver_->on_audio_parts(*run_, parts_)) return;
        } catch (const std::exception& e) {
            return finish(LiveFailure::make(QStringLiteral("ValueError"), zuvo::scrub_secrets(QString::fromUtf8(e.what()))));
        }
    }
    Json msg;
    try {
        msg = Json::parse(payload.constData(), payload.constData() + payload.size());
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        zuvo::log_line(QStringLiteral("[recv]"), text);
        emit run_->worker().sig_error_msg(QStringLiteral("Receive error: ") + zuvo::cut_chars(text, 60));
        return;
    }
    try {
        handle(msg);
    } catch (const std::exception& e) {
        return finish(LiveFailure::make(QStringLiteral("ValueError"), zuvo::scrub_secrets(QString::fromUtf8(e.what()))));
    }
    after_message();
}

void RecvTask::after_message() {
    if (go_away_waiting_ && !(receiver_ && receiver_->turn_open())) go_away_due();
}

void RecvTask::end_session() {
    if (session_ended_ || !receiver_) return;
    session_ended_ = true;
    try {
        receiver_->on_session_end(*run_);
    } catch (const std::exception& e) {
        zuvo::log_line(ZUVO_TASKS, QStringLiteral("turn record failed: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
}

void RecvTask::start_go_away(const Json& notice) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<double> left;
    if (notice.is_object() && notice.contains("timeLeft")) left = duration_seconds(notice["timeLeft"]);
    const double room = left ? *left - run_->timing().go_away_margin : 0.0;
    go_away_deadline_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(std::max(0.0, room)));
    go_away_timer_ = new QTimer(this);
    go_away_timer_->setSingleShot(true);
    go_away_timer_->setTimerType(Qt::PreciseTimer);
    connect(go_away_timer_, &QTimer::timeout, this, &RecvTask::go_away_due);
    go_away_timer_->start(to_ms(run_->timing().go_away_delay));
}

void RecvTask::go_away_due() {
    const auto now = std::chrono::steady_clock::now();
    if (receiver_ && receiver_->turn_open() && now < go_away_deadline_) {
        go_away_waiting_ = true;
        const double left = std::chrono::duration<double>(go_away_deadline_ - now).count();
        go_away_timer_->start(std::max(1, int(std::ceil(left * 1000.0))));
        return;
    }
    go_away_waiting_ = false;
    go_away_timer_->stop();
    run_->close(1000, QStringLiteral("goAway reconnect"));
}

void RecvTask::handle(const Json& msg) {
    if (!msg.is_object()) throw std::runtime_error("server message is not an object");
    GeminiWorker& w = run_->worker();
    if (msg.contains("toolCall") && msg["toolCall"].is_object()) {
        const Json& tc = msg["toolCall"];
        if (tc.contains("functionCalls") && tc["functionCalls"].is_array()) {
            for (const Json& call : tc["functionCalls"]) {
                if (!call.is_object()) continue;
                // Each call runs on its own once this message is done; the receive loop goes on.
                // The call is copied once, and shared by the copies of the task.
                std::optional<std::string> key;
                if (call.contains("id")) {
                    key = tool_call_key(call["id"]);
                    run_->open_calls.emplace(*key, false);
                }
                QPointer<LiveRun> run(run_);
                auto task = [run, call = std::make_shared<const Json>(call), handler = tool_handler_, key] {
                    if (!run) return;
                    if (key) {
                        // Cancelled before it started: not started, and answered with nothing.
                        const auto open = run->open_calls.find(*key);
                        if (open != run->open_calls.end() && open->second) {
                            run->open_calls.erase(open);
                            const QString name = call->contains("name") && (*call)["name"].is_string()
                                                     ? zuvo::qs((*call)["name"].get<std::string>())
                                                     : QString();
                            zuvo::log_line(ZUVO_TASKS, QStringLiteral("Tool call ") + name +
                                                           QStringLiteral(" cancelled before it started"));
                            return;
                        }
                    }
                    if (handler) handler(*run, *call);
                    else handle_tool_call(*run, *call);
                };
                if (!zuvo::at_next_turn(task)) QTimer::singleShot(0, run_, task);
            }
        }
    }
    if (msg.contains("toolCallCancellation") && msg["toolCallCancellation"].is_object()) {
        const Json& c = msg["toolCallCancellation"];
        if (c.contains("ids") && c["ids"].is_array())
            for (const Json& id : c["ids"]) {
                const auto open = run_->open_calls.find(tool_call_key(id));
                if (open != run_->open_calls.end()) open->second = true;
            }
    }
    if (msg.contains("sessionResumptionUpdate")) {
        const Json& u = msg["sessionResumptionUpdate"];
        if (u.is_object() && !u.empty() && u.contains("resumable") && u["resumable"].is_boolean() &&
            u["resumable"].get<bool>() && u.contains("newHandle") && u["newHandle"].is_string() &&
            !u["newHandle"].get<std::string>().empty())
            w.set_resume_handle(zuvo::qs(u["newHandle"].get<std::string>()));
    }
    if (msg.contains("goAway") && !run_->go_away) {
        run_->go_away = true;
        zuvo::log_line(ZUVO_TASKS, QStringLiteral("goAway: ") + zuvo::qs(zuvo::json_dumps(msg["goAway"])) +
                                 QStringLiteral(" — seamless reconnect"));
        start_go_away(msg["goAway"]);
    }
    if (msg.contains("serverContent") && msg["serverContent"].is_object() && !msg["serverContent"].empty() && receiver_)
        receiver_->on_server_content(*run_, msg["serverContent"]);
}

void RecvTask::on_closed(const LiveFailure& f) {
    if (finished()) return;
    if (f.close_code == 1007 || f.close_reason.contains(QLatin1String("CONTENT_TYPE_AUDIO"))) {
        zuvo::log_line(ZUVO_TASKS, QStringLiteral("Audio type error (1007) — graceful reconnect"));
        emit run_->worker().sig_warn_msg(QStringLiteral("Session refresh ho rahi hai — task continue karega..."));
    } else {
        zuvo::log_line(ZUVO_TASKS, QStringLiteral("Connection closed: ") + f.text);
        if (!run_->go_away && f.close_code != 1000 && f.close_code != 1001 && f.close_code != 1011)
            emit run_->worker().sig_error_msg(QStringLiteral("Connection closed: ") + QString::number(f.close_code));
    }
    finish(f);
}

// ---- keep-alive ----------------------------------------------------------------------------

KeepaliveTask::KeepaliveTask(LiveRun* run) : LiveTask(run) {}

void KeepaliveTask::start() {
    if (!run_->worker().running()) return finish();
    last_ping_ = zuvo::clock().monotonic();
    // Sleep, then check: the next sleep starts only after a check, so checks never come less
    // than one poll apart and a ping is never skipped for a check that came a hair early.
    poll_ = new QTimer(this);
    poll_->setSingleShot(true);
    poll_->setTimerType(Qt::PreciseTimer);
    connect(poll_, &QTimer::timeout, this, &KeepaliveTask::tick);
    poll_->start(to_ms(run_->timing().keepalive_poll));
}

void KeepaliveTask::tick() {
    GeminiWorker& w = run_->worker();
    const LiveTiming& t = run_->timing();
    const double now = zuvo::clock().monotonic();
    const double age = now - run_->session_start();
    const QString age_text = QString::number(qint64(age));
    if (age >= t.session_renew_after) {
        zuvo::log_line(ZUVO_TASKS, QStringLiteral("Session renewal at ") + age_text + QStringLiteral("s"));
        run_->close(1000, QStringLiteral("Session renewal"));
        return finish();
    }
    if (now - last_ping_ >= t.keepalive_interval) {
        auto ws = run_->socket();
        if (!ws || run_->closed() || ws->state() != QAbstractSocket::ConnectedState) {
            emit w.sig_error_msg(QStringLiteral("Connection lost — reconnecting"));
            return finish(run_->close_failure());
        }
        ws->ping();
        last_ping_ = now;
        zuvo::log_line(ZUVO_TASKS, QStringLiteral("♡ ping age=") + age_text + QStringLiteral("s"));
    }
    if (!w.running()) return finish();
    poll_->start(to_ms(t.keepalive_poll));
}

// ---- idle sender ---------------------------------------------------------------------------

IdleSendTask::IdleSendTask(LiveRun* run) : LiveTask(run) {}

void IdleSendTask::start() {
    if (!run_->worker().running()) return finish();
    run_->sender_wake = [this] {
        if (!finished() && !run_->worker().running()) finish();
    };
}

void IdleSendTask::cancel() {
    run_->sender_wake = nullptr;
    LiveTask::cancel();
}

// ---- speaker -------------------------------------------------------------------------------

namespace {

class DrainingSpeaker : public RunSpeaker {
public:
    DrainingSpeaker(std::shared_ptr<SpeakerQueue> aq, std::shared_ptr<std::atomic<bool>> stop)
        : state_(std::make_shared<State>()) {
        std::thread([aq, stop, state = state_] {
            while (!stop->load()) aq->get(0.05);
            std::lock_guard<std::mutex> l(state->m);
            state->done = true;
            state->cv.notify_all();
        }).detach();
    }
    bool wait_finished(double seconds) override {
        std::unique_lock<std::mutex> l(state_->m);
        return state_->cv.wait_for(l, std::chrono::duration<double>(seconds), [&] { return state_->done; });
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<RunSpeaker> start_draining_speaker(LiveRun& run) {
    return std::make_unique<DrainingSpeaker>(run.aq, run.stop);
}

}  // namespace ovix
#include "moc_live_tasks.cpp"
