// The main window's screen-share switch with the built plugin: frames reach the fake live
// server as the session's video input, the model hears when sharing starts seeing and ends.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#if __has_include(<calvast/runtime_check.h>)
#include <calvast/runtime_check.h>
#endif
#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_audio.h"
#include "live/live_sources.h"
#include "panecast_fixture.h"
#include "skelda/header_bar.h"
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"

#include "../ovix_window_visual/visual_helpers.h"

using namespace ovix;
using zuvo::Json;

namespace {

class WindowShare : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        if (!panecast_test::on_x()) GTEST_SKIP() << "needs an X display";
#if __has_include(<calvast/runtime_check.h>)
        calvast::set_webengine_enabled(false);
#endif
        server = std::make_unique<zuvo::test::FakeLiveServer>(true);
        qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
        qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
        qputenv("GEMINI_API_KEY", "share-key-42");
        set_conv_memory(std::make_shared<ConversationMemory>());
        audio = visual::headset_audio();
    }
    void TearDown() override {
        visual::close_window(win);
        modules.reset();
        set_live_parts({});
        server.reset();
        set_conv_memory(nullptr);
        set_live_api_key_source({});
        qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
        qunsetenv("ZUVO_CA_FILE");
        qunsetenv("GEMINI_API_KEY");
        HomeTest::TearDown();
    }
    // Video frames the session sent on connection 0.
    std::vector<Json> video() const {
        std::vector<Json> out;
        for (const Json& m : server->messages(0))
            if (m.contains("realtimeInput") && m["realtimeInput"].contains("video")) out.push_back(m["realtimeInput"]["video"]);
        return out;
    }
    QStringList turns() const {
        QStringList out;
        for (const Json& m : server->messages(0))
            if (m.contains("clientContent"))
                for (const Json& t : m["clientContent"]["turns"]) out << zuvo::qs(t["parts"][0]["text"].get<std::string>());
        return out;
    }
    std::unique_ptr<zuvo::test::FakeLiveServer> server;
    std::shared_ptr<zuvo::test::FakeAudio> audio;
    std::unique_ptr<Modules> modules;
    std::unique_ptr<OVIXWindow> win;
    QTemporaryDir folder;
};

TEST_F(WindowShare, SwitchSendsScreenFramesToTheLiveSession) {
    // A modules folder holding only the screen-share plugin.
    ASSERT_TRUE(QFile::link(QStringLiteral(PANECAST_PLUGIN), folder.filePath("panecast.so")));
    LoadOptions o;
    o.modules_dir = folder.path();
    o.program_dir = folder.path();
    o.run_load_steps = false;
    modules = Modules::load(o);
    ASSERT_TRUE(modules->HAS_SCREEN_SHARE());
    win = std::make_unique<OVIXWindow>(std::nullopt, modules.get(), WindowTiming().scaled(0.2), [](GeminiWorker& w) {
        LiveTiming t = LiveTiming().scaled(0.01);
        t.open_timeout = 10;
        t.close_timeout = 5;
        t.setup_ack_timeout = 5;
        t.recv_timeout = 60;
        t.session_renew_after = 3000;
        w.set_timing(t);
    });
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->_worker() && win->_worker()->get_ws(); }, 15000));

    emit win->_topbar()->sig_screenshare();  // the header bar's switch
    ASSERT_TRUE(zuvo::test::wait_until([&] { return video().size() >= 2; }, 15000));
    for (const Json& v : video()) {
        EXPECT_EQ(v["mimeType"], "image/jpeg");
        const QImage img = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(v["data"].get<std::string>())), "JPG");
        ASSERT_FALSE(img.isNull());
        EXPECT_LE(img.width(), 1280);
        EXPECT_GT(img.height(), 100);
    }
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        return !turns().filter("screen sharing ON").isEmpty();
    }, 10000)) << "the first frame is announced to the model";

    emit win->_topbar()->sig_screenshare();  // off again
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        return turns().contains("Screen sharing band ho gayi. Ab normal conversation mode.");
    }, 10000));
    const size_t sent = video().size();
    QTest::qWait(1500);
    EXPECT_LE(video().size(), sent + 1) << "no frames once sharing is off";
}

}  // namespace
