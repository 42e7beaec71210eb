#include "zuvo/ui_automation.h"

#include <atomic>

namespace zuvo::platform {

// ---- no layer ----------------------------------------------------------------------------

QString NoUiAutomation::backend_name() const { return QStringLiteral("none"); }

void NoUiAutomation::fail() const {
    throw UiAutomationError("UI Automation is system par nahi hai");
}

ElementId NoUiAutomation::window_element(WindowId) { fail(); }
std::vector<ElementId> NoUiAutomation::descendants(ElementId, const QString&) { fail(); }
bool NoUiAutomation::is_offscreen(ElementId) { fail(); }
QRect NoUiAutomation::rect(ElementId) { fail(); }
bool NoUiAutomation::is_enabled(ElementId) { fail(); }
bool NoUiAutomation::has_keyboard_focus(ElementId) { fail(); }
std::optional<QString> NoUiAutomation::window_text(ElementId) { fail(); }
WindowId NoUiAutomation::native_window(ElementId) { fail(); }
void NoUiAutomation::set_focus(ElementId) { fail(); }
void NoUiAutomation::set_value(ElementId, const QString&) { fail(); }
void NoUiAutomation::set_edit_text(ElementId, const QString&) { fail(); }
qint64 NoUiAutomation::send_message(WindowId, quint32, quint64, qint64) { fail(); }
void NoUiAutomation::click(ElementId) { fail(); }
void NoUiAutomation::expand(ElementId) { fail(); }
void NoUiAutomation::collapse(ElementId) { fail(); }
QStringList NoUiAutomation::items(ElementId) { fail(); }
void NoUiAutomation::select_item(ElementId, int) { fail(); }

// ---- the process-wide layer --------------------------------------------------------------

namespace {
std::atomic<UiAutomation*> installed_automation{nullptr};
}

UiAutomation& ui_automation() {
    if (UiAutomation* a = installed_automation.load()) return *a;
    static NoUiAutomation none;
    return none;
}

void set_ui_automation(UiAutomation* automation) { installed_automation.store(automation); }

}  // namespace zuvo::platform
