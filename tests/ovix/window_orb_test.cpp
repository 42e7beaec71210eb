// Floating orb and background mode, tray and quitting, orb menu and sizes, start at login and
// the screen guardian, and first-run setup.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

#include "tuneset/tuneset.h"
#include "window/first_run.h"
#include "window/guardian_control.h"
#include "window/orb_menu.h"
#include "window/orb_mode.h"
#include "window/tray.h"
#include "fake_window_parts.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using w13::Json;
using w13::Rig;

namespace {

void spin_orb(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void on_orb_modal(std::function<void(QWidget*)> act) {
    auto* t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, act]() {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            act(w);
        }
    });
    t->start();
}

class Orb : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = std::make_unique<Rig>();
    }
    void TearDown() override {
        rig.reset();
        HomeTest::TearDown();
    }
    w13::Record& rec() { return rig->host.rec; }
    w13::Record& orec() { return rig->bob.rec; }
    ovix::OrbMode& om() { return *rig->parts->orb; }
    QWidget* win() { return rig->host.window; }
    std::unique_ptr<Rig> rig;
};

TEST_F(Orb, MinimiseEntersOrbModeAndShowMainComesBack) {
    rig->make();
    win()->setGeometry(100, 100, 640, 480);
    win()->show();
    win()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return om()._orb_mode; }));
    EXPECT_FALSE(win()->isVisible());
    EXPECT_TRUE(rig->bob.made->visible);
    EXPECT_EQ(orec().with("menu").size(), 2);  // flags and state line synced
    const QRect saved = *om()._saved_geom;

    om()._enter_orb_mode();  // a second entry changes nothing
    EXPECT_EQ(*om()._saved_geom, saved);

    om()._show_main();
    EXPECT_FALSE(om()._orb_mode);
    EXPECT_TRUE(win()->isVisible());
    EXPECT_FALSE(win()->isMinimized());
    EXPECT_FALSE(rig->bob.made->visible);
}

TEST_F(Orb, MinimiseStaysPlainWhenSwitchedOffOrWithoutOrb) {
    rig->make();
    emit rig->host.bus_.orb_on_minimize(false);
    EXPECT_EQ(tuneset::get("orb_on_minimize"), Json(false));
    EXPECT_EQ(rig->host.bus_state["orb_on_minimize"], Json(false));
    win()->show();
    win()->setWindowState(Qt::WindowMinimized);
    spin_orb(20);
    EXPECT_FALSE(om()._orb_mode);
    EXPECT_TRUE(orec().with("show_orb").isEmpty());

    Rig plain;
    plain.without_orb();
    plain.make();
    plain.parts->orb->start_in_background();  // no orb: shown at once
    EXPECT_TRUE(plain.host.window->isVisible());
    EXPECT_FALSE(plain.parts->orb->_orb_mode);
    plain.parts->orb->_preview_orb(10);
    EXPECT_EQ(plain.parts->tray->_tray, nullptr);
}

TEST_F(Orb, MaximisedWindowComesBackMaximisedAndSmallGeometryIsNotApplied) {
    rig->make();
    win()->show();
    win()->setWindowState(Qt::WindowMaximized);
    om()._enter_orb_mode();
    EXPECT_TRUE(om()._was_maximized);
    om()._show_main();
    EXPECT_TRUE(win()->isMaximized());

    om()._was_maximized = false;
    win()->showNormal();
    win()->setGeometry(50, 50, 500, 400);
    om()._saved_geom = QRect(10, 10, 300, 200);  // below the 400 x 300 minimum
    om()._show_main();
    EXPECT_EQ(win()->geometry().size(), QSize(500, 400));
    om()._saved_geom = QRect(20, 20, 400, 300);  // exactly the minimum
    om()._show_main();
    EXPECT_EQ(win()->geometry().size(), QSize(400, 300));
}

