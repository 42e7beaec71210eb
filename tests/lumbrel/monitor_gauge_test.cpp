// The monitor's ring gauge: clamping, colours, animation, geometry and what it paints.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QVariantAnimation>
#include <cmath>
#include <limits>

#include "lumbrel/ring_gauge.h"
#include "skelda/theme.h"
#include "zuvo_test/temp_home.h"

namespace {

using lumbrel::RingGauge;

TEST(MonitorGauge, LoadColourBands) {
    const QColor amber(QStringLiteral("#F5A524"));
    const struct { double v; QColor want; } cases[] = {
        {59.9, QColor(skelda::T.green)}, {60, amber}, {84.99, amber},
        {85, QColor(skelda::T.red)}, {100, QColor(skelda::T.red)}};
    for (const auto& c : cases) EXPECT_EQ(lumbrel::load_color(c.v), c.want) << c.v;
}

TEST(MonitorGauge, ClampsColoursAndDescribes) {
    zuvo::test::TempHome home;
    RingGauge g(QStringLiteral("CPU"), QStringLiteral("cpu"));
    EXPECT_EQ(g.main_text(), QStringLiteral("\u2014"));
    EXPECT_EQ(g.color(), QColor(skelda::T.dim));
    EXPECT_EQ(g.accessibleName(), QStringLiteral("CPU"));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double in, out; } clamps[] = {{150, 100}, {-3, 0}, {nan, 100}, {inf, 100}, {-inf, 0}, {42.5, 42.5}};
    for (const auto& c : clamps) {
        g.set_value(c.in, QStringLiteral("x"), QString());
        EXPECT_DOUBLE_EQ(g.value(), c.out) << c.in;
    }
    g.set_value(72, QStringLiteral("72%"), QString());
    EXPECT_EQ(g.color(), QColor(QStringLiteral("#F5A524")));
    g.set_value(90, QStringLiteral("90%"), QString(), skelda::T.blue);
    EXPECT_EQ(g.color(), QColor(skelda::T.blue));

    g.set_value(37, QStringLiteral("37%"), QStringLiteral("8 cores"));
    EXPECT_EQ(g.accessibleDescription(), QStringLiteral("CPU 37%. 8 cores"));
    g.set_value(37, QStringLiteral("37%"), QString());
    EXPECT_EQ(g.accessibleDescription(), QStringLiteral("CPU 37%. "));
}

TEST(MonitorGauge, AnimationContinuesFromTheReachedValue) {
    zuvo::test::TempHome home;
    RingGauge g(QStringLiteral("CPU"), QStringLiteral("cpu"));
    g.set_value(80, QStringLiteral("80%"), QString());
    g.animation()->setCurrentTime(225);  // halfway
    EXPECT_NEAR(g.shown(), 40.0, 0.01);
    g.set_value(0, QStringLiteral("0%"), QString());
    EXPECT_NEAR(g.animation()->startValue().toDouble(), 40.0, 0.01);
    EXPECT_EQ(g.animation()->duration(), 450);
    g.animation()->setCurrentTime(450);
    EXPECT_DOUBLE_EQ(g.shown(), 0.0);
}

TEST(MonitorGauge, GeometryAndSweep) {
    const auto min = RingGauge::ring_for(150, 176);
    EXPECT_EQ(min.side, 94);
    EXPECT_DOUBLE_EQ(min.stroke, 9.0);
    EXPECT_EQ(min.centre_px, 23);
    const auto big = RingGauge::ring_for(300, 300);
    EXPECT_EQ(big.side, 218);
    EXPECT_NEAR(big.stroke, 20.71, 0.01);
    EXPECT_EQ(big.centre_px, 54);
    EXPECT_EQ(RingGauge::ring_for(400, 200).side, 118);  // wide: limited by height
    EXPECT_EQ(RingGauge::ring_for(160, 600).side, 124);  // tall: limited by width
    EXPECT_EQ(RingGauge::sweep_for(0.05), -2);
    EXPECT_EQ(RingGauge::sweep_for(0.09), -5);
    EXPECT_EQ(RingGauge::sweep_for(50), -2880);
    EXPECT_EQ(RingGauge::sweep_for(100), -5760);
}

