// The reconnect loop: back-off, connect spacing, rejected key, audio rejection and the fallback
// to the default live model.
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QRegularExpression>

#include "live/live_setup.h"
#include "live_fixture.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

void expect_seconds(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "pause " << i;
}

}  // namespace

TEST_F(LiveTest, BackoffClimbsWhileConnectsFailAndConnectsStayApart) {
    server->set_scenario(Json::parse(R"({"connections": [{"refuse": 503}]})"));
    const double k = 0.05;
    LiveTiming t = LiveTiming().scaled(k);
    t.open_timeout = 10;
    start_worker(&t);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server->connection_count() >= 6; }, 15000));
    worker->stop();
    expect_seconds(pauses_of("backoff"), {1.5 * k, 3.0 * k, 6.0 * k, 8.0 * k, 8.0 * k});
    const QStringList status = sig->of("sig_status");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(status.value(i - 1), QStringLiteral("standby|RECONNECTING (%1)...").arg(i));
    // Each refused connect is one chat line that names the status, never the address or the key.
    const QStringList errors = sig->of("sig_error_msg");
    ASSERT_GE(errors.size(), 5);
    EXPECT_EQ(errors[0], "InvalidStatus: server rejected WebSocket connection: HTTP 503");
    for (const QString& line : errors + logs->lines()) {
        EXPECT_FALSE(line.contains(TEST_KEY)) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::number(server->port()))) << line.toStdString();
    }
}

TEST_F(LiveTest, ConnectsStartAtLeastTheGapApart) {
    server->set_scenario(Json::parse(R"({"connections": [{"steps": [{"after_ms": 10, "close": {"code": 1000, "reason": "x"}}]}]})"));
    LiveTiming t = fast();
    t.min_session_gap = 1.0;
    start_worker(&t);
    ASSERT_TRUE(wait_for_upgrades(3, 10000));
    // The worker's first connect does not wait; each later one tops its pause up to the gap.
    const auto spacing = pauses_of("spacing");
    ASSERT_GE(spacing.size(), 1u);
    for (double s : spacing) {
        EXPECT_GT(s, 0.0);
        EXPECT_LT(s, t.min_session_gap);
    }
    const auto starts = connect_starts();
    ASSERT_GE(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], t.min_session_gap - 0.002);
}

TEST_F(LiveTest, DroppedConnectionIsAnExpectedCloseWithAShortPause) {
    server->set_scenario(Json::parse(R"({"connections": [{"steps": [{"after_ms": 30, "drop": true}]}, {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_upgrades(2));
    ASSERT_TRUE(wait_for_signal("sig_status|standby|RECONNECTING (1)..."));
    expect_seconds(pauses_of("backoff"), {fast().reconnect_base});
    EXPECT_EQ(sig->of("sig_error_msg"), QStringList{"Connection closed: 1006"});
    EXPECT_TRUE(logs->contains("[ZUVO] Session error: ConnectionClosedError: no close frame received or sent"));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->count("sig_connected") == 3; }));
    EXPECT_EQ(sig->of("sig_connected"), (QStringList{"true", "false", "true"}));
}

TEST_F(LiveTest, RejectedKeyPausesLongWithoutBackoffOrDrain) {
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"after_ms": 60, "close": {"code": 1007, "reason": "API key not valid. Please pass a valid API key."}}]},
        {"steps": [{"after_ms": 20, "close": {"code": 1000, "reason": "ok"}}]}, {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 1));
    auto q = worker->mic_queue();
    for (int i = 0; i < 11; ++i) q->put_nowait({QByteArray(640, 0), 0.0});
    ASSERT_TRUE(wait_for_upgrades(3));
    EXPECT_TRUE(sig->has("sig_error_msg|API key galat hai — Settings → API key badlo"));
    EXPECT_TRUE(sig->has("sig_status|error|BAD API KEY"));
    expect_seconds(pauses_of("bad_key"), {30.0 * 0.01});
    // The frames outlived the rejected-key pause and went with the next drain.
    ASSERT_TRUE(wait_for_log("[ZUVO] Drained 11 stale frames"));
    EXPECT_EQ(worker->_quick_fail(), 0);
    // The chat shows the Hinglish line only, not the close text.
    EXPECT_EQ(sig->of("sig_error_msg").filter("ConnectionClosed").size(), 0);
}

