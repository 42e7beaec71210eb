#pragma once
// Hotkey mode's two global hotkeys on the "KESMAR-HK" thread: Ctrl+Alt+A (sig_full) and
// Ctrl+Alt+B (sig_mini), one signal per press, delivered queued to receivers on the GUI thread.
#include <QObject>
#include <atomic>
#include <memory>

#include "zuvo/global_hotkeys.h"

namespace trigmore {

constexpr int HK_FULL = 1001;
constexpr int HK_MINI = 1002;
constexpr unsigned MOD_ALT = zuvo::platform::HK_MOD_ALT;
constexpr unsigned MOD_CTRL = zuvo::platform::HK_MOD_CONTROL;
constexpr unsigned MOD_NOREPEAT = zuvo::platform::HK_MOD_NOREPEAT;
constexpr unsigned VK_A = 0x41;
constexpr unsigned VK_B = 0x42;
constexpr unsigned WM_HOTKEY = zuvo::platform::HK_WM_HOTKEY;
constexpr unsigned WM_DESTROY = 0x0002;

struct EngineTiming {
    int idle_ms = 10;
};

class HotkeyEngine : public QObject {
    Q_OBJECT
public:
    explicit HotkeyEngine(EngineTiming timing = {});
    void start();
    void stop();
    // True while the thread has its hotkeys (the hidden window on Windows).
    bool listening() const { return hwnd_->load(); }

signals:
    void sig_full();
    void sig_mini();

private:
    void _thread_main();
    std::shared_ptr<std::atomic<bool>> running_;
    std::shared_ptr<std::atomic<bool>> hwnd_;
    EngineTiming timing_;
};

// Brings the native window `hwnd` to the front with the keyboard focus; never throws ("[FG] ").
void force_foreground(quintptr hwnd);

}  // namespace trigmore
