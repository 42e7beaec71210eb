#include "zuvo/global_hotkeys.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "x11_connection.h"
#endif

namespace zuvo::platform {

namespace {
std::atomic<GlobalHotkeys*> installed_hotkeys{nullptr};

#ifndef _WIN32
// The calling thread's connection and its grabs.
struct ThreadHotkeys {
    struct Grab {
        KeyCode code = 0;
        unsigned mods = 0;
        bool norepeat = false;
        bool held = false;
    };
    std::unique_ptr<x11::Connection> conn;
    std::map<int, Grab> grabs;
    Window root = 0;

    bool open() {
        if (conn && *conn && !conn->broken()) return true;
        conn = std::make_unique<x11::Connection>(QString());
        if (!*conn) return false;
        root = DefaultRootWindow(conn->get());
        // A held key repeats as presses alone, so a repeat is told apart from a new press.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(conn->get(), True, &supported);
        return true;
    }
};
thread_local ThreadHotkeys tls;

unsigned x_mods(unsigned m) {
    unsigned out = 0;
    if (m & HK_MOD_ALT) out |= Mod1Mask;
    if (m & HK_MOD_CONTROL) out |= ControlMask;
    if (m & HK_MOD_SHIFT) out |= ShiftMask;
    if (m & HK_MOD_WIN) out |= Mod4Mask;
    return out;
}

KeySym x_keysym(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x7B) return XK_F1 + (vk - 0x70);
    if (vk == 0x20) return XK_space;
    return NoSymbol;
}

// The lock keys that must not change what a combination means.
const unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
#endif
}  // namespace

#ifdef _WIN32
bool SystemGlobalHotkeys::register_hotkey(int id, unsigned modifiers, unsigned vk, int* error) {
    if (RegisterHotKey(nullptr, id, modifiers, vk)) return true;
    if (error) *error = int(GetLastError());
    return false;
}

std::optional<HotkeyMessage> SystemGlobalHotkeys::take_message() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return std::nullopt;
    return HotkeyMessage{msg.message, int(msg.wParam)};
}

bool SystemGlobalHotkeys::unregister_hotkey(int id) { return UnregisterHotKey(nullptr, id) != 0; }
#else
bool SystemGlobalHotkeys::register_hotkey(int id, unsigned modifiers, unsigned vk, int* error) {
    auto fail = [&](int code) {
        if (error) *error = code;
        return false;
    };
    if (!tls.open()) return fail(1400);  // no display: ERROR_INVALID_WINDOW_HANDLE
    if (tls.grabs.count(id)) return fail(HK_ERROR_ALREADY_REGISTERED);
    Display* d = tls.conn->get();
    const KeySym sym = x_keysym(vk);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return fail(87);  // ERROR_INVALID_PARAMETER
    const unsigned mods = x_mods(modifiers);
    tls.conn->clear_errors();
    for (unsigned lock : kLockVariants) XGrabKey(d, code, mods | lock, tls.root, False, GrabModeAsync, GrabModeAsync);
    const QString err = tls.conn->sync_error();
    if (!err.isEmpty()) {
        // Undo the variants that did take; another client's grab stays untouched.
        for (unsigned lock : kLockVariants) XUngrabKey(d, code, mods | lock, tls.root);
        tls.conn->clear_errors();
        return fail(err.contains(QLatin1String("BadAccess")) ? HK_ERROR_ALREADY_REGISTERED : 1);
    }
    tls.grabs[id] = {code, mods, (modifiers & HK_MOD_NOREPEAT) != 0, false};
    return true;
}

std::optional<HotkeyMessage> SystemGlobalHotkeys::take_message() {
    if (!tls.conn || !*tls.conn || tls.conn->broken()) return std::nullopt;
    Display* d = tls.conn->get();
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type != KeyPress && ev.type != KeyRelease) continue;
        const unsigned state = ev.xkey.state & ~(LockMask | Mod2Mask) & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        for (auto& [id, g] : tls.grabs) {
            if (g.code != ev.xkey.keycode) continue;
            if (ev.type == KeyRelease) {
                g.held = false;
                continue;
            }
            if (state != g.mods) continue;
            const bool repeat = g.held;
            g.held = true;
            if (repeat && g.norepeat) continue;
            return HotkeyMessage{HK_WM_HOTKEY, id};
        }
    }
    return std::nullopt;
}

bool SystemGlobalHotkeys::unregister_hotkey(int id) {
    auto it = tls.grabs.find(id);
    if (it == tls.grabs.end() || !tls.conn || !*tls.conn) return false;
    Display* d = tls.conn->get();
    for (unsigned lock : kLockVariants) XUngrabKey(d, it->second.code, it->second.mods | lock, tls.root);
    tls.conn->clear_errors();
    tls.grabs.erase(it);
    // The thread's last hotkey gone: so is its connection, now rather than when the thread ends.
    if (tls.grabs.empty()) tls.conn.reset();
    return true;
}
#endif

GlobalHotkeys& global_hotkeys() {
    static SystemGlobalHotkeys system;
    GlobalHotkeys* b = installed_hotkeys.load();
    return b ? *b : system;
}

void set_global_hotkeys(GlobalHotkeys* backend) { installed_hotkeys.store(backend); }

}  // namespace zuvo::platform
