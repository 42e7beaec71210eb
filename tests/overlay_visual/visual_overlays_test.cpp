// The overlay windows painted on a real X display (xvfb-run): the floating orb in several states,
// the edge-glow strips and badge, the mini bar and the start-up splash. Renders are kept in the build folder's
// artifacts/. Skips without a display.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

#include "bobbinet/floating_orb.h"
#include "dawnsheet/splash.h"
#include "rimshine/edge_glow.h"
#include "slimrail/mini_bar.h"
#include "zuvo/capture_exclusion.h"
#include "zuvo/kept_file.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/fake_capture_exclusion.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

namespace {

QString artifacts() {
    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    return dir;
}

QImage grabbed(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

QColor at(const QImage& img, double x, double y) { return img.pixelColor(int(x), int(y)); }

class OverlayPaint : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        zuvo::platform::set_capture_exclusion(&capture);
    }
    void TearDown() override {
        zuvo::platform::set_capture_exclusion(nullptr);
        HomeTest::TearDown();
    }
    zuvo::platform::FakeCaptureExclusion capture;
};

}  // namespace

TEST_F(OverlayPaint, FloatingOrbStates) {
    bobbinet::FloatingOrbWindow orb;
    orb.show_orb();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&orb));
    orb.timer()->stop();  // the test sets the phase itself
    const double c = orb.width() / 2.0, r = orb.size_px() / 2.0;
    struct Shot {
        const char* name;
        QString state;
        bool mic, guardian, alert;
    };
    const Shot shots[] = {{"standby", "standby", true, false, false},  {"listening", "listening", true, false, false},
                          {"muted", "idle", false, false, false},       {"alert", "speaking", true, false, true},
                          {"guardian", "thinking", true, true, false}};
    QImage sheet(orb.width() * 5, orb.height(), QImage::Format_ARGB32);
    sheet.fill(QColor(20, 20, 28));
    QPainter sp(&sheet);
    int col = 0;
    for (const Shot& s : shots) {
        orb.set_menu_state(zuvo::Json{{"mic", s.mic}, {"guardian", s.guardian}});
        orb.set_state(s.state);
        orb.set_energy(60);
        orb.alert(s.alert ? 30 : 0);
        for (int i = 0; i < 60; ++i) orb._tick();  // the colour settles
        orb._t = 0.5 * M_PI / 2.4;                   // the top of the halo's pulse
        orb.update();
        const QImage img = grabbed(&orb);
        img.save(artifacts() + "/overlay_orb_" + s.name + ".png");
        sp.drawImage(col++ * orb.width(), 0, img);

        const QColor rim = at(img, c, c - 0.9 * r);
        const QColor centre = at(img, c, c);
        const QColor outside = at(img, 1, 1);
        EXPECT_LT(outside.alpha(), 10) << s.name << ": corners stay transparent";
        if (QLatin1String(s.name) == QLatin1String("standby")) {
            EXPECT_GT(rim.red(), rim.green() + 60) << "red rim";
        } else if (QLatin1String(s.name) == QLatin1String("listening")) {
            EXPECT_GT(centre.alpha(), 230) << "the middle level bar";
            EXPECT_GT(centre.red(), 200);
            EXPECT_LT(centre.green(), 90);
            const QColor halo = at(img, c, c - 0.96 * r - 2);
            EXPECT_GT(halo.alpha(), 60) << "the pulsing halo at its top";
        } else if (QLatin1String(s.name) == QLatin1String("muted")) {
            EXPECT_LT(std::abs(rim.red() - rim.blue()), 40) << "grey rim";
            EXPECT_LT(std::abs(rim.red() - rim.green()), 40);
        } else if (QLatin1String(s.name) == QLatin1String("alert")) {
            EXPECT_GT(rim.green(), 90) << "amber rim";
            EXPECT_GT(rim.red(), 150);
            EXPECT_LT(rim.blue(), 90);
        } else {
            const bobbinet::OrbLook k = bobbinet::orb_look(orb.width(), orb.size_px(), "thinking", orb._t, 1, true);
            const QColor badge = at(img, k.badge_centre.x(), k.badge_centre.y());
            EXPECT_GT(badge.green(), 180) << "the guardian badge";
            EXPECT_LT(badge.red(), 90);
        }
    }
    sp.end();
    sheet.save(artifacts() + "/overlay_orb_states.png");
    orb.hide_orb();
}

