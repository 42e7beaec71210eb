#include "trigmore/hotkey_engine.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

#include "zuvo/global_hotkeys.h"
#include "zuvo/log.h"
#include "zuvo/window_system.h"

namespace trigmore {

namespace pf = zuvo::platform;

HotkeyEngine::HotkeyEngine(EngineTiming timing)
    : QObject(nullptr),
      running_(std::make_shared<std::atomic<bool>>(false)),
      hwnd_(std::make_shared<std::atomic<bool>>(false)),
      timing_(timing) {}

void HotkeyEngine::start() {
    running_->store(true);
    std::thread([this] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "KESMAR-HK");
#endif
        try {
            _thread_main();
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[HK]"), QStringLiteral("thread error: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            // nothing to describe; the hotkey thread just ends
        }
    }).detach();
}

// The stop request reaches the thread through the flag; there is no window to post to here.
void HotkeyEngine::stop() { running_->store(false); }

void HotkeyEngine::_thread_main() {
    pf::GlobalHotkeys& hk = pf::global_hotkeys();
    auto reg = [&](int id, unsigned vk, const QString& label) {
        int err = 0;
        bool ok = hk.register_hotkey(id, MOD_CTRL | MOD_ALT | MOD_NOREPEAT, vk, &err);
        if (!ok) ok = hk.register_hotkey(id, MOD_CTRL | MOD_ALT, vk, &err);
        zuvo::log_line(QStringLiteral("[HK]"), label + (ok ? QStringLiteral("OK") : QStringLiteral("FAIL err=%1").arg(err)));
    };
    hwnd_->store(true);
    reg(HK_FULL, VK_A, QStringLiteral("Ctrl+Alt+A: "));
    reg(HK_MINI, VK_B, QStringLiteral("Ctrl+Alt+B: "));
    zuvo::log_line(QStringLiteral("[HK]"), QStringLiteral("Listening..."));
    while (running_->load()) {
        const auto m = hk.take_message();
        if (!m) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timing_.idle_ms));
            continue;
        }
        if (m->message == WM_HOTKEY) {
            if (m->id == HK_FULL) emit sig_full();
            else if (m->id == HK_MINI) emit sig_mini();
            continue;
        }
        if (m->message == WM_DESTROY) break;
    }
    try {
        hk.unregister_hotkey(HK_FULL);
    } catch (...) {
        // a key that was never registered has nothing to free
    }
    try {
        hk.unregister_hotkey(HK_MINI);
    } catch (...) {
        // a key that was never registered has nothing to free
    }
    hwnd_->store(false);
}

void force_foreground(quintptr hwnd) {
    try {
        const auto r = pf::window_system().activate(pf::WindowId(hwnd));
        (void)r;  // results are not looked at
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[FG]"), zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        zuvo::log_line(QStringLiteral("[FG]"), QStringLiteral("unknown error"));
    }
}

}  // namespace trigmore
#include "trigmore/moc_hotkey_engine.cpp"
