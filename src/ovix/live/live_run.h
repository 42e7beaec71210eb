#pragma once
// What one session run is made of: the worker thread's loop, the run itself (socket,
// speaker queue, stop flag, go-away flag) and its tasks, plus the seams through which the audio,
// sending, receiving and tool parts plug in.
#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "audio/mic_capture.h"
#include "audio/speaker.h"
#include "live/live_failure.h"
#include "live/live_timing.h"
#include "live/server_audio.h"
#include "zuvo/json.h"
#include "zuvo/queue.h"

class QWebSocket;

namespace ovix {

using zuvo::Json;
class GeminiWorker;
class LiveSocket;

// The microphone frame and queue come from audio/mic_capture.h, the speaker item (a shared
// block of float samples, or a null end-of-turn marker) and queue from audio/speaker.h.
using ScreenQueue = zuvo::BoundedQueue<QString>;

// The worker thread's event loop. submit() may be called from any thread; the rest only on the
// loop's own thread.
class LiveLoop : public QObject {
    Q_OBJECT
public:
    // Runs `fn` on the loop's thread; false (and nothing run) once the loop is closed.
    bool submit(std::function<void()> fn);
    bool is_closed() const { return closed_.load(); }
    void close() { closed_.store(true); }

    // Runs the loop until pred() holds or `seconds` pass; returns pred(). Events that change
    // what pred() reads call poke().
    bool wait(const std::function<bool()>& pred, double seconds);
    void sleep(double seconds) { wait([] { return false; }, seconds); }
    void poke();

private:
    std::atomic<bool> closed_{false};
    QEventLoop* current_ = nullptr;
};

class LiveRun;

// A concurrent task of a run: it ends once, with or without a failure.
class LiveTask : public QObject {
    Q_OBJECT
public:
    explicit LiveTask(LiveRun* run);
    ~LiveTask() override;
    virtual void start() = 0;
    // Stops the task where it stands; nothing it does afterwards reaches the run.
    virtual void cancel();
    bool finished() const { return finished_; }
    const std::optional<LiveFailure>& failure() const { return failure_; }

protected:
    void finish(std::optional<LiveFailure> failure = std::nullopt);
    LiveRun* run_;

private:
    bool finished_ = false;
    bool cancelled_ = false;
    std::optional<LiveFailure> failure_;
};

// The speaker side of one run. It consumes the run's speaker queue until the stop flag is set.
class RunSpeaker {
public:
    virtual ~RunSpeaker() = default;
    // Waits up to `seconds` for the speaker thread to end; a thread still running is left behind.
    virtual bool wait_finished(double seconds) = 0;
};

// Receives every server message that the connection part does not consume itself.
class LiveReceiver {
public:
    virtual ~LiveReceiver() = default;
    // The `serverContent` of one server message; throw to end the run with a failure.
    virtual void on_server_content(LiveRun& run, const Json& server_content) = 0;
    // The audio parts of a message that does nothing else (see scan_audio_message), read
    // without its JSON; false when this receiver takes only the whole content, which it is
    // then given. Throw to end the run with a failure.
    virtual bool on_audio_parts(LiveRun&, const std::vector<InlinePart>&) { return false; }
    // Whether a turn has begun and not yet ended (a go-away close may wait for its end).
    virtual bool turn_open() const { return false; }
    // The run is ending: a turn still open ends here with what was said.
    virtual void on_session_end(LiveRun&) {}
};

// Where the audio, sending, receiving and tool parts plug into every worker. Empty members keep
// the built-in minimum (no microphone, a speaker that only drains, an idle sender, server
// content ignored, tool calls answered through the router without user-interface reports);
// audio_live_parts() in live/live_audio.h gives the real microphone, speaker and sender.
struct LiveParts {
    std::function<void(GeminiWorker& worker)> start_mic_thread;                 // once per worker
    std::function<std::unique_ptr<RunSpeaker>(LiveRun& run)> start_speaker;      // once per run
    std::function<LiveTask*(LiveRun& run)> make_send_task;                       // once per run
    std::function<std::unique_ptr<LiveReceiver>(LiveRun& run)> make_receiver;   // once per run
    std::function<void(LiveRun& run, const Json& call)> handle_tool_call;        // once per call
};
void set_live_parts(LiveParts parts);
LiveParts live_parts();

// One run of the session: created by the worker for each connect, shared with its tasks and
// with the detached work it starts. Everything a callback does goes through its own run, so
// nothing of an ended run reaches the next one.
class LiveRun : public QObject {
    Q_OBJECT
public:
    LiveRun(GeminiWorker* worker, LiveLoop* loop, int id, double session_start, std::optional<QString> handle,
            const LiveTiming& timing);
    ~LiveRun() override;

    GeminiWorker& worker() const { return *worker_; }
    LiveLoop& loop() const { return *loop_; }
    int id() const { return id_; }
    double session_start() const { return session_start_; }
    const std::optional<QString>& handle() const { return handle_; }
    const LiveTiming& timing() const { return timing_; }
    // True while this run is the worker's current run and its socket is open.
    bool is_live() const;

    // Sends one client message on this run's socket. On failure returns false and sets *error;
    // *closed tells a closed connection apart from other failures.
    bool send(const Json& msg, QString* error = nullptr, bool* closed = nullptr);
    bool send_bytes(const QByteArray& data, QString* error = nullptr, bool* closed = nullptr);
    // Closes with a code and reason; failures are ignored.
    void close(int code, const QString& reason);
    std::shared_ptr<QWebSocket> socket() const;

    std::shared_ptr<SpeakerQueue> aq;
    std::shared_ptr<std::atomic<bool>> stop;
    bool go_away = false;
    // This run's tool calls not yet answered, by id, each with whether the service has
    // cancelled it (loop thread only).
    std::map<std::string, bool> open_calls;
    // Set by the sending task: runs a pass at once when input has arrived (loop thread only).
    std::function<void()> sender_wake;
    void wake_sender() {
        if (sender_wake) sender_wake();
    }

    // -- used by the worker and the receive task --
    void open(const QString& url);
    bool opened() const { return opened_; }
    bool has_failure() const { return failure_.has_value(); }
    const std::optional<LiveFailure>& connect_failure() const { return failure_; }
    bool closed() const { return disconnected_; }
    std::optional<QByteArray> take_message();
    void set_message_sink(std::function<void(const QByteArray&)> sink);
    void set_close_sink(std::function<void(const LiveFailure&)> sink);
    // Hands a server message to the run as if it had arrived on the socket.
    void deliver(const QByteArray& payload) { on_payload(payload); }
    LiveFailure close_failure() const;
    void release_socket();  // aborts what is left of the connection and forgets it

private:
    void on_payload(const QByteArray& payload);
    void on_disconnected();

    GeminiWorker* worker_;
    LiveLoop* loop_;
    const int id_;
    const double session_start_;
    const std::optional<QString> handle_;
    const LiveTiming timing_;
    std::shared_ptr<LiveSocket> ws_;
    bool opened_ = false;
    bool disconnected_ = false;
    bool close_sent_ = false;
    bool close_frame_ = false;  // a closing handshake began (by either side)
    std::optional<LiveFailure> failure_;
    std::deque<QByteArray> pending_;
    std::function<void(const QByteArray&)> message_sink_;
    std::function<void(const LiveFailure&)> close_sink_;
    QTimer* open_timer_ = nullptr;
};

}  // namespace ovix