TEST_F(OverlayPaint, EdgeGlowStripsAndBadge) {
    rimshine::EdgeGlowController glow;
    glow.set_mode("listening");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return glow._presence >= 1.0 && glow._inten > 0.799; }, 10000));
    rimshine::Strip* top = glow.strip("top");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    QTest::qWait(100);
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(top->geometry(), QRect(g.x(), g.y(), g.width(), 30));

    for (const auto& [side, strip] : glow._strips) {
        const QImage img = grabbed(strip.get());
        img.save(artifacts() + "/overlay_glow_" + side + ".png");
        const bool rows = side == "top" || side == "bottom";
        const int len = rows ? img.width() : img.height();
        const int d = rows ? img.height() : img.width();
        auto px = [&](int along, int depth) {
            // depth 0 is the screen edge
            if (side == "top") return img.pixelColor(along, depth);
            if (side == "bottom") return img.pixelColor(along, d - 1 - depth);
            if (side == "left") return img.pixelColor(depth, along);
            return img.pixelColor(d - 1 - depth, along);
        };
        for (int along = len / 8; along < len; along += len / 4) {
            const QColor edge = px(along, 0), inner = px(along, d - 1);
            EXPECT_NEAR(edge.alpha(), 204, 10) << side.toStdString() << " edge at " << along;
            EXPECT_LT(inner.alpha(), 10) << side.toStdString();
            EXPECT_GT(edge.blue(), edge.red()) << "the listening palette is blue and violet";
            EXPECT_GT(px(along, d / 3).alpha(), inner.alpha());
            EXPECT_LT(px(along, d / 3).alpha(), edge.alpha());
        }
    }
    // The screen itself: the glow along the top row, the ordinary background below it.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32);
    shot.save(artifacts() + "/overlay_glow_screen.png");
    long red = 0, blue = 0;
    for (int x = 0; x < shot.width(); x += 7) {
        red += shot.pixelColor(x, 0).red();
        blue += shot.pixelColor(x, 0).blue();
    }
    EXPECT_GT(blue, red + 40L * (shot.width() / 7)) << "the top row glows blue on screen";

    // The badge of the screen-share mode, centred 38 px below the top.
    glow.set_mode("screenshare");
    rimshine::Badge* badge = glow._badge.get();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return badge->isVisible() && glow._presence >= 1.0; }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(badge));
    QTest::qWait(300);
    EXPECT_EQ(badge->y(), g.y() + 38);
    EXPECT_EQ(badge->x(), g.x() + (g.width() - badge->width()) / 2);
    const QImage b = grabbed(badge);
    b.save(artifacts() + "/overlay_glow_badge.png");
    const QColor dot = b.pixelColor(19, 16);
    EXPECT_GT(dot.blue(), 200) << "the dot takes the screen-share cyan";
    EXPECT_GT(dot.green(), 150);
    const QColor body = b.pixelColor(b.width() - 4, 16);
    EXPECT_LT(body.red() + body.green() + body.blue(), 120) << "dark body";
    EXPECT_GT(body.alpha(), 180);
    int light = 0;
    for (int x = 32; x < b.width() - 8; ++x)
        for (int y = 8; y < 24; ++y)
            if (b.pixelColor(x, y).lightness() > 160) ++light;
    EXPECT_GT(light, 30) << "the label is painted";

    glow.set_enabled(false);
    glow._hide_all();
    EXPECT_FALSE(top->isVisible());
}

