#pragma once
#include "zuvo/screen_grab.h"

namespace zuvo::platform {

// Answers every grab from `image` (or `answer` when set); records the regions asked for.
class FakeScreenGrab : public ScreenGrab {
public:
    bool available() override;
    QString unavailable_reason() override;
    QImage grab(const QRect& region) override;

    bool is_available = true;
    bool fails = false;  // grab() throws
    QImage image;
    std::function<QImage(const QRect&)> answer;
    std::vector<QRect> regions() const;

private:
    mutable std::mutex mutex_;
    std::vector<QRect> regions_;
};

}  // namespace zuvo::platform
