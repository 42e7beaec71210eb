#pragma once
// The connection's own tasks of a run: receiving (connection side of it) and keep-alive, plus the
// idle sender that stands in until the sending part is plugged in.
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "live/live_run.h"

namespace ovix {

// Reads the run's messages: tool calls, resumption handles, the go-away notice, and hands
// every server content to the plugged-in receiver; ends with the close of the connection.
class RecvTask : public LiveTask {
    Q_OBJECT
public:
    RecvTask(LiveRun* run, std::unique_ptr<LiveReceiver> receiver);
    void start() override;
    void cancel() override;
    // The run is ending: a turn still open ends with what was said (once).
    void end_session();

private:
    void on_message(const QByteArray& payload);
    void on_closed(const LiveFailure& f);
    void handle(const Json& msg);
    void on_idle();
    void start_go_away(const Json& notice);
    // The go-away closer: closes now, or waits for the open turn's end while the notice's time
    // left allows.
    void go_away_due();
    void after_message();
    std::unique_ptr<LiveReceiver> receiver_;
    QTimer* idle_ = nullptr;
    QTimer* go_away_timer_ = nullptr;
    std::chrono::steady_clock::time_point go_away_deadline_;  // the last moment to close by
    bool go_away_waiting_ = false;  // for the open turn's end
    bool session_ended_ = false;
    // When the wait for a message began; a message moves it instead of re-arming the timer.
    std::chrono::steady_clock::time_point waiting_since_;
    std::vector<InlinePart> parts_;  // of the audio message in hand, kept for its room
    std::function<void(LiveRun&, const Json&)> tool_handler_;  // the plugged-in one, read at start
};

// Pings the connection at the keep-alive interval and closes it for renewal when the session
// has grown old.
class KeepaliveTask : public LiveTask {
    Q_OBJECT
public:
    explicit KeepaliveTask(LiveRun* run);
    void start() override;

private:
    void tick();
    QTimer* poll_ = nullptr;
    double last_ping_ = 0;
};

// Sends nothing; ends when the worker stops.
class IdleSendTask : public LiveTask {
    Q_OBJECT
public:
    explicit IdleSendTask(LiveRun* run);
    void start() override;
    void cancel() override;
};

// Drains the speaker queue on a thread of its own until the stop flag is set.
std::unique_ptr<RunSpeaker> start_draining_speaker(LiveRun& run);

}  // namespace ovix
