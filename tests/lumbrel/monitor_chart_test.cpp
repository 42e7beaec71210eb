// The monitor's live chart: window length, value texts and the self-scaling top.
#include <gtest/gtest.h>

#include <QImage>

#include "lumbrel/live_chart.h"
#include "zuvo_test/temp_home.h"

namespace {

using lumbrel::LiveChart;

LiveChart percent_chart() {
    return LiveChart(QStringLiteral("CPU & Memory \u2014 last 60 sec"),
                     {{QStringLiteral("CPU"), QStringLiteral("#2A8BE8")},
                      {QStringLiteral("Memory"), QStringLiteral("#E83A4A")}});
}

TEST(MonitorChart, WindowKeepsTheLastN) {
    zuvo::test::TempHome home;
    LiveChart c(QStringLiteral("Net"), {{QStringLiteral("Download"), QStringLiteral("#22C55E")}},
                QStringLiteral("KB/s"), std::nullopt, 5);
    EXPECT_EQ(c.window(QStringLiteral("Download")).size(), 5u);
    for (int i = 1; i <= 7; ++i) c.push({{QStringLiteral("Download"), double(i)}, {QStringLiteral("Nope"), 9.0}});
    const auto& win = c.window(QStringLiteral("Download"));
    ASSERT_EQ(win.size(), 5u);
    EXPECT_EQ(*win.front(), 3.0);
    EXPECT_EQ(*win.back(), 7.0);
}

TEST(MonitorChart, TextsOfANewAndAFedChart) {
    zuvo::test::TempHome home;
    auto c = percent_chart();
    EXPECT_EQ(c.axis_labels(), (QStringList{"100%", "75%", "50%", "25%", "0%"}));
    EXPECT_EQ(c.legend_texts(), (QStringList{QStringLiteral("CPU  \u2014"), QStringLiteral("Memory  \u2014")}));
    c.push({{QStringLiteral("CPU"), 42.4}});  // one series moves alone
    EXPECT_EQ(c.legend_texts(), (QStringList{QStringLiteral("CPU  42%"), QStringLiteral("Memory  \u2014")}));
    c.push({{QStringLiteral("CPU"), 120.0}});
    EXPECT_EQ(c.legend_texts()[0], QStringLiteral("CPU  120%"));
    EXPECT_DOUBLE_EQ(c.top(), 100.0);

    const struct { double v; const char* want; } pct[] = {{12.5, "12%"}, {13.5, "14%"}, {42.4, "42%"}};
    for (const auto& t : pct) EXPECT_EQ(c.fmt(t.v), QString::fromUtf8(t.want)) << t.v;

    LiveChart rate(QStringLiteral("Network"), {{QStringLiteral("Download"), QStringLiteral("#22C55E")}},
                   QStringLiteral("KB/s"), 0.0);
    EXPECT_EQ(rate.axis_labels(), (QStringList{"64 KB/s", "48 KB/s", "32 KB/s", "16 KB/s", "0 KB/s"}));
    const struct { double v; const char* want; } rates[] = {
        {300.4, "300 KB/s"}, {1023.6, "1024 KB/s"}, {1024, "1.0 MB/s"}, {1536, "1.5 MB/s"}};
    for (const auto& t : rates) EXPECT_EQ(rate.fmt(t.v), QString::fromUtf8(t.want)) << t.v;
    rate.push({{QStringLiteral("Download"), 900.0}});
    EXPECT_EQ(rate.axis_labels(), (QStringList{"2 MB/s", "1.5 MB/s", "1 MB/s", "512 KB/s", "0 KB/s"}));
}

TEST(MonitorChart, SelfScalingTopFollowsTheWindow) {
    zuvo::test::TempHome home;
    LiveChart c(QStringLiteral("Network"), {{QStringLiteral("Download"), QStringLiteral("#22C55E")}},
                QStringLiteral("KB/s"), std::nullopt, 3);
    const QString d = QStringLiteral("Download");
    c.push({{d, 55.6}});
    EXPECT_DOUBLE_EQ(c.top(), 64.0);
    c.push({{d, 56.0}});
    EXPECT_DOUBLE_EQ(c.top(), 128.0);
    c.push({{d, 900.0}});
    EXPECT_DOUBLE_EQ(c.top(), 2048.0);
    for (int i = 0; i < 3; ++i) c.push({{d, 10.0}});
    EXPECT_DOUBLE_EQ(c.top(), 64.0);  // the peak has left the window
}

TEST(MonitorChart, PaintsCurveAtTheRightEdge) {
    zuvo::test::TempHome home;
    auto c = percent_chart();
    c.resize(400, 240);
    c.push({{QStringLiteral("CPU"), 50.0}});
    c.push({{QStringLiteral("CPU"), 50.0}});
    QImage img(c.size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    c.render(&img);
    // Plot: L 46, width 340, top 62, height 164; 50% lies at y 144; newest point at x 386.
    const QRgb px = img.pixel(384, 144);
    EXPECT_GT(qBlue(px), 150);
}

}  // namespace