TEST_F(Orb, OnlyTheNewestPreviewHidesTheOrb) {
    rig->make();
    om()._preview_orb(100);
    spin_orb(50);
    om()._preview_orb(400);
    spin_orb(150);  // the first preview's time is over
    EXPECT_TRUE(rig->bob.made->visible);
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return !rig->bob.made->visible; }));

    // Orb mode during a preview keeps the orb; a preview in orb mode does nothing.
    om()._preview_orb(30);
    om()._enter_orb_mode();
    spin_orb(60);
    EXPECT_TRUE(rig->bob.made->visible);
    orec().clear();
    om()._preview_orb(10);
    EXPECT_TRUE(orec().with("show_orb").isEmpty());
}

TEST_F(Orb, ActionKeys) {
    rig->make();
    for (const char* k : {"mic", "camera", "screenshare", "settings", "whatever"}) om()._on_orb_action(k);
    EXPECT_EQ(rec().with("mic_toggle").size(), 1);
    EXPECT_EQ(rec().with("camera_toggle").size(), 1);
    EXPECT_EQ(rig->pane.made->toggles, 1);
    EXPECT_TRUE(rec().all().contains("page:settings"));
    EXPECT_TRUE(win()->isVisible());
    orec().clear();
    // Refreshed after every key, unknown ones too.
    EXPECT_TRUE(zuvo::test::wait_until([&]() { return !orec().with("menu:").isEmpty(); }));

    // "guardian" flips the guardian.
    om()._on_orb_action("guardian");
    EXPECT_TRUE(rig->sent.made->running);
    om()._on_orb_action("guardian");
    EXPECT_FALSE(rig->sent.made->running);
}

TEST_F(Orb, TrayMenuClicksAndQuit) {
    rig->make();
    ovix::Tray& tray = *rig->parts->tray;
    EXPECT_EQ(tray._tray, nullptr);  // the offscreen desktop has no tray
    tray.tray_available = []() { return true; };
    int quits = 0;
    tray.quit = [&]() { ++quits; };
    tray._init_tray();
    ASSERT_NE(tray._tray, nullptr);
    EXPECT_EQ(tray._tray->toolTip(), "ZUVO — AI Assistant");
    QStringList texts;
    for (QAction* a : tray._tray_menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, QStringList({"ZUVO kholo", "Mic on / off", "Screen Guardian on / off", "-", "ZUVO band karo"}));
    EXPECT_EQ(tray._tray->contextMenu(), tray._tray_menu.get());

    om()._enter_orb_mode();
    tray._tray_menu->actions()[1]->trigger();  // mic, window stays hidden
    tray._tray_menu->actions()[2]->trigger();  // guardian
    EXPECT_EQ(rec().with("mic_toggle").size(), 1);
    EXPECT_TRUE(rig->sent.made->running);
    EXPECT_TRUE(om()._orb_mode);
    EXPECT_FALSE(win()->isVisible());

    emit tray._tray->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(om()._orb_mode);
    emit tray._tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(om()._orb_mode);
    EXPECT_TRUE(win()->isVisible());
    om()._enter_orb_mode();
    emit tray._tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(om()._orb_mode);

    om()._enter_orb_mode();
    tray._tray_menu->actions()[4]->trigger();  // quit while hidden in orb mode
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(win()->isVisible());
}

TEST_F(Orb, MenuStateLineAndFlags) {
    rig->make();
    struct Case {
        QString state;
        bool mic;
        QString line;
    };
    const std::vector<Case> cases = {
        {"speaking", false, "Mic off|#9C99A4"}, {"listening", true, "Listening|"}, {"speaking", true, "Speaking|"},
        {"thinking", true, "Thinking|"},        {"error", true, "Error|"},         {"muted", true, "Ready|"},
        {"screenshare", true, "Ready|"},        {"hexaloom", true, "Ready|"},
    };
    for (const Case& c : cases) {
        orec().clear();
        rig->host.state = c.state;
        rig->host.mic = c.mic;
        rig->parts->orb_menu->_sync_orb_menu();
        EXPECT_EQ(orec().with("menutext:"), QStringList({c.line})) << c.state.toStdString();
    }
    orec().clear();
    rig->host.mic = true;
    rig->sent.made->running = true;
    rig->pane.made->active = true;
    rig->glim.made->active = false;
    rig->wake.enabled = true;
    rig->parts->orb_menu->_sync_orb_menu();
    EXPECT_EQ(orec().with("menu:"),
              QStringList({R"({"mic":true,"guardian":true,"screenshare":true,"camera":false})"}));
    EXPECT_EQ(rig->host.bus_state["guardian"], Json(true));
    EXPECT_EQ(rig->host.bus_state["autostart"], Json(true));

    // Without an orb nothing is touched or published.
    Rig plain;
    plain.without_orb();
    plain.make();
    plain.parts->orb_menu->_sync_orb_menu();
    EXPECT_FALSE(plain.host.bus_state.contains("guardian"));
}

