// Every page of the main window at its smallest and its first size: nothing cut, nothing over
// anything else, no scroll bar the kit does not style.
#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#if __has_include(<calvast/runtime_check.h>)
#include <calvast/runtime_check.h>
#endif
#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_audio.h"
#include "live/live_run.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/layout_check.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"

#include "visual_helpers.h"

using namespace ovix;

namespace {

class WindowFit : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        HomeTest::SetUp();
        // A user's usual folders, each a quick folder on the files page.
        for (const char* dir : {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Videos"})
            QDir().mkpath(home().file(QString::fromLatin1(dir)));
        server = std::make_unique<zuvo::test::FakeLiveServer>(true);
        qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
        qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
        qputenv("GEMINI_API_KEY", "visual-key-42");
        set_conv_memory(std::make_shared<ConversationMemory>());
#if __has_include(<calvast/runtime_check.h>)
        calvast::set_webengine_enabled(false);
#endif
        LoadOptions o;
        o.modules_dir = empty.path();
        o.program_dir = empty.path();
        o.run_load_steps = false;
        modules = Modules::load(o);
        audio = visual::headset_audio();
        win = visual::quick_window(modules.get());
    }
    void TearDown() override {
        if (!win) return;
        visual::close_window(win);
        modules.reset();
        set_live_parts({});
        server.reset();
        set_conv_memory(nullptr);
        set_live_api_key_source({});
        HomeTest::TearDown();
    }
    // The window at `size` showing page `key`, laid out and painted.
    void show_at(QSize size, const QString& key) {
        win->resize(size);
        if (!win->isVisible()) {
            win->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        }
        win->_show_page(key);
        // Layouts settle over a few passes of posted events (a page's first show fills it).
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QTest::qWait(30);
        }
        ASSERT_EQ(win->size(), size);
    }
    std::unique_ptr<zuvo::test::FakeLiveServer> server;
    std::unique_ptr<Modules> modules;
    std::unique_ptr<OVIXWindow> win;
    std::shared_ptr<zuvo::test::FakeAudio> audio;
    QTemporaryDir empty;
};

TEST_F(WindowFit, EveryPageFitsTheSmallestAndTheFirstWindow) {
    const QString shots = visual::artifacts();
    EXPECT_EQ(win->minimumSize(), QSize(1180, 720));
    EXPECT_EQ(win->size(), QSize(1440, 880));
    for (const QSize size : {QSize(1180, 720), QSize(1440, 880), QSize(1280, 800)}) {
        for (const QString& key : PAGE_KEYS) {
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(key).arg(size.width()).arg(size.height()).toStdString());
            show_at(size, key);
            ASSERT_EQ(win->_pages()->currentIndex(), PAGE_KEYS.indexOf(key));
            const QStringList faults = zuvo::test::layout_faults(win.get());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            if (key == QLatin1String("home") || key == QLatin1String("files") || key == QLatin1String("studio"))
                win->grab().save(QStringLiteral("%1/ovix_fit_%2_%3x%4.png").arg(shots, key).arg(size.width()).arg(size.height()));
        }
    }
}

}  // namespace
