#include "zuvo/window_cover.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <algorithm>
#include <map>

#include "x11_connection.h"

namespace zuvo::platform {

namespace {

// Nothing known: every window stays uncovered.
class NoWindowCover : public WindowCover {
public:
    void watch(QWindow*) override {}
};

// Visibility notifications of watched windows, selected on a connection of our own: X keeps
// event selections per client, so Qt's own selection on the window is untouched.
class X11WindowCover : public WindowCover {
public:
    X11WindowCover() : connection_(QString()) {
        if (!connection_) return;
        // Owned by the application, so it goes before the event loop it belongs to.
        notifier_ = new QSocketNotifier(ConnectionNumber(connection_.get()), QSocketNotifier::Read, qApp);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { read(); });
    }

    void watch(QWindow* window) override {
        if (!connection_ || !notifier_ || !window) return;
        const Window id = Window(window->winId());
        auto it = windows_.find(id);
        if (it != windows_.end() && it->second == window) return;
        windows_[id] = window;
        XSelectInput(connection_.get(), id, VisibilityChangeMask | StructureNotifyMask);
        XFlush(connection_.get());
        connection_.clear_errors();
        read();
    }

private:
    void read() {
        Display* d = connection_.get();
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == VisibilityNotify) {
                const auto it = windows_.find(e.xvisibility.window);
                if (it == windows_.end()) continue;
                if (!it->second) {
                    windows_.erase(it);
                    continue;
                }
                report_covered(it->second, e.xvisibility.state == VisibilityFullyObscured);
            } else if (e.type == UnmapNotify || e.type == DestroyNotify) {
                // A hidden window is not "covered"; its next map reports afresh.
                const Window w = e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window;
                const auto it = windows_.find(w);
                if (it == windows_.end()) continue;
                if (it->second) report_covered(it->second, false);
                if (e.type == DestroyNotify || !it->second) windows_.erase(it);
            }
        }
    }

    x11::Connection connection_;
    QPointer<QSocketNotifier> notifier_;
    std::map<Window, QPointer<QWindow>> windows_;
};

WindowCover* installed_cover = nullptr;

}  // namespace

WindowCover& window_cover() {
    if (installed_cover) return *installed_cover;
    static std::unique_ptr<WindowCover> system = [] () -> std::unique_ptr<WindowCover> {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) return std::make_unique<X11WindowCover>();
        return std::make_unique<NoWindowCover>();
    }();
    return *system;
}

void set_window_cover(WindowCover* cover) { installed_cover = cover; }

void report_covered(QWindow* window, bool covered) {
    if (window && window->property(COVERED_PROPERTY).toBool() != covered) window->setProperty(COVERED_PROPERTY, covered);
}

}  // namespace zuvo::platform
