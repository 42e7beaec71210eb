#pragma once
#include <QString>

// Time seam: code that waits or stamps goes through here so tests can scale or script it.
namespace zuvo {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double wall() const;        // seconds since the epoch
    virtual double monotonic() const;   // seconds, steady
    virtual void sleep(double seconds); // blocks the calling thread
};

Clock& clock();
// Tests install their own clock; nullptr restores the system clock.
void set_clock(Clock* c);

// Local time as "YYYY-MM-DDTHH:MM:SS" with ".ffffff" when there are microseconds.
QString iso_local_micro(double epoch_seconds);
// The same in UTC, without an offset.
QString iso_utc_micro(double epoch_seconds);

}  // namespace zuvo
