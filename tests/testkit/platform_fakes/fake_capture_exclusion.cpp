#include "zuvo_test/fake_capture_exclusion.h"

#include <algorithm>

namespace zuvo::platform {

void FakeCaptureExclusion::exclude(QObject* window, const std::function<quintptr()>&) {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.push_back(window);
}

int FakeCaptureExclusion::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(windows_.size());
}

int FakeCaptureExclusion::calls_for(const QObject* window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(std::count(windows_.begin(), windows_.end(), window));
}

}  // namespace zuvo::platform
