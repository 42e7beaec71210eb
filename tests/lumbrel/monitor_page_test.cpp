// The system monitor page: sample handling, rounding in its texts, reflow and sampling on show.
#include <QGridLayout>
#include <QLabel>
#include <QTreeWidget>

#include "fixture.h"
#include "lumbrel/live_chart.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/process_table.h"
#include "lumbrel/ring_gauge.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/wait.h"

namespace {

using lumbrel::Sample;
using lumbrel::SystemMonitorPage;

TEST(MonitorUptime, Texts) {
    const struct { double s; const char* want; } cases[] = {
        {0, "0h 0m"}, {59, "0h 0m"}, {3599.9, "0h 59m"}, {3660, "1h 1m"},
        {86400, "1d 0h 0m"}, {90061, "1d 1h 1m"}, {864000, "10d 0h 0m"}};
    for (const auto& c : cases) EXPECT_EQ(lumbrel::fmt_uptime(c.s), QString::fromUtf8(c.want)) << c.s;
}

class MonitorPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        fake.failing.insert(QStringLiteral("cpu_percent"));  // the page's own sampler sends empty samples
        zuvo::platform::set_system_query(&fake);
        win = std::make_unique<lumbrel_test::FakeWindow>();
        page = std::make_unique<SystemMonitorPage>(&win->bus);
    }
    void TearDown() override {
        page.reset();
        zuvo::platform::set_system_query(nullptr);
        PageTest::TearDown();
    }
    static Sample full(double cpu, double ram) {
        Sample s;
        s.cpu = cpu;
        s.ram = ram;
        s.ram_used = 6.05;
        s.ram_total = 15.95;
        return s;
    }
    QString info_at(int r, int c) const {
        auto* item = page->info->itemAtPosition(r, c);
        return item ? qobject_cast<QLabel*>(item->widget())->text() : QString();
    }
    zuvo::platform::FakeSystemQuery fake;
    std::unique_ptr<lumbrel_test::FakeWindow> win;
    std::unique_ptr<SystemMonitorPage> page;
};

TEST_F(MonitorPageTest, HiddenPageDropsSamples) {
    page->apply(full(50, 50));
    EXPECT_EQ(page->g_cpu->main_text(), QStringLiteral("\u2014"));
}

TEST_F(MonitorPageTest, GaugeTextsRoundHalfToEven) {
    page->show();
    auto s = full(12.5, 13.5);
    s.info = pellhand::Facts{{QStringLiteral("OS"), QStringLiteral("Linux")},
                             {QStringLiteral("Cores"), QStringLiteral("8 / 16 threads")}};
    s.disk = lumbrel::DiskFigures{62.5, 120.5, 476.5};
    page->apply(s);
    EXPECT_EQ(page->g_cpu->main_text(), QStringLiteral("12%"));
    EXPECT_EQ(page->g_cpu->sub_text(), QStringLiteral("8 cores"));
    EXPECT_EQ(page->g_ram->main_text(), QStringLiteral("14%"));
    EXPECT_EQ(page->g_ram->sub_text(), QStringLiteral("6.0 / 15.9 GB"));  // 6.05 and 15.95 lie just below the half
    EXPECT_EQ(page->g_disk->main_text(), QStringLiteral("62%"));
    EXPECT_EQ(page->g_disk->sub_text(), QStringLiteral("120 / 476 GB"));
    EXPECT_EQ(page->c_perf->legend_texts(), (QStringList{QStringLiteral("CPU  12%"), QStringLiteral("Memory  14%")}));

    const struct { const char* cores; const char* sub; } cores[] = {
        {"8", "8 cores"}, {"8/16", "8/16 cores"}, {"", ""}};
    for (const auto& c : cores) {
        auto t = full(1, 1);
        t.info = pellhand::Facts{{QStringLiteral("Cores"), QString::fromUtf8(c.cores)}};
        page->apply(t);
        EXPECT_EQ(page->g_cpu->sub_text(), QString::fromUtf8(c.sub)) << c.cores;
    }
    page->apply(full(1, 1));  // no info: the sub-line clears
    EXPECT_EQ(page->g_cpu->sub_text(), QString());

    Sample ram_only;
    ram_only.ram = 99;
    page->apply(ram_only);
    EXPECT_EQ(page->g_ram->main_text(), QStringLiteral("1%"));
}

