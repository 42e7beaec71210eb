// The chat page of the main window built from the real modules folder, at its smallest size, as a
// user sees it: a long system line wraps within the column, and the entries kept as texts are
// painted where their widgets would be.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo/window_cover.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/fake_window_cover.h"
#include "zuvo_test/frames.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

#include "visual_helpers.h"

using namespace ovix;

namespace {

// Where `w` lies in `root`'s coordinates.
QRect area_in(const QWidget* root, const QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

class ChatPage : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        HomeTest::SetUp();
        zuvo::platform::set_window_cover(&cover);
        live = std::make_unique<zuvo::test::FakeLiveServer>(true);
        rest = std::make_unique<zuvo::test::FakeHttpServer>(false);
        // Every service host of the shipped list points at a fake on this machine.
        const QProcessEnvironment env = zuvo::test::fake_services_env(QString::fromStdString(rest->base_url()), live->host());
        for (const QString& name : env.keys())
            if (name.startsWith("ZUVO_ENDPOINT_") || name == "ZUVO_CA_FILE") {
                qputenv(name.toUtf8(), env.value(name).toUtf8());
                set_vars << name;
            }
        qputenv("GEMINI_API_KEY", "visual-key-42");
        qputenv("ZUVO_TREVIX_ROOT", features.path().toUtf8());
        set_conv_memory(std::make_shared<ConversationMemory>());
#if __has_include(<calvast/runtime_check.h>)
        calvast::set_webengine_enabled(false);  // the studio preview is tested on its own
#endif
        LoadOptions o;
        o.modules_dir = QStringLiteral(ZUVO_REAL_MODULES_DIR);
        o.program_dir = program.path();
        modules = Modules::load(o);
        ASSERT_TRUE(modules->HAS_OFFICE() && modules->HAS_ADV() && modules->HAS_EDGE() && modules->HAS_ORB())
            << "the real modules folder";
        audio = visual::headset_audio();
        win = visual::quick_window(modules.get());
        win->resize(win->minimumSize());
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        win->show_page("chat");
        ASSERT_TRUE(zuvo::test::wait_until([&] { return chat()->isVisible() && chat()->seen(); }));
    }
    void TearDown() override {
        visual::close_window(win);
        modules.reset();
        set_live_parts({});
        live.reset();
        rest.reset();
        set_conv_memory(nullptr);
        set_live_api_key_source({});
        for (const QString& name : set_vars) qunsetenv(name.toUtf8());
        qunsetenv("ZUVO_TREVIX_ROOT");
        zuvo::platform::set_window_cover(nullptr);
        HomeTest::TearDown();
    }
    fennick::ChatWidget* chat() const { return win->_chat(); }
    QWidget* viewport() const { return chat()->scroll_area()->viewport(); }
    QScrollBar* bar() const { return chat()->scroll_area()->verticalScrollBar(); }
    // What the window shows of the column.
    QImage viewport_grab() const { return win->grab().toImage().copy(area_in(win.get(), viewport())); }
    QImage viewport_on_screen() const {
        const QPoint at = viewport()->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), viewport()->width(), viewport()->height())
            .toImage();
    }

    zuvo::platform::FakeWindowCover cover;
    std::unique_ptr<zuvo::test::FakeLiveServer> live;
    std::unique_ptr<zuvo::test::FakeHttpServer> rest;
    QStringList set_vars;
    QTemporaryDir features, program;
    std::unique_ptr<Modules> modules;
    std::shared_ptr<zuvo::test::FakeAudio> audio;
    std::unique_ptr<OVIXWindow> win;
};

}  // namespace

