#pragma once
// A screenshot of one screen region as RGB pixels (one image pixel per screen pixel). Qt's
// screen grab on the running GUI application; a scripted fake for tests.
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zuvo::platform {

class ScreenGrabError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScreenGrab {
public:
    virtual ~ScreenGrab() = default;
    // True when screens can be grabbed (a GUI application with a screen runs).
    virtual bool available() = 0;
    // Why not, when unavailable.
    virtual QString unavailable_reason() = 0;
    // The region in screen pixels as a QImage::Format_RGB888 image; throws ScreenGrabError.
    virtual QImage grab(const QRect& region) = 0;
};

// The primary screen through QScreen::grabWindow; off the GUI thread the grab waits for the
// GUI thread to take it.
class QtScreenGrab : public ScreenGrab {
public:
    bool available() override;
    QString unavailable_reason() override;
    QImage grab(const QRect& region) override;
};

// The process-wide grab: Qt's unless a test installed another.
ScreenGrab& screen_grab();
void set_screen_grab(ScreenGrab* grab);  // nullptr restores Qt's

}  // namespace zuvo::platform
