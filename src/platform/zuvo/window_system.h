#pragma once
// Top-level windows of the desktop: list them in stacking order, read the one in front, bring
// one forward, restore, minimise, maximise, move and size, close. X11 with EWMH (plain X calls
// when no window manager runs); a recording fake for tests.
//
// Every operation opens its own connection, so any thread may call. Without a display the
// backend is unavailable: lists are empty and actions answer not ok with the reason.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace zuvo::platform {

using WindowId = quint64;  // the native window id (an X window id here, an HWND on Windows)

struct WindowInfo {
    WindowId id = 0;
    QString title;       // as the window system reports it
    QString class_name;  // the program's window class (X11: WM_CLASS class part)
    qint64 pid = 0;      // owning process, 0 when the window does not say
    QRect rect;          // outer rectangle in screen pixels, frame included
    bool visible = false;    // shown or minimised; false when hidden (withdrawn)
    bool minimized = false;
    bool maximized = false;
};

struct WindowOutcome {
    bool ok = false;
    QString error;  // why not, when !ok
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // True when windows can be listed and acted on (a display is there).
    virtual bool available() = 0;
    // Names the facility in texts: "X11 (libX11)".
    virtual QString backend_name() const = 0;
    // True when a window manager runs (EWMH); false for a bare display.
    virtual bool has_window_manager() = 0;

    // Top-level application windows, the top of the stacking order first; hidden ones
    // included (visible false).
    virtual std::vector<WindowInfo> list() = 0;
    // One window read afresh; none when it is gone.
    virtual std::optional<WindowInfo> window(WindowId id) = 0;
    // The window in front that has the keyboard focus; none when no window has it.
    virtual std::optional<WindowInfo> active() = 0;

    // Brings the window to the front and gives it the focus (a minimised one is shown first).
    // Not ok when it did not come to the front.
    virtual WindowOutcome activate(WindowId id) = 0;
    // Shows a hidden or minimised window without changing its size.
    virtual WindowOutcome show(WindowId id) = 0;
    // Out of the minimised and the maximised state.
    virtual WindowOutcome restore(WindowId id) = 0;
    virtual WindowOutcome minimize(WindowId id) = 0;
    virtual WindowOutcome maximize(WindowId id) = 0;
    // Places the outer rectangle (frame included) in screen pixels.
    virtual WindowOutcome move_resize(WindowId id, const QRect& rect) = 0;
    // Asks the window to close, as its close button does; does not wait for it to go and
    // never ends its process.
    virtual WindowOutcome close(WindowId id) = 0;

    // The whole primary screen in pixels; empty when unavailable.
    virtual QSize screen_size() = 0;

    // Asks the window to switch its keyboard layout (a Windows keyboard layout id such as
    // 0x04090409, English (United States)) without waiting. Windows only: elsewhere not ok.
    virtual WindowOutcome request_keyboard_layout(WindowId id, quint32 layout);
};

// X11 with EWMH. `display` names the X display (":3"); empty takes $DISPLAY.
class X11WindowSystem : public WindowSystem {
public:
    explicit X11WindowSystem(QString display = QString());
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

    // How long an action waits for the window system to show its effect.
    int settle_ms = 1500;

private:
    QString display_;
};

// The process-wide window system: X11 on the user's display unless a test installed another.
WindowSystem& window_system();
void set_window_system(WindowSystem* windows);  // nullptr restores the system one

}  // namespace zuvo::platform
