#pragma once
#include "zuvo/global_hotkeys.h"

namespace zuvo::platform {

// Registrations and scripted presses in memory (one queue for every thread).
class FakeGlobalHotkeys : public GlobalHotkeys {
public:
    bool register_hotkey(int id, unsigned modifiers, unsigned vk, int* error) override;
    std::optional<HotkeyMessage> take_message() override;
    bool unregister_hotkey(int id) override;

    // Combinations (modifiers without the no-repeat flag, key) held elsewhere; registering one fails.
    void hold_elsewhere(unsigned modifiers, unsigned vk);
    // A registration with exactly these modifiers fails (e.g. with the no-repeat flag).
    void refuse_modifiers(unsigned modifiers);
    // Queues a press of the registered combination; false when none is registered.
    bool press(unsigned modifiers_without_norepeat, unsigned vk);
    void post(HotkeyMessage m);
    struct Call {
        QString op;  // "register", "unregister"
        int id;
        unsigned modifiers;
        unsigned vk;
        bool ok;
    };
    std::vector<Call> calls() const;
    std::map<int, std::pair<unsigned, unsigned>> registered() const;

private:
    mutable std::mutex mutex_;
    std::set<std::pair<unsigned, unsigned>> elsewhere_;
    std::set<unsigned> refused_;
    std::map<int, std::pair<unsigned, unsigned>> registered_;
    std::deque<HotkeyMessage> queue_;
    std::vector<Call> calls_;
};

}  // namespace zuvo::platform
