#include <QDateTime>
#include <gtest/gtest.h>
#include <cmath>
#include <ctime>

#include "zuvo/clock.h"

namespace {

// Sets TZ for the test's span and puts the old value back.
struct Zone {
    explicit Zone(const char* tz) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) { set(tz); }
    ~Zone() {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }
    void set(const char* tz) {
        qputenv("TZ", tz);
        tzset();
    }
    bool had_;
    QByteArray old_;
};

}  // namespace

// The local stamps read the zone without QDateTime and give what QDateTime gives, across zones,
// summer-time changes, the epoch, instants before it and the last second of year 9999.
TEST(Clock, LocalStampsMatchQtAcrossZonesAndSummerTime) {
    const double instants[] = {0.0,           -1.5,          1700000000.25, 1774746000.0 - 1, 1774746000.0,
                               1792890000.0 - 0.000001, 1792890000.0, 1741503600.0, 253402300799.0};
    Zone zone("UTC");
    for (const char* tz : {"UTC", "Asia/Kolkata", "Europe/Berlin", "America/New_York"}) {
        zone.set(tz);
        for (const double t : instants) {
            const long long micros = std::llround(t * 1e6);
            long long secs = micros / 1000000, frac = micros % 1000000;
            if (frac < 0) frac += 1000000, --secs;
            const QDateTime qt = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
            QString want = qt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
            if (frac) want += QStringLiteral(".%1").arg(frac, 6, 10, QLatin1Char('0'));
            EXPECT_EQ(zuvo::iso_local_micro(t), want) << tz << " " << t;
            QDate date;
            QTime time;
            zuvo::local_date_time(double(secs), &date, &time);
            EXPECT_EQ(date, qt.date()) << tz << " " << t;
            EXPECT_EQ(time, qt.time()) << tz << " " << t;
        }
    }
    zone.set("Asia/Kolkata");
    EXPECT_EQ(zuvo::iso_local_micro(1700000000.25), "2023-11-15T03:43:20.250000");
    EXPECT_EQ(zuvo::iso_utc_micro(1700000000.25), "2023-11-14T22:13:20.250000");
}
