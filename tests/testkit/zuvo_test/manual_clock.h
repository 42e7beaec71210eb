#pragma once
#include "zuvo_test/print.h"
// A clock that moves only when the test moves it; install with zuvo::set_clock.
#include <vector>

#include "zuvo/clock.h"

namespace zuvo::test {

class ManualClock : public zuvo::Clock {
public:
    double wall() const override { return wall_now; }
    double monotonic() const override { return mono_now; }
    void sleep(double seconds) override { advance(seconds); }
    void advance(double seconds) {
        wall_now += seconds;
        mono_now += seconds;
    }
    double wall_now = 1700000000.0;
    double mono_now = 1000.0;
};

// A ManualClock that keeps every wait it was asked for, in order.
class SleepLog : public ManualClock {
public:
    void sleep(double seconds) override {
        sleeps.push_back(seconds);
        ManualClock::sleep(seconds);
    }
    std::vector<double> sleeps;
};

// Installs a ManualClock for the life of the guard.
class ClockGuard {
public:
    ClockGuard() { zuvo::set_clock(&clock); }
    ~ClockGuard() { zuvo::set_clock(nullptr); }
    ManualClock clock;
};

}  // namespace zuvo::test
