// The media, web search and system monitor pages (and the other desktop pages when they are
// part of the build) painted on a real X display; the ring gauges' arcs checked pixel by pixel.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <gtest/gtest.h>
#include <type_traits>

#include "lumbrel/bus.h"
#include "lumbrel/media_page.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/ring_gauge.h"
#include "lumbrel/web_search_page.h"
#include "pellhand/pellhand.h"
#include "skelda/segmented.h"
#include "skelda/theme.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/temp_home.h"
#include "visual_shot.h"
#include "zuvo_test/wait.h"

#if __has_include("lumbrel/pc_control_page.h")
#include "lumbrel/pc_control_page.h"
#endif
#if __has_include("lumbrel/apps_tools_page.h")
#include "lumbrel/apps_tools_page.h"
#endif
#if __has_include("lumbrel/automation_page.h")
#include "lumbrel/automation_page.h"
#endif
#if __has_include("lumbrel/files_page.h")
#include "lumbrel/files_page.h"
#endif

// Pages that another part of the build may or may not provide.
namespace lumbrel {
class PCControlPage;
class AppsToolsPage;
class AutomationPage;
class FilesPage;
}  // namespace lumbrel

using namespace lumbrel;

namespace {

template <typename T, typename = void>
struct is_complete : std::false_type {};
template <typename T>
struct is_complete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

bool near(Rgb a, const QColor& b, int tol = 40) {
    return std::abs(a.r - b.red()) <= tol && std::abs(a.g - b.green()) <= tol && std::abs(a.b - b.blue()) <= tol;
}
bool reddish(Rgb c) { return c.r > c.g + 60 && c.r > c.b + 40; }


// Along the ring of `g`, clockwise from twelve o'clock: the value's colour up to the value's
// angle, the bare track after it (away from the round caps).
void check_arc(const Shot& shot, RingGauge* g) {
    SCOPED_TRACE(g->accessibleName().toStdString());
    const auto ring = RingGauge::ring_for(g->width(), g->height());
    const double cx = g->width() / 2.0;
    const double cy = 42 + ring.side / 2.0;
    const double radius = (ring.side - ring.stroke) / 2.0;
    const double end = 360.0 * g->shown() / 100.0;
    // Degrees covered by a round cap and the glow beyond it.
    const double cap = (ring.stroke / 2.0 + 4.0) / radius * 180.0 / M_PI + 2.0;
    int on = 0, off = 0;
    for (int deg = 0; deg < 360; deg += 3) {
        const double a = deg * M_PI / 180.0;
        const Rgb px = shot.at(g, QPointF(cx + radius * std::sin(a), cy - radius * std::cos(a)));
        const double from_end = std::min(std::abs(deg - end), 360.0 - std::abs(deg - end));
        const bool near_start = std::min(double(deg), 360.0 - deg) < cap;
        if (end > 0.5 && deg < end - cap && !(end < 360 && from_end < cap)) {
            EXPECT_TRUE(near(px, g->color())) << deg << "° " << str(px) << " want " << g->color().name().toStdString();
            ++on;
        } else if (deg > end + cap && !near_start && from_end >= cap) {
            EXPECT_FALSE(near(px, g->color(), 60)) << deg << "° " << str(px);
            EXPECT_LT(px.r + px.g + px.b, 160) << deg << "° " << str(px);  // the dim track
            ++off;
        }
    }
    if (g->shown() > 10) {
        EXPECT_GT(on, 0);
    }
    if (g->shown() < 90) {
        EXPECT_GT(off, 0);
    }
}

class DesktopPages : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        HomeTest::SetUp();
        skelda::load_fonts();
    }
    void TearDown() override {
        zuvo::platform::set_system_query(nullptr);
        HomeTest::TearDown();
    }
    // Renders a page that may be absent from this build; its gauges, if any, are checked.
    template <typename P>
    void render_optional(const char* name) {
        if constexpr (is_complete<P>::value) {
            if constexpr (std::is_constructible_v<P, Bus*>) {
                P page(&bus);
                Shot shot(page, name, 1000);
                EXPECT_GT(shot.colours(), 20);
                for (RingGauge* g : page.template findChildren<RingGauge*>()) check_arc(shot, g);
            } else {
                GTEST_SKIP() << name << " page is not built from the bus alone";
            }
        } else {
            GTEST_SKIP() << name << " page is not part of this build";
        }
    }

    Bus bus;
    StateWriter writer{bus};
};

}  // namespace

