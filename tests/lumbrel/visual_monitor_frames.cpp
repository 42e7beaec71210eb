// The monitor's painted widgets against frames painted before their own frames were made cheaper,
// and on screen: a gauge's or chart's own frame, painted over what it keeps of what lies beneath,
// shows what a whole repaint of the window shows.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>

#include "lumbrel/bus.h"
#include "lumbrel/live_chart.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/ring_gauge.h"
#include "skelda/theme.h"
#include "zuvo/system_query.h"
#include "zuvo_test/frames.h"
#include "zuvo_test/temp_home.h"

using namespace lumbrel;
using zuvo::test::expect_frame;
using zuvo::test::max_channel_diff;

namespace {

const QString kDir = QStringLiteral(LUMBREL_FRAMES);

// An opaque backdrop of the cards' colour: what the widgets blend into.
std::unique_ptr<QWidget> backdrop(int w, int h) {
    auto b = std::make_unique<QWidget>();
    b->setAutoFillBackground(true);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Window, QColor(24, 20, 29));
    b->setPalette(pal);
    b->resize(w, h);
    return b;
}

struct Reading {
    double v;
    const char* main;
    const char* sub;
    const char* color;  // empty: the load colour
    int at_ms;          // how far the glide has gone
};

const Reading kReadings[] = {
    {37, "37%", "8 cores", "", 450},       {72, "72%", "11.2 / 15.6 GB", "", 200},
    {72, "72%", "11.2 / 15.6 GB", "", 450}, {0.09, "0%", "", "", 450},
    {100, "100%", "Charging \u26A1", "#2BD66B", 120}, {0, "n/a", "Desktop PC", "#5C5766", 450},
};

}  // namespace

TEST(MonitorFrames, GaugesPaintEachReadingAsBefore) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    zuvo::test::TempHome home;
    skelda::load_fonts();
    const QSize sizes[] = {{150, 176}, {236, 190}, {300, 300}};
    for (const QSize& size : sizes) {
        auto b = backdrop(size.width() + 8, size.height() + 8);
        auto* g = new RingGauge(QStringLiteral("CPU"), QStringLiteral("cpu"));
        g->setParent(b.get());
        g->setGeometry(4, 4, size.width(), size.height());
        const QString tag = QStringLiteral("gauge_%1x%2").arg(size.width()).arg(size.height());
        expect_frame(b->grab().toImage(), kDir, tag + QStringLiteral("_fresh"));
        int i = 0;
        for (const Reading& r : kReadings) {
            g->set_value(r.v, QString::fromUtf8(r.main), QString::fromUtf8(r.sub), QString::fromUtf8(r.color));
            g->animation()->setCurrentTime(r.at_ms);
            expect_frame(b->grab().toImage(), kDir, tag + QStringLiteral("_%1").arg(i++));
        }
    }
}

TEST(MonitorFrames, ChartsPaintTheirValuesAsBefore) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    zuvo::test::TempHome home;
    skelda::load_fonts();
    auto b = backdrop(620, 260);
    auto* perf = new LiveChart(QStringLiteral("CPU & Memory \u2014 last 60 sec"),
                               {{QStringLiteral("CPU"), QStringLiteral("#2A8BE8")},
                                {QStringLiteral("Memory"), QStringLiteral("#B65CFF")}},
                               QStringLiteral("%"), 100.0);
    perf->setParent(b.get());
    perf->setGeometry(4, 4, 612, 252);
    auto b2 = backdrop(620, 260);
    auto* net = new LiveChart(QStringLiteral("Network"),
                              {{QStringLiteral("Download"), QStringLiteral("#2BD66B")},
                               {QStringLiteral("Upload"), QStringLiteral("#F5C542")}},
                              QStringLiteral("KB/s"), std::nullopt);
    net->setParent(b2.get());
    net->setGeometry(4, 4, 612, 252);
    expect_frame(b->grab().toImage(), kDir, QStringLiteral("chart_perf_0"));
    expect_frame(b2->grab().toImage(), kDir, QStringLiteral("chart_net_0"));
    for (int k = 0; k < 70; ++k) {
        perf->push({{QStringLiteral("CPU"), 20 + 15 * ((k * 7) % 5) + (k % 3) * 0.4},
                    {QStringLiteral("Memory"), 55 + (k % 4) * 0.7 + (k > 40 ? 60 : 0)}});
        net->push({{QStringLiteral("Download"), (k % 9) * 180.5 + (k == 50 ? 2600 : 0)},
                   {QStringLiteral("Upload"), (k % 5) * 12.25}});
        if (k == 1 || k == 30 || k == 69) {
            expect_frame(b->grab().toImage(), kDir, QStringLiteral("chart_perf_%1").arg(k));
            expect_frame(b2->grab().toImage(), kDir, QStringLiteral("chart_net_%1").arg(k));
        }
    }
}
