#include "zuvo/clock.h"

#include <QDateTime>
#include <atomic>
#include <cmath>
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

namespace {

QString iso_micro(double epoch_seconds, Qt::TimeSpec spec) {
    const long long micros = std::llround(epoch_seconds * 1e6);
    long long secs = micros / 1000000;
    long long frac = micros % 1000000;
    if (frac < 0) {
        frac += 1000000;
        secs -= 1;
    }
    QString out = QDateTime::fromSecsSinceEpoch(secs, spec).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (frac) out += QStringLiteral(".%1").arg(frac, 6, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

QString iso_local_micro(double epoch_seconds) { return iso_micro(epoch_seconds, Qt::LocalTime); }
QString iso_utc_micro(double epoch_seconds) { return iso_micro(epoch_seconds, Qt::UTC); }

}  // namespace zuvo
