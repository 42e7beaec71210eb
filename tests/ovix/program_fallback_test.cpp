// The ovix program as users start it (build/bin/ovix with its real modules folder, a private HOME
// and TMPDIR, on a private X server) on a live model other than the default, against a TLS live
// peer that closes each new session with 1013 "try again later". Two quick failures fall back to
// the default model, and the chat shows the code the peer sent. The chat is read as a screen
// reader reads it: the window's accessible texts, over a private session bus that the program's
// accessibility bridge finds through the display (AT_SPI_BUS on the root window).
#include <QDir>
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

namespace {

using program_test::AccessibilityBus;
using program_test::UserProgram;
using zuvo::Json;

const char* const TRY_LATER = "The service is busy, try again later.";

}  // namespace

TEST(OvixProgram, TryAgainLaterOnAnotherModelFallsBackAndTheChatShowsTheCode) {
    ZUVO_PRIVATE_X(x);
    AccessibilityBus a11y;
    const QString why = a11y.start(x.display());
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();

    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    Json close = Json{{"steps", Json::array({Json{{"after_ms", 20}, {"close", {{"code", 1013}, {"reason", TRY_LATER}}}}})}};
    live.set_scenario(Json{{"connections", Json::array({close, close, Json::object()})}});

    // A returning user who picked the native-audio model.
    UserProgram p(x.display(), QString::fromStdString(rest.base_url()), live.host(), a11y.address(),
                  "{\n  \"setup_asked\": true,\n  \"live_model\": \"native\"\n}");
    ASSERT_TRUE(p.start());
    const bool third = zuvo::test::wait_until([&] {
        return !live.messages(2).empty() || !p.running();
    }, 120000) && p.running();

    const QString warning = QStringLiteral("2.5 Flash Native Audio abhi server par stable nahi (error) — Gemini 3.1 par wapas aa gaye");
    QStringList texts;
    auto shown = [&](const QString& needle) {
        for (const QString& t : texts)
            if (t.contains(needle)) return true;
        return false;
    };
    // The chat keeps its lines as text until it is first seen: open it from the sidebar.
    const bool opened = third && zuvo::test::wait_until([&] { return a11y.press(QStringLiteral("Chat")); }, 30000);
    const bool chat = opened && zuvo::test::wait_until([&] {
        texts = a11y.texts();
        return shown(warning) && shown(QStringLiteral("Connection closed: 1013"));
    }, 60000);

    p.end();
    const QString out = p.console();
    ASSERT_TRUE(third) << "no third session; console:\n" << out.toStdString();

    const auto conns = live.connections();
    for (int i : {0, 1}) {
        EXPECT_TRUE(conns[size_t(i)].target.contains(".v1alpha.")) << i;
        EXPECT_EQ(live.messages(i)[0]["setup"]["model"], "models/gemini-2.5-flash-native-audio-latest") << i;
        EXPECT_EQ(conns[size_t(i)].server_close_code, 1013) << i;
    }
    EXPECT_TRUE(conns[2].target.contains(".v1beta."));
    EXPECT_EQ(live.messages(2)[0]["setup"]["model"], "models/gemini-3.1-flash-live-preview");
    Json config;
    ASSERT_EQ(zuvo::read_json_file(p.home() + "/.ovix/config.json", config), zuvo::StoreState::Ok);
    EXPECT_EQ(config.value("live_model", ""), "3.1");

    EXPECT_EQ(out.count(QStringLiteral("[ZUVO] Connection closed: received 1013 (try again later) ") + TRY_LATER), 2) << out.toStdString();
    EXPECT_FALSE(out.contains("1002")) << out.toStdString();
    EXPECT_TRUE(opened) << "no Chat item to press";
    EXPECT_TRUE(chat) << "accessible texts:\n" << texts.join('\n').toStdString();
    EXPECT_FALSE(shown(QStringLiteral("Connection closed: 1002")));
}
