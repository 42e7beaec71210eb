#pragma once
// Controls inside other programs' windows, as UI Automation sees them (Windows): a view of a
// top-level window, its descendants by control type in tree order, their rectangle, off-screen,
// enabled and focus state, text, native window handle; keyboard focus, setting a value; and
// window messages sent to a control's own window (SendMessageW); clicking a control and the
// drop-down lists of combo boxes (open, item texts, select by position, close).
//
// Off Windows there is no such layer: the system backend is unavailable and every operation
// throws UiAutomationError with the reason. A scripted fake stands in for tests.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "zuvo/window_system.h"

namespace zuvo::platform {

using ElementId = quint64;  // a control (0 is never one)

class UiAutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UiAutomation {
public:
    virtual ~UiAutomation() = default;
    virtual bool available() = 0;
    // Names the facility in texts: "UI Automation".
    virtual QString backend_name() const = 0;

    // Per-thread set-up (COM on Windows): true when this call set the thread up, so the
    // caller must end it with end_thread().
    virtual bool init_thread() = 0;
    virtual void end_thread() = 0;

    // The view of a top-level window.
    virtual ElementId window_element(WindowId window) = 0;
    // Every descendant of `root` of the control type ("Document", "Edit", "Button", ...),
    // in tree order; an empty type lists every descendant.
    virtual std::vector<ElementId> descendants(ElementId root, const QString& control_type) = 0;
    virtual bool is_offscreen(ElementId e) = 0;
    virtual QRect rect(ElementId e) = 0;  // bounding rectangle, screen pixels
    virtual bool is_enabled(ElementId e) = 0;
    virtual bool has_keyboard_focus(ElementId e) = 0;
    // The control's window text; none when it has none.
    virtual std::optional<QString> window_text(ElementId e) = 0;
    // The control's own native window, 0 when it has none.
    virtual WindowId native_window(ElementId e) = 0;
    virtual void set_focus(ElementId e) = 0;
    // Replaces the whole value through the Value pattern.
    virtual void set_value(ElementId e, const QString& value) = 0;
    // Replaces the whole text through the edit-text setter (the second way to set a value).
    virtual void set_edit_text(ElementId e, const QString& value) = 0;

    // SendMessageW to a native window; returns the window procedure's answer.
    virtual qint64 send_message(WindowId window, quint32 message, quint64 wparam, qint64 lparam) = 0;

    // A synthetic left click in the middle of the control.
    virtual void click(ElementId e) = 0;
    // Drop-down lists (combo boxes): open, the item texts in order, select one by its
    // position counted from 0, close.
    virtual void expand(ElementId e) = 0;
    virtual void collapse(ElementId e) = 0;
    virtual QStringList items(ElementId e) = 0;
    virtual void select_item(ElementId e, int index) = 0;
};

// No UI Automation on this system: unavailable, every call throws.
class NoUiAutomation : public UiAutomation {
public:
    bool available() override { return false; }
    QString backend_name() const override;
    bool init_thread() override { return false; }
    void end_thread() override {}
    ElementId window_element(WindowId) override;
    std::vector<ElementId> descendants(ElementId, const QString&) override;
    bool is_offscreen(ElementId) override;
    QRect rect(ElementId) override;
    bool is_enabled(ElementId) override;
    bool has_keyboard_focus(ElementId) override;
    std::optional<QString> window_text(ElementId) override;
    WindowId native_window(ElementId) override;
    void set_focus(ElementId) override;
    void set_value(ElementId, const QString&) override;
    void set_edit_text(ElementId, const QString&) override;
    qint64 send_message(WindowId, quint32, quint64, qint64) override;
    void click(ElementId) override;
    void expand(ElementId) override;
    void collapse(ElementId) override;
    QStringList items(ElementId) override;
    void select_item(ElementId, int) override;

private:
    [[noreturn]] void fail() const;
};

// The process-wide layer: UI Automation on Windows, NoUiAutomation elsewhere, unless a test
// installed another.
UiAutomation& ui_automation();
void set_ui_automation(UiAutomation* automation);  // nullptr restores the system one

}  // namespace zuvo::platform