TEST_F(MonitorPageTest, BatteryChipAndNetwork) {
    page->show();
    const struct { double p; bool plugged; QString colour; const char* sub; } bats[] = {
        {30, false, skelda::T.red, "On battery"}, {31, false, skelda::T.green, "On battery"},
        {5, true, skelda::T.green, "Charging \u26A1"}};
    for (const auto& b : bats) {
        Sample s;
        s.has_bat = true;
        s.bat = lumbrel::BatteryFigures{b.p, b.plugged};
        page->apply(s);
        EXPECT_EQ(page->g_bat->color(), QColor(b.colour)) << b.p;
        EXPECT_EQ(page->g_bat->sub_text(), QString::fromUtf8(b.sub));
    }
    Sample none;
    none.has_bat = true;
    page->apply(none);
    EXPECT_EQ(page->g_bat->main_text(), QStringLiteral("n/a"));
    EXPECT_EQ(page->g_bat->sub_text(), QStringLiteral("Desktop PC"));
    EXPECT_EQ(page->g_bat->color(), QColor(skelda::T.dim));
    EXPECT_DOUBLE_EQ(page->g_bat->value(), 0.0);

    Sample up;
    up.uptime = 90061;
    up.nproc = 312;
    up.net = std::make_pair(1536.0, 20.0);
    page->apply(up);
    EXPECT_EQ(page->chip->text(), QStringLiteral("Uptime 1d 1h 1m  \u00B7  312 processes"));
    EXPECT_EQ(page->c_net->legend_texts()[0], QStringLiteral("Download  1.5 MB/s"));
    up.nproc.reset();
    page->apply(up);
    EXPECT_EQ(page->chip->text(), QStringLiteral("Uptime 1d 1h 1m  \u00B7  ? processes"));
}

TEST_F(MonitorPageTest, InfoGridFilledOnce) {
    page->show();
    Sample s;
    s.info = pellhand::Facts{{QStringLiteral("OS"), QStringLiteral("Linux")}, {QStringLiteral("Uptime"), QStringLiteral("x")},
                             {QStringLiteral("Host"), QStringLiteral("box")}, {QStringLiteral("CPU"), QStringLiteral("i7")},
                             {QStringLiteral("RAM"), QStringLiteral("16 GB")}, {QStringLiteral("Disk"), QStringLiteral("1 TB")}};
    page->apply(s);
    EXPECT_TRUE(page->info_shown);
    EXPECT_EQ(info_at(0, 0), QStringLiteral("OS"));
    EXPECT_EQ(info_at(0, 1), QStringLiteral("Linux"));
    EXPECT_EQ(info_at(2, 0), QStringLiteral("CPU"));
    EXPECT_EQ(info_at(0, 2), QStringLiteral("RAM"));
    EXPECT_EQ(info_at(1, 3), QStringLiteral("1 TB"));
    EXPECT_EQ(page->info->count(), 10);
    s.info = pellhand::Facts{{QStringLiteral("OS"), QStringLiteral("Other")}};
    page->apply(s);
    EXPECT_EQ(info_at(0, 1), QStringLiteral("Linux"));

    Sample p;
    p.procs = std::vector<pellhand::ProcRow>{{7, QStringLiteral("editor"), 3.0, 10.0}};
    page->apply(p);
    EXPECT_EQ(page->procs->tree()->topLevelItemCount(), 1);
}

TEST_F(MonitorPageTest, ReflowByWidth) {
    page->show();
    const struct { int w; int cols; QBoxLayout::Direction dir; } widths[] = {
        {1200, 4, QBoxLayout::LeftToRight}, {1000, 4, QBoxLayout::LeftToRight}, {999, 4, QBoxLayout::TopToBottom},
        {880, 4, QBoxLayout::TopToBottom}, {879, 2, QBoxLayout::TopToBottom}, {1100, 4, QBoxLayout::LeftToRight}};
    for (const auto& c : widths) {
        page->resize(c.w, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->cols, c.cols) << c.w;
        EXPECT_EQ(page->charts->direction(), c.dir) << c.w;
    }
    page->resize(879, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->tiles->itemAtPosition(1, 0)->widget(), page->cards[2]);
}

TEST_F(MonitorPageTest, SamplesOnlyWhileShown) {
    fake.failing.clear();
    fake.cpu = 40;
    fake.mem.total = 8ull << 30;
    fake.mem.used = 2ull << 30;
    fake.mem.percent = 25;
    fake.boot = 0;
    page->show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return page->g_cpu->main_text() == QStringLiteral("40%"); }));
    EXPECT_TRUE(page->chip->text().startsWith(QStringLiteral("Uptime ")));
    EXPECT_TRUE(page->sampler->running());
    page->hide();
    EXPECT_FALSE(page->sampler->running());
}

}  // namespace
