// A session run against the fake live server: connect, setup exchange, greeting and resume.
#include <QFile>

#include "live/live_setup.h"
#include "live_fixture.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

Json turn_text(const Json& msg) {
    if (!msg.is_object() || !msg.contains("clientContent")) return Json();
    return msg["clientContent"]["turns"][0]["parts"][0]["text"];
}

}  // namespace

TEST_F(LiveTest, FirstRunSendsSetupGreetsAndGoesOnline) {
    start_worker();
    ASSERT_TRUE(wait_for_messages(0, 2));
    const auto frames = server->frames(0);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].opcode, 2);  // binary
    // The wire bytes are the encoded setup of this run.
    EXPECT_EQ(frames[0].payload, _enc(_make_setup(QString::fromUtf8(WARM_BUILTIN_PROMPT), false, std::nullopt)));
    const auto conns = server->connections();
    EXPECT_EQ(conns[0].target,
              QStringLiteral("/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent?key=") + TEST_KEY);
    EXPECT_EQ(turn_text(server->messages(0)[1]), "Greet me warmly, say your name is ZUVO. Ask how I am. Friendly, short.");
    ASSERT_TRUE(wait_for_signal("sig_sys_msg|⚡  ZUVO ONLINE"));
    const QStringList all = sig->all();
    EXPECT_LT(all.indexOf("sig_connected|true"), all.indexOf("sig_status|standby|STANDBY"));
    EXPECT_EQ(sig->count("sig_error_msg"), 0);
}
