// The main window's construction, page stack, shared-state start values and display slots.
#include <QLabel>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "bobbinet_api.h"
#include "fennick/chat_widget.h"
#include "glimmet_api.h"
#include "panecast_api.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "lumbrel/bus.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/voice_page.h"
#include "skelda/header_bar.h"
#include "skelda/home_activity.h"
#include "skelda/home_hero.h"
#include "skelda/orb.h"
#include "skelda/sidebar.h"
#include "skelda/status_bar.h"
#include "tuneset/tuneset.h"
#include "window/orb_mode.h"
#include "window/vision_forward.h"
#include "window/window_pages.h"
#include "window_fixture.h"

using namespace ovix;
using window_test::TEST_KEY;
using window_test::WindowTest;

namespace {

class WindowBuild : public WindowTest {
protected:
    QString header_online() const { return win->_topbar()->_otxt->text(); }
    std::pair<QString, QString> bar() const { return win->_statusbar()->_last; }
    QString hero_orb() const { return win->_orb()->state; }
    QString voice_orb() const { return win->_p_voice()->orb->state; }
};

TEST_F(WindowBuild, WithoutOptionalModules) {
    build(false);
    EXPECT_FALSE(modules->HAS_ZUVO_CODER() || modules->HAS_ORB() || modules->HAS_CAM_VISION());
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(win->windowTitle(), "ZUVO — AI Voice Assistant v8.0 | ZUVO Coder");
    EXPECT_EQ(win->windowFlags() & (Qt::Window | Qt::FramelessWindowHint), Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(win->minimumSize(), QSize(1180, 720));
    EXPECT_EQ(win->size(), QSize(1440, 880));
    ASSERT_EQ(win->_pages()->count(), 13);
    for (int i = 0; i < PAGE_KEYS.size(); ++i) EXPECT_EQ(win->_page_idx().at(PAGE_KEYS[i]), i) << PAGE_KEYS[i].toStdString();
    EXPECT_EQ(win->_pages()->currentIndex(), 0);
    EXPECT_EQ(win->_ctrl(), win->_topbar());
    EXPECT_EQ(win->_pages()->widget(7), win->_p_media());
    EXPECT_EQ(win->_pages()->widget(9), win->_p_studio());
    EXPECT_EQ(win->_pages()->widget(2), win->_p_voice());
    ASSERT_TRUE(win->cam_panel_holder());
    EXPECT_TRUE(win->_p_media()->isAncestorOf(win->cam_panel_holder()));
    EXPECT_EQ(win->_zuvo_coder_overlay(), nullptr);
    EXPECT_FALSE(win->_api_key().has_value());
    EXPECT_EQ(win->API_KEY(), TEST_KEY);  // from the environment
    EXPECT_EQ(win->_listen_mode(), "continuous");
    EXPECT_EQ(win->_mode(), "ZUVO");
    EXPECT_TRUE(win->mic_on());
    // The worker is made and started by the constructor.
    ASSERT_EQ(made(), 1);
    EXPECT_EQ(win->_worker(), workers[0].data());
    EXPECT_TRUE(zuvo::test::wait_until([&] { return server->upgraded_count() >= 1; }, 10000));
    const zuvo::Json& st = win->bus()->state();
    EXPECT_EQ(st["edge_glow"], true);
    EXPECT_EQ(st["orb_on_minimize"], true);
    EXPECT_EQ(st["orb_float_size"], 96);
    EXPECT_EQ(st["orb_ui_scale"], 100);
    EXPECT_EQ(st["guardian"], false);
    EXPECT_EQ(st["guardian_interval"], 45);
    EXPECT_EQ(st["autostart"], false);
    // Without the real desktop pages their slots hold titled stand-ins.
    for (const char* k : {"pc", "apps", "automation", "files", "web"}) {
        if (!has_real_page(k)) {
            EXPECT_TRUE(win->_pages()->widget(win->_page_idx().at(k))->objectName().startsWith("standin_"));
        }
    }
}

TEST_F(WindowBuild, WithEveryOptionalModule) {
    build(true, QStringLiteral("arg-key-42"));
    EXPECT_TRUE(modules->HAS_ZUVO_CODER() && modules->HAS_ORB() && modules->HAS_CAM_VISION() && modules->HAS_QUICK() &&
                modules->HAS_ADV() && modules->HAS_OFFICE() && modules->HAS_HEXALOOM());
    ASSERT_NE(win->_zuvo_coder_overlay(), nullptr);
    EXPECT_EQ(win->_zuvo_coder_overlay()->parent(), win.get());
    EXPECT_EQ(win->_api_key(), QString("arg-key-42"));
    EXPECT_EQ(win->API_KEY(), "arg-key-42");
    EXPECT_EQ(win->bus()->state()["autostart"], false);  // what the start-at-login module answers
    EXPECT_EQ(win->_pages()->count(), 13);
    ASSERT_EQ(made(), 1);
    // The session connects with the window's key.
    EXPECT_EQ(live_api_key(), "arg-key-42");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server->upgraded_count() >= 1; }, 10000));
    EXPECT_TRUE(server->connections()[0].target.contains("key=arg-key-42"));
}

