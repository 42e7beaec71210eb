#pragma once
// The signal hub between the main window and its pages, and the shared state the window
// publishes. Pages emit requests and read `state()`; only the window writes the state, through
// the bus's one StateWriter.
#include <QObject>
#include <QString>

#include "zuvo/json.h"

namespace lumbrel {

class StateWriter;

class Bus : public QObject {
    Q_OBJECT
public:
    Bus();
    ~Bus() override;

    // Read-only view for the pages; keys in insertion order. GUI thread only.
    const zuvo::Json& state() const { return state_; }

signals:
    void prompt(const QString& text);
    void goto_(const QString& page_key);
    void listen_mode(const QString& mode);
    void voice_toggle();
    void model_pick(const QString& model_key);
    void mic_select();
    void api_change();
    void persona_toggle();
    void camera_toggle();
    void screenshare_toggle();
    void coder();
    void hexaloom();
    void fullscreen();
    void always_on_top(bool on);
    void toast(const QString& text);
    void sens_changed(int rms, double gain);
    void state_changed();
    void deploy_site(const QString& path);
    void edge_glow(bool on);
    void orb_on_minimize(bool on);
    void orb_float_size(int px);
    void orb_ui_scale(int pct);
    void autostart(bool on);
    void guardian(bool on);
    void guardian_interval(int seconds);
    void orb_preview();

private:
    friend class StateWriter;
    zuvo::Json state_;
    StateWriter* writer_ = nullptr;
};

// The main window's write access to Bus::state. A bus has at most one writer at a time: the
// window makes it right after the bus and drops it before the bus.
class StateWriter {
public:
    // Throws std::logic_error when `bus` already has a writer.
    explicit StateWriter(Bus& bus);
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // Throws std::logic_error off the bus's own (GUI) thread.
    zuvo::Json& state();
    // Announces a refreshed state: emits the bus's state_changed.
    void publish() { emit bus_.state_changed(); }
    Bus& bus() { return bus_; }

private:
    Bus& bus_;
};

}  // namespace lumbrel
