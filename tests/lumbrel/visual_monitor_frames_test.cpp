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
#include "skelda/paint_cache.h"
#include "skelda/theme.h"
#include "zuvo/system_query.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/frames.h"
#include "zuvo_test/temp_home.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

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

namespace {

// Paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int n = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return QObject::eventFilter(o, e);
    }
};

QImage on_screen(QWidget& w) {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
}

}  // namespace

// The gauges' and charts' own frames repaint nothing beneath them, and show what a whole repaint
// of the page shows: at rest, after a scroll, and when a scroll comes in the same pass as a frame.
// (A gauge that the scroll has moved partly out of sight paints see-through.)
TEST(MonitorFrames, OwnFramesOnScreenMatchAWholeRepaint) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    zuvo::test::TempHome home;
    skelda::load_fonts();
    zuvo::platform::FakeSystemQuery q;
    q.cpu = 25.0;
    q.mem.total = 16ull << 30;
    q.mem.used = 6ull << 30;
    q.mem.percent = 37.5;
    zuvo::platform::set_system_query(&q);
    Bus bus;
    SystemMonitorPage page(&bus);
    page.resize(1280, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.g_cpu->value() == 25.0; }));
    page.sampler->stop();
    for (RingGauge* g : page.gauges) g->animation()->setCurrentTime(g->animation()->duration());
    QTest::qWait(50);
    on_screen(page);

    PaintCount page_paints(&page);
    // Readings with new texts repaint the whole gauge, the others only its ring.
    const struct { double v; const char* text; int at_ms; int scroll; bool same_pass; } steps[] = {
        {61, "61%", 100, 0, false},    {61, "61%", 300, 0, false},   {61, "61%", 450, 0, false},
        {30, "61%", 150, 0, false},    {30, "61%", 450, 0, false},   {12.5, "12%", 200, 0, false},
        {97, "12%", 120, 0, false},    {97, "12%", 450, 0, false},   {0.05, "0%", 450, 0, false},
        {40, "40%", 450, 90, false},   {77, "40%", 150, 90, false},  {20, "20%", 260, 30, true},
        {20, "20%", 450, 30, false},
    };
    int own_frames = 0, own_texts = 0;
    const bool kept = skelda::paint_cache::keeps();
    int k = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(k++);
        if (s.scroll != page.scroll->verticalScrollBar()->value() && !s.same_pass) {
            page.scroll->verticalScrollBar()->setValue(s.scroll);
            on_screen(page);
        }
        const int before = page_paints.n;
        const int gauge_frames = page.g_cpu->beneath().opaque_frames();
        const int paints = page.g_cpu->paints(), texts = page.g_cpu->text_paints();
        const int chart_frames = page.c_perf->beneath().opaque_frames();
        page.g_cpu->set_value(s.v, QString::fromUtf8(s.text), QStringLiteral("4 cores"));
        page.g_cpu->animation()->pause();  // the frame stays on screen until compared
        page.c_perf->push({{QStringLiteral("CPU"), s.v}, {QStringLiteral("Memory"), 37.5}});
        page.g_cpu->animation()->setCurrentTime(s.at_ms);
        if (s.same_pass) page.scroll->verticalScrollBar()->setValue(s.scroll);
        const QImage own = on_screen(page);
        own_frames += page.g_cpu->paints() - paints;
        own_texts += page.g_cpu->text_paints() - texts;
        // The frames under an unchanged text leave it as it is (it lies in the ring's hole).
        EXPECT_FALSE(page.g_cpu->centre_ink().isEmpty());
        if (!kept) {
            // Painted plainly, see-through: nothing of what lies beneath is kept.
            EXPECT_EQ(page.g_cpu->beneath().opaque_frames(), 0);
            EXPECT_EQ(page.c_perf->beneath().opaque_frames(), 0);
        } else {
            if (s.scroll == 0) {
                EXPECT_EQ(page_paints.n, before);  // nothing beneath repainted
                EXPECT_GT(page.g_cpu->beneath().opaque_frames(), gauge_frames);
            }
            if (!s.same_pass) {
                EXPECT_GT(page.c_perf->beneath().opaque_frames(), chart_frames);
            }
        }
        page.repaint();
        // A gradient painted in part may round one unit off its whole repaint.
        EXPECT_LE(max_channel_diff(own, on_screen(page)), 1);
    }
    // The frames under an unchanged text kept its pixels instead of drawing it again.
    if (kept) {
        EXPECT_LT(own_texts, own_frames);
    }
    zuvo::platform::set_system_query(nullptr);
}
