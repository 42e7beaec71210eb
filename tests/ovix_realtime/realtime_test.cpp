// The live session's own pauses on the real clock, with the real values: keep-alive pings and
// the close that follows a go-away notice.
#include <gtest/gtest.h>

#include "live_fixture.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

std::vector<double> times_of(const std::vector<zuvo::test::LiveClientFrame>& frames, int opcode) {
    std::vector<double> out;
    for (const auto& f : frames)
        if (f.opcode == opcode) out.push_back(f.at);
    return out;
}

}  // namespace

// About 31 s: two pings, 15 s apart and never 20.
TEST_F(LiveTest, PingGapsOnTheRealClock) {
    LiveTiming t = fast();
    const LiveTiming real;
    t.keepalive_poll = real.keepalive_poll;
    t.keepalive_interval = real.keepalive_interval;
    t.session_renew_after = real.session_renew_after;
    start_worker(&t);
    auto pings = [&] {
        std::vector<double> out;
        for (const auto& [at, line] : logs->stamped())
            if (line.startsWith(QStringLiteral("[ZUVO] ♡ ping age="))) out.push_back(at);
        return out;
    };
    ASSERT_TRUE(zuvo::test::wait_until([&] { return pings().size() >= 2; }, 45000));
    const std::vector<double> at = pings();
    const double opened = server->connections()[0].upgraded_at;
    EXPECT_GE(at[0] - opened, 15.0);
    EXPECT_LT(at[0] - opened, 20.0);
    EXPECT_GE(at[1] - at[0], 15.0);
    EXPECT_LT(at[1] - at[0], 20.0);
    // Both reached the service.
    EXPECT_TRUE(zuvo::test::wait_until([&] { return times_of(server->frames(0), 9).size() >= 2; }));
}

// Two sessions, each told to go away: each close reaches the service 2.0 s after the worker read
// the notice.
TEST_F(LiveTest, GoAwayCloseComesTwoSecondsLater) {
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"after_ms": 50, "send": {"goAway": {"timeLeft": "30s"}}}]},
        {"steps": [{"after_ms": 50, "send": {"goAway": {"timeLeft": "30s"}}}]},
        {}]})"));
    LiveTiming t = fast();
    t.go_away_delay = LiveTiming().go_away_delay;
    start_worker(&t);
    ASSERT_TRUE(wait_for_upgrades(3, 15000));
    // When the worker read each notice (steady clock, like the server's stamps).
    std::vector<double> notices;
    for (const auto& [at, line] : logs->stamped())
        if (line.startsWith(QStringLiteral("[ZUVO] goAway: "))) notices.push_back(at);
    ASSERT_GE(notices.size(), 2u);
    for (int conn = 0; conn < 2; ++conn) {
        const double notice = notices[size_t(conn)];
        const auto frames = server->frames(conn);
        const std::vector<double> closes = times_of(frames, 8);
        ASSERT_EQ(closes.size(), 1u) << "connection " << conn;
        EXPECT_NEAR(closes[0] - notice, 2.0, 0.05) << "connection " << conn;
        for (const auto& f : frames) {
            if (f.opcode == 8) {
                EXPECT_EQ(f.close_reason, "goAway reconnect");
            }
        }
    }
}
