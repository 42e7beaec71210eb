#pragma once
#include "zuvo/ui_automation.h"

namespace zuvo::platform {

class FakeSyntheticInput;

// Scripted controls for tests. An editor control takes typed characters (WM_CHAR messages),
// values, and, once attached to a FakeSyntheticInput, typed text, Enter, Tab and pastes
// (Ctrl+V with the text of `clipboard_text()`), each as its script allows: it echoes them,
// drops them, lower-cases or upper-cases them, or drops their first character. Ctrl+N in a window marked
// `new_document_on_ctrl_n` opens a new, empty, focused document control there.
class FakeUiAutomation : public UiAutomation {
public:
    enum class Takes { Echo, Ignore, Lower, Upper, DropFirst };
    struct Control {
        ElementId id = 0;
        WindowId window = 0;          // the top-level window it sits in
        QString type = QStringLiteral("Document");
        QRect rect{0, 0, 800, 600};
        bool offscreen = false;
        bool enabled = true;
        bool focused = false;
        bool fails = false;           // examining it throws
        std::optional<QString> text = QString();  // none: unreadable (no window text)
        WindowId native = 0;          // own window handle for WM_CHAR, 0 when none
        bool value_settable = true;   // the Value pattern works
        bool edit_settable = true;    // the edit-text setter works
        Takes chars = Takes::Echo;    // WM_CHAR messages
        Takes keys = Takes::Echo;     // synthetic keystrokes and pastes
        Takes values = Takes::Echo;   // set_value / set_edit_text
        QString pending_high;         // a high surrogate waiting for its pair
        QStringList items;            // a combo box's drop-down entries
        int selected = -1;            // the selected entry, -1 when none
        bool expanded = false;
        int clicks = 0;               // clicks it received
    };
    // A click, expand, collapse or select_item as it was asked.
    struct Act {
        QString op;
        ElementId id = 0;
        int index = -1;  // select_item only
    };
    struct Message {
        WindowId window = 0;
        quint32 message = 0;
        quint64 wparam = 0;
        qint64 lparam = 0;
    };

    bool available() override;
    QString backend_name() const override;
    bool init_thread() override;
    void end_thread() override;
    ElementId window_element(WindowId window) override;
    std::vector<ElementId> descendants(ElementId root, const QString& control_type) override;
    bool is_offscreen(ElementId e) override;
    QRect rect(ElementId e) override;
    bool is_enabled(ElementId e) override;
    bool has_keyboard_focus(ElementId e) override;
    std::optional<QString> window_text(ElementId e) override;
    WindowId native_window(ElementId e) override;
    void set_focus(ElementId e) override;
    void set_value(ElementId e, const QString& value) override;
    void set_edit_text(ElementId e, const QString& value) override;
    qint64 send_message(WindowId window, quint32 message, quint64 wparam, qint64 lparam) override;
    void click(ElementId e) override;
    void expand(ElementId e) override;
    void collapse(ElementId e) override;
    QStringList items(ElementId e) override;
    void select_item(ElementId e, int index) override;

    // Script; guard changes with lock() while another thread calls.
    std::recursive_mutex& lock() { return mutex_; }
    bool is_available = true;
    std::set<QString> failing;               // ops that throw ("window_element", "descendants", ...)
    std::set<WindowId> new_document_on_ctrl_n;
    std::function<QString()> clipboard_text; // what a paste inserts

    // Adds a control; returns its id (ids count up from 1). The view of window w is w itself.
    ElementId add(const Control& c);
    Control* control(ElementId id);
    QString text(ElementId id);              // the control's text as stored ("" when none)
    std::vector<Message> messages() const;
    QStringList ops() const;                 // "set_value", "set_edit_text", "set_focus", "init_thread", ...
    std::vector<Act> acts() const;           // clicks and drop-down actions in order
    // Keystrokes and pastes of `input` reach the focused control of the window in front
    // (of `input.windows`), or the focused control anywhere when no window system is set.
    void attach(FakeSyntheticInput& input);

private:
    void enter(const char* op);
    Control& get(ElementId id);
    void receive(Control& c, Takes how, const QString& text);
    void on_input(const QString& op, const QString& keys, WindowId target);
    mutable std::recursive_mutex mutex_;
    std::vector<Control> controls_;
    std::vector<Message> messages_;
    std::vector<Act> acts_;
    QStringList ops_;
    ElementId next_ = 1;
};

}  // namespace zuvo::platform
