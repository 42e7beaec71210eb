#pragma once
// Every delay of the main window in one place; tests scale it down.
#include <functional>

namespace ovix {

class GeminiWorker;

struct WindowTiming {
    int devices_switch_ms = 600;   // new audio devices: new worker after
    int model_switch_ms = 800;     // new live model
    int key_switch_ms = 1000;      // new model key
    int voice_switch_ms = 1000;    // new voice
    int publish_ms = 1500;         // shared-state refresh for the pages
    double screenread_s = 4.5;     // screen-read glow after a screen-reading tool call
    int screenread_recheck_ms = 4700;
    int location_interval_s = 3;   // office location watcher
    int finish_fallback_ms = 2000; // after-paint start of a window that is never painted
    double factor = 1.0;           // the scale applied, for the delays of the window's parts

    // Every delay multiplied by `factor` (at least 1 ms each).
    WindowTiming scaled(double factor) const {
        WindowTiming t = *this;
        auto ms = [factor](int v) { const int r = int(v * factor); return r < 1 ? 1 : r; };
        t.devices_switch_ms = ms(devices_switch_ms);
        t.model_switch_ms = ms(model_switch_ms);
        t.key_switch_ms = ms(key_switch_ms);
        t.voice_switch_ms = ms(voice_switch_ms);
        t.publish_ms = ms(publish_ms);
        t.screenread_s = screenread_s * factor;
        t.screenread_recheck_ms = ms(screenread_recheck_ms);
        t.finish_fallback_ms = ms(finish_fallback_ms);
        t.factor = this->factor * factor;
        return t;
    }
};

// Called with every new worker before its thread starts (tests give it their own pauses).
using WorkerPrepare = std::function<void(GeminiWorker& worker)>;

}  // namespace ovix
