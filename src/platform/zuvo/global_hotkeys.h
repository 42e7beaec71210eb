#pragma once
// System-wide hotkeys for the calling thread, polled without waiting: register (id, modifiers,
// key), take one pending hotkey message, release by id. Windows: RegisterHotKey with a null
// window, PeekMessageW, UnregisterHotKey. X11: XGrabKey on the root window of a connection of
// the calling thread's own, with the Caps Lock and Num Lock variants. Every call of one hotkey
// runs on one thread. Tests install a FakeGlobalHotkeys.
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace zuvo::platform {

// Modifier flags and keys as Windows numbers them; every backend takes these.
constexpr unsigned HK_MOD_ALT = 0x0001;
constexpr unsigned HK_MOD_CONTROL = 0x0002;
constexpr unsigned HK_MOD_SHIFT = 0x0004;
constexpr unsigned HK_MOD_WIN = 0x0008;
constexpr unsigned HK_MOD_NOREPEAT = 0x4000;
constexpr unsigned HK_WM_HOTKEY = 0x0312;
// The error a combination held by another client gives (Windows' ERROR_HOTKEY_ALREADY_REGISTERED).
constexpr int HK_ERROR_ALREADY_REGISTERED = 1409;

struct HotkeyMessage {
    unsigned message = 0;  // HK_WM_HOTKEY for a press
    int id = 0;            // the hotkey's id (wParam)
};

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;
    // Registers for the calling thread; false with the system's error code in `error`.
    virtual bool register_hotkey(int id, unsigned modifiers, unsigned vk, int* error = nullptr) = 0;
    // One pending message of the calling thread, or none; never waits.
    virtual std::optional<HotkeyMessage> take_message() = 0;
    // Releases the hotkey `id` of the calling thread; false when it was not registered.
    virtual bool unregister_hotkey(int id) = 0;
};

// The machine's: Windows, or X11 when a display is reachable (else every registration fails).
class SystemGlobalHotkeys : public GlobalHotkeys {
public:
    bool register_hotkey(int id, unsigned modifiers, unsigned vk, int* error) override;
    std::optional<HotkeyMessage> take_message() override;
    bool unregister_hotkey(int id) override;
};

GlobalHotkeys& global_hotkeys();
void set_global_hotkeys(GlobalHotkeys* backend);  // nullptr restores the machine's

}  // namespace zuvo::platform
