#pragma once
// Whether a top-level window is wholly covered by other windows, as the window system tells it.
// A watched window carries the answer as its dynamic property `COVERED_PROPERTY` (a bool, set
// only on change), so widgets read it and hear of changes through the window's
// QDynamicPropertyChangeEvent without depending on the backend.
//
// X11: the server's visibility notifications on a connection of our own (no polling; the GUI
// thread wakes only when one arrives). With a compositing window manager every window counts
// as uncovered. Elsewhere nothing is known and windows count as uncovered.
#include <QPointer>
#include <QVariant>
#include <QWindow>
#include <memory>
#include <vector>

namespace zuvo::platform {

inline constexpr const char* COVERED_PROPERTY = "zuvo_covered";

// True while `window` is known to be wholly covered.
inline bool window_covered(const QWindow* window) {
    return window && window->property(COVERED_PROPERTY).toBool();
}

class WindowCover {
public:
    virtual ~WindowCover() = default;
    // Starts following `window` (GUI thread; again for the same window does nothing). The
    // window must have its native window (shown once).
    virtual void watch(QWindow* window) = 0;
};

// The backend in use: X11 under an X display, else one that knows nothing.
WindowCover& window_cover();
// Tests install a fake; nullptr restores the system's.
void set_window_cover(WindowCover* cover);

// Sets the property of `window` when it differs; the one way backends report.
void report_covered(QWindow* window, bool covered);

}  // namespace zuvo::platform