TEST_F(WindowBuild, EmptyKeyArgumentTakesTheEnvironment) {
    build(false, QString());
    EXPECT_EQ(win->_api_key(), QString());
    EXPECT_EQ(win->API_KEY(), TEST_KEY);
}

TEST_F(WindowBuild, StoredPreferencesAreRead) {
    tuneset::set_("float_orb_size", "120");
    tuneset::set_("orb_ui_scale", 80.9);
    tuneset::set_("guardian", 1);
    tuneset::set_("guardian_interval", "not a number");
    tuneset::set_("orb_on_minimize", "");
    build(false);
    const zuvo::Json& st = win->bus()->state();
    EXPECT_EQ(st["orb_float_size"], 120);
    EXPECT_EQ(st["orb_ui_scale"], 80);
    EXPECT_EQ(st["guardian"], true);
    EXPECT_EQ(st["guardian_interval"], 45);
    EXPECT_EQ(st["orb_on_minimize"], false);
}

TEST_F(WindowBuild, ShowPage) {
    build(false);
    struct Case {
        const char* name;
        int index;
        const char* row;
    };
    const Case cases[] = {{"vision", 7, "media"}, {"about", 12, "about"}, {"nowhere", 0, "home"},
                          {"chat", 1, "chat"},   {"chat", 1, "chat"},   {"settings", 11, "settings"}};
    for (const Case& c : cases) {
        win->_show_page(c.name);
        EXPECT_EQ(win->_pages()->currentIndex(), c.index) << c.name;
        EXPECT_EQ(win->_sidebar()->_active_key, QString(c.row)) << c.name;
    }
    // Other senders that end in a page change.
    emit win->_statusbar()->sig_globe();
    EXPECT_EQ(win->_pages()->currentIndex(), 8);
    emit win->_recent()->sig_view_all();
    EXPECT_EQ(win->_pages()->currentIndex(), 1);
    emit win->bus()->goto_("monitor");
    EXPECT_EQ(win->_pages()->currentIndex(), 10);
    emit win->_sidebar()->sig_nav("voice");
    EXPECT_EQ(win->_pages()->currentIndex(), 2);
    EXPECT_FALSE(win->isVisible());
}

