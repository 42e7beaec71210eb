// The floating orb: size and place with their preferences, states, alerts and colour easing,
// the bubble beside it, its painting figures and its gestures.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <cmath>
#include <optional>
#include <tuple>
#include <gtest/gtest.h>

#include "bobbinet/floating_orb.h"
#include "bobbinet/kit.h"
#include "bobbinet/orb_bubble.h"
#include "bobbinet/orb_menu.h"
#include "tuneset/tuneset.h"
#include "zuvo/capture_exclusion.h"
#include "zuvo_test/fake_capture_exclusion.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace bobbinet;
using zuvo::Json;

namespace {

QRect avail() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class OrbTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::platform::set_capture_exclusion(&capture);
    }
    void TearDown() override {
        orb.reset();
        zuvo::platform::set_capture_exclusion(nullptr);
        HomeTest::TearDown();
    }
    FloatingOrbWindow& make() {
        orb = std::make_unique<FloatingOrbWindow>();
        return *orb;
    }
    // A mouse event at a global point, as the window system sends it.
    void mouse(QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local = orb->mapFromGlobal(global);
        QMouseEvent e(type, local, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(orb.get(), &e);
    }
    void press(const QPoint& g, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, g, b, b); }
    void move_to(const QPoint& g, Qt::MouseButtons held = Qt::LeftButton) {
        mouse(QEvent::MouseMove, g, Qt::NoButton, held);
    }
    void release(const QPoint& g, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, g, b, Qt::NoButton);
    }
    zuvo::test::ClockGuard clock;
    zuvo::platform::FakeCaptureExclusion capture;
    std::unique_ptr<FloatingOrbWindow> orb;
};

}  // namespace

TEST_F(OrbTest, StoredSizesAreClamped) {
    struct Case {
        std::optional<Json> stored;  // none: nothing stored
        int core, pad, window;
    };
    const Case cases[] = {{std::nullopt, 96, 15, 126},  {Json(300), 200, 32, 264}, {Json(10), 56, 12, 80},
                          {Json(120.9), 120, 19, 158},  {Json("abc"), 56, 12, 80}, {Json(nullptr), 56, 12, 80},
                          {Json(" 150 "), 150, 24, 198}};
    for (const Case& c : cases) {
        if (c.stored) tuneset::set_("float_orb_size", *c.stored);
        else tuneset::remove_({"float_orb_size"});
        const std::string what = c.stored ? c.stored->dump() : "nothing";
        FloatingOrbWindow& o = make();
        EXPECT_EQ(o.size_px(), c.core) << what;
        EXPECT_EQ(o._pad(), c.pad) << what;
        EXPECT_EQ(o.size(), QSize(c.window, c.window)) << what;
        EXPECT_EQ(o.minimumSize(), o.maximumSize());
        EXPECT_FALSE(o.isVisible());
        EXPECT_FALSE(o.timer()->isActive());
    }
}

TEST_F(OrbTest, SetSizeClampsStoresAndKeepsTheCentre) {
    FloatingOrbWindow& o = make();
    for (auto [px, pad, total] : {std::tuple{57, 12, 81}, {82, 13, 108}, {500, 32, 264}, {-3, 12, 80}}) {
        o.set_size(px);
        EXPECT_EQ(o._pad(), pad) << px;
        EXPECT_EQ(o.width(), total) << px;
        EXPECT_EQ(tuneset::get("float_orb_size"), Json(o.size_px())) << px;
    }
    EXPECT_EQ(tuneset::get("float_orb_size"), Json(56));

    // Hidden: only the size changes.
    o.set_size(96);
    o.move(40, 50);
    o.set_size(150);
    EXPECT_EQ(o.pos(), QPoint(40, 50));

    // Visible at (100, 100), centre (162, 162): 264 px at (30, 30), centre (161, 161).
    o.set_size(96);
    o.show();
    o.move(100, 100);
    ASSERT_EQ(o.geometry().center(), QPoint(162, 162));
    o.set_size(200);
    EXPECT_EQ(o.pos(), QPoint(30, 30));
    EXPECT_EQ(o.geometry().center(), QPoint(161, 161));

    // Near the bottom-right corner the grown orb is pulled back inside the area.
    o.set_size(56);
    const QRect g = avail();
    o.move(g.right() - 79, g.bottom() - 79);
    o.set_size(200);
    EXPECT_EQ(o.geometry().right(), g.right());
    EXPECT_EQ(o.geometry().bottom(), g.bottom());
}

