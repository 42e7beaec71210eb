#include "lurkhold/listener.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "zuvo/global_hotkeys.h"

namespace lurkhold {

namespace pf = zuvo::platform;

// Shared by the listener and its thread, so the thread never reports to a listener that is gone.
struct HotkeyListener::Shared {
    std::atomic<bool> running{true};
    std::mutex owner_mutex;
    HotkeyListener* owner = nullptr;
};

HotkeyListener::HotkeyListener(ListenerTiming timing)
    : QObject(nullptr), running_(std::make_shared<Shared>()), timing_(timing) {
    running_->owner = this;
}

HotkeyListener::~HotkeyListener() {
    running_->running.store(false);
    std::lock_guard<std::mutex> lock(running_->owner_mutex);
    running_->owner = nullptr;
}

void HotkeyListener::start() {
    // A daemon thread: nobody joins it and it never holds the process.
    std::thread(&HotkeyListener::_listen, running_, timing_.poll_ms).detach();
}

void HotkeyListener::stop() { running_->running.store(false); }

void HotkeyListener::_listen(std::shared_ptr<Shared> s, int poll_ms) {
    pf::GlobalHotkeys& hk = pf::global_hotkeys();
    try {
        if (!hk.register_hotkey(HOTKEY_ID, MOD_WIN | MOD_SHIFT | pf::HK_MOD_NOREPEAT, VK_A))
            hk.register_hotkey(HOTKEY_ID, MOD_WIN | MOD_SHIFT, VK_A);
        while (s->running.load()) {
            const auto m = hk.take_message();
            if (m && m->message == pf::HK_WM_HOTKEY && m->id == HOTKEY_ID) {
                std::lock_guard<std::mutex> lock(s->owner_mutex);
                if (s->owner) emit s->owner->sig_toggle();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
        }
        hk.unregister_hotkey(HOTKEY_ID);
    } catch (...) {
        // no hotkey on this desktop: the listener just ends
    }
}

}  // namespace lurkhold
#include "lurkhold/moc_listener.cpp"