// The real program's start: only the home page before the first paint, the rest right after it
// in the usual order, with the same console lines as a window built whole.
TEST_F(WindowBuild, AfterPaintStartBuildsTheRestOnceTheFirstFrameIsOut) {
    build(true);
    const QStringList whole = logs->lines();
    win.reset();
    for (auto& w : workers)
        if (w) zuvo::test::wait_until([&] { return w.isNull(); }, 10000);
    workers.clear();
    logs.reset();
    logs = std::make_unique<zuvo::test::LogCapture>();

    OVIXWindow::set_finish_after_paint(true);
    build(true);
    OVIXWindow::set_finish_after_paint(false);
    EXPECT_FALSE(win->start_finished());
    ASSERT_EQ(win->_pages()->count(), 13);
    for (int i = 0; i < PAGE_KEYS.size(); ++i) EXPECT_EQ(win->_page_idx().at(PAGE_KEYS[i]), i) << PAGE_KEYS[i].toStdString();
    EXPECT_EQ(win->_p_voice(), nullptr);
    EXPECT_EQ(made(), 0);
    // What the window shows meanwhile needs no page behind it.
    win->_on_listen_mode(QStringLiteral("push"));
    win->_set_orb_state(QStringLiteral("listening"));
    win->_on_listen_mode(QStringLiteral("continuous"));
    win->_set_orb_state(QStringLiteral("standby"));
    // The camera check's child is started after the first paint.
    auto* trevix = dynamic_cast<QObject*>(modules->trevix());
    ASSERT_TRUE(trevix);
    EXPECT_EQ(trevix->property("camera_checks").toInt(), 0);

    win->show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->start_finished(); }, 10000));
    EXPECT_EQ(win->_pages()->count(), 13);
    EXPECT_EQ(win->_pages()->widget(2), win->_p_voice());
    EXPECT_EQ(win->_pages()->widget(7), win->_p_media());
    EXPECT_EQ(win->_pages()->widget(9), win->_p_studio());
    EXPECT_EQ(win->_pages()->currentIndex(), 0);
    ASSERT_TRUE(win->cam_panel_holder());
    EXPECT_TRUE(win->_p_media()->isAncestorOf(win->cam_panel_holder()));
    ASSERT_EQ(made(), 1);
    EXPECT_EQ(trevix->property("camera_checks").toInt(), 1);
    EXPECT_TRUE(wait_connected());
    // Pages that follow nothing of the window until shown are made when first shown, in their
    // places; the page requests reach the window.
    EXPECT_EQ(qobject_cast<lumbrel::SystemMonitorPage*>(win->_pages()->widget(10)), nullptr);
    emit win->bus()->goto_("monitor");
    EXPECT_EQ(win->_pages()->currentIndex(), 10);
    EXPECT_NE(qobject_cast<lumbrel::SystemMonitorPage*>(win->_pages()->currentWidget()), nullptr);
    EXPECT_TRUE(win->_pages()->currentWidget()->isVisible());
    EXPECT_EQ(win->_pages()->count(), 13);
    const QStringList later = logs->lines();
    ASSERT_GE(later.size(), whole.size());
    EXPECT_EQ(later.mid(0, whole.size()), whole);
}

TEST_F(WindowBuild, AfterPaintStartIsBroughtAtOnceByAPageOrABackgroundStart) {
    for (const char* how : {"page", "background", "first run"}) {
        SCOPED_TRACE(how);
        OVIXWindow::set_finish_after_paint(true);
        build(false);
        OVIXWindow::set_finish_after_paint(false);
        ASSERT_FALSE(win->start_finished());
        if (QByteArray(how) == "page") {
            win->_show_page(QStringLiteral("studio"));
            EXPECT_EQ(win->_pages()->currentIndex(), 9);
            EXPECT_EQ(win->_pages()->currentWidget(), win->_p_studio());
        } else if (QByteArray(how) == "background") {
            win->start_in_background();
        } else {
            win->first_run_setup();
        }
        EXPECT_TRUE(win->start_finished());
        EXPECT_EQ(made(), 1);
        win.reset();
        for (auto& w : workers)
            if (w) zuvo::test::wait_until([&] { return w.isNull(); }, 10000);
        workers.clear();
    }
}

TEST_F(WindowBuild, RepositoryNameOfAFolder) {
    EXPECT_EQ(repo_name_of("/tmp/sites/my-site/"), "my-site");
    EXPECT_EQ(repo_name_of("/tmp/sites/my-site"), "my-site");
    EXPECT_EQ(repo_name_of("C:\\sites\\shop\\"), "shop");
}