// A 2,000-character error line wraps within the column: the column keeps the view's width, and
// every bubble stays in view at its side, painted, with the line's text and colour unchanged.
TEST_F(ChatPage, ALongSystemLineWrapsAndEveryBubbleStaysInView) {
    GeminiWorker* w = win->_worker();
    ASSERT_TRUE(w);
    QString reason;
    while (reason.size() < 2000) reason += "keepalive ping timeout; no close frame received or sent ";
    reason = reason.left(2000 - QString("Receive error: ").size());
    const QString line = "Receive error: " + reason;
    ASSERT_EQ(line.size(), 2000);
    emit w->sig_user_msg("Kal ka weather kaisa rahega?");
    emit w->sig_error_msg(line);
    emit w->sig_warn_msg("👁 Screen Guardian: " + reason);
    emit w->sig_ovix_msg("Kal Delhi mein dhoop rahegi, 26°C ke aas-paas.");
    emit w->sig_user_msg("Aur parso?");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return bar()->maximum() > 0 && bar()->value() == bar()->maximum(); }));
    QTest::qWait(100);

    QWidget* column = chat()->scroll_area()->widget();
    EXPECT_EQ(column->width(), viewport()->width()) << "the column is as wide as the view";
    QLabel* error = nullptr;
    std::vector<QLabel*> bubbles;
    for (QLabel* l : column->findChildren<QLabel*>()) {
        if (l->text() == "⚠️  " + line) error = l;
        if (l->text() == "Kal ka weather kaisa rahega?" || l->text() == "Aur parso?" ||
            l->text().startsWith("Kal Delhi mein"))
            bubbles.push_back(l);
    }
    ASSERT_TRUE(error);
    ASSERT_EQ(bubbles.size(), 3u);
    const QRect view = viewport()->rect();
    const QRect line_at = area_in(viewport(), error);
    EXPECT_GE(line_at.left(), 0);
    EXPECT_LE(line_at.right(), view.right());
    EXPECT_GT(error->height(), QFontMetrics(error->font()).lineSpacing() * 10) << "wrapped onto many lines";
    error->ensurePolished();
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(255, 68, 68, 204));
    for (QLabel* b : bubbles) {
        const QRect r = area_in(viewport(), b);
        EXPECT_GE(r.left(), 0) << b->text().toStdString();
        EXPECT_LE(r.right(), view.right()) << b->text().toStdString();
    }
    // The user's last bubble sits at the right edge of the view, its fill painted there.
    const QRect last = area_in(viewport(), bubbles.back()->text() == "Aur parso?" ? bubbles.back() : bubbles.front());
    EXPECT_GT(last.left(), view.width() / 2);
    const QImage shown = viewport_grab();
    shown.save(visual::artifacts() + "/ovix_chat_long_line.png");
    ASSERT_TRUE(view.contains(last));
    const QColor fill = shown.pixelColor(last.left() + 5, last.bottom() - 4);
    EXPECT_LE(std::abs(fill.red() - 56) + std::abs(fill.green() - 21) + std::abs(fill.blue() - 29), 18)
        << fill.red() << "," << fill.green() << "," << fill.blue();
}

// With its oldest entries kept as texts, the window shows them where their widgets stood: grabbed
// and on screen while covered with the view on them, pixel for pixel as the widgets built again
// once it is seen.
TEST_F(ChatPage, KeptEntriesShowInTheWindowWhereTheirWidgetsStand) {
    GeminiWorker* w = win->_worker();
    ASSERT_TRUE(w);
    chat()->set_built_max(12);
    for (int i = 0; i < 24; ++i) {
        emit w->sig_user_msg(QString("sawaal %1: ").arg(i) + QString("kuch lamba sa ").repeated(i % 5 + 1));
        emit w->sig_tool_call(QString("⚙  tool_%1(city=Delhi)").arg(i));
        if (i % 4 == 0) emit w->sig_error_msg(QString("Receive error: connection refused %1").arg(i));
        if (i % 5 == 0)
            for (int k = 0; k < 2; ++k) {
                emit w->sig_warn_msg("Connection lost — reconnecting...");
                emit w->sig_sys_msg("⚡  ZUVO ONLINE");
            }
        emit w->sig_ovix_msg(QString("jawaab %1 ").arg(i) + QString("yeh raha answer ").repeated(i % 6 + 1));
    }
    QWidget* block = nullptr;
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        block = chat()->column()->itemAt(0)->widget();
        return bar()->maximum() > 0 && bar()->value() == bar()->maximum() && chat()->kept_entries() > 20 &&
               block->height() > 0;
    })) << chat()->kept_entries();
    ASSERT_GT(block->height(), 2 * viewport()->height());

    cover.cover(win->windowHandle(), true);
    QApplication::processEvents();
    ASSERT_FALSE(chat()->seen());
    for (const int value : {0, block->height() / 2}) {
        SCOPED_TRACE(value);
        cover.cover(win->windowHandle(), true);
        QApplication::processEvents();
        const int kept = chat()->kept_entries();
        bar()->setValue(value);
        QTest::qWait(80);
        ASSERT_EQ(chat()->kept_entries(), kept) << "covered, the entries stay texts";
        const QImage grabbed = viewport_grab(), screen = viewport_on_screen();
        grabbed.save(visual::artifacts() + QString("/ovix_chat_kept_%1.png").arg(value));

        // Seen again: the entries in view are widgets again, in the same places.
        cover.cover(win->windowHandle(), false);
        ASSERT_TRUE(zuvo::test::wait_until([&] { return chat()->kept_entries() < kept; }));
        QTest::qWait(80);
        ASSERT_EQ(bar()->value(), value);
        const QImage built = viewport_grab();
        EXPECT_EQ(zuvo::test::max_channel_diff(grabbed, built), 0) << "grabbed while covered";
        EXPECT_EQ(zuvo::test::max_channel_diff(screen, viewport_on_screen()), 0) << "on screen";

        // Back at the end, the oldest are kept as texts again.
        bar()->setValue(bar()->maximum());
        emit w->sig_sys_msg(QString("🔄 Session resumed — memory intact ✅ %1").arg(value));
        ASSERT_TRUE(zuvo::test::wait_until([&] { return bar()->value() == bar()->maximum() && chat()->kept_entries() > 20; }));
    }
}