TEST_F(OrbTest, ClampKeepsTheWindowInsideItsArea) {
    FloatingOrbWindow& o = make();
    const QRect g = avail();
    o.move(g.right() - 50, g.top() + 20);
    o._clamp_to_screen();
    EXPECT_EQ(o.geometry().right(), g.right()) << "last column on the area's right()";
    EXPECT_EQ(o.y(), g.top() + 20);
    o.move(g.left() + 5, g.top() + 5);
    o._clamp_to_screen();
    EXPECT_EQ(o.pos(), QPoint(g.left() + 5, g.top() + 5)) << "inside: not moved";
    o.move(g.left() - 40, g.bottom() + 400);
    o._clamp_to_screen();
    EXPECT_EQ(o.pos(), QPoint(g.left(), g.bottom() - o.height() + 1));
}

TEST_F(OrbTest, RestoresTheStoredPlaceOrTheDefaultCorner) {
    FloatingOrbWindow& o = make();
    const QRect g = avail();
    const QPoint corner(g.right() - o.width() - 28, g.bottom() - o.height() - 28);
    o._restore_position();
    EXPECT_EQ(o.pos(), corner) << "nothing stored";

    const QPoint inside = g.topLeft() + QPoint(100, 80);
    tuneset::set_("float_orb_pos", Json::array({inside.x(), inside.y()}));
    o._restore_position();
    EXPECT_EQ(o.pos(), inside);
    tuneset::set_("float_orb_pos", Json::array({std::to_string(inside.x() + 1), " " + std::to_string(inside.y()) + " "}));
    o._restore_position();
    EXPECT_EQ(o.pos(), inside + QPoint(1, 0)) << "texts of digits count";
    tuneset::set_("float_orb_pos", Json::array({inside.x() + 0.9, inside.y() + 0.2}));
    o._restore_position();
    EXPECT_EQ(o.pos(), inside) << "numbers truncated";

    // A stored place at the area's bottom-right pixel: moved there, then clamped inside.
    tuneset::set_("float_orb_pos", Json::array({g.right(), g.bottom()}));
    o._restore_position();
    EXPECT_EQ(o.geometry().bottomRight(), g.bottomRight());

    // Every other shape, and every item that cannot be made an integer, gives the corner.
    const Json odd[] = {Json::array({-5000, -5000}), Json::array({1, 2, 3}), Json(5), Json::object({{"x", 1}}),
                        Json::array({"12", "x"}), Json::array({nullptr, 5}), Json::array({Json::array({1}), 2}),
                        Json::array({1.5e300, 3}), Json::array({"1e3", 4}), Json("100,100"), Json::array({100})};
    for (const Json& v : odd) {
        o.move(inside);
        tuneset::set_("float_orb_pos", v);
        EXPECT_NO_THROW(o._restore_position()) << v.dump();
        EXPECT_EQ(o.pos(), corner) << v.dump();
    }
}

