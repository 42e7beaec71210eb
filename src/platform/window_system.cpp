#include <algorithm>
#include <atomic>

#include "zuvo/clock.h"
#include "zuvo/window_system.h"

namespace zuvo::platform {

namespace {
std::atomic<WindowSystem*> installed_windows{nullptr};
}  // namespace

WindowSystem& window_system() {
    static X11WindowSystem system;
    WindowSystem* w = installed_windows.load();
    return w ? *w : system;
}

void set_window_system(WindowSystem* windows) { installed_windows.store(windows); }

WindowOutcome WindowSystem::request_keyboard_layout(WindowId, quint32) {
    return {false, QStringLiteral("keyboard layout requests exist on Windows only")};
}

}  // namespace zuvo::platform
