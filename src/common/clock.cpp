#include "zuvo/clock.h"
#include "zuvo/nap.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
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

void Nap::sleep(double seconds) {
    Clock& c = clock();
    if (&c != &system_instance) return c.sleep(seconds);
    if (!(seconds > 0)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    woken_cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return woken_; });
}

void Nap::wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    woken_cv_.notify_all();
}

namespace {

// localtime_r reads the zone the process last loaded (Qt reloads it at each of its own local
// conversions) without checking the zone file again; false when the instant is out of its range.
bool local_parts(long long secs, QDate* date, QTime* time) {
    const std::time_t t = std::time_t(secs);
    std::tm tm{};
    if (static_cast<long long>(t) != secs || !localtime_r(&t, &tm)) return false;
    *date = QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    *time = QTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));  // a leap second shows as :59
    return date->isValid() && time->isValid();
}

QString iso_micro(double epoch_seconds, Qt::TimeSpec spec) {
    const long long micros = std::llround(epoch_seconds * 1e6);
    long long secs = micros / 1000000;
    long long frac = micros % 1000000;
    if (frac < 0) {
        frac += 1000000;
        secs -= 1;
    }
    QDate date;
    QTime time;
    // Years 0-9999 are formatted directly (the memories stamp every record on the live session's
    // path); any other goes through QDateTime.
    if (spec == Qt::LocalTime && local_parts(secs, &date, &time) && date.year() >= 0 && date.year() <= 9999) {
        char buf[40];
        int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(),
                              time.hour(), time.minute(), time.second());
        if (frac) n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%06lld", frac);
        return QString::fromLatin1(buf, n);
    }
    QString out = QDateTime::fromSecsSinceEpoch(secs, spec).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (frac) out += QStringLiteral(".%1").arg(frac, 6, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

void local_date_time(double epoch_seconds, QDate* date, QTime* time) {
    const long long secs = static_cast<long long>(std::floor(epoch_seconds));
    if (local_parts(secs, date, time)) return;
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
    *date = dt.date();
    *time = dt.time();
}

QString iso_local_micro(double epoch_seconds) { return iso_micro(epoch_seconds, Qt::LocalTime); }
QString iso_utc_micro(double epoch_seconds) { return iso_micro(epoch_seconds, Qt::UTC); }

}  // namespace zuvo