TEST_F(OverlayPaint, MiniBar) {
    slimrail::MiniBarWindow bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::qWait(200);
    const QImage on = grabbed(&bar);
    on.save(artifacts() + "/overlay_minibar_on.png");
    const QPoint orb = bar._orb->mapTo(&bar, QPoint(26, 8));
    const QColor disc = on.pixelColor(orb);
    EXPECT_GT(disc.red(), 150) << "the live orb is red";
    const QColor pill = on.pixelColor(bar._pill->mapTo(&bar, QPoint(200, 60)));
    EXPECT_GT(pill.alpha(), 240);
    EXPECT_LT(pill.red(), 40);
    EXPECT_GT(pill.blue(), pill.red()) << "dark blue pill";
    const QPoint wave = bar._wave->mapTo(&bar, QPoint(1, 12));
    const QColor bar0 = on.pixelColor(wave);
    EXPECT_GT(bar0.blue(), 120) << "a cyan waveform bar";
    EXPECT_LT(on.pixelColor(2, 2).alpha(), 10) << "outside the pill is transparent";

    bar.sync_mic(false);
    QTest::qWait(100);
    const QImage off = grabbed(&bar);
    off.save(artifacts() + "/overlay_minibar_off.png");
    const QColor muted = off.pixelColor(orb);
    EXPECT_LT(muted.red(), 90) << "the muted orb is grey-blue";
    const QColor flat = off.pixelColor(bar._wave->mapTo(&bar, QPoint(1, 11)));
    EXPECT_LT(flat.blue(), 100) << "flat, dim bars";
    bar.hide();
}

// The splash's first paint on the display: what no tick repaints (background, vignette, panels,
// label and footer) goes straight onto the window and has, on screen, the pixels of the frame
// rendered into a picture; the ticks repaint only what moves, over the part kept beneath it.
TEST_F(OverlayPaint, SplashFirstPaintOnScreen) {
    // Made at the first start, then from the pictures kept for the next one.
    for (int start = 0; start < 2; ++start) {
        dawnsheet::splash::Dawnsheet s(0, QRect(0, 0, 1000, 700));
        if (start == 1) {
            EXPECT_EQ(s._from_kept, zuvo::kept::enabled());  // nothing read with ZUVO_NO_KEPT=1
        }
        s.show();
        const int stills = zuvo::kept::enabled() ? 1 : 0;  // none kept with ZUVO_NO_KEPT=1
        ASSERT_TRUE(zuvo::test::wait_until([&] { return s._stills_made == stills && s.isVisible(); }, 5000));
        QTest::qWait(150);  // flushed
        const QRect g = s.geometry();
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage().convertToFormat(
                QImage::Format_RGB32);
        shot.save(artifacts() + (start == 0 ? "/overlay_splash_screen.png" : "/overlay_splash_screen_kept.png"));
        EXPECT_LT(s._still_kept().width() * s._still_kept().height(), s.width() * s.height() / 4) << "only what moves kept";
        const QRect moving = s._moving_rect().adjusted(-4, -4, 4, 4);
        s.hide();
        QImage ref(s.size(), QImage::Format_ARGB32_Premultiplied);
        ref.fill(Qt::transparent);
        s.render(&ref, QPoint(), QRegion(), QWidget::DrawChildren);
        ASSERT_EQ(shot.size(), ref.size());
        int compared = 0, worst = 0;
        for (int y = 0; y < ref.height(); ++y)
            for (int x = 0; x < ref.width(); ++x) {
                const QRgb r = ref.pixel(x, y);
                if (qAlpha(r) != 255 || moving.contains(x, y)) continue;
                const QRgb o = shot.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(r) - qRed(o)), std::abs(qGreen(r) - qGreen(o)),
                                  std::abs(qBlue(r) - qBlue(o))});
                ++compared;
            }
        EXPECT_GT(compared, ref.width() * ref.height() * 3 / 4);
        EXPECT_EQ(worst, 0);
    }
}
