#pragma once
// The start sequence that ovix run directly and plain mode (plainstart) share: start-at-login
// flags, single instance, background launch and splash before the window is built; then the
// guard's "show" request to the window, and the window shown or started as the floating orb,
// with the first-run set-up after it. Each caller keeps its own palette, texts and launch.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "dawnsheet_api.h"
#include "wakerun_api.h"

class QApplication;
class QWidget;

namespace ovix {

struct PlainEntry {
    // The start-at-login module; none: no flags, no guard, never a background launch.
    wakerun::Module* autostart = nullptr;
    // Printed after "[ZUVO] " when another instance runs (it was asked to show itself).
    QString second_start_text;
    // Registers the fonts and makes the splash, hidden; throws with the failure.
    std::function<std::unique_ptr<dawnsheet::Dawnsheet>()> make_splash;
    int splash_progress = -1;           // progress set right after the splash shows; < 0: none
    bool keep_failed_splash = false;    // a splash made before a later failure stays
};

struct Entered {
    int exit_code = -1;  // >= 0: the process ends now with this status
    bool background = false;
    std::unique_ptr<wakerun::SingleInstance> guard;  // held for the whole run
    std::unique_ptr<dawnsheet::Dawnsheet> splash;
};

// Everything before the window: flags (exit 0), the guard (exit 0 after its line on a second
// start), the background launch, and the splash unless suppressed ("splash" preference,
// ZUVO_NO_SPLASH) or a background launch.
Entered enter_plain(QApplication& app, const PlainEntry& entry);

struct PlainShow {
    bool raise = false;                        // raise and activate after show
    std::function<void(quintptr)> native_front;  // brings the native window forward; may be empty
    int first_run_setup_ms = 3500;
};

// After the window is built: a later start's "show" request reaches its _show_main(); then
// start_in_background() on a background launch, else the window is shown and its
// first_run_setup() runs once after the delay. True when shown. Throws when the window lacks
// one of those slots.
bool present_window(QWidget* window, wakerun::SingleInstance* guard, bool background, const PlainShow& show);

}  // namespace ovix
