#include "zuvo/capture_exclusion.h"

#include <algorithm>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zuvo::platform {

namespace {
std::atomic<CaptureExclusion*> installed_exclusion{nullptr};
}  // namespace

void SystemCaptureExclusion::exclude(QObject* window, const std::function<quintptr()>& native_handle) {
    (void)window;
#ifdef _WIN32
    // WDA_EXCLUDEFROMCAPTURE; older Windows versions refuse the value and the window stays
    // capturable. The answer is not examined.
    constexpr DWORD kExcludeFromCapture = 0x11;
    try {
        if (!native_handle) return;
        const quintptr handle = native_handle();
        if (!handle) return;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (!user32) return;
        using SetAffinity = BOOL(WINAPI*)(HWND, DWORD);
        auto set = reinterpret_cast<SetAffinity>(GetProcAddress(user32, "SetWindowDisplayAffinity"));
        if (set) set(reinterpret_cast<HWND>(handle), kExcludeFromCapture);
    } catch (...) {
        // the window stays capturable; nothing depends on it
    }
#else
    (void)native_handle;
#endif
}

CaptureExclusion& capture_exclusion() {
    static SystemCaptureExclusion system;
    CaptureExclusion* b = installed_exclusion.load();
    return b ? *b : system;
}

void set_capture_exclusion(CaptureExclusion* backend) { installed_exclusion.store(backend); }

}  // namespace zuvo::platform
