#pragma once
#include "zuvo/capture_exclusion.h"

namespace zuvo::platform {

// Records which windows were asked for; touches no window.
class FakeCaptureExclusion : public CaptureExclusion {
public:
    void exclude(QObject* window, const std::function<quintptr()>& native_handle) override;
    int calls() const;
    int calls_for(const QObject* window) const;

private:
    mutable std::mutex mutex_;
    std::vector<const QObject*> windows_;
};

}  // namespace zuvo::platform
