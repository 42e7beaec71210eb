#pragma once
#include <QDate>
#include <QString>
#include <QTime>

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

// The local date and time (whole seconds) of an instant. Unlike a QDateTime in local time, it
// makes no system call (each of those checks the time-zone file again), so it suits hot paths.
void local_date_time(double epoch_seconds, QDate* date, QTime* time);

// Local time as "YYYY-MM-DDTHH:MM:SS" with ".ffffff" when there are microseconds.
QString iso_local_micro(double epoch_seconds);
// The same in UTC, without an offset.
QString iso_utc_micro(double epoch_seconds);

}  // namespace zuvo
