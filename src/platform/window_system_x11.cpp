// Qt first: the X headers define macros (None, Bool, CursorShape...) that Qt's would trip on.
#include "zuvo/window_system.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11_connection.h"

namespace zuvo::platform {
namespace {

using x11::Connection;

constexpr long kSourcePager = 2;  // EWMH source indication: a pager or taskbar acting for the user
constexpr long kIconicState = 3;  // ICCCM WM_STATE

// One property as a list of 32-bit items (longs in Xlib's format-32 convention).
std::vector<unsigned long> cardinals(Display* d, Window w, Atom prop, Atom type) {
    std::vector<unsigned long> out;
    Atom actual = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &actual, &format, &n, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + n);
    }
    if (data) XFree(data);
    return out;
}

QString utf8_property(Display* d, Window w, Atom prop, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    QString out;
    if (XGetWindowProperty(d, w, prop, 0, 65536, False, type, &actual, &format, &n, &after, &data) == Success &&
        data && format == 8 && actual == type)
        out = QString::fromUtf8(reinterpret_cast<const char*>(data), int(n));
    if (data) XFree(data);
    return out;
}

bool window_manager_running(const Connection& c) {
    Display* d = c.get();
    const Atom check = c.atom("_NET_SUPPORTING_WM_CHECK");
    const auto root_ref = cardinals(d, DefaultRootWindow(d), check, XA_WINDOW);
    if (root_ref.empty() || root_ref[0] == 0) return false;
    const auto self = cardinals(d, Window(root_ref[0]), check, XA_WINDOW);
    return !self.empty() && self[0] == root_ref[0];
}

bool wm_supports(const Connection& c, const char* name) {
    const auto list = cardinals(c.get(), DefaultRootWindow(c.get()), c.atom("_NET_SUPPORTED"), XA_ATOM);
    return std::find(list.begin(), list.end(), c.atom(name)) != list.end();
}

QString title_of(const Connection& c, Window w) {
    Display* d = c.get();
    QString t = utf8_property(d, w, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"));
    if (!t.isEmpty()) return t;
    XTextProperty prop;
    if (XGetWMName(d, w, &prop) && prop.value) {
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(d, &prop, &list, &count) >= Success && list && count > 0)
            t = QString::fromUtf8(list[0]);
        if (list) XFreeStringList(list);
        XFree(prop.value);
    }
    return t;
}

bool has_state(const Connection& c, Window w, const char* state) {
    const auto states = cardinals(c.get(), w, c.atom("_NET_WM_STATE"), XA_ATOM);
    return std::find(states.begin(), states.end(), c.atom(state)) != states.end();
}

bool iconic(const Connection& c, Window w) {
    const Atom wm_state = c.atom("WM_STATE");
    const auto s = cardinals(c.get(), w, wm_state, wm_state);
    return (!s.empty() && long(s[0]) == kIconicState) || has_state(c, w, "_NET_WM_STATE_HIDDEN");
}

std::optional<WindowInfo> read_window(Connection& c, Window w) {
    Display* d = c.get();
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, w, &attr)) return std::nullopt;
    WindowInfo info;
    info.id = w;
    info.title = title_of(c, w);
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(d, w, &hint)) {
        info.class_name = QString::fromUtf8(hint.res_class ? hint.res_class : "");
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    const auto pid = cardinals(d, w, c.atom("_NET_WM_PID"), XA_CARDINAL);
    if (!pid.empty()) info.pid = qint64(pid[0]);
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    QRect r(rx, ry, attr.width, attr.height);
    const auto ext = cardinals(d, w, c.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    if (ext.size() == 4) r.adjust(-int(ext[0]), -int(ext[2]), int(ext[1]), int(ext[3]));
    info.rect = r;
    info.minimized = iconic(c, w);
    info.visible = attr.map_state == IsViewable || info.minimized;
    info.maximized = has_state(c, w, "_NET_WM_STATE_MAXIMIZED_VERT") && has_state(c, w, "_NET_WM_STATE_MAXIMIZED_HORZ");
    if (!c.sync_error().isEmpty()) return std::nullopt;  // gone while being read
    return info;
}

// Application windows, top of the stacking order first.
std::vector<Window> top_levels(const Connection& c) {
    Display* d = c.get();
    const Window root = DefaultRootWindow(d);
    std::vector<Window> out;
    if (window_manager_running(c)) {
        auto stack = cardinals(d, root, c.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        if (stack.empty()) stack = cardinals(d, root, c.atom("_NET_CLIENT_LIST"), XA_WINDOW);
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) out.push_back(Window(*it));
        return out;
    }
    // A bare display: the root's children are the windows, bottom first.
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &r, &parent, &children, &n)) {
        for (unsigned int i = n; i-- > 0;) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[i], &a)) continue;
            if (a.override_redirect || a.c_class != InputOutput) continue;
            out.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    return out;
}

