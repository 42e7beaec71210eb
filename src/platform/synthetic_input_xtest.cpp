// Qt first: the X headers define macros that Qt's would trip on.
#include "zuvo/synthetic_input.h"

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "input_keys.h"
#include "x11_connection.h"
#include "zuvo/library_beside.h"

namespace zuvo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// XTest's entries, from libXtst opened when the first input is sent: a start that only asks
// whether input can be sent (the extension is there) maps none of it.
struct XTestApi {
    decltype(&::XTestFakeKeyEvent) key = nullptr;
    decltype(&::XTestFakeButtonEvent) button = nullptr;
    decltype(&::XTestFakeMotionEvent) motion = nullptr;
    QString problem;
};

const XTestApi& xtest() {
    static const XTestApi api = [] {
        XTestApi a;
        QString why;
        const auto entry = [&why](const char* name) {
            return why.isEmpty() ? system_library_entry(QStringLiteral("Xtst"), 6, name, &why) : nullptr;
        };
        a.key = reinterpret_cast<decltype(a.key)>(entry("XTestFakeKeyEvent"));
        a.button = reinterpret_cast<decltype(a.button)>(entry("XTestFakeButtonEvent"));
        a.motion = reinterpret_cast<decltype(a.motion)>(entry("XTestFakeMotionEvent"));
        a.problem = why;
        return a;
    }();
    return api;
}

// A key to press: its key code and whether Shift must be held for the keysym.
struct Stroke {
    KeyCode code = 0;
    bool shift = false;
};

}  // namespace

struct XTestInput::Impl {
    QString display;
    std::mutex mutex;
    std::unique_ptr<x11::Connection> conn;
    bool has_xtest = false;
    // Key codes with no symbol at all, borrowed for characters the layout lacks. A borrowed
    // code keeps its symbol (nothing on the keyboard produces it) so a client that reads the
    // new mapping late still sees the right one; codes are reused least recently first.
    std::vector<KeyCode> spare;
    std::map<KeyCode, Clock::time_point> lent_at;
    std::map<KeySym, KeyCode> lent;
    size_t next_spare = 0;

    Display* d() const { return conn ? conn->get() : nullptr; }

    // Opens on first use; a broken connection is replaced.
    QString ensure() {
        if (conn && !conn->broken()) return has_xtest ? QString() : QStringLiteral("the X server has no XTest extension");
        conn = std::make_unique<x11::Connection>(display);
        spare.clear();
        lent.clear();
        lent_at.clear();
        next_spare = 0;
        if (!*conn) {
            const QString why = conn->open_error();
            conn.reset();
            return why;
        }
        int opcode = 0, ev = 0, err = 0;
        has_xtest = XQueryExtension(d(), "XTEST", &opcode, &ev, &err);
        if (!has_xtest) return QStringLiteral("the X server has no XTest extension");
        int min_code = 0, max_code = 0, per = 0;
        XDisplayKeycodes(d(), &min_code, &max_code);
        KeySym* map = XGetKeyboardMapping(d(), KeyCode(min_code), max_code - min_code + 1, &per);
        if (map) {
            for (int code = min_code; code <= max_code; ++code) {
                bool empty = true;
                for (int i = 0; i < per; ++i) empty = empty && map[(code - min_code) * per + i] == NoSymbol;
                if (empty) spare.push_back(KeyCode(code));
            }
            XFree(map);
        }
        return QString();
    }

    std::optional<Stroke> stroke(KeySym ks, QString& error) {
        const KeyCode code = XKeysymToKeycode(d(), ks);
        if (code) {
            if (XkbKeycodeToKeysym(d(), code, 0, 0) == ks) return Stroke{code, false};
            if (XkbKeycodeToKeysym(d(), code, 0, 1) == ks) return Stroke{code, true};
        }
        const auto it = lent.find(ks);
        if (it != lent.end()) return Stroke{it->second, false};
        if (spare.empty()) {
            error = QStringLiteral("no free key code to type U+%1").arg(qulonglong(ks & 0xffffff), 4, 16, QLatin1Char('0'));
            return std::nullopt;
        }
        const KeyCode borrowed = spare[next_spare++ % spare.size()];
        // A code lent a moment ago may still be read by a slow client: give it time.
        const auto last = lent_at.find(borrowed);
        if (last != lent_at.end()) {
            const auto ready = last->second + std::chrono::milliseconds(200);
            if (Clock::now() < ready) std::this_thread::sleep_until(ready);
        }
        for (auto l = lent.begin(); l != lent.end();) l = l->second == borrowed ? lent.erase(l) : std::next(l);
        KeySym syms[2] = {ks, ks};
        XChangeKeyboardMapping(d(), borrowed, 2, syms, 1);
        XSync(d(), False);
        lent[ks] = borrowed;
        lent_at[borrowed] = Clock::now();
        return Stroke{borrowed, false};
    }

    KeyCode shift_code() { return XKeysymToKeycode(d(), 0xffe1 /* Shift_L */); }

    void key(const Stroke& s, bool down) {
        const KeyCode shift = shift_code();
        if (down && s.shift && shift) xtest().key(d(), shift, True, CurrentTime);
        xtest().key(d(), s.code, down ? True : False, CurrentTime);
        if (!down && s.shift && shift) xtest().key(d(), shift, False, CurrentTime);
    }

