#include "window_fixture.h"

#if __has_include(<calvast/runtime_check.h>)
#include <calvast/runtime_check.h>
#include <calvast/store.h>
#endif
#include <QVBoxLayout>

#include "fennick/chat_widget.h"
#include "live/conversation_memory.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "zuvo_test/test_ca.h"

using namespace ovix;

namespace window_test {

void WindowTest::SetUp() {
    HomeTest::SetUp();
#if __has_include(<calvast/runtime_check.h>)
    calvast::set_webengine_enabled(false);  // no web views offscreen
    calvast::set_studio_dir(home().file("Projects/Studio"));  // never beside the program
#endif
    server = std::make_unique<zuvo::test::FakeLiveServer>(true);
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
    qputenv("GEMINI_API_KEY", TEST_KEY);
    set_conv_memory(std::make_shared<ConversationMemory>());
    LIVE_MODEL_KEY.set("3.1");
    CURRENT_VOICE.set("female");
    SILENCE_RMS.store(35);
    MIC_GAIN.store(2.5);
    logs = std::make_unique<zuvo::test::LogCapture>();
}

void WindowTest::TearDown() {
    if (win) {
        win->close();
        win.reset();
    }
    // Every worker ends its thread and is deleted before the server and the home go.
    EXPECT_TRUE(zuvo::test::wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& w : workers)
            if (w) return false;
        return true;
    }, 20000)) << [&] {
        std::string out;
        for (size_t i = 0; i < workers.size(); ++i)
            if (workers[i]) out += "worker " + std::to_string(i) + (workers[i]->thread_finished() ? " finished" : " running") + "\n";
        return out;
    }();
    modules.reset();
    server.reset();
    logs.reset();
    set_conv_memory(nullptr);
    set_live_api_key_source({});
    qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
    qunsetenv("ZUVO_CA_FILE");
    qunsetenv("GEMINI_API_KEY");
    LIVE_MODEL_KEY.set("3.1");
    CURRENT_VOICE.set("female");
    MIC_DEVICE.set(std::nullopt);
    SPK_DEVICE.set(std::nullopt);
#if __has_include(<calvast/runtime_check.h>)
    calvast::set_studio_dir(QString());
#endif
    HomeTest::TearDown();
}

void WindowTest::build(bool all_fakes, std::optional<QString> api_key) {
    LoadOptions o;
    o.modules_dir = all_fakes ? QStringLiteral(ZUVO_TEST_MODULES_DIR) : empty_modules.path();
    o.program_dir = empty_modules.path();
    o.run_load_steps = false;
    modules = Modules::load(o);
    LiveTiming t = LiveTiming().scaled(0.01);
    t.open_timeout = 10;
    t.close_timeout = 5;
    t.setup_ack_timeout = 5;
    t.recv_timeout = 60;
    t.session_renew_after = 3000;
    t.quick_fail_age = 1.0;
    win = make_window(api_key, modules.get(), timing, [this, t](GeminiWorker& w) {
        w.set_timing(t);
        workers.emplace_back(&w);
    });
}

QStringList WindowTest::chat() const {
    QStringList out;
    QVBoxLayout* col = win->_chat()->column();
    for (int i = 0; i < col->count(); ++i) {
        QWidget* w = col->itemAt(i)->widget();
        if (!w) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            out << l->text();
            continue;
        }
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) out << l->text();
    }
    return out;
}

bool WindowTest::wait_connected(int ms) {
    return zuvo::test::wait_until([&] {
        if (!win->_worker() || !win->_worker()->get_ws() || !win->_worker()->get_loop()) return false;
        const auto conns = server->connections();
        return !conns.empty() && !conns.back().setup.isEmpty() && win->link() == ovix::OVIXWindow::Link::up;
    }, ms);
}

}  // namespace window_test