TEST(MonitorGauge, PaintsTheArcClockwiseFromTwelve) {
    zuvo::test::TempHome home;
    RingGauge g(QStringLiteral("CPU"), QStringLiteral("cpu"));
    g.resize(150, 176);
    auto render = [&] {
        QImage img(g.size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        g.render(&img);
        return img;
    };
    // Ring centre (75, 89), radius 42.5: right edge (117, 89), left edge (33, 89).
    const QImage empty = render();
    g.set_value(50, QStringLiteral("50%"), QString());
    g.animation()->setCurrentTime(450);
    const QImage half = render();
    const QColor green(skelda::T.green);
    auto near_green = [&](QRgb px) {
        return std::abs(qRed(px) - green.red()) < 40 && std::abs(qGreen(px) - green.green()) < 40 &&
               std::abs(qBlue(px) - green.blue()) < 40;
    };
    EXPECT_FALSE(near_green(empty.pixel(117, 89)));
    EXPECT_TRUE(near_green(half.pixel(117, 89)));   // three o'clock lies on the clockwise half
    EXPECT_FALSE(near_green(half.pixel(33, 89)));   // nine o'clock does not
}

}  // namespace

namespace {

TEST(MonitorGauge, RepaintsOnlyWhenTheArcOrItsTextsChange) {
    zuvo::test::TempHome home;
    RingGauge g(QStringLiteral("Memory"), QStringLiteral("grid"));
    g.resize(200, 200);
    g.show();
    auto settle = [&](int ms) {
        g.animation()->setCurrentTime(ms);
        QCoreApplication::processEvents();
    };
    g.set_value(40, QStringLiteral("40%"), QStringLiteral("6.4 / 16.0 GB"));
    settle(450);
    int paints = g.paints();
    ASSERT_GT(paints, 0);
    // A reading that moves the arc by less than one step and keeps the texts paints nothing.
    g.set_value(40.001, QStringLiteral("40%"), QStringLiteral("6.4 / 16.0 GB"));
    for (int t : {100, 300, 450}) settle(t);
    EXPECT_EQ(g.paints(), paints);
    EXPECT_DOUBLE_EQ(g.shown(), 40.001);
    // New texts at the same sweep are still painted, once.
    g.set_value(40.002, QStringLiteral("40%"), QStringLiteral("6.5 / 16.0 GB"));
    settle(100);
    EXPECT_EQ(g.paints(), paints + 1);
    settle(450);
    EXPECT_EQ(g.paints(), paints + 1);
    // A real move repaints as the arc glides.
    paints = g.paints();
    g.set_value(80, QStringLiteral("80%"), QStringLiteral("12.8 / 16.0 GB"));
    for (int t : {100, 200, 300, 450}) settle(t);
    EXPECT_GE(g.paints(), paints + 4);
}

// The centre text's pixels, as found, hold every pixel the text paints, and lie in the ring's
// hole where the arc never reaches (a text too wide for the hole has none). A glide under the
// same text then leaves them as painted: the text is laid out and drawn once per reading.
TEST(MonitorGauge, ArcFramesLeaveTheCentreTextAlone) {
    zuvo::test::TempHome home;
    skelda::load_fonts();  // the text's own font
    const struct { QSize size; const char* text; bool apart; } cases[] = {
        {{150, 176}, "37%", true}, {{150, 176}, "10000%", false}, {{300, 300}, "100%", true},
        {{300, 300}, "\u2014", true}, {{300, 300}, "n/a", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RingGauge g(QStringLiteral("CPU"), QStringLiteral("cpu"));
        g.resize(c.size);
        auto render = [&](const QString& text, double v) {
            g.set_value(v, text, QString());
            g.animation()->setCurrentTime(450);
            QImage img(g.size(), QImage::Format_ARGB32);
            img.fill(Qt::black);
            g.render(&img);
            return img;
        };
        const QImage bare = render(QString(), 0);
        const QImage with = render(QString::fromUtf8(c.text), 0);
        const QImage full = render(QString::fromUtf8(c.text), 100);  // the arc all round
        const QRect ink = g.centre_ink();
        if (!c.apart) {
            EXPECT_TRUE(ink.isEmpty());
            continue;
        }
        ASSERT_FALSE(ink.isEmpty());
        int differ = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != bare.pixel(x, y)) {
                    ++differ;
                    EXPECT_TRUE(ink.contains(x, y)) << x << "," << y;
                }
                if (ink.contains(x, y)) {
                    EXPECT_EQ(full.pixel(x, y), with.pixel(x, y)) << x << "," << y;
                }
            }
        EXPECT_GT(differ, 0);
    }