namespace {
// The texts a label shows each time it paints.
class PaintedTexts : public QObject {
public:
    QStringList texts;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            if (auto* l = qobject_cast<QLabel*>(o)) texts << l->text();
        return false;
    }
};
}  // namespace

// Until a session is set up the pill says Offline, from the window's first paint on (built as
// the program builds it: the worker comes after that paint).
TEST_F(WindowBuild, ThePillIsOfflineFromTheFirstPaint) {
    server->set_scenario(zuvo::Json{{"connections", zuvo::Json::array({zuvo::Json{{"ack", "none"}}})}});
    OVIXWindow::set_finish_after_paint(true);
    build(false);
    OVIXWindow::set_finish_after_paint(false);
    EXPECT_EQ(header_online(), "Offline");
    PaintedTexts painted;
    win->_topbar()->_otxt->installEventFilter(&painted);
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !painted.texts.isEmpty() && !server->connections().empty(); }, 10000));
    QTest::qWait(50);  // what the worker reports of the open socket arrives
    EXPECT_EQ(painted.texts.first(), "Offline");
    EXPECT_EQ(painted.texts.filter("Online"), QStringList());
    EXPECT_EQ(header_online(), "Offline");
    EXPECT_TRUE(win->start_finished());
}

TEST_F(WindowBuild, StatusMirrorsToHeaderStatusBarAndOrbs) {
    build(false);
    ASSERT_TRUE(wait_connected());  // with a session set up, the state alone decides the pill
    struct Case {
        const char* state;
        const char* label;
        const char* orb;
        const char* online;
    };
    const Case cases[] = {{"listening", "LISTENING", "listening", "Online"},
                          {"thinking", "TOOL: web_search", "thinking", "Online"},
                          {"speaking", "SPEAKING", "speaking", "Online"},
                          {"error", "BAD API KEY", "error", "Offline"},
                          {"standby", "STANDBY", "idle", "Online"},
                          {"hexaloom", "BUILDING", "idle", "Online"},
                          {"screenshare", "SHARE", "screenshare", "Online"}};
    for (const Case& c : cases) {
        win->_on_status(c.state, c.label);
        EXPECT_EQ(header_online(), c.online) << c.state;
        EXPECT_EQ(bar(), std::make_pair(QString(c.state), QString(c.label))) << c.state;
        EXPECT_EQ(hero_orb(), c.orb) << c.state;
        EXPECT_EQ(voice_orb(), c.orb) << c.state;
        EXPECT_EQ(win->voice_state(), QString(c.state) == "screenshare" ? QString("standby") : QString(c.state));
    }
}