    InputOutcome finish() {
        const QString err = conn->sync_error();
        if (!err.isEmpty()) return {false, err};
        return {true, QString()};
    }

    // Resolves every name before anything is pressed.
    InputOutcome strokes(const QStringList& names, std::vector<Stroke>& out) {
        if (names.isEmpty()) return {false, QStringLiteral("no key given")};
        for (const QString& n : names) {
            const auto ks = keys::keysym(n);
            if (!ks) return {false, QStringLiteral("unknown key: ") + n};
            QString error;
            const auto s = stroke(KeySym(*ks), error);
            if (!s) return {false, error.isEmpty() ? QStringLiteral("no key code for ") + n : error};
            out.push_back(*s);
        }
        return {true, QString()};
    }
};

XTestInput::XTestInput(QString display) : impl_(new Impl) { impl_->display = std::move(display); }

XTestInput::~XTestInput() { delete impl_; }

QString XTestInput::backend_name() const { return QStringLiteral("XTest (libXtst)"); }

bool XTestInput::available() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->ensure().isEmpty();
}

// Sending needs the connection and libXtst.
#define ZUVO_INPUT_READY()                                                                                    \
    std::lock_guard<std::mutex> lock(impl_->mutex);                                                           \
    if (const QString why = impl_->ensure(); !why.isEmpty()) return InputOutcome{false, why};                 \
    if (!xtest().problem.isEmpty()) return InputOutcome{false, QStringLiteral("libXtst not loaded: ") + xtest().problem}

InputOutcome XTestInput::key_down(const QString& name) {
    ZUVO_INPUT_READY();
    std::vector<Stroke> s;
    if (InputOutcome o = impl_->strokes({name}, s); !o.ok) return o;
    impl_->key(s[0], true);
    return impl_->finish();
}

InputOutcome XTestInput::key_up(const QString& name) {
    ZUVO_INPUT_READY();
    std::vector<Stroke> s;
    if (InputOutcome o = impl_->strokes({name}, s); !o.ok) return o;
    impl_->key(s[0], false);
    return impl_->finish();
}

InputOutcome XTestInput::press(const QString& name) { return chord({name}); }

InputOutcome XTestInput::chord(const QStringList& names) {
    ZUVO_INPUT_READY();
    std::vector<Stroke> s;
    if (InputOutcome o = impl_->strokes(names, s); !o.ok) return o;
    for (const Stroke& k : s) impl_->key(k, true);
    for (auto it = s.rbegin(); it != s.rend(); ++it) impl_->key(*it, false);
    return impl_->finish();
}

InputOutcome XTestInput::type_text(const QString& text) {
    ZUVO_INPUT_READY();
    const QVector<uint> cps = text.toUcs4();
    for (int i = 0; i < cps.size(); ++i) {
        if (cps[i] == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n') continue;  // "\r\n": one Enter
        QString error;
        const auto s = impl_->stroke(KeySym(keys::keysym_of_char(cps[i])), error);
        if (!s) {
            impl_->finish();
            return {false, error};
        }
        impl_->key(*s, true);
        impl_->key(*s, false);
        XFlush(impl_->d());
    }
    return impl_->finish();
}

InputOutcome XTestInput::mouse_move(const QPoint& to) {
    ZUVO_INPUT_READY();
    xtest().motion(impl_->d(), -1, to.x(), to.y(), CurrentTime);
    return impl_->finish();
}

static unsigned int x_button(MouseButton b) {
    switch (b) {
        case MouseButton::Middle: return 2;
        case MouseButton::Right: return 3;
        default: return 1;
    }
}

InputOutcome XTestInput::mouse_button(MouseButton button, bool down) {
    ZUVO_INPUT_READY();
    xtest().button(impl_->d(), x_button(button), down ? True : False, CurrentTime);
    return impl_->finish();
}

InputOutcome XTestInput::click(std::optional<QPoint> at, MouseButton button, int clicks) {
    ZUVO_INPUT_READY();
    if (at) xtest().motion(impl_->d(), -1, at->x(), at->y(), CurrentTime);
    for (int i = 0; i < clicks; ++i) {
        xtest().button(impl_->d(), x_button(button), True, CurrentTime);
        xtest().button(impl_->d(), x_button(button), False, CurrentTime);
    }
    return impl_->finish();
}

InputOutcome XTestInput::scroll(int steps) {
    ZUVO_INPUT_READY();
    const unsigned int b = steps > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(steps); ++i) {
        xtest().button(impl_->d(), b, True, CurrentTime);
        xtest().button(impl_->d(), b, False, CurrentTime);
    }
    return impl_->finish();
}

std::optional<QPoint> XTestInput::mouse_position() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->ensure().isEmpty()) return std::nullopt;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(impl_->d(), DefaultRootWindow(impl_->d()), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return std::nullopt;
    return QPoint(rx, ry);
}

QSize XTestInput::screen_size() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->ensure().isEmpty()) return QSize();
    Display* d = impl_->d();
    return QSize(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

}  // namespace zuvo::platform
