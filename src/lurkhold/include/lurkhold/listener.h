#pragma once
// Daemon mode's one global hotkey, Win+Shift+A, on a thread of its own; each press is one
// sig_toggle() on the receiver's thread.
#include <QObject>
#include <memory>

#include "zuvo/global_hotkeys.h"

namespace lurkhold {

constexpr int HOTKEY_ID = 1;
constexpr unsigned MOD_WIN = zuvo::platform::HK_MOD_WIN;
constexpr unsigned MOD_SHIFT = zuvo::platform::HK_MOD_SHIFT;
constexpr unsigned VK_A = 0x41;

struct ListenerTiming {
    int poll_ms = 50;
};

class HotkeyListener : public QObject {
    Q_OBJECT
public:
    explicit HotkeyListener(ListenerTiming timing = {});
    // Stops the loop; a press the thread is reporting finishes first, none comes after.
    ~HotkeyListener() override;
    void start();
    void stop();

signals:
    void sig_toggle();

private:
    struct Shared;
    static void _listen(std::shared_ptr<Shared> s, int poll_ms);
    std::shared_ptr<Shared> running_;  // the flag and the owner the thread reports to
    ListenerTiming timing_;
};

}  // namespace lurkhold