// The menu opens on the release of a press on the orb: the press syncs it first.
TEST_F(Orb, APressOnTheOrbSyncsItsMenu) {
    rig->make();
    QObject* orb = rig->bob.made->object();
    orec().clear();
    rig->host.state = "thinking";
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(orb, &press);
    EXPECT_EQ(orec().with("menutext:"), QStringList({"Thinking|"}));
    EXPECT_EQ(orec().with("menu:").size(), 1);
    orec().clear();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(orb, &release);
    EXPECT_TRUE(orec().with("menu:").isEmpty());
}

TEST_F(Orb, SizeSettings) {
    rig->make();
    EXPECT_EQ(rig->init_calls.filter("voiceorb:"), QStringList({"voiceorb:230"}));  // stored scale absent: 100 %
    const std::vector<std::pair<int, QString>> scales = {{75, "172"}, {140, "322"}, {40, "115"}, {160, "345"}};
    for (const auto& [pct, px] : scales) {
        emit rig->host.bus_.orb_ui_scale(pct);
        EXPECT_EQ(rec().with("voiceorb:").last(), px) << pct;
        EXPECT_EQ(rig->host.bus_state["orb_ui_scale"], Json(pct));
    }
    EXPECT_EQ(rec().with("hero:").last(), "1.5");
    EXPECT_EQ(tuneset::get("orb_ui_scale"), Json(160));  // kept as sent

    // The stored scale applies at the next start.
    Rig next;
    next.make();
    EXPECT_EQ(next.init_calls.filter("voiceorb:"), QStringList({"voiceorb:345"}));

    // Floating-orb size: a preview in window mode, none in orb mode.
    emit rig->host.bus_.orb_float_size(120);
    EXPECT_EQ(orec().with("size:"), QStringList({"120"}));
    EXPECT_TRUE(rig->bob.made->visible);
    EXPECT_EQ(rig->host.bus_state["orb_float_size"], Json(120));
    om()._enter_orb_mode();
    orec().clear();
    emit rig->host.bus_.orb_float_size(90);
    EXPECT_EQ(orec().all(), QStringList({"size:90"}));
}

