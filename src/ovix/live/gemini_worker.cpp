#include "live/gemini_worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QWebSocket>
#include <cmath>
#include <cstdio>

#include "live/conversation_memory.h"
#include "live/live_dispatcher.h"
#include "live/live_setup.h"
#include "live/live_sources.h"
#include "live/live_receive.h"
#include "live/live_tasks.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo/thread_timing.h"

namespace ovix {

namespace {
const QString ZUVO_WORKER = QStringLiteral("[ZUVO]");
double mono() { return zuvo::clock().monotonic(); }
double wall() { return zuvo::clock().wall(); }
int ms(double seconds) { return std::max(0, int(seconds * 1000.0 + 0.5)); }
}  // namespace

class LiveThread : public QThread {
public:
    explicit LiveThread(GeminiWorker* w) : worker_(w) {}

protected:
    void run() override {
        zuvo::platform::prefer_prompt_wakeups();  // a chunk, a frame or a tool call is handled at once
        worker_->_run();
    }

private:
    GeminiWorker* worker_;
};

GeminiWorker::GeminiWorker() : prompt_(live_persona_prompt()) {}

GeminiWorker::~GeminiWorker() {
    running_ = false;
    wake_sender();
    wake_mic();
    if (thread_) {
        thread_->wait();  // only reached when a started worker is deleted instead of released
        delete thread_;
    }
    std::atomic_store(&mic_thread_, std::shared_ptr<MicThread>());  // ends and joins the microphone thread
}

void GeminiWorker::keep_mic_thread(std::shared_ptr<void> owner, std::function<void()> wake) {
    std::atomic_store(&mic_thread_, std::make_shared<MicThread>(MicThread{std::move(owner), std::move(wake)}));
}

void GeminiWorker::wake_mic() {
    if (const auto m = std::atomic_load(&mic_thread_))
        if (m->wake) m->wake();
}

void GeminiWorker::set_mic(bool on) { mic_on_ = on; }
void GeminiWorker::stop() {
    running_ = false;
    wake_sender();  // the idle sender and a waiting microphone thread sleep until woken
    wake_mic();
}

void GeminiWorker::set_prompt(const QString& p) {
    prompt_.set(zuvo_names(p));
    resume_handle_.set(std::nullopt);
}

void GeminiWorker::reset_greet() { greeted_once_ = false; }

void GeminiWorker::set_listen_mode(const QString& mode) {
    listen_mode_.set(mode);
    awake_until_ = 0.0;
}

Json GeminiWorker::info() const {
    Json out = Json::object();
    out["num"] = session_num_.load();
    if (!std::atomic_load(&ws_)) {
        out["uptime"] = "disconnected";
    } else {
        const double started = session_started_.load();
        const qint64 secs = started == 0.0 ? 0 : qint64(std::max(0.0, mono() - started));
        out["uptime"] = zuvo::u8(QStringLiteral("%1m %2s").arg(secs / 60).arg(secs % 60));
    }
    const auto handle = resume_handle_.get();
    out["resumable"] = handle.has_value() && !handle->isEmpty();
    const LiveModel* m = live_model(LIVE_MODEL_KEY.get());
    out["model"] = m ? zuvo::u8(m->label) : std::string();
    out["endpoint"] = m ? zuvo::u8(m->api_version) : std::string();
    out["has_key"] = !live_api_key().isEmpty();
    return out;
}

std::shared_ptr<QWebSocket> GeminiWorker::get_ws() const { return std::atomic_load(&ws_); }
std::shared_ptr<LiveLoop> GeminiWorker::get_loop() const { return std::atomic_load(&loop_); }

void GeminiWorker::reconnect() {
    auto loop = get_loop();
    if (!get_ws() || !loop) return;
    loop->submit([this] { _force_close(); });
}

void GeminiWorker::_force_close() {
    if (auto run = current_run()) run->close(1000, QString());
}

bool GeminiWorker::send_text(const QString& text) {
    awake_until_ = wall() + 30.0;
    auto loop = get_loop();
    if (!get_ws() || !loop) return false;
    const QByteArray data = _enc(text_turn(text));
    loop->submit([this, data] { _safe_send(data); });
    return true;
}

void GeminiWorker::_safe_send(const QByteArray& data) {
    QString err;
    auto run = current_run();
    if (!run) err = QStringLiteral("no open connection");
    else if (run->send_bytes(data, &err)) return;
    zuvo::log_line(ZUVO_WORKER, QStringLiteral("send: ") + err);
    emit sig_error_msg(QStringLiteral("Send failed: ") + err);
}

void GeminiWorker::push_screen_frame(const QString& b64_jpeg) {
    if (auto q = screen_queue())
        if (q->put_nowait(b64_jpeg)) wake_sender();
}

void GeminiWorker::wake_sender() {
    auto loop = get_loop();
    if (!loop || loop->is_closed()) return;
    loop->submit([this] {
        if (auto run = current_run()) run->wake_sender();
    });
}

void GeminiWorker::start_thread() {
    if (thread_) return;
    thread_ = new LiveThread(this);
    thread_->setObjectName(QStringLiteral("zuvo-live"));  // the thread's name in the system
    if (QAbstractEventDispatcher* d = make_live_dispatcher()) thread_->setEventDispatcher(d);
    thread_->start();
}

void GeminiWorker::release() {
    running_ = false;
    wake_sender();
    wake_mic();
    if (!thread_ || thread_done_) {
        deleteLater();
        return;
    }
    connect(thread_, &QThread::finished, this, &QObject::deleteLater);
    if (thread_done_) deleteLater();
}

bool GeminiWorker::thread_finished() const { return thread_done_; }

void GeminiWorker::_run() {
    auto loop = std::make_shared<LiveLoop>();
    std::atomic_store(&loop_, loop);
    try {
        _main();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[ZUVO] live worker ended: %s\n", zuvo::u8(zuvo::scrub_secrets(QString::fromUtf8(e.what()))).c_str());
    } catch (...) {
        std::fprintf(stderr, "[ZUVO] live worker ended by an unknown failure\n");
    }
    loop->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    thread_done_ = true;
}

void GeminiWorker::pause(const QString& what, double seconds) {
    if (pause_observer_) pause_observer_(what, seconds);
    loop_->sleep(seconds);
}

// ---- reconnect loop ------------------------------------------------------------------------

void GeminiWorker::_main() {
    std::atomic_store(&mic_q_, std::make_shared<MicQueue>(MIC_QUEUE_SIZE));
    std::atomic_store(&screen_q_, std::make_shared<ScreenQueue>(30));
    if (const auto starter = live_parts().start_mic_thread) starter(*this);
    const LiveTiming& t = timing_;
    const QString DEFAULT = QString::fromLatin1(DEFAULT_LIVE_MODEL);

    while (true) {
        // Objects of ended runs go here, between runs, where no callback of theirs is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!running_) return;
        const std::optional<LiveFailure> failure = _session();
        if (!failure) {
            retry_ = 0;
            pause(QStringLiteral("clean"), t.clean_end_pause);
        } else {
            const LiveFailure& f = *failure;
            zuvo::log_line(ZUVO_WORKER, QStringLiteral("Session error: ") + f.kind + QStringLiteral(": ") + f.text);
            emit sig_connected(false);
            if (is_key_rejected(f)) {
                emit sig_error_msg(QStringLiteral("API key galat hai — Settings → API key badlo"));
                emit sig_status(QStringLiteral("error"), QStringLiteral("BAD API KEY"));
                pause(QStringLiteral("bad_key"), t.bad_key_pause);
                continue;
            }
            const double started = session_started_;
            const double age = started != 0.0 ? mono() - started : 999.0;
            const QString key = LIVE_MODEL_KEY.get();
            if (key != DEFAULT && age < t.quick_fail_age && is_quick_failure(f)) ++quick_fail_;
            else if (age >= t.quick_fail_age) quick_fail_ = 0;

            if (quick_fail_ >= 2) {
                const LiveModel* old = live_model(key);
                LIVE_MODEL_KEY.set(DEFAULT);
                _save_live_model_key(DEFAULT);
                resume_handle_.set(std::nullopt);
                quick_fail_ = 0;
                emit sig_warn_msg((old ? old->label : key) +
                                  QStringLiteral(" abhi server par stable nahi (error) — Gemini 3.1 par wapas aa gaye"));
                emit sig_model_fallback(DEFAULT);
            }

            if (is_audio_rejection(f)) {
                zuvo::log_line(ZUVO_WORKER, QStringLiteral("Audio type error — quick reconnect (1.5s)"));
                emit sig_status(QStringLiteral("standby"), QStringLiteral("RECONNECTING..."));
                pause(QStringLiteral("audio"), t.audio_reject_pause);
            } else {
                if (!is_expected_close(f)) emit sig_error_msg(f.kind + QStringLiteral(": ") + zuvo::cut_chars(f.text, 80));
                const double wait = std::min(t.max_reconnect_wait, t.reconnect_base * std::pow(2.0, std::min(retry_.load(), 4)));
                const int attempt = ++retry_;
                emit sig_status(QStringLiteral("standby"), QStringLiteral("RECONNECTING (%1)...").arg(attempt));
                pause(QStringLiteral("backoff"), wait);
            }
        }
        // Frames spoken while no session was open are stale by now.
        int count = 0;
        if (auto q = mic_queue())
            while (q->get_nowait()) ++count;
        if (count > 10) zuvo::log_line(ZUVO_WORKER, QStringLiteral("Drained %1 stale frames").arg(count));
    }
}

// ---- one session run -----------------------------------------------------------------------

std::optional<LiveFailure> GeminiWorker::_session() {
    LiveLoop& L = *loop_;
    const LiveTiming& t = timing_;

    const double last = last_connect_;
    const double gap = mono() - last;
    if (last != 0.0 && gap < t.min_session_gap) pause(QStringLiteral("spacing"), t.min_session_gap - gap);
    const double session_start = mono();
    session_started_ = session_start;
    const int num = ++session_num_;
    const bool reconnect_flag = num > 1;
    const std::optional<QString> handle = resume_handle_.get();
    const bool has_handle = handle.has_value() && !handle->isEmpty();

    std::shared_ptr<LiveRun> run(new LiveRun(this, &L, num, session_start, handle, t),
                                 [](LiveRun* r) { r->deleteLater(); });
    current_run_ = run;
    auto leave = [&](std::optional<LiveFailure> f) {
        std::atomic_store(&ws_, std::shared_ptr<QWebSocket>());
        if (run->opened() && !run->closed()) {
            run->close(1000, QString());
            L.wait([&] { return run->closed(); }, t.close_timeout);
        }
        run->release_socket();
        current_run_.reset();
        return f;
    };

    QString url;
    try {
        url = _ws_url() + QStringLiteral("?key=") + live_api_key();
    } catch (const std::exception& e) {
        return leave(LiveFailure::make(QStringLiteral("KeyError"), QString::fromUtf8(e.what())));
    }
    // The gap runs from here, where the socket's connect begins, whatever the key look-up took.
    if (pause_observer_) pause_observer_(QStringLiteral("connect"), 0.0);
    last_connect_ = mono();
    run->open(url);
    L.wait([&] { return run->opened() || run->has_failure() || run->closed(); }, t.open_timeout * 2);
    if (!run->opened() || run->closed()) {
        LiveFailure f = run->connect_failure().value_or(
            run->opened() ? run->close_failure()
                          : LiveFailure::make(QStringLiteral("TimeoutError"), QStringLiteral("timed out during opening handshake")));
        return leave(f);
    }

    std::atomic_store(&ws_, run->socket());
    emit sig_connected(true);
    retry_ = 0;
    const bool history = _conv_memory()->size() > 0;

    QString err;
    bool closed = false;
    Json setup;
    try {
        setup = _make_setup(prompt_.get(), history && !has_handle, handle);
    } catch (const std::exception& e) {
        return leave(LiveFailure::make(QStringLiteral("KeyError"), QString::fromUtf8(e.what())));
    }
    if (!run->send(setup, &err, &closed))
        return leave(closed ? run->close_failure() : LiveFailure::make(QStringLiteral("OSError"), err));

    // Setup exchange: the first message acknowledges the setup.
    std::optional<QByteArray> first;
    L.wait([&] { return (first = run->take_message()).has_value() || run->closed(); }, t.setup_ack_timeout);
    auto rejected_handle = [&] {
        if (has_handle) {
            zuvo::log_line(ZUVO_WORKER, QStringLiteral("Resume handle rejected — fresh session next"));
            resume_handle_.set(std::nullopt);
        }
    };
    if (!first) {
        if (run->closed()) {
            rejected_handle();
            return leave(run->close_failure());
        }
        return leave(LiveFailure::make(QStringLiteral("ConnectionError"), QStringLiteral("Setup ack timeout — check API key/network")));
    }
    Json ack;
    try {
        ack = Json::parse(first->constData(), first->constData() + first->size());
    } catch (const std::exception& e) {
        rejected_handle();
        return leave(LiveFailure::make(QStringLiteral("JSONDecodeError"), QString::fromUtf8(e.what())));
    }
    if (!(ack.is_object() && (ack.contains("setupComplete") || ack.contains("setup_complete"))))
        zuvo::log_line(ZUVO_WORKER, QStringLiteral("Unexpected first msg: ") + zuvo::cut_chars(zuvo::decode_utf8_lossy(first->toStdString()), 120));

    emit sig_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
    if (has_handle)
        zuvo::log_line(ZUVO_WORKER, QStringLiteral("Session resumed via handle (seamless) ✅"));
    else
        emit sig_sys_msg(history ? QStringLiteral("🔄 Session resumed — memory intact ✅") : QStringLiteral("⚡  ZUVO ONLINE"));

    run->aq = std::make_shared<SpeakerQueue>(SPEAKER_QUEUE_SIZE);
    run->stop = std::make_shared<std::atomic<bool>>(false);

    if (has_handle) {
        greeted_once_ = true;
    } else if (!greeted_once_ && !history) {
        greeted_once_ = true;
        schedule_greet(run);
    } else if (history && reconnect_flag) {
        greeted_once_ = true;
        schedule_resume(run);
    }

    const LiveParts parts = live_parts();
    std::unique_ptr<RunSpeaker> speaker = parts.start_speaker ? parts.start_speaker(*run) : start_draining_speaker(*run);

    std::vector<LiveTask*> tasks;
    LiveTask* send = parts.make_send_task ? parts.make_send_task(*run) : nullptr;
    if (!send) send = new IdleSendTask(run.get());
    send->setParent(run.get());
    auto* recv = new RecvTask(run.get(), parts.make_receiver ? parts.make_receiver(*run) : make_receive_path(*run));
    recv->setParent(run.get());
    auto* keepalive = new KeepaliveTask(run.get());
    keepalive->setParent(run.get());
    tasks = {send, recv, keepalive};
    std::optional<LiveFailure> failure;
    try {
        for (LiveTask* task : tasks) task->start();
        auto any_finished = [&] {
            for (LiveTask* task : tasks)
                if (task->finished()) return true;
            return false;
        };
        while (!L.wait(any_finished, 3600.0)) {}
        for (LiveTask* task : tasks)
            if (!task->finished()) task->cancel();
        for (LiveTask* task : tasks)
            if (task->finished() && task->failure()) {
                failure = task->failure();
                break;
            }
    } catch (const std::exception& e) {
        for (LiveTask* task : tasks) task->cancel();
        failure = LiveFailure::make(QStringLiteral("RuntimeError"), QString::fromUtf8(e.what()));
    }
    // A turn the session leaves open ends with what was said, before the next session starts.
    recv->end_session();

    // Clean-up: the speaker ends, the socket is forgotten.
    run->stop->store(true);
    put_end_of_turn(*run->aq);  // never waits, even on a full queue
    speaker->wait_finished(t.speaker_join);
    speaker.reset();
    std::atomic_store(&ws_, std::shared_ptr<QWebSocket>());
    zuvo::log_line(ZUVO_WORKER, QStringLiteral("Session #%1 ended after %2s")
                             .arg(num)
                             .arg(zuvo::qs(zuvo::format_fixed(mono() - session_start, 1))));
    return leave(failure);
}

void GeminiWorker::schedule_greet(const std::shared_ptr<LiveRun>& run) {
    QPointer<LiveRun> target(run.get());
    QTimer::singleShot(ms(timing_.greet_delay), Qt::PreciseTimer, loop_.get(), [this, target] {
        const QString p = prompt_.get();
        const bool warm = p.contains(QLatin1String("ZUVO")) || p.toLower().contains(QLatin1String("warm"));
        const QString text = warm ? QStringLiteral("Greet me warmly, say your name is ZUVO. Ask how I am. Friendly, short.")
                                  : QStringLiteral("Greet professionally as ZUVO. Ask how you can help. Brief.");
        QString err = QStringLiteral("connection closed");
        if (target && target->send(text_turn(text), &err)) return;
        zuvo::log_line(ZUVO_WORKER, QStringLiteral("greet send failed: ") + err);
    });
}

void GeminiWorker::schedule_resume(const std::shared_ptr<LiveRun>& run) {
    QPointer<LiveRun> target(run.get());
    QTimer::singleShot(ms(timing_.resume_delay), Qt::PreciseTimer, loop_.get(), [target] {
        QStringList parts;
        for (const Turn& turn : _conv_memory()->last(4))
            parts << (turn.role == QLatin1String("user") ? QStringLiteral("User") : QStringLiteral("ZUVO")) +
                         QStringLiteral(": ") + zuvo::cut_chars(turn.text, 60);
        const QString text = QStringLiteral("[SYSTEM: Session reconnected. Memory intact. Last context: ") +
                             parts.join(QStringLiteral(" | ")) +
                             QStringLiteral(". Resume naturally from where we left off. DO NOT re-greet. DO NOT say hello "
                                            "again. If any task was in progress, continue it immediately.]");
        QString err = QStringLiteral("connection closed");
        if (target && target->send(text_turn(text), &err)) {
            zuvo::log_line(ZUVO_WORKER, QStringLiteral("Resume context injected ✅"));
            return;
        }
        zuvo::log_line(ZUVO_WORKER, QStringLiteral("resume inject failed: ") + err);
    });
}

}  // namespace ovix
#include "moc_gemini_worker.cpp"