TEST_F(WindowBuild, ChatLinesForEachWorkerSignal) {
    build(false);
    GeminiWorker* w = win->_worker();
    ASSERT_TRUE(w);
    emit w->sig_user_live("Hel");
    EXPECT_EQ(win->_p_voice()->live_user->text(), "🎤 Hel");
    emit w->sig_user_live("Hello");
    ASSERT_TRUE(win->_chat()->live_user());
    EXPECT_EQ(win->_chat()->live_user()->text(), "Hello");
    emit w->sig_ovix_live("Namaste");
    EXPECT_EQ(win->_p_voice()->live_user->text(), "🎤 Hello");
    EXPECT_EQ(win->_p_voice()->live_ovix->text(), "ZUVO: Namaste");
    emit w->sig_ovix_msg("Namaste dost");
    emit w->sig_user_msg("Hello there");
    EXPECT_EQ(win->_chat()->live_user(), nullptr);
    EXPECT_EQ(win->_chat()->live_ovix(), nullptr);
    emit w->sig_sys_msg("info line");
    emit w->sig_error_msg("broke");
    emit w->sig_warn_msg("careful");
    emit w->sig_tool_call("⚙  read_active_window_with_a_long_name_here");
    emit w->sig_tool_result("✓ x: done");
    emit w->sig_connected(true);
    emit w->sig_connected(false);
    emit w->sig_connected(false);
    const QStringList got = chat();
    for (const char* want : {"Hello there", "Namaste dost", "info line", "⚠️  broke", "⚡ careful",
                                "⚙  read_active_window_with_a_long_name_here", "✓ x: done"})
        EXPECT_TRUE(got.contains(want)) << want << "\n" << got.join("\n").toStdString();
    // Repeated at once, the warning is one entry with its count.
    EXPECT_EQ(got.count("⚡ Connection lost — reconnecting... ×2"), 1) << got.join("\n").toStdString();
    EXPECT_EQ(got.count("⚡ Connection lost — reconnecting..."), 0);
    // The tool call went into recent activity cut to 34 characters and started the screen-read glow.
    EXPECT_EQ(win->_recent()->_items.front().text, QString("⚙  read_active_window_with_a_long_name_here").left(34));
    EXPECT_GT(win->screenread_until(), 0.0);
    const double until = win->screenread_until();
    emit w->sig_tool_call("⚙  screenshot");
    EXPECT_EQ(win->screenread_until(), until);
    emit w->sig_tool_call("⚙  ANALYZE_Screen");
    EXPECT_GE(win->screenread_until(), until);
}

TEST_F(WindowBuild, EnergyReachesTheMetersOnlyWithTheMicOpen) {
    build(false);
    GeminiWorker* w = win->_worker();
    const double hero0 = win->_orb()->_energy, orb0 = win->_p_voice()->orb->_e, bar0 = win->_p_voice()->level->_v;
    emit w->sig_energy(42.0);
    const double hero = win->_orb()->_energy, orb = win->_p_voice()->orb->_e, bar = win->_p_voice()->level->_v;
    EXPECT_NE(hero, hero0);
    EXPECT_NE(orb, orb0);
    EXPECT_NE(bar, bar0);
    win->_on_mute();
    emit w->sig_energy(7.0);
    EXPECT_EQ(win->_orb()->_energy, hero);
    EXPECT_EQ(win->_p_voice()->orb->_e, orb);
    EXPECT_EQ(win->_p_voice()->level->_v, bar);
    win->_on_speak();
    emit w->sig_energy(7.0);
    EXPECT_NE(win->_p_voice()->level->_v, bar);
}

TEST_F(WindowBuild, PublishedState) {
    build(false);
    win->_on_sens(5, 1.0);
    EXPECT_EQ(SILENCE_RMS.load(), 5);
    EXPECT_EQ(MIC_GAIN.load(), 1.0);
    int published = 0;
    QObject::connect(win->bus(), &lumbrel::Bus::state_changed, [&] { ++published; });
    win->_on_listen_mode("wake");  // publishes at once
    EXPECT_EQ(published, 1);
    const zuvo::Json& st = win->bus()->state();
    EXPECT_EQ(st["listen_mode"], "wake");
    EXPECT_EQ(st["mic_on"], true);
    EXPECT_EQ(st["voice"], "female");
    EXPECT_EQ(st["model_key"], "3.1");
    ASSERT_EQ(st["models"].size(), LIVE_MODELS.size());
    EXPECT_EQ(st["models"][1], zuvo::Json::array({"native", "2.5 Flash Native Audio"}));
    EXPECT_EQ(st["persona"], "ZUVO");
    EXPECT_EQ(st["cam_on"], false);
    EXPECT_EQ(st["screen_on"], false);
    EXPECT_TRUE(st["session"].contains("num"));
    EXPECT_EQ(st["rms"], 5);
    EXPECT_EQ(st["gain"], 1.0);
    EXPECT_EQ(st["guardian_interval"], 45);  // start keys are kept
    // The timer publishes by itself while a page that follows the state is on screen.
    win->show();
    win->_show_page("voice");
    EXPECT_TRUE(zuvo::test::wait_until([&] { return published >= 3; }, 5000));
    // A fallback of the live model marks it in the header menu and publishes at once.
    const int before = published;
    emit win->_worker()->sig_model_fallback("3.1");
    EXPECT_EQ(published, before + 1);
}