TEST_F(Orb, GuardianStartStopBusyTestAndAlert) {
    rig->make();
    w13::FakeGuardian& g = *rig->sent.made;
    EXPECT_TRUE(rig->sent.rec.all().isEmpty());  // the preference is off: not started
    emit rig->host.bus_.guardian(true);
    emit rig->host.bus_.guardian(true);
    const QString on = "sys:👁 Screen Guardian ON — ZUVO screen dekhti rahegi aur kuch galat dikhe to batayegi";
    EXPECT_EQ(rec().all().filter("sys:"), QStringList({on, on}));
    EXPECT_EQ(tuneset::get("guardian"), Json(true));
    EXPECT_TRUE(g.running);
    emit rig->host.bus_.guardian(false);
    EXPECT_FALSE(g.running);
    EXPECT_EQ(rec().all().filter("sys:").last(), "sys:👁 Screen Guardian OFF");
    EXPECT_EQ(tuneset::get("guardian"), Json(false));
    EXPECT_EQ(rig->host.bus_state["guardian"], Json(false));

    emit rig->host.bus_.guardian_interval(60);
    EXPECT_EQ(tuneset::get("guardian_interval"), Json(60));
    EXPECT_EQ(rig->host.bus_state["guardian_interval"], Json(60));

    // The busy test and the key getter as the guardian's thread calls them.
    struct Case {
        QString state;
        bool share;
        bool busy;
    };
    const std::vector<Case> cases = {{"speaking", false, true}, {"thinking", false, true}, {"listening", true, true},
                                     {"listening", false, false}, {"standby", false, false}, {"error", false, false}};
    for (const Case& c : cases) {
        rig->host.state = c.state;
        rig->pane.made->active = c.share;
        bool got = false;
        std::thread([&]() { got = g.busy(); }).join();
        EXPECT_EQ(got, c.busy) << c.state.toStdString();
    }
    QString key;
    std::thread([&]() { key = g.key(); }).join();
    EXPECT_EQ(key, "test-key-42");

    // An alert from the guardian's thread: warning line, orb popped up with a bubble, spoken.
    rec().clear();
    orec().clear();
    std::thread([&]() { emit g.sig.sig_alert("Phishing page dikh raha hai"); }).join();
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rec().all().value(0), "warning:👁 Screen Guardian: Phishing page dikh raha hai");
    EXPECT_EQ(rec().with("send:"), QStringList({"Ye chetawani user ko chhote mein bolkar suna do ('Sir,' se shuru, "
                                                "kuch aur add mat karo): Phishing page dikh raha hai"}));
    EXPECT_TRUE(orec().all().contains("show_orb"));
    EXPECT_TRUE(orec().all().contains("say:warn|14000|Phishing page dikh raha hai"));
}

TEST_F(Orb, GuardianStartsAtLaunchWhenStoredOn) {
    tuneset::set_("guardian", true);
    rig->make();
    EXPECT_EQ(rig->sent.rec.all(), QStringList({"guardian_start"}));
    sentrel::BusyFn busy = rig->sent.made->busy;
    sentrel::ApiKeyFn key = rig->sent.made->key;
    rig->host.state = "speaking";
    EXPECT_TRUE(busy());
    // Once the window is gone, a guardian thread still calling finds nothing to call into.
    delete rig->host.window;
    rig->host.window = nullptr;
    EXPECT_FALSE(busy());
    EXPECT_EQ(key(), QString());
}

TEST_F(Orb, AutostartSwitch) {
    rig->make();
    rig->wake.refuse = true;
    emit rig->host.bus_.autostart(true);
    EXPECT_EQ(rec().all(), QStringList({"error:Startup setting badal nahi paayi", "bus:autostart=false"}));
    rig->wake.refuse = false;
    rec().clear();
    emit rig->host.bus_.autostart(true);
    emit rig->host.bus_.autostart(false);
    EXPECT_EQ(rig->wake.rec.all(), QStringList({"enable:1", "enable:1", "disable"}));
    EXPECT_EQ(rec().all(), QStringList({"sys:🚀 ZUVO ab Windows start par khud chalu hogi (orb ke saath)",
                                        "bus:autostart=true", "sys:ZUVO ka Windows startup band kiya",
                                        "bus:autostart=false"}));
}

// ---- first-run setup ----

TEST_F(Orb, FirstRunTimerOffersTheDialogOnce) {
    auto& parts = rig->make();
    QStringList texts;
    on_orb_modal([&](QWidget* w) {
        texts << w->windowTitle();
        for (QLabel* l : w->findChildren<QLabel*>()) texts << l->text();
        for (QCheckBox* c : w->findChildren<QCheckBox*>()) texts << QString("[%1] ").arg(c->isChecked()) + c->text();
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Continue") b->click();
    });
    parts.first_run->schedule();
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return !rec().all().isEmpty(); }));
    EXPECT_EQ(texts.value(0), "ZUVO setup");
    EXPECT_EQ(texts.value(1), "ZUVO ko hamesha saath rakho");
    EXPECT_TRUE(texts.contains("[1] Windows start / restart par ZUVO khud chalu ho (background mein orb)"));
    EXPECT_TRUE(texts.contains("[1] Screen Guardian: ZUVO screen dekhe aur kuch galat lage to bataye"));
    EXPECT_EQ(rec().all().filter("sys:"),
              QStringList({"sys:🚀 ZUVO ab Windows start par khud chalu hogi (orb ke saath)",
                           "sys:👁 Screen Guardian ON — ZUVO screen dekhti rahegi aur kuch galat dikhe to batayegi"}));
    EXPECT_EQ(tuneset::get("setup_asked"), Json(true));
    EXPECT_EQ(tuneset::get("guardian"), Json(true));

    // A second call returns at once.
    rec().clear();
    parts.first_run->first_run_setup();
    EXPECT_TRUE(rec().all().isEmpty());
}