TEST_F(DesktopPages, MediaPage) {
    writer.state()["cam_on"] = true;
    QDir().mkpath(pellhand::SHOT_DIR());
    QImage img(640, 360, QImage::Format_RGB32);
    img.fill(QColor(0, 200, 220));
    ASSERT_TRUE(img.save(pellhand::SHOT_DIR() + "/ZUVO_cyan.png"));
    MediaPage page(&bus);
    Shot shot(page, "media", 1300);
    EXPECT_EQ(page.cam_lbl->text(), "● Camera LIVE — ZUVO dekh rahi hai");
    // Primary toggles are red; the empty camera holder shows the card through.
    EXPECT_TRUE(reddish(shot.at(page.cam_btn, QPointF(6, page.cam_btn->height() / 2.0))));
    const Rgb holder = shot.at(page.cam_holder, QPointF(page.cam_holder->width() / 2.0, 150));
    EXPECT_LT(holder.r + holder.g + holder.b, 120) << str(holder);
    EXPECT_GE(page.cam_holder->height(), 300);
    // The thumbnail shows the screenshot.
    ASSERT_EQ(page.grid->count(), 1);
    QWidget* thumb = page.grid->itemAt(0)->widget();
    EXPECT_TRUE(near(shot.at(thumb, QPointF(99, 59)), QColor(0, 200, 220), 30)) << str(shot.at(thumb, QPointF(99, 59)));
}

TEST_F(DesktopPages, WebSearchPage) {
    WebSearchPage page(&bus);
    page._eng("bing");
    Shot shot(page, "web", 1000);
    const auto& segs = page.seg->_btns;
    EXPECT_TRUE(reddish(shot.at(segs[2].second, QPointF(6, 18)))) << str(shot.at(segs[2].second, QPointF(6, 18)));
    EXPECT_FALSE(reddish(shot.at(segs[0].second, QPointF(6, 18)))) << str(shot.at(segs[0].second, QPointF(6, 18)));
    EXPECT_TRUE(reddish(shot.at(page.search_btn, QPointF(6, page.search_btn->height() / 2.0))));
    EXPECT_FALSE(reddish(shot.at(page.site_btns[0], QPointF(6, page.site_btns[0]->height() / 2.0))));
    EXPECT_GT(shot.colours(), 20);
}

TEST_F(DesktopPages, MonitorGaugesSweepToTheirValues) {
    zuvo::platform::FakeSystemQuery q;
    q.cpu = 25.0;
    q.mem.total = 16ull << 30;
    q.mem.used = 11ull << 30;
    q.mem.percent = 72.0;
    q.disk.total = 500ull << 30;
    q.disk.used = 450ull << 30;
    q.disk.percent = 90.0;
    zuvo::platform::BatteryStatus b;
    b.percent = 50.0;
    b.plugged = true;
    q.bat = b;
    q.boot = double(QDateTime::currentSecsSinceEpoch() - (26 * 3600 + 7 * 60));
    q.facts.physical = 4;
    q.facts.logical = 8;
    zuvo::platform::set_system_query(&q);

    SystemMonitorPage page(&bus);
    page.resize(1280, 1300);
    page.show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return page.g_bat->value() == 50.0 && page.g_disk->value() == 90.0; }));
    page.sampler->stop();
    for (RingGauge* g : page.gauges) g->animation()->setCurrentTime(g->animation()->duration());
    Shot shot(page, "monitor", 1300);
    EXPECT_EQ(page.g_cpu->main_text(), "25%");
    const struct { RingGauge* g; double v; QColor c; } want[] = {
        {page.g_cpu, 25, QColor(skelda::T.green)},
        {page.g_ram, 72, QColor("#F5A524")},
        {page.g_disk, 90, QColor(skelda::T.red)},
        {page.g_bat, 50, QColor(skelda::T.green)},
    };
    for (const auto& w : want) {
        EXPECT_DOUBLE_EQ(w.g->shown(), w.v);
        EXPECT_EQ(w.g->color(), w.c);
        check_arc(shot, w.g);
    }
}

TEST_F(DesktopPages, PcControlPage) { render_optional<PCControlPage>("pc_control"); }
TEST_F(DesktopPages, AppsToolsPage) { render_optional<AppsToolsPage>("apps_tools"); }
TEST_F(DesktopPages, AutomationPage) { render_optional<AutomationPage>("automation"); }
TEST_F(DesktopPages, FilesPage) { render_optional<FilesPage>("files"); }