TEST_F(LiveTest, AudioRejectionReconnectsQuicklyAndSilently) {
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"after_ms": 20, "close": {"code": 1007, "reason": "Request contains an invalid argument."}}]}, {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_upgrades(2));
    ASSERT_TRUE(wait_for_signal("sig_status|standby|RECONNECTING..."));
    expect_seconds(pauses_of("audio"), {1.5 * 0.01});
    EXPECT_TRUE(pauses_of("backoff").empty());
    EXPECT_EQ(sig->count("sig_error_msg"), 0);
    EXPECT_TRUE(sig->has("sig_warn_msg|Session refresh ho rahi hai — task continue karega..."));
    EXPECT_TRUE(logs->contains("[ZUVO] Audio type error — quick reconnect (1.5s)"));
}

TEST_F(LiveTest, UnexpectedFailureShowsItsFirstEightyCharacters) {
    const std::string reason(120, 'r');
    Json scenario = Json::parse(R"({"connections": [{"steps": [{"after_ms": 20, "close": {"code": 1008}}]}, {}]})");
    scenario["connections"][0]["steps"][0]["close"]["reason"] = reason;
    server->set_scenario(scenario);
    start_worker();
    ASSERT_TRUE(wait_for_upgrades(2));
    const QString text = "received 1008 (policy violation) " + zuvo::qs(reason);
    ASSERT_TRUE(wait_for_signal("sig_error_msg|ConnectionClosedError: " + zuvo::cut_chars(text, 80)));
    EXPECT_TRUE(logs->contains("[ZUVO] Session error: ConnectionClosedError: " + text));
    EXPECT_TRUE(sig->has("sig_error_msg|Connection closed: 1008"));
}

// The service's own closes: 1000, 1001 and 1011 are console lines only; another code is one
// chat line with its number.
TEST_F(LiveTest, OnlyAnUnexpectedCloseCodeGivesAConnectionClosedLine) {
    Json conns = Json::array();
    for (int code : {1011, 1000, 1001, 1008})
        conns.push_back(Json{{"steps", Json::array({Json{{"after_ms", 20}, {"close", {{"code", code}, {"reason", "x"}}}}})}});
    conns.push_back(Json::object());
    server->set_scenario(Json{{"connections", conns}});
    start_worker();
    ASSERT_TRUE(wait_for_messages(4, 1, 15000));
    // Signals reach this thread queued: the last one seen, every one before it has come too.
    ASSERT_TRUE(wait_for_signal("sig_error_msg|Connection closed: 1008"));
    EXPECT_EQ(sig->of("sig_error_msg").filter(QRegularExpression("^Connection closed: ")), QStringList{"Connection closed: 1008"});
    for (const char* code : {"1011", "1000", "1001"})
        EXPECT_TRUE(logs->contains(QStringLiteral("[ZUVO] Connection closed: received %1").arg(code))) << code;
}

// A time-out is a least wait too: each stalled handshake is given the whole of it.
TEST_F(LiveTest, StalledHandshakeTimesOut) {
    server->set_scenario(Json::parse(R"({"connections": [{"stall": true}, {"stall": true}, {"stall": true}, {"stall": true}, {}]})"));
    LiveTiming t = fast();
    t.open_timeout = 0.25;
    start_worker(&t);
    ASSERT_TRUE(wait_for_signal("sig_error_msg|TimeoutError: timed out during opening handshake"));
    ASSERT_TRUE(wait_for_upgrades(1, 15000));
    double connect_at = -1;
    int timed_out = 0;
    for (const Pause& p : pauses()) {
        if (p.what == "connect") connect_at = p.at;
        if (p.what != "backoff" || connect_at < 0) continue;
        EXPECT_GE(p.at - connect_at, t.open_timeout) << "attempt " << timed_out;
        ++timed_out;
    }
    EXPECT_EQ(timed_out, 4);
}

// The gap between connects runs from where the socket's connect begins: a slow key look-up
// before one connect does not bring the next one closer.
TEST_F(LiveTest, TheConnectGapCountsFromTheSocketsConnect) {
    server->set_scenario(Json::parse(R"({"connections": [{"steps": [{"after_ms": 10, "close": {"code": 1000, "reason": "x"}}]}]})"));
    struct Lookups {
        QMutex m;
        std::vector<std::pair<double, double>> spans;  // start and end of each look-up
    };
    auto lookups = std::make_shared<Lookups>();
    set_live_api_key_source([lookups] {
        const double start = zuvo::clock().monotonic();
        QMutexLocker l(&lookups->m);
        if (lookups->spans.empty()) QThread::msleep(400);  // the credential store is slow to answer once
        lookups->spans.emplace_back(start, zuvo::clock().monotonic());
        return QString::fromLatin1(TEST_KEY);
    });
    LiveTiming t = fast();
    t.min_session_gap = 1.0;
    start_worker(&t);
    ASSERT_TRUE(wait_for_upgrades(2, 10000));
    QMutexLocker l(&lookups->m);
    ASSERT_GE(lookups->spans.size(), 2u);
    EXPECT_GE(lookups->spans[1].first - lookups->spans[0].second, t.min_session_gap);
}

