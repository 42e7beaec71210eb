#pragma once
// Daemon mode's one global hotkey, Win+Shift+A, on a thread of its own; each press is one
// sig_toggle() on the receiver's thread.
#include <QObject>
#include <atomic>
#include <memory>

namespace lurkhold {

constexpr int HOTKEY_ID = 1;
constexpr unsigned MOD_WIN = 8;
constexpr unsigned MOD_SHIFT = 4;
constexpr unsigned VK_A = 0x41;

struct ListenerTiming {
    int poll_ms = 50;
};

class HotkeyListener : public QObject {
    Q_OBJECT
public:
    explicit HotkeyListener(ListenerTiming timing = {});
    void start();
    void stop();

signals:
    void sig_toggle();

private:
    void _listen();
    std::shared_ptr<std::atomic<bool>> _running;
    ListenerTiming timing_;
};

}  // namespace lurkhold
