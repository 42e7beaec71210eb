#pragma once
// Spoken quick requests and website-builder commands on short-lived threads, their posted
// results, and website requests handed to the code studio.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "quenlo_api.h"
#include "startup/hooks.h"
#include "window/window_host.h"
#include "zuvo/json.h"

class QEvent;
class QTimer;

namespace ovix {

using zuvo::Json;

// Posts events to one receiver from any thread for as long as the receiver's parts live;
// afterwards an event is dropped. Copies share the same guard.
class EventPoster {
public:
    explicit EventPoster(QObject* target);
    void post(QEvent* e) const;  // takes ownership of e
    void close();                // from now on every post is dropped
    bool open() const;

private:
    struct State {
        std::mutex m;
        QObject* target = nullptr;
    };
    std::shared_ptr<State> s_;
};

// Starts a detached thread named `name` that runs `fn`; an exception that leaves `fn` is logged.
void start_daemon(const QString& name, std::function<void()> fn);

// A builder outcome that carries the builder's result map, so that the result dialog can be
// shown on the GUI thread.
class BuilderResultEvent : public HexaloomEvent {
public:
    BuilderResultEvent(const QString& msg, bool success, Json result)
        : HexaloomEvent(msg, success), result(std::move(result)) {}
    Json result;
};

class Handoff : public QObject {
    Q_OBJECT
public:
    Handoff(WindowHost& host, Modules& mods, const PartTimings& timings, QObject* parent);
    ~Handoff() override;

    static QString _format_hexaloom_result(const Json& result);

    // The posted-event hook; true when `e` was a builder or quick event.
    bool custom_event(QEvent* e);

    // The quick-feature notifier (alarms and quick replies): posts a spoken QuickEvent.
    quenlo::Notify quick_notifier() const;
    const EventPoster& poster() const { return poster_; }

    // Runs one builder command on a thread of its own and posts its outcome.
    void run_builder(const QString& command, const QString& thread_name);

    // Set while a studio job handed over by the window runs.
    bool _zuvo_coder_running = false;

    // The deploy of a finished studio project (folder, repository name, automatic).
    std::function<void(const QString&, const QString&, bool)> deploy_dir;

public slots:
    void _on_user_msg_hexaloom(const QString& text);
    void _on_user_msg_quick(const QString& text);
    void _on_user_msg_website(const QString& text);
    void _on_user_live_website(const QString& text);
    bool _trigger_zuvo_coder(const QString& text, bool force = false);
    void _on_studio_done(const QString& project_dir, const QString& summary);
    void _on_studio_error(const QString& msg);
    // A handed-over job that ended without a report (stopped on the page, agent missing).
    void _on_studio_stopped();

private:
    void _reset_busy();
    void _watch_tick();

    WindowHost& host_;
    Modules& mods_;
    PartTimings timings_;
    EventPoster poster_;
    QTimer* studio_watch_ = nullptr;
    int idle_ticks_ = 0;
};

}  // namespace ovix