TEST_F(LiveTest, NonDefaultModelFallsBackAfterTwoQuickFailures) {
    LIVE_MODEL_KEY.set("native");
    home().write(".ovix/config.json", R"({"live_model": "native", "splash": false})");
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"send": {"sessionResumptionUpdate": {"resumable": true, "newHandle": "old-model"}}},
                   {"after_ms": 20, "close": {"code": 1011, "reason": "Internal error"}}]},
        {"steps": [{"after_ms": 20, "close": {"code": 1011, "reason": "Internal error"}}]},
        {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_messages(2, 1));
    ASSERT_TRUE(wait_for_signal("sig_model_fallback|3.1"));
    EXPECT_TRUE(sig->has("sig_warn_msg|2.5 Flash Native Audio abhi server par stable nahi (error) — Gemini 3.1 par wapas aa gaye"));
    EXPECT_EQ(sig->of("sig_model_fallback"), QStringList{"3.1"});
    EXPECT_EQ(LIVE_MODEL_KEY.get(), "3.1");
    EXPECT_EQ(_load_live_model_key(), "3.1");
    EXPECT_TRUE(home().read(".ovix/config.json").contains("\"splash\": false"));
    const auto conns = server->connections();
    EXPECT_TRUE(conns[1].target.contains(".v1alpha."));
    EXPECT_TRUE(conns[2].target.contains(".v1beta."));
    const Json setup = server->messages(2)[0]["setup"];
    EXPECT_EQ(setup["model"], "models/gemini-3.1-flash-live-preview");
    EXPECT_EQ(setup["sessionResumption"], Json::object());  // the old model's handle is not offered
    EXPECT_EQ(server->messages(1)[0]["setup"]["sessionResumption"], (Json{{"handle", "old-model"}}));
    EXPECT_EQ(worker->_quick_fail(), 0);
}

TEST_F(LiveTest, QuickFailureCountNeedsYoungFailuresOnAnotherModel) {
    struct Case {
        const char* model;
        const char* scenario;
    } cases[] = {
        // The default model never falls back.
        {"3.1", R"({"connections": [{"steps": [{"after_ms": 10, "close": {"code": 1011, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1011, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1011, "reason": "x"}}]}, {}]})"},
        // quick, old (resets), quick: 1, 0, 1.
        {"3.8", R"({"connections": [{"steps": [{"after_ms": 10, "close": {"code": 1011, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 1100, "close": {"code": 1011, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1011, "reason": "x"}}]}, {}]})"},
        // Quick failures without one of the codes neither count nor reset.
        {"3.8", R"({"connections": [{"steps": [{"after_ms": 10, "close": {"code": 1011, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1000, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1001, "reason": "x"}}]}, {}]})"},
        // Try again later counts; a service restart and a bad gateway neither count nor reset.
        {"3.8", R"({"connections": [{"steps": [{"after_ms": 10, "close": {"code": 1012, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1013, "reason": "x"}}]},
                                    {"steps": [{"after_ms": 10, "close": {"code": 1014, "reason": "x"}}]}, {}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        LIVE_MODEL_KEY.set(c.model);
        server->set_scenario(Json::parse(c.scenario));
        const int base = server->upgraded_count();
        start_worker();
        ASSERT_TRUE(wait_for_upgrades(base + 4, 10000));
        ASSERT_TRUE(wait_for_messages(base + 3, 1));
        EXPECT_EQ(sig->count("sig_model_fallback"), 0);
        EXPECT_EQ(LIVE_MODEL_KEY.get(), c.model);
        EXPECT_EQ(worker->_quick_fail(), std::string(c.model) == "3.1" ? 0 : 1);
        worker->stop();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 8000));
        sig.reset();
        delete worker;
        worker = nullptr;
        server = std::make_unique<zuvo::test::FakeLiveServer>(true);
        qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
    }
}

TEST_F(LiveTest, StopDuringBackoffEndsWithoutAnotherConnect) {
    server->set_scenario(Json::parse(R"({"connections": [{"refuse": 503}]})"));
    LiveTiming t = fast();
    t.reconnect_base = 0.3;
    start_worker(&t);
    ASSERT_TRUE(wait_for_signal("sig_status|standby|RECONNECTING (1)..."));
    auto q = worker->mic_queue();
    for (int i = 0; i < 10; ++i) q->put_nowait({QByteArray(640, 0), 0.0});
    worker->stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 8000));
    EXPECT_EQ(server->connection_count(), 1);
    EXPECT_TRUE(q->empty());                       // drained after the pause
    EXPECT_FALSE(logs->contains("stale frames"));  // ten frames go silently
}
