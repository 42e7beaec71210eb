#include "zuvo/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zuvo {

double Clock::wall() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Clock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Clock::sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {
Clock system_instance;
std::atomic<Clock*> current{&system_instance};
}  // namespace

Clock& clock() { return *current.load(); }
void set_clock(Clock* c) { current.store(c ? c : &system_instance); }

}  // namespace zuvo