void client_message(const Connection& c, Window w, const char* type, long l0, long l1 = 0, long l2 = 0,
                    long l3 = 0, long l4 = 0) {
    Display* d = c.get();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = c.atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Waits up to `ms` for `done`; true when it held.
bool settle(int ms, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

WindowOutcome fail(const QString& why) { return {false, why}; }

// Opens, checks the window is there, runs `fn`; any X error becomes the answer.
WindowOutcome with_window(const QString& display, WindowId id,
                          const std::function<WindowOutcome(Connection&, Window)>& fn) {
    Connection c(display);
    if (!c) return fail(c.open_error());
    XWindowAttributes a;
    if (id == 0 || !XGetWindowAttributes(c.get(), Window(id), &a) || !c.sync_error().isEmpty())
        return fail(QStringLiteral("no window with id %1").arg(id));
    WindowOutcome out = fn(c, Window(id));
    const QString err = c.sync_error();
    if (out.ok && !err.isEmpty()) return fail(err);
    return out;
}

Window active_window(const Connection& c) {
    Display* d = c.get();
    if (window_manager_running(c)) {
        const auto a = cardinals(d, DefaultRootWindow(d), c.atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        return a.empty() ? 0 : Window(a[0]);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None || focus == PointerRoot) return 0;
    // Up to the root's child that holds the focused window.
    const Window root = DefaultRootWindow(d);
    Window w = focus;
    for (int depth = 0; depth < 64 && w != root; ++depth) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

bool viewable(const Connection& c, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(c.get(), w, &a) && a.map_state == IsViewable;
}

}  // namespace

X11WindowSystem::X11WindowSystem(QString display) : display_(std::move(display)) {}

bool X11WindowSystem::available() { return bool(Connection(display_)); }

QString X11WindowSystem::backend_name() const { return QStringLiteral("X11 (libX11)"); }

bool X11WindowSystem::has_window_manager() {
    Connection c(display_);
    return c && window_manager_running(c);
}

std::vector<WindowInfo> X11WindowSystem::list() {
    std::vector<WindowInfo> out;
    Connection c(display_);
    if (!c) return out;
    for (const Window w : top_levels(c))
        if (auto info = read_window(c, w)) out.push_back(std::move(*info));
    return out;
}

std::optional<WindowInfo> X11WindowSystem::window(WindowId id) {
    Connection c(display_);
    if (!c || id == 0) return std::nullopt;
    return read_window(c, Window(id));
}

std::optional<WindowInfo> X11WindowSystem::active() {
    Connection c(display_);
    if (!c) return std::nullopt;
    const Window w = active_window(c);
    c.clear_errors();
    if (w == 0) return std::nullopt;
    return read_window(c, w);
}

WindowOutcome X11WindowSystem::activate(WindowId id) {
    const int wait = settle_ms;
    return with_window(display_, id, [wait](Connection& c, Window w) -> WindowOutcome {
        Display* d = c.get();
        if (window_manager_running(c)) {
            client_message(c, w, "_NET_ACTIVE_WINDOW", kSourcePager, CurrentTime, 0);
            XFlush(d);
        } else {
            XMapRaised(d, w);
            XSync(d, False);
            settle(wait, [&] { return viewable(c, w); });
            XRaiseWindow(d, w);
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
        }
        const QString err = c.sync_error();
        if (!err.isEmpty()) return fail(err);
        if (!settle(wait, [&] { return active_window(c) == w; }))
            return fail(QStringLiteral("the window did not come to the front"));
        return {true, QString()};
    });
}

WindowOutcome X11WindowSystem::show(WindowId id) {
    const int wait = settle_ms;
    return with_window(display_, id, [wait](Connection& c, Window w) -> WindowOutcome {
        XMapWindow(c.get(), w);
        XSync(c.get(), False);
        settle(wait, [&] { return viewable(c, w); });
        return {true, QString()};
    });
}

WindowOutcome X11WindowSystem::restore(WindowId id) {
    const int wait = settle_ms;
    return with_window(display_, id, [wait](Connection& c, Window w) -> WindowOutcome {
        Display* d = c.get();
        // Mapping an iconic window asks the window manager to show it again.
        XMapWindow(d, w);
        if (window_manager_running(c)) {
            client_message(c, w, "_NET_WM_STATE", 0 /* remove */, long(c.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                           long(c.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1);
        }
        XSync(d, False);
        settle(wait, [&] {
            return viewable(c, w) && !iconic(c, w) && !has_state(c, w, "_NET_WM_STATE_MAXIMIZED_VERT");
        });
        return {true, QString()};
    });
}

WindowOutcome X11WindowSystem::minimize(WindowId id) {
    const int wait = settle_ms;
    return with_window(display_, id, [wait](Connection& c, Window w) -> WindowOutcome {
        Display* d = c.get();
        if (window_manager_running(c)) {
            XIconifyWindow(d, w, DefaultScreen(d));
            XSync(d, False);
            if (!settle(wait, [&] { return iconic(c, w); }))
                return fail(QStringLiteral("the window manager did not minimise the window"));
        } else {
            // Nobody to keep an icon: hiding is the nearest.
            XUnmapWindow(d, w);
        }
        return {true, QString()};
    });
}

WindowOutcome X11WindowSystem::maximize(WindowId id) {
    const int wait = settle_ms;
    return with_window(display_, id, [wait](Connection& c, Window w) -> WindowOutcome {
        Display* d = c.get();
        XMapWindow(d, w);
        if (window_manager_running(c)) {
            client_message(c, w, "_NET_WM_STATE", 1 /* add */, long(c.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                           long(c.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1);
            XSync(d, False);
            if (!settle(wait, [&] {
                    return has_state(c, w, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                           has_state(c, w, "_NET_WM_STATE_MAXIMIZED_HORZ");
                }))
                return fail(QStringLiteral("the window manager did not maximise the window"));
        } else {
            XMoveResizeWindow(d, w, 0, 0, unsigned(DisplayWidth(d, DefaultScreen(d))),
                              unsigned(DisplayHeight(d, DefaultScreen(d))));
        }
        return {true, QString()};
    });
}

WindowOutcome X11WindowSystem::move_resize(WindowId id, const QRect& rect) {
    const int wait = settle_ms;
    return with_window(display_, id, [wait, rect](Connection& c, Window w) -> WindowOutcome {
        Display* d = c.get();
        const auto ext = cardinals(d, w, c.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
        const int l = ext.size() == 4 ? int(ext[0]) : 0, r = ext.size() == 4 ? int(ext[1]) : 0;
        const int t = ext.size() == 4 ? int(ext[2]) : 0, b = ext.size() == 4 ? int(ext[3]) : 0;
        const int cw = std::max(1, rect.width() - l - r), ch = std::max(1, rect.height() - t - b);
        if (window_manager_running(c) && wm_supports(c, "_NET_MOVERESIZE_WINDOW")) {
            // Gravity north-west: x and y place the frame's top-left corner.
            const long flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (kSourcePager << 12);
            client_message(c, w, "_NET_MOVERESIZE_WINDOW", flags, rect.x(), rect.y(), cw, ch);
        } else {
            XMoveResizeWindow(d, w, rect.x() + l, rect.y() + t, unsigned(cw), unsigned(ch));
        }
        XSync(d, False);
        settle(wait, [&] {
            const auto now = read_window(c, w);
            return now && now->rect == rect;
        });
        return {true, QString()};
    });
}

WindowOutcome X11WindowSystem::close(WindowId id) {
    return with_window(display_, id, [](Connection& c, Window w) -> WindowOutcome {
        Display* d = c.get();
        if (window_manager_running(c) && wm_supports(c, "_NET_CLOSE_WINDOW")) {
            client_message(c, w, "_NET_CLOSE_WINDOW", CurrentTime, kSourcePager);
            return {true, QString()};
        }
        Atom* protocols = nullptr;
        int n = 0;
        bool deletable = false;
        const Atom del = c.atom("WM_DELETE_WINDOW");
        if (XGetWMProtocols(d, w, &protocols, &n)) {
            deletable = std::find(protocols, protocols + n, del) != protocols + n;
            XFree(protocols);
        }
        if (!deletable) return fail(QStringLiteral("the window takes no close request"));
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = c.atom("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(del);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        return {true, QString()};
    });
}

QSize X11WindowSystem::screen_size() {
    Connection c(display_);
    if (!c) return QSize();
    return QSize(DisplayWidth(c.get(), DefaultScreen(c.get())), DisplayHeight(c.get(), DefaultScreen(c.get())));
}

}  // namespace zuvo::platform
