#pragma once
// The live voice session's worker: owns the websocket session with the live model on a thread
// of its own and reports to the main window through fifteen queued signals.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "live/live_failure.h"
#include "live/live_run.h"
#include "live/live_settings.h"
#include "live/live_timing.h"
#include "zuvo/json.h"

class QThread;
class QWebSocket;

namespace ovix {

class GeminiWorker : public QObject {
    Q_OBJECT
public:
    static constexpr double SESSION_RENEW_AFTER = 3000.0;
    static constexpr double KEEPALIVE_INTERVAL = 15.0;
    static constexpr double MAX_RECONNECT_WAIT = 8.0;
    static constexpr double RECONNECT_BASE = 1.5;
    static constexpr double MIN_SESSION_GAP = 3.0;
    static inline const QStringList& WAKE_WORDS = ovix::WAKE_WORDS;

    GeminiWorker();
    // A started worker must outlive its thread: use release() instead of deleting it.
    ~GeminiWorker() override;

    void set_mic(bool on);
    void stop();
    void set_prompt(const QString& p);
    void reset_greet();
    void set_listen_mode(const QString& mode);
    Json info() const;
    std::shared_ptr<QWebSocket> get_ws() const;
    std::shared_ptr<LiveLoop> get_loop() const;
    void reconnect();
    // Hands a typed turn to the open session; false when there is none (nothing is sent).
    bool send_text(const QString& text);
    void push_screen_frame(const QString& b64_jpeg);
    void start_thread();
    // Stops the worker and deletes it once its thread has finished.
    void release();
    bool thread_finished() const;

    // Pauses of this worker; set before start_thread().
    void set_timing(const LiveTiming& t) { timing_ = t; }
    const LiveTiming& timing() const { return timing_; }
    // Sees every pause the worker takes ("spacing", "clean", "bad_key", "audio", "backoff", with
    // its length) and every connect start ("connect", 0), on the worker thread as they happen.
    void set_pause_observer(std::function<void(const QString& what, double seconds)> f) { pause_observer_ = std::move(f); }

    // The worker's shared state, each value read and written whole from any thread.
    bool mic_on() const { return mic_on_; }
    bool running() const { return running_; }
    QString listen_mode() const { return listen_mode_.get(); }
    QString _prompt() const { return prompt_.get(); }
    int _quick_fail() const { return quick_fail_; }
    bool _greeted_once() const { return greeted_once_; }
    void set_greeted_once(bool on) { greeted_once_ = on; }
    // The session's resumption handle, none for a fresh session.
    std::optional<QString> _resume_handle() const { return resume_handle_.get(); }
    void set_resume_handle(const std::optional<QString>& handle) { resume_handle_.set(handle); }
    // Until when the model's audio plays and the wake word's window stays open (wall seconds).
    double _bot_audio_until() const { return bot_audio_until_; }
    void set_bot_audio_until(double t) { bot_audio_until_ = t; }
    double _awake_until() const { return awake_until_; }
    void set_awake_until(double t) { awake_until_ = t; }
    std::shared_ptr<MicQueue> mic_queue() const { return std::atomic_load(&mic_q_); }
    std::shared_ptr<ScreenQueue> screen_queue() const { return std::atomic_load(&screen_q_); }
    // The current run, while one is open (worker thread only).
    std::shared_ptr<LiveRun> current_run() const { return current_run_.lock(); }
    // Tells the current run's sender, from any thread, that a frame is waiting in a queue.
    void wake_sender();
    // Whether the current run's sender sleeps until woken (it found nothing to send); set by
    // the sender itself, so a caller can tell that a frame queued now waits for a wake-up.
    bool sender_asleep() const { return sender_asleep_; }
    void set_sender_asleep(bool on) { sender_asleep_ = on; }
    // Keeps the microphone thread's owner until the worker is destroyed (its thread reads the
    // worker's flags, so the worker waits for it then). `wake` ends the thread's current wait,
    // so that it sees `running` cleared at once; stop(), release() and the destructor call it.
    void keep_mic_thread(std::shared_ptr<void> owner, std::function<void()> wake = {});

signals:
    void sig_status(const QString& state, const QString& label);
    void sig_user_live(const QString& text);
    void sig_ovix_live(const QString& text);
    void sig_user_msg(const QString& text);
    void sig_ovix_msg(const QString& text);
    void sig_sys_msg(const QString& text);
    void sig_error_msg(const QString& text);
    void sig_warn_msg(const QString& text);
    void sig_tool_call(const QString& text);
    void sig_tool_result(const QString& text);
    void sig_connected(bool connected);
    void sig_energy(double level);
    void sig_build_website(const QString& description);
    void sig_mic_state(bool on);
    void sig_model_fallback(const QString& key);

private:
    friend class LiveThread;
    void _run();
    void _main();
    std::optional<LiveFailure> _session();
    void _force_close();
    void _safe_send(const QByteArray& data);
    void pause(const QString& what, double seconds);
    void schedule_greet(const std::shared_ptr<LiveRun>& run);
    void schedule_resume(const std::shared_ptr<LiveRun>& run);

    std::atomic<bool> mic_on_{true};
    std::atomic<bool> running_{true};
    std::atomic<int> retry_{0};
    Shared<QString> prompt_;
    std::atomic<int> session_num_{0};
    std::atomic<bool> greeted_once_{false};
    Shared<std::optional<QString>> resume_handle_;
    Shared<QString> listen_mode_{QStringLiteral("continuous")};
    std::atomic<int> quick_fail_{0};
    std::atomic<bool> sender_asleep_{false};
    std::atomic<double> bot_audio_until_{0.0};
    std::atomic<double> awake_until_{0.0};
    std::atomic<double> session_started_{0.0};
    std::atomic<double> last_connect_{0.0};
    std::shared_ptr<QWebSocket> ws_;
    std::shared_ptr<LiveLoop> loop_;
    std::shared_ptr<MicQueue> mic_q_;
    std::shared_ptr<ScreenQueue> screen_q_;
    std::weak_ptr<LiveRun> current_run_;
    LiveTiming timing_;
    std::function<void(const QString&, double)> pause_observer_;
    QThread* thread_ = nullptr;
    struct MicThread {
        std::shared_ptr<void> owner;
        std::function<void()> wake;
    };
    void wake_mic();
    std::shared_ptr<MicThread> mic_thread_;
    std::atomic<bool> thread_done_{false};
};

}  // namespace ovix