// On home no page shows the state: the timer keeps the map current without announcing it, and
// a page reads it when shown. With the window hidden nothing ticks; the map comes up to date as
// the window is seen.
TEST_F(WindowBuild, TheStateIsAnnouncedOnlyWhileAPageThatShowsItIsOnScreen) {
    build(false);
    int published = 0;
    QObject::connect(win->bus(), &lumbrel::Bus::state_changed, [&] { ++published; });
    const zuvo::Json& st = win->bus()->state();
    win->_on_sens(11, 2.5);
    QTest::qWait(timing.publish_ms * 3);
    EXPECT_NE(st["rms"], 11) << "hidden";
    win->show();
    win->_show_page("home");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return st["rms"] == 11; }, 5000));
    win->_on_sens(12, 2.5);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return st["rms"] == 12; }, 5000));
    QTest::qWait(timing.publish_ms * 3);  // three more ticks
    EXPECT_EQ(published, 0) << "home";
    // The voice page shows the value the map holds at once, then hears every tick.
    win->_show_page("voice");
    EXPECT_EQ(win->_p_voice()->lbl_rms->text(), "Threshold: 12");
    EXPECT_TRUE(zuvo::test::wait_until([&] { return published >= 2; }, 5000));
    win->_show_page("home");
    QTest::qWait(timing.publish_ms);
    const int at_home = published;
    QTest::qWait(timing.publish_ms * 3);
    EXPECT_EQ(published, at_home);
    // Those that announce at once still do, on home too.
    win->_on_listen_mode("wake");
    EXPECT_EQ(published, at_home + 1);
}

// Minimised (or wholly covered), hidden to the floating orb or not yet shown, nothing shows the
// state: the state timer waits, also while a floating orb preview shows, and the window's first
// sight brings the map up to date at once. Qt's pixmap cache is emptied when nothing is seen, so
// its flush timer stops too.
TEST_F(WindowBuild, TheStateTimerWaitsWhileNothingOfTheWindowIsSeen) {
    tuneset::set_("orb_on_minimize", false);
    build(true);
    const zuvo::Json& st = win->bus()->state();
    ASSERT_NE(win->parts(), nullptr);
    ovix::OrbMode& om = *win->parts()->orb;
    ASSERT_NE(om._float_orb(), nullptr);
    EXPECT_FALSE(win->_state_timer()->isActive());  // before it is first shown
    win->show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->_state_timer()->isActive(); }, 5000));
    QPixmap painted(8, 8);
    painted.fill(Qt::red);
    const QPixmapCache::Key kept = QPixmapCache::insert(painted);
    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(kept, &found));
    win->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !win->_state_timer()->isActive(); }, 5000));
    EXPECT_FALSE(om._orb_mode);
    // Qt's pixmap cache, whose flush timer runs while it holds pictures, is emptied.
    EXPECT_FALSE(QPixmapCache::find(kept, &found));
    win->_on_sens(21, 2.0);
    QTest::qWait(timing.publish_ms * 3);
    EXPECT_NE(st["rms"], 21);

    // A preview of the floating orb shows no state map.
    om._preview_orb(60000);
    ASSERT_TRUE(om._float_orb()->isVisible());
    QTest::qWait(timing.publish_ms * 3);
    EXPECT_FALSE(win->_state_timer()->isActive());
    EXPECT_NE(st["rms"], 21);
    om._preview_orb(1);  // a newer preview, over soon
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !om._float_orb()->isVisible(); }, 5000));

    win->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->_state_timer()->isActive(); }, 5000));
    EXPECT_EQ(st["rms"], 21);  // at once, not a tick later
    win->_on_sens(22, 2.0);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return st["rms"] == 22; }, 5000));  // and the ticks after

    // Hidden to the floating orb.
    om._enter_orb_mode();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !win->_state_timer()->isActive(); }, 5000));
    win->_on_sens(23, 2.0);
    QTest::qWait(timing.publish_ms * 3);
    EXPECT_FALSE(win->_state_timer()->isActive());
    EXPECT_NE(st["rms"], 23);
    om._show_main();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return win->_state_timer()->isActive(); }, 5000));
    EXPECT_EQ(st["rms"], 23);
    QTest::qWait(timing.publish_ms * 2);
    EXPECT_TRUE(win->_state_timer()->isActive());
}

}  // namespace

