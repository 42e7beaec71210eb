#include <QHBoxLayout>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

#include "skelda/home_gauges.h"
#include "skelda/home_stats.h"
#include "skelda/style.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/temp_home.h"

using namespace skelda;
using zuvo::platform::BatteryStatus;
using zuvo::platform::FakeSystemQuery;

namespace {

class StatsCardTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        q.cpu = 12.7;
        q.mem.percent = 63.2;
        q.disk.percent = 81.9;
        q.bat = BatteryStatus{57.6, true, std::nullopt};
        zuvo::platform::set_system_query(&q);
    }
    void TearDown() override {
        zuvo::platform::set_system_query(nullptr);
        HomeTest::TearDown();
    }
    static std::vector<int> values(const StatsCard& c) {
        return {c.cpu->value, c.ram->value, c.disk->value, c.bat->value};
    }
    FakeSystemQuery q;
};

}  // namespace

TEST_F(StatsCardTest, FirstRefreshHappensInTheConstructor) {
    StatsCard card;
    EXPECT_EQ(values(card), (std::vector<int>{12, 63, 81, 57}));
    for (const char* name : {"cpu_percent", "memory", "disk_usage", "battery"}) EXPECT_EQ(q.calls(name), 1) << name;
    ASSERT_EQ(q.disk_paths.size(), 1u);
    EXPECT_EQ(q.disk_paths[0], "/");

    EXPECT_EQ(card.objectName(), "stats");
    EXPECT_EQ(card.styleSheet(), _card_style("stats"));
    EXPECT_EQ(card.minimumHeight(), 134);
    EXPECT_EQ(card.maximumHeight(), 134);
    auto* lay = qobject_cast<QHBoxLayout*>(card.layout());
    ASSERT_TRUE(lay);
    EXPECT_EQ(lay->contentsMargins(), QMargins(14, 12, 14, 8));
    EXPECT_EQ(lay->spacing(), 2);
    ASSERT_EQ(lay->count(), 4);
    const QWidget* order[] = {card.cpu, card.ram, card.disk, card.bat};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lay->itemAt(i)->widget(), order[i]);
        EXPECT_EQ(lay->stretch(i), 1);
    }
    EXPECT_EQ(card.cpu->label, "CPU");
    EXPECT_EQ(card.ram->label, "RAM");
    EXPECT_EQ(card.disk->label, "Storage");
    EXPECT_EQ(card.cpu->color, QColor("#2A8BE8"));
    EXPECT_EQ(card.ram->color, QColor("#27B5E6"));
    EXPECT_EQ(card.disk->color, QColor("#F43B4E"));

    const auto timers = card.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 2000);
    EXPECT_FALSE(timers[0]->isActive());  // runs only while the card is shown
    card.show();
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_FALSE(timers[0]->isSingleShot());
    card.hide();
    EXPECT_FALSE(timers[0]->isActive());
}

TEST_F(StatsCardTest, NoBatteryShowsFullAndOverfullDiskIsCapped) {
    q.bat.reset();
    q.disk.percent = 104.5;
    StatsCard card;
    EXPECT_EQ(card.bat->value, 100);
    EXPECT_EQ(card.disk->value, 100);
}

TEST_F(StatsCardTest, AFailureEndsTheRoundAtTheFailingStep) {
    StatsCard card;
    q.cpu = 90;
    q.mem.percent = 20;
    q.disk.percent = 30;
    q.bat = BatteryStatus{40, false, 600.0};

    struct Case {
        const char* failing;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"cpu_percent", {12, 63, 81, 57}},  // nothing changes
        {"memory", {90, 63, 81, 57}},
        {"disk_usage", {90, 20, 81, 57}},
        {"battery", {90, 20, 30, 57}},
    };
    for (const Case& c : cases) {
        StatsCard fresh;
        fresh.cpu->set_value(12);
        fresh.ram->set_value(63);
        fresh.disk->set_value(81);
        fresh.bat->set_value(57);
        q.failing = {c.failing};
        EXPECT_NO_THROW(fresh.refresh());
        EXPECT_EQ(values(fresh), c.shown) << c.failing;
        q.failing.clear();
    }
    // A figure that is not a number stops the round too; the next one starts over.
    q.mem.percent = std::numeric_limits<double>::quiet_NaN();
    card.refresh();
    EXPECT_EQ(values(card), (std::vector<int>{90, 63, 81, 57}));
    q.mem.percent = 21;
    card.refresh();
    EXPECT_EQ(values(card), (std::vector<int>{90, 21, 30, 40}));
}

TEST_F(StatsCardTest, UnreadableMachineLeavesZeros) {
    q.failing = {"cpu_percent"};
    StatsCard card;
    EXPECT_EQ(values(card), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(q.calls("memory"), 0);
}
