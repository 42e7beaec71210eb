#include <QImage>
#include <QtMath>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

#include "paint_record.h"
#include "skelda/home_gauges.h"
#include "skelda/theme.h"

using namespace skelda;

namespace {

QImage paint(QWidget& w, int width, int height) {
    w.resize(width, height);
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::black);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

bool near(QColor a, QColor b, int tol = 10) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// A point on the ring's stroke, `deg` degrees clockwise from twelve o'clock.
QPoint on_ring(int w, int h, double deg) {
    const int s = Ring::side(w, h);
    const double cx = w / 2.0, cy = 4 + s / 2.0, r = s / 2.0;
    const double a = qDegreesToRadians(deg);
    return QPoint(int(std::lround(cx + r * std::sin(a))), int(std::lround(cy - r * std::cos(a))));
}

}  // namespace

TEST(Gauges, ValuesDropTheFractionAndClamp) {
    const std::vector<std::pair<double, int>> cases = {
        {150, 100}, {-5, 0}, {42.9, 42}, {-0.5, 0}, {57.6, 57}, {100, 100}, {99.99, 99}, {0, 0}, {1e300, 100}};
    for (const auto& [in, out] : cases) {
        Ring r("CPU", "#2A8BE8");
        BatteryStat b;
        r.set_value(in);
        b.set_value(in);
        EXPECT_EQ(r.value, out) << in;
        EXPECT_EQ(b.value, out) << in;
    }
}

TEST(Gauges, NonNumbersAreRefusedAndLeaveTheValue) {
    Ring r("RAM", "#27B5E6");
    BatteryStat b;
    r.set_value(33);
    b.set_value(44);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(r.set_value(bad), std::invalid_argument);
        EXPECT_THROW(b.set_value(bad), std::invalid_argument);
    }
    EXPECT_EQ(r.value, 33);
    EXPECT_EQ(b.value, 44);
}

TEST(Gauges, RingGeometryAndArcSpan) {
    EXPECT_EQ(Ring::side(96, 104), 74);
    EXPECT_EQ(Ring::side(120, 114), 84);
    EXPECT_EQ(Ring::side(80, 200), 72);
    EXPECT_EQ(Ring::side(400, 400), 84);
    const std::vector<std::pair<int, int>> spans = {{100, -5760}, {50, -2880}, {33, -1900}, {1, -57}, {0, 0}, {42, -2419}};
    for (const auto& [v, s] : spans) EXPECT_EQ(Ring::span(v), s) << v;

    Ring r("Storage", "#F43B4E");
    EXPECT_EQ(r.minimumSize(), QSize(76, 104));  // four beside each other in the narrowest column of cards
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.label, "Storage");
    EXPECT_EQ(r.color, QColor("#F43B4E"));
    BatteryStat b;
    EXPECT_EQ(b.minimumSize(), QSize(76, 104));
}

TEST(Gauges, RingArcRunsClockwiseFromTwelve) {
    Ring r("CPU", "#2A8BE8");
    const QColor arc("#2A8BE8"), track(30, 27, 36);
    r.set_value(25);
    QImage img = paint(r, 120, 114);
    EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, 45)), arc));
    EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, 315)), track));
    EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, 180)), track));

    r.set_value(75);
    img = paint(r, 120, 114);
    for (double deg : {45.0, 135.0, 225.0}) EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, deg)), arc)) << deg;
    EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, 315)), track));

    r.set_value(0);
    img = paint(r, 120, 114);
    EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, 90)), track));
    r.set_value(100);
    img = paint(r, 120, 114);
    for (double deg : {20.0, 160.0, 300.0}) EXPECT_TRUE(near(img.pixelColor(on_ring(120, 114, deg)), arc)) << deg;
}

TEST(Gauges, BatteryFillGrowsFromTheLeftAndIgnoresHeight) {
    BatteryStat b;
    const QColor green(T.green);
    const int w = 120, cx = 60;
    b.set_value(100);
    QImage full = paint(b, w, 104);
    EXPECT_TRUE(near(full.pixelColor(cx - 25, 28), green));
    EXPECT_TRUE(near(full.pixelColor(cx + 21, 28), green));  // the fill ends 50 px on
    EXPECT_TRUE(near(full.pixelColor(cx + 29, 28), QColor(230, 230, 235)));  // the nub

    b.set_value(50);
    QImage half = paint(b, w, 104);
    EXPECT_TRUE(near(half.pixelColor(cx - 20, 28), green));
    EXPECT_TRUE(near(half.pixelColor(cx + 10, 28), Qt::black));

    b.set_value(0);
    QImage empty = paint(b, w, 104);
    EXPECT_TRUE(near(empty.pixelColor(cx - 20, 28), Qt::black));
    EXPECT_TRUE(near(empty.pixelColor(cx - 30, 28), QColor(230, 230, 235), 40));  // the outline

    b.set_value(50);
    QImage tall = paint(b, w, 200);
    EXPECT_EQ(tall.copy(0, 0, w, 104), half);
}

TEST(Gauges, NumberAndCaptionTexts) {
    using skelda_test::TextRecorder;
    Ring r("CPU", "#2A8BE8");
    r.resize(120, 114);
    BatteryStat b;
    b.resize(120, 104);
    struct Case {
        double in;
        QString shown;
    };
    const Case cases[] = {{0, "0%"}, {42.9, "42%"}, {150, "100%"}, {-5, "0%"}, {57.6, "57%"}};
    for (const Case& c : cases) {
        r.set_value(c.in);
        b.set_value(c.in);
        for (QWidget* w : {static_cast<QWidget*>(&r), static_cast<QWidget*>(&b)}) {
            const auto texts = TextRecorder::texts_of(*w);
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0].text, c.shown);
            EXPECT_EQ(texts[0].pen, QColor("#fff"));
            EXPECT_EQ(texts[0].font.family(), "Poppins");
            EXPECT_EQ(texts[0].font.pointSize(), 12);
            EXPECT_EQ(texts[0].font.weight(), int(QFont::DemiBold));
            EXPECT_EQ(texts[1].text, w == &r ? QString("CPU") : QString("Battery"));
            EXPECT_EQ(texts[1].pen, QColor(T.muted));
            EXPECT_EQ(texts[1].font.pointSize(), 10);
            EXPECT_EQ(texts[1].font.weight(), int(QFont::Normal));
        }
    }
    // A fresh gauge reads "0%".
    Ring fresh("RAM", "#27B5E6");
    fresh.resize(96, 104);
    EXPECT_EQ(TextRecorder::texts_of(fresh)[0].text, "0%");
}
