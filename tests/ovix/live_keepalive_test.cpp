// Keep-alive pings, the renewal close and the go-away close.
#include <QElapsedTimer>
#include <QThread>

#include "live_fixture.h"
#include "zuvo/clock.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

std::vector<zuvo::test::LiveClientFrame> of_opcode(const std::vector<zuvo::test::LiveClientFrame>& frames, int opcode) {
    std::vector<zuvo::test::LiveClientFrame> out;
    for (const auto& f : frames)
        if (f.opcode == opcode) out.push_back(f);
    return out;
}

// Runs `factor` times faster than the steady clock, from the moment it is made.
class FastClock : public zuvo::Clock {
public:
    explicit FastClock(double factor) : factor_(factor), origin_(zuvo::Clock::monotonic()) {}
    double monotonic() const override { return fast(zuvo::Clock::monotonic()); }
    double fast(double steady) const { return origin_ + (steady - origin_) * factor_; }

private:
    double factor_;
    double origin_;
};

// Times (on the current clock) of every ping the worker logged.
std::vector<double> ping_times(const zuvo::test::LogCapture& logs) {
    std::vector<double> out;
    for (const auto& [at, line] : logs.stamped())
        if (line.startsWith(QStringLiteral("[ZUVO] ♡ ping age="))) out.push_back(at);
    return out;
}

}  // namespace

// The real interval and poll on a clock ten times fast: every ping comes at least 15 s
// after the one before and sooner than 20 s, however the checks fall.
TEST_F(LiveTest, PingGapsOnAFastClockStayBetweenFifteenAndTwentySeconds) {
    constexpr double K = 10;  // leaves half a second of real delay per gap
    static FastClock clock(K);  // outlives the worker's last reading
    zuvo::set_clock(&clock);
    LiveTiming t = fast();
    t.keepalive_poll = 5.0 / K;  // timers run on real time: 5 s of this clock
    t.keepalive_interval = 15.0;
    t.session_renew_after = 3000.0;
    start_worker(&t);
    // The worker's loop is kept busy the way streaming keeps it: short jobs at uneven lengths, so
    // checks are dispatched a little late by varying amounts.
    QElapsedTimer since;
    since.start();
    int job = 0;
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        if (since.elapsed() >= 10) {
            since.restart();
            const int busy_ms = (++job * 7) % 16;
            if (auto loop = worker->get_loop()) loop->submit([busy_ms] { QThread::msleep(busy_ms); });
        }
        return ping_times(*logs).size() >= 7;
    }, 40000));
    // A ping is told as it leaves: the service has it a moment later.
    const size_t told = ping_times(*logs).size();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return of_opcode(server->frames(0), 9).size() >= told; }, 10000));
    worker->stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 15000));
    zuvo::set_clock(nullptr);

    const std::vector<double> pings = ping_times(*logs);
    const double opened = clock.fast(server->connections()[0].upgraded_at);
    EXPECT_GE(pings[0] - opened, 15.0);  // none before the interval
    for (size_t i = 1; i < pings.size(); ++i) {
        EXPECT_GE(pings[i] - pings[i - 1], 15.0) << "ping " << i;
        EXPECT_LT(pings[i] - pings[i - 1], 20.0) << "ping " << i;
    }
    EXPECT_EQ(of_opcode(server->frames(0), 9).size(), pings.size());  // each reached the service
    EXPECT_EQ(server->connection_count(), 1);
}

TEST_F(LiveTest, PingsAtTheIntervalThenRenewalCloseAndAFreshRun) {
    LiveTiming t = fast();
    t.keepalive_poll = 0.05;
    t.keepalive_interval = 0.15;
    t.session_renew_after = 1.5;
    start_worker(&t);
    ASSERT_TRUE(wait_for_upgrades(2, 10000));
    const auto frames = server->frames(0);
    const auto pings = of_opcode(frames, 9);
    const auto closes = of_opcode(frames, 8);
    ASSERT_GE(pings.size(), 3u);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].close_code, 1000);
    EXPECT_EQ(closes[0].close_reason, "Session renewal");
    const double start = server->connections()[0].upgraded_at;
    EXPECT_GE(pings[0].at - start, t.keepalive_interval);  // none before the interval
    // Never more often than the interval (arrival times only bound the count, not each gap).
    EXPECT_LE(double(pings.size()), (closes[0].at - pings[0].at) / t.keepalive_interval + 2);
    EXPECT_GT(closes[0].at, pings.back().at);
    EXPECT_TRUE(logs->contains("[ZUVO] ♡ ping age=0s"));
    EXPECT_TRUE(logs->contains("[ZUVO] Session renewal at 1s"));
    // The receive side sees the same normal close: an expected close, so no error line.
    EXPECT_TRUE(logs->contains("[ZUVO] Session error: ConnectionClosedOK: sent 1000 (OK) Session renewal"));
    EXPECT_EQ(sig->count("sig_error_msg"), 0);
}

TEST_F(LiveTest, ShortSessionSendsNoPing) {
    server->set_scenario(Json::parse(R"({"connections": [{"steps": [{"after_ms": 60, "close": {"code": 1000, "reason": "x"}}]}, {}]})"));
    LiveTiming t = fast();
    t.keepalive_poll = 0.02;
    t.keepalive_interval = 0.5;
    start_worker(&t);
    ASSERT_TRUE(wait_for_upgrades(2));
    EXPECT_TRUE(of_opcode(server->frames(0), 9).empty());
}

TEST_F(LiveTest, GoAwayClosesOnceAfterItsDelayAndResumesWithTheHandle) {
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"send": {"sessionResumptionUpdate": {"resumable": true, "newHandle": "h-9"}}},
                   {"after_ms": 10, "send": {"goAway": {"timeLeft": "10s"}}},
                   {"after_ms": 5, "send": {"goAway": {"timeLeft": "9s"}}}]},
        {}]})"));
    LiveTiming t = fast();
    t.go_away_delay = 0.2;
    start_worker(&t);
    ASSERT_TRUE(wait_for_messages(1, 1));
    EXPECT_TRUE(logs->contains("[ZUVO] goAway: {\"timeLeft\": \"10s\"} — seamless reconnect"));
    EXPECT_EQ(logs->lines().filter("goAway:").size(), 1);
    const auto closes = of_opcode(server->frames(0), 8);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].close_code, 1000);
    EXPECT_EQ(closes[0].close_reason, "goAway reconnect");
    const auto msgs = server->frames(0);
    EXPECT_GE(closes[0].at - server->connections()[0].upgraded_at, t.go_away_delay * 0.9);
    EXPECT_EQ(server->messages(1)[0]["setup"]["sessionResumption"], (Json{{"handle", "h-9"}}));
    // An expected close: no chat error line; the next run resumes without greeting.
    EXPECT_EQ(sig->count("sig_error_msg"), 0);
    EXPECT_EQ(server->messages(1).size(), 1u);
}
