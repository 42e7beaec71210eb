#include "lurkhold/listener.h"

#include <chrono>
#include <thread>

#include "zuvo/global_hotkeys.h"

namespace lurkhold {

namespace pf = zuvo::platform;

HotkeyListener::HotkeyListener(ListenerTiming timing)
    : QObject(nullptr), _running(std::make_shared<std::atomic<bool>>(true)), timing_(timing) {}

void HotkeyListener::start() {
    // A daemon thread: nobody joins it and it never holds the process.
    std::thread([this] { _listen(); }).detach();
}

void HotkeyListener::stop() { _running->store(false); }

void HotkeyListener::_listen() {
    auto running = _running;  // the flag outlives nothing it needs: the listener lives with the process
    pf::GlobalHotkeys& hk = pf::global_hotkeys();
    try {
        if (!hk.register_hotkey(HOTKEY_ID, MOD_WIN | MOD_SHIFT | pf::HK_MOD_NOREPEAT, VK_A))
            hk.register_hotkey(HOTKEY_ID, MOD_WIN | MOD_SHIFT, VK_A);
        while (running->load()) {
            const auto m = hk.take_message();
            if (m && m->message == pf::HK_WM_HOTKEY && m->id == HOTKEY_ID) emit sig_toggle();
            std::this_thread::sleep_for(std::chrono::milliseconds(timing_.poll_ms));
        }
        hk.unregister_hotkey(HOTKEY_ID);
    } catch (...) {
    }
}

}  // namespace lurkhold
