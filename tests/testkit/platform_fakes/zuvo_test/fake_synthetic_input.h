#pragma once
#include "zuvo/synthetic_input.h"

namespace zuvo::platform {

// Records every call with the virtual time of zuvo::clock(); synthesises nothing.
class FakeSyntheticInput : public SyntheticInput {
public:
    struct Call {
        double at = 0;      // zuvo::clock().monotonic()
        QString op;         // "key_down", "key_up", "press", "chord", "type", "move", "button", "click", "scroll"
        QString keys;       // key name, chord joined by "+", or the typed text
        QPoint point;       // move, click (when given)
        MouseButton button = MouseButton::Left;
        bool down = false;  // button
        int count = 0;      // click: clicks; scroll: steps
        quint64 target = 0; // the active window of `windows` at the call, when set
    };

    using SyntheticInput::click;
    bool available() override;
    QString backend_name() const override;
    InputOutcome key_down(const QString& name) override;
    InputOutcome key_up(const QString& name) override;
    InputOutcome press(const QString& name) override;
    InputOutcome chord(const QStringList& names) override;
    InputOutcome type_text(const QString& text) override;
    InputOutcome mouse_move(const QPoint& to) override;
    InputOutcome mouse_button(MouseButton button, bool down) override;
    InputOutcome click(std::optional<QPoint> at, MouseButton button, int clicks) override;
    InputOutcome scroll(int steps) override;
    std::optional<QPoint> mouse_position() override;
    QSize screen_size() override;

    // Script; guard changes with lock() while another thread calls.
    std::recursive_mutex& lock() { return mutex_; }
    bool is_available = true;
    QSize screen{1920, 1080};
    QPoint pointer{0, 0};
    std::set<QString> failing;  // ops that answer not ok ("scripted failure")
    // Asked for the window in front at every call, so tests see where input went.
    WindowSystem* windows = nullptr;
    // Called after each call is recorded (outside the lock), so a fake program can react.
    std::function<void(const Call&)> on_call;

    std::vector<Call> calls() const;
    // Calls written short: "press enter", "chord ctrl+v", "type héllo", "click 10,20 x2",
    // "scroll -3", "move 5,6", "key_down shift", "button left down".
    QStringList log() const;
    void clear_calls();

private:
    InputOutcome record(Call call);
    mutable std::recursive_mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace zuvo::platform
