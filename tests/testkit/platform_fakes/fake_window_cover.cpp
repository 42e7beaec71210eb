#include "zuvo_test/fake_window_cover.h"

#include <algorithm>

namespace zuvo::platform {

void FakeWindowCover::watch(QWindow* window) {
    watched_.erase(std::remove(watched_.begin(), watched_.end(), nullptr), watched_.end());
    if (std::find(watched_.begin(), watched_.end(), window) == watched_.end()) watched_.push_back(window);
}

}  // namespace zuvo::platform