namespace {

// Stand-ins for the optional parts that their own set-up steps create.
struct FakeShare : panecast::ScreenShareManager {
    bool active = false;
    QObject* object() override { return nullptr; }
    void start() override { active = true; }
    void stop() override { active = false; }
    void toggle() override { active = !active; }
    bool is_active() const override { return active; }
};

struct FakeCamera : glimmet::CameraVisionManager {
    bool active = false;
    int shutdowns = 0;
    QObject* object() override { return nullptr; }
    void start() override { active = true; }
    void stop() override { active = false; }
    void shutdown() override { ++shutdowns; active = false; }
    void toggle() override { active = !active; }
    void set_auto_vision(bool) override {}
    bool describe_now(glimmet::WsGetter, glimmet::LoopGetter) override { return false; }
    bool is_active() const override { return active; }
};

struct FakeOrb : bobbinet::FloatingOrb {
    QStringList calls;
    bool visible = false;
    QObject* object() override { return nullptr; }
    void show_orb() override { visible = true; }
    void hide_orb() override { visible = false; calls << "hide"; }
    bool isVisible() const override { return visible; }
    void set_state(const QString& s) override { calls << "state " + s; }
    void set_energy(double) override { calls << "energy"; }
    void say(const QString& text, const QString& kind, int ms) override { calls << QString("say %1 %2 %3").arg(text, kind).arg(ms); }
    void alert(double) override {}
    void set_size(int) override {}
    void set_menu_state(const zuvo::Json&) override {}
    void set_menu_state_text(const QString&, const QString&) override {}
};

TEST_F(WindowBuild, ScreenShareCameraAndFloatingOrb) {
    build(true);
    auto* share = new FakeShare;
    win->set_ss_mgr(std::unique_ptr<panecast::ScreenShareManager>(share));
    auto* cam = new FakeCamera;
    win->set_cv_mgr(std::unique_ptr<glimmet::CameraVisionManager>(cam));
    auto* orb = new FakeOrb;
    win->set_float_orb(std::unique_ptr<bobbinet::FloatingOrb>(orb));

    share->active = true;
    win->_on_status("standby", "STANDBY");
    EXPECT_EQ(bar(), std::make_pair(QString("screenshare"), QString("SCREEN SHARE ▣")));
    EXPECT_EQ(hero_orb(), "screenshare");
    EXPECT_EQ(win->voice_state(), "standby");
    EXPECT_TRUE(orb->calls.contains("state screenshare"));
    win->_on_status("speaking", "SPEAKING");  // only standby gives way to the share
    EXPECT_EQ(bar().second, "SPEAKING");

    // Energy reaches the floating orb only while it is shown.
    win->_on_energy(10);
    EXPECT_FALSE(orb->calls.contains("energy"));
    orb->visible = true;
    win->_on_energy(10);
    EXPECT_TRUE(orb->calls.contains("energy"));

    // A final reply speaks from the orb only in orb mode.
    win->_on_ovix_msg("Done!");
    EXPECT_FALSE(orb->calls.filter("say").size());
    win->set_orb_mode(true);
    win->_on_ovix_msg("Done!");
    EXPECT_TRUE(orb->calls.contains("say Done! info 9000"));

    // Camera: on shows the media page, off leaves the page.
    win->_on_camera();
    EXPECT_TRUE(cam->active);
    EXPECT_EQ(win->_pages()->currentIndex(), 7);
    EXPECT_EQ(win->_sidebar()->_active_key, QString("media"));
    win->_show_page("chat");
    win->_on_camera();
    EXPECT_FALSE(cam->active);
    EXPECT_EQ(win->_pages()->currentIndex(), 1);
    cam->active = true;
    win->_publish_state();
    EXPECT_EQ(win->bus()->state()["cam_on"], true);
    EXPECT_EQ(win->bus()->state()["screen_on"], true);

    // Close takes them down.
    win->close();
    EXPECT_EQ(cam->shutdowns, 1);
    EXPECT_FALSE(share->active);
    EXPECT_TRUE(orb->calls.contains("hide"));
}

// Hidden to the floating orb, with no ticks to poll for them, the orb's look and menu take each
// change of the microphone, the voice state, the camera and the screen share as it comes, and
// its menu is synced when the orb is pressed (the press before the release that opens it).
TEST_F(WindowBuild, HiddenToTheOrbItsLookAndMenuFollowEachChange) {
    build(true);
    win->show();
    ASSERT_NE(win->parts(), nullptr);
    ovix::OrbMode& om = *win->parts()->orb;
    ASSERT_NE(om._float_orb(), nullptr);
    QObject* orb = om._float_orb()->object();
    ASSERT_NE(orb, nullptr);
    om._enter_orb_mode();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !win->_state_timer()->isActive(); }, 5000));
    auto menu = [&] { return orb->property("menu_state").toString(); };
    auto line = [&] { return orb->property("menu_text").toString(); };

    win->_on_mute();
    EXPECT_TRUE(menu().contains(R"("mic":false)")) << menu().toStdString();
    EXPECT_EQ(line(), "Mic off");
    win->_on_speak();
    EXPECT_TRUE(menu().contains(R"("mic":true)")) << menu().toStdString();
    win->_on_status("thinking", "THINKING");
    EXPECT_EQ(line(), "Thinking");
    win->_on_status("listening", "LISTENING");
    EXPECT_EQ(line(), "Listening");
    win->_on_mic_state(false);
    EXPECT_EQ(line(), "Mic off");
    win->_on_mic_state(true);
    EXPECT_EQ(line(), "Listening");

    ASSERT_NE(win->parts()->vision, nullptr);
    panecast::ScreenShareManager* share = win->parts()->vision->_ss_mgr();
    ASSERT_NE(share, nullptr);
    share->start();
    win->update_screenshare_status(true);
    EXPECT_TRUE(menu().contains(R"("screenshare":true)")) << menu().toStdString();
    share->stop();
    win->update_screenshare_status(false);
    EXPECT_TRUE(menu().contains(R"("screenshare":false)")) << menu().toStdString();

    // A press on the orb syncs the menu before it opens.
    orb->setProperty("menu_state", QVariant());
    orb->setProperty("menu_text", QVariant());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(orb, &press);
    EXPECT_TRUE(menu().contains(R"("mic":true)")) << menu().toStdString();
    EXPECT_EQ(line(), "Listening");
    EXPECT_FALSE(win->_state_timer()->isActive());
}

TEST_F(WindowBuild, WindowDisplaySwitches) {
    build(false);
    win->show();
    win->showMaximized();
    win->_toggle_fullscreen();
    EXPECT_TRUE(win->isFullScreen());
    win->_toggle_fullscreen();
    EXPECT_FALSE(win->isFullScreen());
    EXPECT_FALSE(win->isMaximized());
    win->hide();
    win->_on_always_top(true);
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    emit win->bus()->always_on_top(false);
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    // A toast of a page shows in the status bar, then the status comes back.
    win->_topbar()->set_status("listening", "LISTENING");
    emit win->bus()->toast("Saved ✓");
    EXPECT_EQ(win->_statusbar()->label->text(), "Saved ✓");
    EXPECT_EQ(bar().second, "LISTENING");
}

}  // namespace