    // On screen.
    RingGauge g(QStringLiteral("CPU"), QStringLiteral("cpu"));
    g.resize(236, 176);
    g.show();
    auto settle = [&](int ms) {
        g.animation()->setCurrentTime(ms);
        QCoreApplication::processEvents();
    };
    g.set_value(20, QStringLiteral("20%"), QStringLiteral("8 cores"));
    settle(450);
    g.set_value(30, QStringLiteral("30%"), QStringLiteral("8 cores"));  // over the picture kept now
    settle(450);
    ASSERT_FALSE(g.centre_ink().isEmpty());
    const int texts = g.text_paints(), paints = g.paints();
    g.set_value(45, QStringLiteral("30%"), QStringLiteral("8 cores"));
    for (int t : {100, 200, 300, 450}) settle(t);
    EXPECT_GE(g.paints(), paints + 4);
    EXPECT_EQ(g.text_paints(), texts);
    // A new text is drawn at once.
    g.set_value(50, QStringLiteral("50%"), QStringLiteral("8 cores"));
    settle(100);
    EXPECT_EQ(g.text_paints(), texts + 1);
}

// A frame that moves only the arc repaints the quarters where its end moved: every pixel that
// differs between the arc before and after lies in that part.
TEST(MonitorGauge, AnArcsMoveChangesNoPixelOutsideItsQuarters) {
    zuvo::test::TempHome home;
    const struct { double from, to; } moves[] = {
        {10, 12},   {12, 10},   {24.9, 25.1}, {25.1, 24.9}, {30, 31},   {49, 52},  {60, 95},  {99, 100},
        {100, 97},  {3, 80},    {74, 76},     {0.5, 1.5},   {26, 49.9}, {51, 74}, {5, 5.4},  {88, 62}};
    for (const QSize size : {QSize(150, 176), QSize(300, 300), QSize(236, 176)}) {
        RingGauge g(QStringLiteral("CPU"), QStringLiteral("cpu"));
        g.resize(size);
        auto at = [&](double v) {
            g.set_value(v, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("#2BD66B"));
            g.animation()->setCurrentTime(450);
            QImage img(g.size(), QImage::Format_ARGB32);
            img.fill(QColor(24, 20, 29));
            g.render(&img);
            return img;
        };
        for (const auto& m : moves) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3 -> %4").arg(size.width()).arg(size.height()).arg(m.from).arg(m.to).toStdString());
            const QImage a = at(m.from), b = at(m.to);
            const QRect part = RingGauge::arc_change(size.width(), size.height(), RingGauge::sweep_for(m.from),
                                                     RingGauge::sweep_for(m.to));
            EXPECT_TRUE(RingGauge::ring_area(size.width(), size.height()).contains(part));
            int outside = 0, differ = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y)) {
                        ++differ;
                        if (!part.contains(x, y)) ++outside;
                    }
            EXPECT_GT(differ, 0);
            EXPECT_EQ(outside, 0);
        }
    }
}

}  // namespace
