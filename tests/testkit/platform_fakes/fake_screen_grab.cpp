#include "zuvo_test/fake_screen_grab.h"

namespace zuvo::platform {

bool FakeScreenGrab::available() { return is_available; }

QString FakeScreenGrab::unavailable_reason() { return QStringLiteral("no screen grab (scripted)"); }

QImage FakeScreenGrab::grab(const QRect& region) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        regions_.push_back(region);
    }
    if (!is_available) throw ScreenGrabError(unavailable_reason().toStdString());
    if (fails) throw ScreenGrabError("scripted grab failure");
    QImage img = answer ? answer(region) : image;
    return img.convertToFormat(QImage::Format_RGB888);
}

std::vector<QRect> FakeScreenGrab::regions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return regions_;
}

}  // namespace zuvo::platform
