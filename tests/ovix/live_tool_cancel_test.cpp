// Tool calls the service cancels (toolCallCancellation, after a barge-in), against the fake live
// server: one not yet started is never carried out, one already running finishes unanswered.
#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include "live_fixture.h"
#include "zuvo/text.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

Json tool_call(const char* name, const char* id) {
    return Json{{"toolCall", {{"functionCalls", Json::array({Json{{"name", name}, {"args", Json::object()}, {"id", id}}})}}}};
}

class LiveToolCancel : public LiveTest {
protected:
    // The ids the worker answered, in order.
    QStringList answered() const {
        QStringList out;
        for (const Json& m : server->messages(0))
            if (m.contains("toolResponse"))
                out << zuvo::qs(m["toolResponse"]["functionResponses"][0]["id"].get<std::string>());
        return out;
    }
    // A call answered at once, sent behind everything before it: once its answer is back, the
    // worker has read all that came first.
    void round_trip(const char* id) {
        server->send(0, tool_call("get_time", id));
        ASSERT_TRUE(zuvo::test::wait_until([&] { return answered().contains(id); }));
    }
    QStringList dispatched() {
        QMutexLocker l(&m);
        return calls;
    }
    QMutex m;
    QStringList calls;
};

}  // namespace

TEST_F(LiveToolCancel, ACallCancelledBeforeItStartedIsNotCarriedOut) {
    set_live_tool_dispatch([this](const QString& name, const Json&, QObject*, ToolDone done, ToolFailed) {
        {
            QMutexLocker l(&m);
            calls << name;
        }
        done("ok");
    });
    start_worker();
    ASSERT_TRUE(wait_for_signal("sig_connected|true"));
    ASSERT_TRUE(wait_for_messages(0, 1));
    // The user shouts "no, stop" as the model asks to shut down: the cancellation is read with
    // the call, before the call has started.
    server->send_together(0, {tool_call("shutdown_pc", "s1"), Json{{"toolCallCancellation", {{"ids", {"s1"}}}}}});
    round_trip("t1");
    EXPECT_EQ(dispatched(), QStringList{"get_time"});
    EXPECT_EQ(answered(), QStringList{"t1"}) << "answered with nothing";
    EXPECT_FALSE(sig->has("sig_tool_call|⚙  shutdown_pc"));
    EXPECT_FALSE(sig->has("sig_status|thinking|TOOL: shutdown_pc"));
    EXPECT_EQ(logs->lines().filter("shutdown_pc").size(), 1);
    EXPECT_TRUE(logs->contains("[ZUVO] Tool call shutdown_pc cancelled before it started"));
}

TEST_F(LiveToolCancel, ACallCancelledWhileItRunsFinishesButItsAnswerIsNotSent) {
    ToolDone held;
    QPointer<QObject> held_ctx;
    set_live_tool_dispatch([&](const QString& name, const Json&, QObject* ctx, ToolDone done, ToolFailed) {
        QMutexLocker l(&m);
        calls << name;
        if (name != "make_report") return done("ok");
        held = std::move(done);  // runs until the test lets it finish
        held_ctx = ctx;
    });
    start_worker();
    ASSERT_TRUE(wait_for_signal("sig_connected|true"));
    ASSERT_TRUE(wait_for_messages(0, 1));
    server->send(0, tool_call("make_report", "r1"));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return dispatched().contains("make_report"); }));
    server->cancel_tool_calls(0, {"r1", "never-called"});
    round_trip("t1");
    {
        QMutexLocker l(&m);
        ASSERT_TRUE(held_ctx);
        QMetaObject::invokeMethod(held_ctx, [done = held] { done("report.xlsx ban gaya"); });
    }
    ASSERT_TRUE(wait_for_log("[ZUVO] Tool call make_report cancelled — its answer is not sent"));
    EXPECT_TRUE(wait_for_signal("sig_tool_result|✓ make_report: report.xlsx ban gaya")) << "the tool did finish";
    round_trip("t2");
    EXPECT_EQ(answered(), (QStringList{"t1", "t2"}));
    EXPECT_EQ(dispatched(), (QStringList{"make_report", "get_time", "get_time"}));
}
