// The program's start path points the live session at the loaded main module and real audio.
#include <gtest/gtest.h>

#include "live/live_run.h"
#include "live/live_sources.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace ovix;
using zuvo::Json;

namespace {

class LiveWiring : public zuvo::test::HomeTest {
protected:
    void TearDown() override {
        set_live_api_key_source({});
        set_live_persona_prompt_source({});
        set_live_tools_source({});
        set_live_tool_dispatch({});
        set_live_memory_hooks({});
        set_live_parts({});
        HomeTest::TearDown();
    }
};

}  // namespace

TEST_F(LiveWiring, SessionReadsKeyPromptToolsRouterAndMemoriesOfTheLoad) {
    Modules m;  // nothing loaded: every owner is its substitute
    m.set_api_key("key-from-load");
    m.set_ovix_PROMPT("You are ZUVO, warm.");
    m.set_ALL_TOOLS(Json::array({Json{{"name", "open_app"}}}));
    wire_live_session(m, zuvo::test::FakeAudio::create());

    EXPECT_EQ(live_api_key(), "key-from-load");
    m.set_api_key("key-set-later");  // the window changes the key
    EXPECT_EQ(live_api_key(), "key-set-later");
    EXPECT_EQ(live_persona_prompt(), "You are ZUVO, warm.");
    EXPECT_EQ(live_all_tools(), m.ALL_TOOLS());

    // Calls go through the router, whose catch-all answers for an unknown name.
    const ToolDispatch dispatch = live_tool_dispatch();
    ASSERT_TRUE(dispatch);
    QObject context;
    QString result;
    dispatch("no_such_tool", Json::object(), &context, [&](const QString& r) { result = r; }, {});
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !result.isEmpty(); }));
    EXPECT_TRUE(result.contains("no_such_tool")) << result.toStdString();

    // Without the long-term memory only the message database records turns.
    LiveMemoryHooks hooks = live_memory_hooks();
    EXPECT_TRUE(hooks.memory_save);
    EXPECT_FALSE(hooks.add_note);
    EXPECT_FALSE(hooks.add_conversation);
    m.set_HAS_ADV(true);
    wire_live_session(m, zuvo::test::FakeAudio::create());
    hooks = live_memory_hooks();
    EXPECT_TRUE(hooks.add_note && hooks.add_conversation && hooks.memory_save);
    hooks.add_note("T:open_app", "done", {"tool"});  // the substitute memory takes it quietly
    hooks.memory_save("user", "hello");

    const LiveParts parts = live_parts();
    EXPECT_TRUE(parts.start_mic_thread && parts.start_speaker && parts.make_send_task);
}
