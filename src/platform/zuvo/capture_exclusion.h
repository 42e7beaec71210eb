#pragma once
// Leaving overlay windows out of screenshots, recordings and screen sharing. Windows does it with
// a display affinity; elsewhere there is no such facility and the call does nothing. Tests install
// a FakeCaptureExclusion that counts the calls.
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <mutex>
#include <vector>

namespace zuvo::platform {

class CaptureExclusion {
public:
    virtual ~CaptureExclusion() = default;
    // Asks the system to leave `window` out of every screen capture. `native_handle` gives the
    // window's native handle (making the native window when it has none); a backend that cannot
    // exclude windows never calls it. Never fails visibly: whatever goes wrong, the window simply
    // stays capturable.
    virtual void exclude(QObject* window, const std::function<quintptr()>& native_handle) = 0;
};

// The machine's own facility: the display affinity on Windows, nothing elsewhere.
class SystemCaptureExclusion : public CaptureExclusion {
public:
    void exclude(QObject* window, const std::function<quintptr()>& native_handle) override;
};

// The process-wide backend: the machine's unless a test installed another.
CaptureExclusion& capture_exclusion();
void set_capture_exclusion(CaptureExclusion* backend);  // nullptr restores the machine's

}  // namespace zuvo::platform
