#pragma once
#include "zuvo/window_cover.h"

namespace zuvo::platform {

// Records watched windows; `cover` reports a change as the window system would.
class FakeWindowCover : public WindowCover {
public:
    void watch(QWindow* window) override;
    void cover(QWindow* window, bool covered) { report_covered(window, covered); }
    const std::vector<QPointer<QWindow>>& watched() const { return watched_; }

private:
    std::vector<QPointer<QWindow>> watched_;
};

}  // namespace zuvo::platform
