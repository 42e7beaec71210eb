#pragma once
// Clocks and recorders shared by the camera vision tests.
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <thread>

#include "zuvo/clock.h"

namespace camtest {

// Time moves only by sleeps, each also slept for real at 1/scale, so a capture thread's own
// timing is exact and fast. Safe to read from any thread.
class VirtualClock : public zuvo::Clock {
public:
    explicit VirtualClock(double scale = 200) : scale_(scale) {}
    void set_scale(double scale) { scale_ = scale; }
    double monotonic() const override { return now_.load(); }
    double wall() const override { return 1700000000.0 + now_.load(); }
    void sleep(double s) override {
        if (s <= 0) return;
        double cur = now_.load();
        while (!now_.compare_exchange_weak(cur, cur + s)) {
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(s / scale_.load()));
    }

private:
    std::atomic<double> scale_;
    std::atomic<double> now_{100.0};
};

// The steady clock `k` times fast (sleeps shortened); wall() fixed when `fixed_wall` is set.
class ScaledClock : public zuvo::Clock {
public:
    explicit ScaledClock(double k, double fixed_wall = 0) : k_(k), wall_(fixed_wall), origin_(zuvo::Clock::monotonic()) {}
    double monotonic() const override { return origin_ + (zuvo::Clock::monotonic() - origin_) * k_; }
    double wall() const override { return wall_ > 0 ? wall_ : zuvo::Clock::wall(); }
    void sleep(double s) override {
        if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s / k_));
    }

private:
    double k_;
    double wall_;
    double origin_;
};

class ClockScope {
public:
    explicit ClockScope(zuvo::Clock* c) { zuvo::set_clock(c); }
    ~ClockScope() { zuvo::set_clock(nullptr); }
};

// Thread-safe list of events ("state:live", "error:...").
class Events {
public:
    void add(const QString& e) {
        QMutexLocker l(&m_);
        list_ << e;
    }
    QStringList all() const {
        QMutexLocker l(&m_);
        return list_;
    }
    int count(const QString& prefix) const {
        QMutexLocker l(&m_);
        int n = 0;
        for (const QString& e : list_) n += e.startsWith(prefix);
        return n;
    }
    void clear() {
        QMutexLocker l(&m_);
        list_.clear();
    }

private:
    mutable QMutex m_;
    QStringList list_;
};

}  // namespace camtest