TEST_F(Orb, FirstRunDeclinedOrClearedSwitchesNothing) {
    auto& parts = rig->make();
    on_orb_modal([](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Abhi nahi") b->click();
    });
    parts.first_run->first_run_setup();
    EXPECT_TRUE(rig->wake.rec.all().isEmpty());
    EXPECT_EQ(tuneset::get("setup_asked"), Json(true));

    tuneset::remove_({"setup_asked"});
    on_orb_modal([](QWidget* w) {
        for (QCheckBox* c : w->findChildren<QCheckBox*>()) c->setChecked(false);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Continue") b->click();
    });
    parts.first_run->first_run_setup();
    EXPECT_TRUE(rig->wake.rec.all().isEmpty());
    EXPECT_FALSE(rig->sent.made->running);

    // Without the orb modules: no dialog, and the question stays open.
    tuneset::remove_({"setup_asked"});
    Rig plain;
    plain.without_orb();
    plain.make();
    plain.parts->first_run->first_run_setup();
    EXPECT_EQ(tuneset::get("setup_asked"), Json(nullptr));
}

}  // namespace

namespace {

TEST_F(Orb, CloseHandlingStopsWhatThePartsRun) {
    tuneset::set_("guardian", true);
    auto& parts = rig->make();
    parts.tray->tray_available = []() { return true; };
    parts.tray->_init_tray();
    om()._enter_orb_mode();
    rig->rim.rec.clear();
    orec().clear();
    parts.shutdown();
    EXPECT_EQ(rig->rim.rec.all(), QStringList({"enabled:0", "hide_all"}));
    EXPECT_EQ(rig->sent.rec.all().last(), "guardian_stop");
    EXPECT_EQ(orec().all(), QStringList({"hide_orb"}));
    EXPECT_FALSE(parts.tray->_tray->isVisible());
}

}  // namespace

namespace {

TEST_F(Orb, OrbThatCannotBeMadeLeavesAPlainWindow) {
    rig->bob.raise = true;
    zuvo::test::LogCapture log;
    auto& parts = rig->make();
    EXPECT_TRUE(log.contains("[ZUVO] Floating orb init: no orb window"));
    EXPECT_EQ(om()._float_orb(), nullptr);
    EXPECT_EQ(om()._guardian(), nullptr);
    // The bus settings still work; a minimise stays a minimise; a background start shows the window.
    emit rig->host.bus_.guardian_interval(30);
    EXPECT_EQ(tuneset::get("guardian_interval"), Json(30));
    emit rig->host.bus_.guardian(true);  // no guardian: inert and silent
    EXPECT_EQ(tuneset::get("guardian"), Json(nullptr));
    om().start_in_background();
    EXPECT_TRUE(win()->isVisible());
    EXPECT_FALSE(om()._orb_mode);
    EXPECT_EQ(parts.tray->_tray, nullptr);
}

TEST_F(Orb, TrayFallsBackToTheWindowIcon) {
    auto& parts = rig->make();
    QPixmap px(16, 16);
    px.fill(Qt::red);
    win()->setWindowIcon(QIcon(px));
    parts.tray->tray_available = []() { return true; };
    parts.tray->icon_file = QDir(home().path()).filePath("missing/ovix_icon.ico");
    parts.tray->_init_tray();
    ASSERT_NE(parts.tray->_tray, nullptr);
    EXPECT_EQ(parts.tray->_tray->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

}  // namespace
