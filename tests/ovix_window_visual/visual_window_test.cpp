#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#if __has_include(<calvast/runtime_check.h>)
#include <calvast/runtime_check.h>
#endif
#include "fennick/chat_widget.h"
#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_audio.h"
#include "live/live_run.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "skelda/home_hero.h"
#include "skelda/input_bar.h"
#include "skelda/sidebar.h"
#include "skelda/status_bar.h"
#include "skelda/theme.h"
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"

#include "visual_helpers.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

using namespace ovix;

namespace {

QRect rect_in(QWidget* root, QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// How many pixels of `r` differ clearly from `bg`.
int painted(const QImage& img, const QRect& r, const QColor& bg) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 60) ++n;
        }
    return n;
}

class WindowPaint : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        server = std::make_unique<zuvo::test::FakeLiveServer>(true);
        qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
        qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
        qputenv("GEMINI_API_KEY", "visual-key-42");
        set_conv_memory(std::make_shared<ConversationMemory>());
    }
    void TearDown() override {
        visual::close_window(win);
        modules.reset();
        set_live_parts({});
        server.reset();
        set_conv_memory(nullptr);
        set_live_api_key_source({});
        HomeTest::TearDown();
    }
    std::unique_ptr<zuvo::test::FakeLiveServer> server;
    std::unique_ptr<Modules> modules;
    std::unique_ptr<OVIXWindow> win;
    std::shared_ptr<zuvo::test::FakeAudio> audio;
    QTemporaryDir empty;
};

TEST_F(WindowPaint, HomePageThenATypedMessageRoundTrip) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
#if __has_include(<calvast/runtime_check.h>)
    calvast::set_webengine_enabled(false);  // the studio preview is tested on its own
#endif
    LoadOptions o;
    o.modules_dir = empty.path();
    o.program_dir = empty.path();
    o.run_load_steps = false;
    modules = Modules::load(o);
    // The session's real audio parts over the fake backend: a silent microphone, a speaker
    // that records what it is given.
    audio = zuvo::test::FakeAudio::create();
    audio->add_device("Headset Microphone (USB Audio)", 1, 0, 16000);
    audio->set_default_output(audio->add_device("Speakers (USB Audio)", 0, 2, 48000));
    LiveAudioTiming at;
    at.mic.reopen_pause = 0.01;
    at.mic.backoff_step = 0.01;
    at.speaker_reopen_pause = 0.01;
    set_live_parts(audio_live_parts(audio, at));
    win = std::make_unique<OVIXWindow>(std::nullopt, modules.get(), WindowTiming(), [](GeminiWorker& w) {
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
    QTest::qWait(400);

    // Home page: the sidebar, the hero panel and the dashboard cards are painted, the frame shows.
    QImage home = win->grab().toImage();
    home.save(visual::artifacts() + "/ovix_window_home.png");
    const QColor bg(skelda::T.bg);
    EXPECT_EQ(win->_pages()->currentIndex(), 0);
    EXPECT_GT(painted(home, rect_in(win.get(), win->_sidebar()), bg), 200);
    EXPECT_GT(painted(home, rect_in(win.get(), win->_orb()), bg), 2000);
    EXPECT_GT(painted(home, rect_in(win.get(), win->_statusbar()), bg), 50);
    const QColor frame = home.pixelColor(0, home.height() / 2);
    EXPECT_GT(frame.red(), frame.blue()) << "red-tinted frame";

    // A typed message goes to the fake live server, which answers with a transcript.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->_worker() && win->_worker()->get_ws(); }, 15000));
    win->_input()->edit->setText("Namaste ZUVO, kaise ho?");
    QTest::keyClick(win->_input()->edit, Qt::Key_Return);
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        for (const zuvo::Json& m : server->messages(0))
            if (m.contains("clientContent")) return true;
        return false;
    }, 10000));
    server->send(0, zuvo::Json{{"serverContent", {{"outputTranscription", {{"text", "Main bilkul theek hoon! "}}}}}});
    server->send(0, zuvo::Json{{"serverContent", {{"outputTranscription", {{"text", "Aap batao?"}}}}}});
    // One spoken chunk of the answer: 960 samples of a ramp, 24 kHz 16-bit little-endian.
    QByteArray pcm;
    for (int i = 0; i < 960; ++i) {
        const int16_t v = int16_t((i - 480) * 40);
        pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    server->send(0, zuvo::Json{{"serverContent",
                                {{"modelTurn",
                                  {{"parts", zuvo::Json::array({zuvo::Json{
                                                 {"inlineData", {{"mimeType", "audio/pcm;rate=24000"},
                                                                 {"data", pcm.toBase64().toStdString()}}}}})}}}}}});
    server->send(0, zuvo::Json{{"serverContent", {{"turnComplete", true}}}});
    auto has = [&](const QString& t) {
        for (QLabel* l : win->_chat()->findChildren<QLabel*>())
            if (l->text() == t) return true;
        return false;
    };
    ASSERT_TRUE(zuvo::test::wait_until([&] { return has("Main bilkul theek hoon! Aap batao?"); }, 10000));
    EXPECT_TRUE(has("Namaste ZUVO, kaise ho?"));
    // The spoken chunk reaches the speaker whole and in order.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return audio->played().size() >= 960; }, 10000));
    const std::vector<float> played = audio->played();
    for (int i = 0; i < 960; i += 97) EXPECT_FLOAT_EQ(played[size_t(i)], float((i - 480) * 40) / 32768.0f) << i;
    EXPECT_EQ(win->_pages()->currentIndex(), 1);
    QTest::qWait(300);
    QImage chat = win->grab().toImage();
    chat.save(visual::artifacts() + "/ovix_window_chat.png");
    // Both bubbles are painted: the user's on the right, the assistant's on the left.
    QLabel* user = nullptr;
    QLabel* reply = nullptr;
    for (QLabel* l : win->_chat()->findChildren<QLabel*>()) {
        if (l->text() == "Namaste ZUVO, kaise ho?") user = l;
        if (l->text() == "Main bilkul theek hoon! Aap batao?") reply = l;
    }
    ASSERT_TRUE(user && reply);
    EXPECT_GT(painted(chat, rect_in(win.get(), user), bg), 30);
    EXPECT_GT(painted(chat, rect_in(win.get(), reply), bg), 30);
    EXPECT_GT(rect_in(win.get(), user).center().x(), rect_in(win.get(), reply).center().x());
}

}  // namespace