TEST_F(OrbTest, ShowAndHideBringTheirPartsAlong) {
    FloatingOrbWindow& o = make();
    const QRect g = avail();
    tuneset::set_("float_orb_pos", Json::array({g.left() + 10, g.top() + 10}));
    o.show_orb();
    EXPECT_TRUE(o.isVisible());
    EXPECT_TRUE(o.timer()->isActive());
    EXPECT_EQ(o.timer()->interval(), 33);
    EXPECT_EQ(o.pos(), g.topLeft() + QPoint(10, 10));
    o.move(g.left() + 200, g.top() + 200);
    o.say("Namaste");
    EXPECT_TRUE(o.bubble()->isVisible());
    o.show_orb();
    EXPECT_EQ(o.pos(), g.topLeft() + QPoint(10, 10)) << "restored at every show";
    EXPECT_EQ(capture.calls_for(&o), 1) << "excluded once in the orb's life";

    o.menu()->show();
    o.hide_orb();
    EXPECT_FALSE(o.isVisible());
    EXPECT_FALSE(o.timer()->isActive());
    EXPECT_FALSE(o.menu()->isVisible());
    EXPECT_FALSE(o.bubble()->isVisible());
    o.show_orb();
    EXPECT_FALSE(o.bubble()->isVisible()) << "the bubble does not come back";
    EXPECT_EQ(capture.calls_for(&o), 1);
    EXPECT_TRUE(o.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(o.windowFlags().testFlag(Qt::WindowTransparentForInput)) << "the orb takes clicks";
    EXPECT_EQ(o.toolTip(), "ZUVO — click: controls · double-click: kholo · drag: move");
}

TEST_F(OrbTest, EffectiveState) {
    FloatingOrbWindow& o = make();
    o.set_state("lisening");
    EXPECT_EQ(o._state, "standby");
    o.set_state("hexaloom");
    EXPECT_EQ(o._state, "hexaloom");
    o.set_menu_state(Json{{"mic", false}});
    EXPECT_TRUE(o._muted);
    for (const char* s : {"listening", "idle", "standby", "muted"}) {
        o.set_state(s);
        EXPECT_EQ(o._eff_state(), "muted") << s;
    }
    for (const char* s : {"speaking", "thinking", "error", "screenshare", "hexaloom", "alert"}) {
        o.set_state(s);
        EXPECT_EQ(o._eff_state(), s) << s;
    }
    o.set_menu_state(Json{{"mic", true}});
    o.set_state("muted");
    EXPECT_EQ(o._eff_state(), "muted") << "a plain muted state shows while the mic is on";
    o.set_menu_state(Json{{"mic", false}});
    o.set_state("listening");
    o.alert(3);
    EXPECT_EQ(o._eff_state(), "alert") << "an alert beats the muted look";
}

TEST_F(OrbTest, AlertsEndByTheClock) {
    FloatingOrbWindow& o = make();
    o.alert();
    clock.clock.advance(5.99);
    EXPECT_EQ(o._eff_state(), "alert");
    clock.clock.advance(0.02);
    EXPECT_EQ(o._eff_state(), "standby") << "6 s by default";
    o.alert(10);
    clock.clock.advance(1);
    o.alert(2);
    clock.clock.advance(1.99);
    EXPECT_EQ(o._eff_state(), "alert");
    clock.clock.advance(0.02);
    EXPECT_EQ(o._eff_state(), "standby") << "the later call wins";
    o.alert(10);
    o.alert(0);
    EXPECT_EQ(o._eff_state(), "standby");
}

TEST_F(OrbTest, EnergyAndMenuState) {
    FloatingOrbWindow& o = make();
    for (auto [in, out] : {std::pair{45.0, 0.5}, {90.0, 1.0}, {500.0, 1.0}, {-5.0, 0.0}, {std::nan(""), 1.0}}) {
        o.set_energy(in);
        EXPECT_DOUBLE_EQ(o._energy, out) << in;
    }
    o.set_menu_state(Json{{"camera", true}});
    EXPECT_FALSE(o._muted);
    EXPECT_FALSE(o._guardian);
    EXPECT_TRUE(o.menu()->flag("camera")) << "reaches the menu";
    o.set_menu_state(Json{{"guardian", 1}, {"mic", 0}});
    EXPECT_TRUE(o._guardian);
    EXPECT_TRUE(o._muted);
    o.set_menu_state(Json::object());
    EXPECT_TRUE(o._guardian);
    o.set_menu_state_text("Mic off", "#9C99A4");
    EXPECT_EQ(o.menu()->_state->text(), "Mic off");
}

TEST_F(OrbTest, ColourEasesAndTruncates) {
    FloatingOrbWindow& o = make();
    EXPECT_EQ(o._cur, QColor(255, 46, 67));
    o.set_state("screenshare");
    for (int i = 0; i < 80; ++i) o._tick();
    EXPECT_EQ(o._cur, QColor(0, 216, 250)) << "a rising channel stops 5 short";
    o.set_state("standby");
    for (int i = 0; i < 80; ++i) o._tick();
    EXPECT_EQ(o._cur, QColor(250, 46, 67));
    EXPECT_EQ(o._cur.alpha(), 255);
    double t = 0;
    for (int i = 0; i < 160; ++i) t += 0.033;
    EXPECT_DOUBLE_EQ(o._t, t);
    // One step from the standby colour toward thinking (245, 165, 36).
    FloatingOrbWindow& p = make();
    p.set_state("thinking");
    p._tick();
    EXPECT_EQ(p._cur, QColor(int(255 + (245 - 255) * 0.18), int(46 + (165 - 46) * 0.18), int(67 + (36 - 67) * 0.18)));
}

TEST_F(OrbTest, SayCutsAndWarns) {
    FloatingOrbWindow& o = make();
    o.say("hello", "warn", 14000);
    EXPECT_FALSE(o.bubble()->isVisible()) << "hidden orb: nothing shown";
    EXPECT_EQ(o._eff_state(), "standby") << "and no alert";
    o.show_orb();
    o.say(" \t\n ");
    EXPECT_FALSE(o.bubble()->isVisible());
    const QString t260 = QString(259, 'a') + QStringLiteral("😀");
    o.say(t260);
    EXPECT_TRUE(o.bubble()->isVisible());
    EXPECT_EQ(o.bubble()->_lbl->text(), t260) << "260 characters are shown whole";
    o.say("  " + t260 + "b  ", "info", 9000);
    EXPECT_EQ(o.bubble()->_lbl->text(), QString(257, 'a') + QStringLiteral("…"));
    EXPECT_EQ(o._eff_state(), "standby") << "info raises no alert";
    o.say("Screen pe dhyan do", "warn", 14000);
    EXPECT_EQ(o.bubble()->_kind, "warn");
    clock.clock.advance(13.99);
    EXPECT_EQ(o._eff_state(), "alert");
    clock.clock.advance(0.02);
    EXPECT_EQ(o._eff_state(), "standby");
}

TEST_F(OrbTest, BubbleSitsBesideTheOrbInsideTheArea) {
    FloatingOrbWindow& o = make();
    const QRect S = avail();
    o.show_orb();
    o.bubble()->show_text("Kuch kehna hai", "info", 5000);
    o.move(S.left() + 100, S.center().y() - o.height() / 2);
    o._place_bubble();
    OrbBubble* b = o.bubble();
    EXPECT_EQ(b->x(), o.geometry().right() + 6) << "left half: to the right";
    EXPECT_EQ(b->y(), o.geometry().center().y() - b->height() / 2);
    // Centre exactly on the area's centre: to the left.
    o.move(S.center().x() - o.geometry().center().x() + o.x(), o.y());
    ASSERT_EQ(o.geometry().center().x(), S.center().x());
    o._place_bubble();
    EXPECT_EQ(b->x(), o.geometry().left() - b->width() - 6);
    // Edges: a tall bubble is kept 6 px inside.
    o.bubble()->show_text(QString("bahut lamba jawab ").repeated(30), "info", 5000);
    o.move(S.right() - o.width() + 1, S.top());
    o._place_bubble();
    ASSERT_GT(b->height(), o.height());
    EXPECT_EQ(b->y(), S.top() + 6);
    EXPECT_EQ(b->x(), o.geometry().left() - b->width() - 6);
    o.move(S.left(), S.bottom() - o.height() + 1);
    o._place_bubble();
    EXPECT_EQ(b->y(), S.bottom() - b->height() - 6);
    EXPECT_EQ(b->x(), o.geometry().right() + 6);
}

TEST_F(OrbTest, BubbleTimingLookAndWrap) {
    OrbBubble b;
    EXPECT_TRUE(b.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(b.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(b.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    b.show_text("pehla", "info", 7000);
    EXPECT_FALSE(b.isVisible()) << "show_text does not show";
    b.show_text("doosra", "info", 7000);
    EXPECT_TRUE(b._timer->isSingleShot());
    EXPECT_GT(b._timer->remainingTime(), 6500) << "restarted by the later call";
    b.show();
    b.show_text("jaldi", "info", 40);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return !b.isVisible(); }, 5000)) << "hides by itself";
    b.show();
    EXPECT_EQ(capture.calls_for(&b), 1) << "excluded on the first show only";

    auto outline = [&](const QString& kind) {
        b.show_text("Dekho", kind, 5000);
        QImage img(b.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        b.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return QColor::fromRgba(img.pixel(1, b.height() / 2));
    };
    const QColor warn = outline("warn"), info = outline("info"), other = outline("error");
    EXPECT_GT(warn.green(), 100) << "amber";
    EXPECT_GT(warn.red(), 150);
    EXPECT_LT(info.green(), 80) << "red";
    EXPECT_GT(info.red(), 150);
    EXPECT_EQ(other.rgba(), info.rgba());

    b.show_text(QString("bahut lamba jawab ").repeated(40), "info", 5000);
    EXPECT_LE(b.width(), 352);
    EXPECT_GT(b.height(), 60) << "it grows in height";
}

TEST_F(OrbTest, PaintingFigures) {
    const OrbLook k = orb_look(126, 96, "listening", 0.0, 0.0, true);
    EXPECT_DOUBLE_EQ(k.rim_width, 1.536);
    EXPECT_DOUBLE_EQ(k.arc_width[0], 96 * 0.065);
    EXPECT_DOUBLE_EQ(k.arc_width[1], 96 * 0.034);
    EXPECT_DOUBLE_EQ(k.bars[0].width(), 96 * 0.045);
    EXPECT_NEAR(k.bars[1].x() - k.bars[0].right(), 3.072, 1e-9);
    EXPECT_EQ(k.centre, OrbLook::Centre::Bars);
    for (const QRectF& b : k.bars) {
        EXPECT_GE(b.height(), 3.84 - 1e-12);
        EXPECT_NEAR(b.center().y(), 63.0, 1e-9);
    }
    EXPECT_EQ(k.logo_height, 44);
    EXPECT_EQ(k.monogram_px, 34);
    EXPECT_DOUBLE_EQ(k.badge_radius, 7.2);
    EXPECT_EQ(k.badge_centre, QPointF(63 + 0.7 * 48, 63 - 0.7 * 48));
    const OrbLook small = orb_look(80, 56, "standby", 0, 0, false);
    EXPECT_DOUBLE_EQ(small.rim_width, 1.2);
    EXPECT_DOUBLE_EQ(small.badge_radius, 5.0);
    const OrbLook big = orb_look(264, 200, "standby", 0, 0, false);
    EXPECT_DOUBLE_EQ(big.rim_width, 3.2);
    EXPECT_DOUBLE_EQ(big.badge_radius, 15.0);

    // Halo: pulsing 70..140 in the active states, a steady 45 otherwise.
    const double low = 1.5 * M_PI / 2.4, high = 0.5 * M_PI / 2.4;
    for (const char* s : {"listening", "speaking", "thinking", "hexaloom"}) {
        EXPECT_EQ(orb_look(126, 96, s, low, 0, true).halo_alpha, 70) << s;
        EXPECT_EQ(orb_look(126, 96, s, high, 0, true).halo_alpha, 140) << s;
    }
    EXPECT_EQ(orb_look(126, 96, "alert", 0.5 * M_PI / 7.0, 0, true).halo_alpha, 140) << "alert pulses fast";
    for (const char* s : {"standby", "idle", "muted", "error", "screenshare"}) {
        const OrbLook q = orb_look(126, 96, s, high, 0, true);
        EXPECT_EQ(q.halo_alpha, 45) << s;
        EXPECT_EQ(q.arc_alpha, (std::array<int, 2>{22, 127})) << s;
        EXPECT_DOUBLE_EQ(q.spin, 0.4) << s;
        EXPECT_EQ(q.centre, OrbLook::Centre::Logo) << s;
        EXPECT_EQ(orb_look(126, 96, s, 0, 0, false).centre, OrbLook::Centre::Monogram) << s;
    }
    EXPECT_DOUBLE_EQ(orb_look(126, 96, "muted", 0, 0, true).logo_opacity, 0.45);
    EXPECT_DOUBLE_EQ(orb_look(126, 96, "standby", 0, 0, true).logo_opacity, 1.0);
    const OrbLook hex = orb_look(126, 96, "hexaloom", 1, 0, true);
    EXPECT_EQ(hex.centre, OrbLook::Centre::Bars);
    EXPECT_EQ(hex.arc_alpha, (std::array<int, 2>{45, 255}));
    EXPECT_DOUBLE_EQ(hex.spin, 0.4);
    const OrbLook al = orb_look(126, 96, "alert", 1, 1, true);
    EXPECT_EQ(al.centre, OrbLook::Centre::Logo) << "no bars in an alert";
    EXPECT_DOUBLE_EQ(al.spin, 3.0);
    EXPECT_DOUBLE_EQ(orb_look(126, 96, "speaking", 0, 0, true).spin, 1.9);
    EXPECT_DOUBLE_EQ(orb_look(126, 96, "thinking", 0, 0, true).spin, 2.6);

    // Speaking at full level, wobble at its peak: the middle bar is 1.76 r high.
    const double t_peak = (M_PI / 2 - 3.3) / 7 + 2 * M_PI / 7;
    const OrbLook loud = orb_look(126, 96, "speaking", t_peak, 1.0, true);
    EXPECT_NEAR(loud.bars[3].height(), 1.76 * 48, 1e-9);
    // With no level the bars still move.
    EXPECT_NE(orb_look(126, 96, "speaking", 0.0, 0, true).bars[3].height(),
              orb_look(126, 96, "speaking", 0.3, 0, true).bars[3].height());

    // Arc starts in whole sixteenths, truncated toward zero; arc 1 turns the other way.
    const OrbLook a = orb_look(126, 96, "listening", 0.033, 0, true);
    EXPECT_EQ(a.arc_start16[0], int((20 + 0.033 * 55) * 16));
    EXPECT_EQ(a.arc_start16[1], int((170 - 0.033 * 55) * 16));
    EXPECT_EQ(a.arc_span16, (std::array<int, 3>{120 * 16, 80 * 16, 40 * 16}));
    EXPECT_EQ(orb_look(126, 96, "listening", -1.0, 0, true).arc_start16[0], int((20 - 55.0) * 16));
}

TEST_F(OrbTest, ClickDragAndDoubleClick) {
    FloatingOrbWindow& o = make();
    const QRect S = avail();
    tuneset::set_("float_orb_pos", Json::array({S.left() + 300, S.top() + 200}));
    o.show_orb();
    QSignalSpy actions(&o, &FloatingOrbWindow::action);
    QSignalSpy opens(&o, &FloatingOrbWindow::open_requested);
    const QPoint at = o.mapToGlobal(QPoint(40, 40));

    // (3, 2) is a click: the menu opens, nothing is stored.
    tuneset::remove_({"float_orb_pos"});
    press(at);
    move_to(at + QPoint(3, 2));
    release(at + QPoint(3, 2));
    EXPECT_TRUE(o.menu()->isVisible());
    EXPECT_EQ(o.pos(), S.topLeft() + QPoint(300, 200));
    EXPECT_TRUE(tuneset::get("float_orb_pos").is_null());

    // (3, 3) is a drag; the press closes the menu; the place is stored at the end only.
    press(at);
    EXPECT_FALSE(o.menu()->isVisible());
    move_to(at + QPoint(3, 3));
    EXPECT_TRUE(o._dragging);
    EXPECT_EQ(o.cursor().shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(o.pos(), S.topLeft() + QPoint(303, 203));
    EXPECT_TRUE(tuneset::get("float_orb_pos").is_null()) << "not written while moving";
    release(at + QPoint(3, 3));
    EXPECT_EQ(tuneset::get("float_orb_pos"), Json::array({S.left() + 303, S.top() + 203}));
    EXPECT_FALSE(o.menu()->isVisible());
    EXPECT_EQ(o.cursor().shape(), Qt::OpenHandCursor);

    // Dropped partly off the area: clamped, and the clamped place is stored.
    o.say("Main yahin hoon");
    const QPoint from = o.mapToGlobal(QPoint(40, 40));
    press(from);
    move_to(from + QPoint(-2000, 10));
    EXPECT_EQ(o.x(), S.left() + 303 - 2000) << "not clamped while dragging";
    EXPECT_EQ(o.bubble()->x(), std::max(S.left() + 6, o.geometry().right() + 6)) << "the bubble follows";
    release(from + QPoint(-2000, 10));
    EXPECT_EQ(o.x(), S.left());
    EXPECT_EQ(tuneset::get("float_orb_pos"), Json::array({S.left(), S.top() + 213}));
    EXPECT_EQ(o.bubble()->x(), o.geometry().right() + 6) << "placed again after the clamp";

    // Right button: never drags; its release opens the menu. Middle: ignored.
    const QPoint p2 = o.mapToGlobal(QPoint(40, 40));
    press(p2, Qt::RightButton);
    move_to(p2 + QPoint(30, 30), Qt::RightButton);
    EXPECT_FALSE(o._dragging);
    release(p2 + QPoint(30, 30), Qt::RightButton);
    EXPECT_TRUE(o.menu()->isVisible());
    o.menu()->hide();
    press(p2, Qt::MiddleButton);
    EXPECT_FALSE(o._press.has_value());
    release(p2, Qt::MiddleButton);
    EXPECT_FALSE(o.menu()->isVisible());

    // Double-click: press, release (menu opens), double-click (menu closes, open then action),
    // release (nothing).
    std::vector<QString> order;
    QObject::connect(&o, &FloatingOrbWindow::open_requested, [&] { order.push_back("open_requested"); });
    QObject::connect(&o, &FloatingOrbWindow::action, [&](const QString& k) { order.push_back("action:" + k); });
    press(p2);
    release(p2);
    EXPECT_TRUE(o.menu()->isVisible());
    mouse(QEvent::MouseButtonDblClick, p2, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(o.menu()->isVisible());
    release(p2);
    EXPECT_FALSE(o.menu()->isVisible());
    EXPECT_EQ(order, (std::vector<QString>{"open_requested", "action:open"}));
    EXPECT_EQ(actions.count(), 1);
    EXPECT_EQ(opens.count(), 1);
}

TEST_F(OrbTest, PickedRowIsPassedOnOnce) {
    FloatingOrbWindow& o = make();
    QSignalSpy actions(&o, &FloatingOrbWindow::action);
    o.menu()->button("camera")->click();
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][0].toString(), "camera");
}

TEST_F(OrbTest, KitBindingAndTheMonogramWithoutIt) {
    struct Rebind {
        ~Rebind() { _bind_kit(widget_kit()); }
    } rebind;
    const Kit& real = kit();
    EXPECT_TRUE(real.from_kit);
    ASSERT_TRUE(real.ASSETS.has_value());
    FloatingOrbWindow& o = make();
    EXPECT_FALSE(o._logo.isNull()) << "the logo from the kit's assets";

    _bind_kit(substitute_kit());
    const Kit& k = kit();
    EXPECT_FALSE(k.from_kit);
    EXPECT_FALSE(k.ASSETS.has_value());
    EXPECT_EQ(k.F(600, 13), "font-size:13px;font-weight:600;");
    EXPECT_EQ(k.F(500.9, 12.5), "font-size:12.5px;font-weight:500;");
    EXPECT_EQ(k.T("green"), "#2BD66B");
    EXPECT_EQ(k.T("muted"), "#9C99A4");
    std::unique_ptr<QPushButton> b(k.pill("Mic", "mic", "ghost", 38));
    EXPECT_EQ(b->text(), "Mic");
    EXPECT_TRUE(b->icon().isNull());
    EXPECT_EQ(b->height(), 38);
    EXPECT_EQ(b->minimumHeight(), 38);
    FloatingOrbWindow& bare = make();
    EXPECT_TRUE(bare._logo.isNull()) << "no assets: the monogram";
    EXPECT_EQ(bare.menu()->button("mic")->text(), "  Mic: ON");
    EXPECT_EQ(bare.menu()->button("open")->text(), "ZUVO kholo");
    QImage img(bare.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    bare.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(qAlpha(img.pixel(63, 63)), 200) << "the core disc is painted";
}
