#include "zuvo_test/fake_global_hotkeys.h"

namespace zuvo::platform {

bool FakeGlobalHotkeys::register_hotkey(int id, unsigned modifiers, unsigned vk, int* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    const unsigned plain = modifiers & ~HK_MOD_NOREPEAT;
    const bool ok = !elsewhere_.count({plain, vk}) && !refused_.count(modifiers) && !registered_.count(id);
    calls_.push_back({QStringLiteral("register"), id, modifiers, vk, ok});
    if (!ok) {
        if (error) *error = HK_ERROR_ALREADY_REGISTERED;
        return false;
    }
    registered_[id] = {plain, vk};
    return true;
}

std::optional<HotkeyMessage> FakeGlobalHotkeys::take_message() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    HotkeyMessage m = queue_.front();
    queue_.pop_front();
    return m;
}

bool FakeGlobalHotkeys::unregister_hotkey(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool ok = registered_.erase(id) > 0;
    calls_.push_back({QStringLiteral("unregister"), id, 0, 0, ok});
    return ok;
}

void FakeGlobalHotkeys::hold_elsewhere(unsigned modifiers, unsigned vk) {
    std::lock_guard<std::mutex> lock(mutex_);
    elsewhere_.insert({modifiers, vk});
}

void FakeGlobalHotkeys::refuse_modifiers(unsigned modifiers) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.insert(modifiers);
}

bool FakeGlobalHotkeys::press(unsigned modifiers, unsigned vk) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, combo] : registered_)
        if (combo == std::make_pair(modifiers, vk)) {
            queue_.push_back({HK_WM_HOTKEY, id});
            return true;
        }
    return false;
}

void FakeGlobalHotkeys::post(HotkeyMessage m) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(m);
}

std::vector<FakeGlobalHotkeys::Call> FakeGlobalHotkeys::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::map<int, std::pair<unsigned, unsigned>> FakeGlobalHotkeys::registered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registered_;
}

}  // namespace zuvo::platform
