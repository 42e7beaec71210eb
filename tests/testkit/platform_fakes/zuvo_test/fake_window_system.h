#pragma once
#include "zuvo/window_system.h"

namespace zuvo::platform {

// Scripted windows for tests. Actions change the scripted state as a window manager would
// and every call is logged with the virtual time of zuvo::clock().
class FakeWindowSystem : public WindowSystem {
public:
    struct Call {
        double at = 0;     // zuvo::clock().monotonic() when called
        QString op;        // "list", "window", "active", "activate", "show", "restore",
                           // "minimize", "maximize", "move_resize", "close", "screen_size",
                           // "keyboard_layout"
        WindowId id = 0;
        QRect rect;        // move_resize only
        quint32 layout = 0;  // keyboard_layout only
    };

    bool available() override;
    QString backend_name() const override;
    bool has_window_manager() override;
    std::vector<WindowInfo> list() override;
    std::optional<WindowInfo> window(WindowId id) override;
    std::optional<WindowInfo> active() override;
    WindowOutcome activate(WindowId id) override;
    WindowOutcome show(WindowId id) override;
    WindowOutcome restore(WindowId id) override;
    WindowOutcome minimize(WindowId id) override;
    WindowOutcome maximize(WindowId id) override;
    WindowOutcome move_resize(WindowId id, const QRect& rect) override;
    WindowOutcome close(WindowId id) override;
    QSize screen_size() override;
    // Logged and answered ok; changes nothing.
    WindowOutcome request_keyboard_layout(WindowId id, quint32 layout) override;

    // Script. `windows` is in stacking order, top first; activate() moves a window to the top.
    // Guard changes with lock() while another thread calls.
    std::recursive_mutex& lock() { return mutex_; }
    std::vector<WindowInfo> windows;
    WindowId active_id = 0;          // 0: no window in front
    QSize screen{1920, 1080};
    bool is_available = true;
    bool window_manager = true;
    bool close_removes = true;       // a close request takes the window away
    bool activate_refused = false;   // activate() answers not ok and changes nothing
    std::set<QString> failing;       // ops that answer not ok ("scripted failure")

    // Adds a window on top; returns its id (ids count up from 0x100 unless given).
    WindowId add(const QString& title, const QRect& rect = QRect(100, 100, 800, 600),
                 const QString& class_name = QString(), qint64 pid = 0, WindowId id = 0);
    std::vector<Call> calls() const;
    // The ops of the calls in order, without "list", "window", "active" and "screen_size"
    // when `actions_only`.
    QStringList ops(bool actions_only = true) const;
    void clear_calls();

private:
    WindowOutcome act(const char* op, WindowId id, const QRect& rect = QRect());
    WindowInfo* find(WindowId id);
    mutable std::recursive_mutex mutex_;
    std::vector<Call> calls_;
    WindowId next_id_ = 0x100;
};

}  // namespace zuvo::platform
