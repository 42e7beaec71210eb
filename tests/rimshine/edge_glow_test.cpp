// Overlay base and the screen-edge glow: colour blend, window set-up and capture exclusion, the
// controller's fades and blends on a manual clock, strip placement and painting, the badge.
#include <QConicalGradient>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

#include "rimshine/edge_glow.h"
#include "rimshine/overlay.h"
#include "zuvo/capture_exclusion.h"
#include "zuvo_test/fake_capture_exclusion.h"
#include "zuvo_test/manual_clock.h"

using namespace rimshine;

namespace {

QRect screen_geometry() { return QGuiApplication::primaryScreen()->geometry(); }

class Glow : public ::testing::Test {
protected:
    void SetUp() override {
        zuvo::platform::set_capture_exclusion(&capture);
        glow = std::make_unique<EdgeGlowController>();
    }
    void TearDown() override {
        glow.reset();
        zuvo::platform::set_capture_exclusion(nullptr);
    }
    // One tick after `dt` seconds.
    void tick(double dt = 0.033) {
        clock.clock.advance(dt);
        glow->_tick();
    }
    bool strips_visible() const {
        for (const auto& s : glow->_strips)
            if (!s.second->isVisible()) return false;
        return true;
    }
    bool strips_hidden() const {
        for (const auto& s : glow->_strips)
            if (s.second->isVisible()) return false;
        return true;
    }
    zuvo::test::ClockGuard clock;
    zuvo::platform::FakeCaptureExclusion capture;
    std::unique_ptr<EdgeGlowController> glow;
};

// The literal picture: a conical gradient over the strip, then the alpha mask in place.
QImage reference_strip(const EdgeGlowController& g, const QRect& strip, const QString& side) {
    QImage img(strip.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QPoint c = g._geom.center() - strip.topLeft();
    QConicalGradient wheel(c, g._phase);
    for (int i = 0; i < 4; ++i) wheel.setColorAt(i / 4.0, g._cols[size_t(i)]);
    wheel.setColorAt(1.0, g._cols[0]);
    const QRect r(QPoint(0, 0), strip.size());
    p.fillRect(r, QBrush(wheel));
    const double a = std::max(0.0, std::min(1.0, g._presence * g._inten));
    const double W = r.width(), H = r.height();
    QLinearGradient mask = side == "top"      ? QLinearGradient(0, 0, 0, H)
                           : side == "bottom" ? QLinearGradient(0, H, 0, 0)
                           : side == "left"   ? QLinearGradient(0, 0, W, 0)
                                              : QLinearGradient(W, 0, 0, 0);
    const double pos[4] = {0.0, 0.3, 0.65, 1.0}, factor[4] = {1.0, 0.5, 0.14, 0.0};
    for (int i = 0; i < 4; ++i) mask.setColorAt(pos[i], QColor(0, 0, 0, int(255 * a * factor[i])));
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(r, QBrush(mask));
    return img;
}

QImage rendered(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace

TEST(Overlay, LerpTruncatesAndIsOpaque) {
    const QColor a(10, 0, 255, 40), b(0, 255, 0, 90);
    EXPECT_EQ(_lerp_color(a, b, 0.0), QColor(10, 0, 255));
    EXPECT_EQ(_lerp_color(a, b, 1.0), QColor(0, 255, 0));
    EXPECT_EQ(_lerp_color(a, b, 0.0).alpha(), 255);
    EXPECT_EQ(_lerp_color(QColor(10, 0, 0), QColor(0, 0, 0), 0.54).red(), 4) << "4.6 truncated";
    EXPECT_EQ(_lerp_color(Qt::black, Qt::white, 0.5), QColor(127, 127, 127));
}

TEST(Overlay, FlagsAndSetUp) {
    for (Qt::WindowType f : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::Tool, Qt::WindowTransparentForInput,
                             Qt::NoDropShadowWindowHint})
        EXPECT_TRUE(OVERLAY_FLAGS.testFlag(f)) << int(f);
    QWidget w(nullptr, OVERLAY_FLAGS);
    _setup_overlay(&w);
    for (Qt::WidgetAttribute a : {Qt::WA_TranslucentBackground, Qt::WA_ShowWithoutActivating,
                                  Qt::WA_TransparentForMouseEvents, Qt::WA_NoSystemBackground})
        EXPECT_TRUE(w.testAttribute(a)) << int(a);
    EXPECT_EQ(w.focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(w.isVisible()) << "set-up shows nothing";
}

TEST(Overlay, CaptureExclusionOffWindowsTouchesNothing) {
    QWidget w(nullptr, OVERLAY_FLAGS);
    _exclude_from_capture(&w);  // the machine's backend
    EXPECT_EQ(w.internalWinId(), WId(0)) << "no native window made";
    _exclude_from_capture(nullptr);

    zuvo::platform::FakeCaptureExclusion fake;
    zuvo::platform::set_capture_exclusion(&fake);
    _exclude_from_capture(&w);
    zuvo::platform::set_capture_exclusion(nullptr);
    EXPECT_EQ(fake.calls_for(&w), 1);
    EXPECT_EQ(w.internalWinId(), WId(0)) << "the fake asks for no handle";
}

TEST_F(Glow, NewControllerIsIdle) {
    EXPECT_TRUE(glow->mode().isEmpty());
    EXPECT_FALSE(glow->timer()->isActive());
    EXPECT_EQ(glow->timer()->interval(), 33);
    EXPECT_TRUE(strips_hidden());
    EXPECT_FALSE(glow->_badge->isVisible());
    ASSERT_EQ(glow->_strips.size(), 4u);
    EXPECT_EQ(glow->_strips[0].first, "top");
    EXPECT_EQ(glow->_strips[3].first, "right");
    EXPECT_EQ(glow->_cols[2], QColor("#27B5E6")) << "starts on the listening colours";
    EXPECT_EQ(glow->_geom, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(glow->object(), glow.get());
    EXPECT_TRUE(glow->strip("top")->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(Glow, FadesInOverFourteenTicksAndIgnoresRepeats) {
    glow->set_mode("listening");
    EXPECT_TRUE(glow->timer()->isActive());
    const double started = glow->_last;
    EXPECT_DOUBLE_EQ(started, clock.clock.mono_now);
    clock.clock.advance(0.02);
    glow->set_mode("listening");  // a repeat: nothing, not even a clock reset
    EXPECT_DOUBLE_EQ(glow->_last, started);
    clock.clock.mono_now -= 0.02;

    tick();
    EXPECT_TRUE(strips_visible()) << "strips appear on the first tick";
    EXPECT_EQ(glow->strip("top")->geometry(), strip_rects(screen_geometry(), 30)[0]);
    for (int i = 1; i < 13; ++i) tick();
    EXPECT_LT(glow->_presence, 1.0);
    tick();
    EXPECT_DOUBLE_EQ(glow->_presence, 1.0) << "14 ticks of 33 ms cover 0.45 s";
    EXPECT_EQ(glow->_geom, screen_geometry());
    EXPECT_FALSE(glow->_badge->isVisible()) << "no badge while listening";
}

TEST_F(Glow, OtherNamesFadeOutThenEverythingStops) {
    glow->set_mode("speaking");
    for (int i = 0; i < 20; ++i) tick();
    for (const char* name : {"idle", "standby", ""}) {
        glow->set_mode("speaking");
        glow->set_mode(name);
        EXPECT_TRUE(glow->mode().isEmpty()) << name;
        EXPECT_TRUE(strips_visible()) << "no hide at once";
    }
    int ticks = 0;
    while (glow->timer()->isActive() && ticks < 100) {
        tick();
        ++ticks;
    }
    EXPECT_LE(ticks, 15) << "0.45 s of ticks";
    EXPECT_DOUBLE_EQ(glow->_presence, 0.0);
    EXPECT_TRUE(strips_hidden());
    EXPECT_FALSE(glow->_visible);
}

TEST_F(Glow, ModeChangeBlendsWithoutADip) {
    glow->set_mode("listening");
    for (int i = 0; i < 20; ++i) tick();
    const auto before = glow->_cols;
    const double inten = glow->_inten;
    glow->set_mode("error");
    tick(0.033);
    EXPECT_DOUBLE_EQ(glow->_presence, 1.0);
    EXPECT_TRUE(strips_visible());
    const double k = std::min(1.0, 0.033 * 6.0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(glow->_cols[i], _lerp_color(before[i], QColor(palette("error")->colors[i]), k)) << i;
    EXPECT_NEAR(glow->_inten, inten + (0.9 - inten) * k, 1e-12);
}

TEST_F(Glow, EnableSwitchFadesAndRemembersTheMode) {
    glow->set_mode("thinking");
    for (int i = 0; i < 20; ++i) tick();
    glow->set_enabled(false);
    EXPECT_TRUE(strips_visible()) << "switching off fades, it does not hide";
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_TRUE(strips_hidden());
    EXPECT_FALSE(glow->timer()->isActive());

    glow->set_mode("");
    glow->set_enabled(true);
    EXPECT_FALSE(glow->timer()->isActive()) << "on but no mode and nothing shown: nothing starts";

    glow->set_enabled(false);
    glow->set_mode("camera");
    EXPECT_EQ(glow->mode(), "camera");
    EXPECT_FALSE(glow->timer()->isActive());
    glow->set_enabled(true);
    EXPECT_TRUE(glow->timer()->isActive());
    tick();
    EXPECT_GT(glow->_presence, 0.0);
}

TEST_F(Glow, FadeTurnsAroundWithoutRestart) {
    glow->set_mode("listening");
    for (int i = 0; i < 20; ++i) tick();
    glow->set_mode("");
    tick();
    tick();
    const double p = glow->_presence;
    const double last = glow->_last;
    clock.clock.advance(0.01);
    glow->set_mode("thinking");
    EXPECT_DOUBLE_EQ(glow->_last, last) << "the running timer is not restarted";
    tick(0.023);
    EXPECT_NEAR(glow->_presence, p + 0.033 / 0.45, 1e-9);
}

TEST_F(Glow, StepIsClampedAndPhaseStaysInRange) {
    glow->set_mode("listening");
    tick(2.0);
    EXPECT_NEAR(glow->_presence, 0.1 / 0.45, 1e-12);
    EXPECT_NEAR(glow->_phase, 7.0, 1e-9);
    tick(0.0);
    EXPECT_NEAR(glow->_phase, 7.0 + 0.07, 1e-9) << "at least 1 ms per tick";
    for (int i = 0; i < 200; ++i) {
        tick(0.1);
        ASSERT_GE(glow->_phase, 0.0);
        ASSERT_LT(glow->_phase, 360.0);
    }
}

TEST_F(Glow, ClosingHidesAtOnceAndForGood) {
    glow->set_mode("speaking");
    for (int i = 0; i < 20; ++i) tick();
    glow->set_enabled(false);
    glow->_hide_all();
    EXPECT_TRUE(strips_hidden());
    EXPECT_FALSE(glow->timer()->isActive());
    tick();
    EXPECT_TRUE(strips_hidden()) << "a running fade does not bring the strips back";
    // While on, hiding is only for the moment.
    glow->set_enabled(true);
    tick();
    EXPECT_TRUE(strips_visible());
    glow->_hide_all();
    tick();
    EXPECT_TRUE(strips_visible());
}

TEST_F(Glow, StripRectangles) {
    const auto r = strip_rects(QRect(0, 0, 1920, 1080), 30);
    EXPECT_EQ(r[0], QRect(0, 0, 1920, 30));
    EXPECT_EQ(r[1], QRect(0, 1050, 1920, 30));
    EXPECT_EQ(r[2], QRect(0, 30, 30, 1020));
    EXPECT_EQ(r[3], QRect(1890, 30, 30, 1020));
    const auto off = strip_rects(QRect(1920, -200, 800, 600), 30);
    EXPECT_EQ(off[3], QRect(2690, -170, 30, 540));
    const auto flat = strip_rects(QRect(0, 0, 300, 50), 30);
    EXPECT_EQ(flat[2].height(), 1);
    EXPECT_EQ(flat[3].height(), 1);
}

TEST_F(Glow, ExcludedOnceEachWindow) {
    glow->set_mode("screenshare");
    for (int i = 0; i < 20; ++i) tick();
    glow->set_mode("");
    for (int i = 0; i < 20; ++i) tick();
    glow->set_mode("camera");
    for (int i = 0; i < 20; ++i) tick();
    for (const auto& s : glow->_strips) EXPECT_EQ(capture.calls_for(s.second.get()), 1) << s.first.toStdString();
    EXPECT_EQ(capture.calls_for(glow->_badge.get()), 1);
    EXPECT_EQ(capture.calls(), 5);
}

TEST_F(Glow, BadgeTextPlaceAndOpacity) {
    glow->_layout();
    const QRect g = glow->_geom;
    glow->_mode = "screenshare";
    glow->_presence = 0.5;
    glow->_update_badge();
    Badge* b = glow->_badge.get();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->_text, "Screen sharing");
    EXPECT_EQ(b->height(), 32);
    EXPECT_EQ(b->width(), b->fontMetrics().horizontalAdvance("Screen sharing") + 56);
    EXPECT_EQ(b->pos(), QPoint(g.x() + (g.width() - b->width()) / 2, g.y() + 38));
    EXPECT_DOUBLE_EQ(b->_opacity, 0.5);
    EXPECT_EQ(b->_dot, glow->_cols[0]);

    glow->_presence = 0.02;
    glow->_update_badge();
    EXPECT_FALSE(b->isVisible()) << "at 0.02 exactly the badge is hidden";
    glow->_presence = 0.021;
    glow->_update_badge();
    EXPECT_TRUE(b->isVisible());

    glow->_mode = "camera";
    glow->_update_badge();
    EXPECT_EQ(b->_text, "Camera on");
    EXPECT_EQ(b->width(), b->fontMetrics().horizontalAdvance("Camera on") + 56) << "resized in the same step";
    EXPECT_EQ(b->x(), g.x() + (g.width() - b->width()) / 2) << "and centred again";

    for (const char* m : {"listening", "thinking", "speaking", "error"}) {
        glow->_mode = m;
        glow->_update_badge();
        EXPECT_FALSE(b->isVisible()) << m;
        glow->_mode = "screenread";
        glow->_update_badge();
        EXPECT_EQ(b->_text, "Reading screen");
    }

    // A screen narrower than the badge: it sticks out on both sides, x rounded down.
    glow->_geom = QRect(0, 0, 51, 40);
    glow->_update_badge();
    const int overhang = b->width() - 51;
    EXPECT_EQ(b->x(), -((overhang + 1) / 2));
}

TEST_F(Glow, BadgeModeFadesWithTheStrips) {
    glow->set_mode("screenread");
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_TRUE(glow->_badge->isVisible());
    glow->set_enabled(false);
    for (int i = 0; i < 13; ++i) {
        tick();
        EXPECT_TRUE(glow->_badge->isVisible()) << glow->_presence;
    }
    tick(0.0125);  // presence just below 0.02
    ASSERT_GT(glow->_presence, 0.0);
    EXPECT_FALSE(glow->_badge->isVisible()) << "the badge goes before the strips";
    EXPECT_TRUE(strips_visible());
    tick();
    EXPECT_TRUE(strips_hidden());

    glow->set_enabled(true);
    for (int i = 0; i < 20; ++i) tick();
    glow->set_mode("");
    tick();
    EXPECT_FALSE(glow->_badge->isVisible()) << "no mode: hidden at the next tick";
    EXPECT_TRUE(strips_visible());
}

TEST_F(Glow, BadgeContentAndPainting) {
    Badge* b = glow->_badge.get();
    b->set_content("Camera on", QColor(255, 46, 67), 1.0);
    const QSize size = b->size();
    b->set_content("Camera on", QColor(0, 221, 255), 0.3);
    EXPECT_EQ(b->size(), size) << "same text: no resize";
    EXPECT_EQ(b->_dot, QColor(0, 221, 255));

    QImage img = rendered(b);
    EXPECT_GT(qAlpha(img.pixel(19, 16)), 40) << "the dot";
    EXPECT_GT(qBlue(img.pixel(19, 16)), qRed(img.pixel(19, 16)));
    b->set_content("", Qt::white, 1.0);
    img = rendered(b);
    bool blank = true;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y))) blank = false;
    EXPECT_TRUE(blank) << "empty text paints nothing";
}

TEST_F(Glow, MaskAlphasAtTheDepths) {
    EXPECT_EQ(strip_mask_alphas(1.0, 0.8), (std::array<int, 4>{204, 102, 28, 0}));
    EXPECT_EQ(strip_mask_alphas(1.0, 0.95), (std::array<int, 4>{242, 121, 33, 0}));
    EXPECT_EQ(strip_mask_alphas(0.0, 0.95), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(strip_mask_alphas(2.0, 0.8), strip_mask_alphas(1.0, 1.0)) << "opacity capped at 1";
}

TEST_F(Glow, StripsPaintTheWheelAndTheMask) {
    glow->_layout();
    glow->_presence = 1.0;
    glow->_inten = 0.8;
    const Palette& pal = *palette("screenshare");
    for (size_t i = 0; i < 4; ++i) glow->_cols[i] = QColor(pal.colors[i]);
    for (double phase : {0.0, 123.4, 300.0}) {
        glow->_phase = phase;
        for (const auto& [side, strip] : glow->_strips) {
            const QImage got = rendered(strip.get());
            const QImage want = reference_strip(*glow, strip->geometry(), side);
            ASSERT_EQ(got.size(), want.size());
            int worst = 0;
            long off_by_more_than_2 = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    worst = std::max(worst, d);
                    if (d > 2) ++off_by_more_than_2;
                }
            EXPECT_LE(worst, 6) << side.toStdString() << " at " << phase;
            EXPECT_LT(off_by_more_than_2, long(got.width()) * got.height() / 100) << side.toStdString();
        }
    }

    // Phase 0: the right strip level with the screen centre shows colour 0, at the edge's alpha.
    glow->_phase = 0.0;
    Strip* right = glow->strip("right");
    const QImage img = rendered(right);
    const int y = glow->_geom.center().y() - right->y();
    const QRgb edge = img.pixel(img.width() - 1, y);
    // The outermost pixel's centre lies 1/60 of the depth in: 204 less a eighteenth of 102.
    const int a = int(std::lround(204 - (0.5 / 30) / 0.3 * 102));
    EXPECT_NEAR(qAlpha(edge), a, 2);
    const QColor c0(pal.colors[0]);
    EXPECT_NEAR(qRed(edge), c0.red() * a / 255, 2);
    EXPECT_NEAR(qGreen(edge), c0.green() * a / 255, 2);
    EXPECT_NEAR(qBlue(edge), c0.blue() * a / 255, 2);
    EXPECT_LT(qAlpha(img.pixel(0, y)), 8) << "the inner side fades out";

    glow->_presence = 0.0;
    const QImage clear = rendered(glow->strip("top"));
    for (int x = 0; x < clear.width(); x += 37) EXPECT_EQ(qAlpha(clear.pixel(x, 0)), 0);
}
