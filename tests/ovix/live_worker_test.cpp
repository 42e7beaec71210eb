// The worker's methods for the window: info, typed text, prompt, frames, reconnect and stop.
#include <QSemaphore>
#include <QRegularExpression>
#include <QWebSocket>

#include "startup/persona.h"
#include "live/live_setup.h"
#include "live_fixture.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

TEST_F(LiveTest, InfoOfAFreshWorker) {
    GeminiWorker w;
    Json want = Json::object();
    want["num"] = 0;
    want["uptime"] = "disconnected";
    want["resumable"] = false;
    want["model"] = "Gemini 3.1 Flash Live (Default)";
    want["endpoint"] = "v1beta";
    want["has_key"] = true;
    EXPECT_EQ(w.info(), want);
    qunsetenv("GEMINI_API_KEY");
    LIVE_MODEL_KEY.set("native-dec");
    w.set_resume_handle(QString("h"));
    const Json i = w.info();
    EXPECT_EQ(i["has_key"], false);
    EXPECT_EQ(i["resumable"], true);
    EXPECT_EQ(i["model"], "2.5 Native Audio (Dec 2025 Preview)");
    EXPECT_EQ(i["endpoint"], "v1alpha");
}

TEST_F(LiveTest, PromptNamesAreRewrittenAndDropTheHandle) {
    GeminiWorker w;
    EXPECT_EQ(w._prompt(), WARM_BUILTIN_PROMPT);
    w.set_resume_handle(QString("h"));
    w.set_prompt("OVIX aur KESMAR, Ovix nahi");
    EXPECT_EQ(w._prompt(), "ZUVO aur ZUVO, Ovix nahi");
    EXPECT_EQ(w._resume_handle(), std::nullopt);
}

TEST_F(LiveTest, TextWhileDisconnectedOpensTheWakeGateOnly) {
    GeminiWorker w;
    w.push_screen_frame("frame");  // no queue yet: dropped
    w.send_text("hello");
    EXPECT_GT(w._awake_until(), zuvo::clock().wall() + 29);
    w.set_listen_mode("wake");
    EXPECT_EQ(w._awake_until(), 0.0);
    w.reconnect();
    EXPECT_EQ(server->connection_count(), 0);
}

TEST_F(LiveTest, TypedTextAndFramesWhileConnected) {
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 2));  // setup and greeting
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->get_ws() != nullptr; }));
    const Json i = worker->info();
    EXPECT_EQ(i["num"], 1);
    EXPECT_TRUE(QRegularExpression("^0m \\d+s$").match(zuvo::qs(i["uptime"].get<std::string>())).hasMatch());
    worker->send_text(QString::fromUtf8("Ek Excel banao — abhi"));
    ASSERT_TRUE(wait_for_messages(0, 3));
    EXPECT_EQ(server->frames(0)[2].payload, _enc(text_turn(QString::fromUtf8("Ek Excel banao — abhi"))));
    // Thirty frames wait for the sender; the 31st is dropped.
    for (int n = 0; n < 31; ++n) worker->push_screen_frame(QStringLiteral("f%1").arg(n));
    EXPECT_EQ(worker->screen_queue()->size(), 30u);
}

TEST_F(LiveTest, SendAfterTheRunEndedReportsOnce) {
    server->set_scenario(Json::parse(R"({"connections": [{}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 1));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->get_ws() != nullptr; }));
    // The text is queued while the run is open and sent after its socket has closed: the close
    // waits on the loop until the send is queued behind it.
    auto loop = worker->get_loop();
    auto queued = std::make_shared<QSemaphore>();
    loop->submit([this, queued] {
        queued->acquire();
        worker->current_run()->close(1000, "bye");
    });
    worker->send_text("late");
    queued->release();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !sig->of("sig_error_msg").filter("Send failed: ").isEmpty(); }));
    const QStringList failed = sig->of("sig_error_msg").filter("Send failed");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0] == "Send failed: sent 1000 (OK) bye" || failed[0] == "Send failed: no open connection")
        << failed[0].toStdString();
    EXPECT_TRUE(logs->contains("[ZUVO] send: "));
}

TEST_F(LiveTest, ReconnectEndsTheRunAndStopEndsTheThread) {
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 1));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->get_ws() != nullptr; }));
    worker->reconnect();
    ASSERT_TRUE(wait_for_upgrades(2));
    const auto closes = server->frames(0);
    EXPECT_TRUE(std::any_of(closes.begin(), closes.end(), [](const auto& f) { return f.opcode == 8 && f.close_code == 1000; }));
    ASSERT_TRUE(wait_for_messages(1, 1));
    worker->stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 8000));
    EXPECT_EQ(worker->get_ws(), nullptr);
    ASSERT_NE(worker->get_loop(), nullptr);
    EXPECT_TRUE(worker->get_loop()->is_closed());
    EXPECT_FALSE(worker->get_loop()->submit([] {}));
    const int conns = server->connection_count();
    worker->send_text("after stop");
    worker->reconnect();
    EXPECT_EQ(server->connection_count(), conns);
}

TEST_F(LiveTest, ReleasedWorkerOutlivesItsThread) {
    auto* w = new GeminiWorker();
    w->set_timing(fast());
    QPointer<GeminiWorker> alive(w);
    w->start_thread();
    ASSERT_TRUE(wait_for_messages(0, 1));
    w->release();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return alive.isNull(); }, 8000));
}

TEST_F(LiveTest, CertificateIsAlwaysVerified) {
    qunsetenv("ZUVO_CA_FILE");
    start_worker();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->count("sig_error_msg") >= 1; }));
    EXPECT_EQ(server->upgraded_count(), 0);
    EXPECT_FALSE(sig->of("sig_error_msg")[0].contains(TEST_KEY));
}
