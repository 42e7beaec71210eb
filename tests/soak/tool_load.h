#pragma once
// The tool-call load the load test and bench_tool_load share: a burst of calls in one server
// message and as many again one at a time over the next second, and the GUI thread's beat.
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>

#include "zuvo/json.h"

namespace soak {

constexpr int BURST = 200;   // calls in one server message
constexpr int SPREAD = 200;  // calls in messages of one over the next second
constexpr int BEAT_MS = 10;

inline double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline std::string id_of(int k) { return "load-" + std::to_string(k); }

// Call k: the clock, a note in the life memory, a fact in the message database, or a summary of
// either memory, in turn.
inline zuvo::Json load_call(int k) {
    const std::string n = std::to_string(k);
    zuvo::Json c{{"id", id_of(k)}};
    switch (k % 5) {
    case 0: c["name"] = "get_datetime"; c["args"] = zuvo::Json::object(); break;
    case 1: c["name"] = "save_memory"; c["args"] = {{"type", "note"}, {"title", "load " + n}, {"content", "note " + n}}; break;
    case 2: c["name"] = "memory_save_fact"; c["args"] = {{"key", "load " + n}, {"value", "value " + n}}; break;
    case 3: c["name"] = "get_memory_summary"; c["args"] = zuvo::Json::object(); break;
    default: c["name"] = "memory_stats"; c["args"] = zuvo::Json::object(); break;
    }
    return c;
}

// One server message holding calls from..from+count-1.
inline zuvo::Json tool_call(int from, int count) {
    zuvo::Json calls = zuvo::Json::array();
    for (int k = from; k < from + count; ++k) calls.push_back(load_call(k));
    return zuvo::Json{{"toolCall", {{"functionCalls", calls}}}};
}

// Runs the GUI thread's events with a 10 ms heartbeat until `done` holds or `timeout_ms`
// passes; `each` runs on every beat with the time since the start. Returns whether `done` held;
// *max_gap is the longest time between two beats.
template <typename Each, typename Done>
bool run_beating(Each each, Done done, double timeout_ms, double* max_gap) {
    QEventLoop loop;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(BEAT_MS);
    const double start = now_ms();
    double last = start;
    bool ok = false;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double t = now_ms();
        *max_gap = std::max(*max_gap, t - last);
        last = t;
        each(t - start);
        if (done()) {
            ok = true;
            loop.quit();
        } else if (t - start > timeout_ms) {
            loop.quit();
        }
    });
    beat.start();
    loop.exec();
    return ok;
}

}  // namespace soak
