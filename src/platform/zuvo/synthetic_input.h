#pragma once
// Synthetic keyboard and mouse input, as if the user typed and clicked: XTest on X11, a
// recording fake for tests. Input goes to whatever window has the focus (or lies under the
// pointer); nothing here brings a window forward.
//
// Key names are the automation library's lower-case names: letters and digits, "enter"
// ("return"), "tab", "space", "backspace", "delete" ("del"), "esc" ("escape"), "up", "down",
// "left", "right", "home", "end", "pageup" ("pgup"), "pagedown" ("pgdn"), "insert", "f1" to
// "f24", "ctrl" ("ctrlleft", "ctrlright", "control"), "alt" ("altleft", "altright"), "shift"
// ("shiftleft", "shiftright"), "win" ("winleft", "winright", "super", "command"),
// "capslock", "numlock", "scrolllock", "printscreen" ("prtsc", "prntscrn"), "pause",
// "menu" ("apps"), "volumeup", "volumedown", "volumemute", "playpause", "nexttrack",
// "prevtrack", "stop", and any single character (".", ",", "=", "-", "`", "A", "é" ...).
// Names are matched without regard to case except single characters.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace zuvo::platform {

class WindowSystem;

struct InputOutcome {
    bool ok = false;
    QString error;  // why not, when !ok
};

enum class MouseButton { Left, Middle, Right };

class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;
    // True when input can be synthesised (a display with the XTest extension is there).
    virtual bool available() = 0;
    // Names the facility in texts: "XTest (libXtst)".
    virtual QString backend_name() const = 0;

    virtual InputOutcome key_down(const QString& name) = 0;
    virtual InputOutcome key_up(const QString& name) = 0;
    // Down and up.
    virtual InputOutcome press(const QString& name) = 0;
    // The keys go down in the order given and come up in the reverse order.
    virtual InputOutcome chord(const QStringList& names) = 0;
    // "ctrl+c", "ctrl+shift+esc"; a "+" key is written "ctrl++" or "ctrl+plus".
    InputOutcome hotkey(const QString& combo) { return chord(split_combo(combo)); }
    // Types every character as its own keystroke (code points; "\n" presses Enter, "\t" Tab,
    // "\r\n" and "\r" count as one Enter). Characters the keyboard layout lacks are typed too.
    virtual InputOutcome type_text(const QString& text) = 0;

    virtual InputOutcome mouse_move(const QPoint& to) = 0;
    virtual InputOutcome mouse_button(MouseButton button, bool down) = 0;
    // `clicks` presses and releases at `at` (the pointer is moved there first) or where the
    // pointer is.
    virtual InputOutcome click(std::optional<QPoint> at, MouseButton button, int clicks) = 0;
    InputOutcome click(const QPoint& at) { return click(at, MouseButton::Left, 1); }
    InputOutcome click() { return click(std::nullopt, MouseButton::Left, 1); }
    InputOutcome double_click(const QPoint& at) { return click(at, MouseButton::Left, 2); }
    // Wheel steps: positive up, negative down.
    virtual InputOutcome scroll(int steps) = 0;
    // Where the pointer is; none when unavailable.
    virtual std::optional<QPoint> mouse_position() = 0;
    // The whole screen in pixels; empty when unavailable.
    virtual QSize screen_size() = 0;

    // "ctrl+shift+a" -> ["ctrl", "shift", "a"]; "ctrl++" -> ["ctrl", "+"]; blanks trimmed.
    static QStringList split_combo(const QString& combo);
    // True for a name the key table knows (any single character included).
    static bool known_key(const QString& name);
};

// XTest. `display` names the X display (":3"); empty takes $DISPLAY. One connection, opened
// on first use and kept; calls are serialised.
class XTestInput : public SyntheticInput {
public:
    explicit XTestInput(QString display = QString());
    ~XTestInput() override;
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

private:
    struct Impl;
    Impl* impl_;
};

// The process-wide input: XTest on the user's display unless a test installed another.
SyntheticInput& synthetic_input();
void set_synthetic_input(SyntheticInput* input);  // nullptr restores the system one

}  // namespace zuvo::platform
