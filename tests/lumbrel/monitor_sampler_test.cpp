// The monitor's sampler against a scripted machine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <vector>

#include "lumbrel/sys_sampler.h"
#include "zuvo/clock.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/thread_wakes.h"
#include "zuvo_test/wait.h"

namespace {

using zuvo::platform::FakeSystemQuery;
using zuvo::test::wait_until;

class FixedClock : public zuvo::Clock {
public:
    double wall() const override { return 5000.5; }
};

class SamplerTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        fake.cpu = 37.5;
        fake.mem.total = 8ull << 30;
        fake.mem.used = 3ull << 30;
        fake.mem.available = 5ull << 30;
        fake.mem.percent = 37.5;
        fake.disk.total = 100ull << 30;
        fake.disk.used = 25ull << 30;
        fake.disk.free = 75ull << 30;
        fake.disk.percent = 25.0;
        fake.boot = 1000.0;
        zuvo::platform::ProcessInfo p;
        p.pid = 42;
        p.name = QStringLiteral("editor");
        p.rss = 64ull << 20;
        p.start_key = 7;
        fake.procs = {p};
        fake.facts.physical = 2;
        fake.facts.logical = 4;
        zuvo::platform::set_system_query(&fake);
        zuvo::set_clock(&clock);
        saved = lumbrel::sampler_timing();
        lumbrel::sampler_timing() = {2};
    }
    void TearDown() override {
        sampler.reset();
        lumbrel::sampler_timing() = saved;
        zuvo::set_clock(nullptr);
        zuvo::platform::set_system_query(nullptr);
        HomeTest::TearDown();
    }
    void make() {
        sampler = std::make_unique<lumbrel::SysSampler>();
        QObject::connect(sampler.get(), &lumbrel::SysSampler::data, &receiver,
                         [this](const lumbrel::Sample& s) { samples.push_back(s); });
    }
    bool collect(size_t n) { return wait_until([&] { return samples.size() >= n; }); }

    FakeSystemQuery fake;
    FixedClock clock;
    lumbrel::SamplerTiming saved;
    QObject receiver;
    std::unique_ptr<lumbrel::SysSampler> sampler;
    std::vector<lumbrel::Sample> samples;
};

TEST_F(SamplerTest, FiguresAndTheTickPattern) {
    make();
    sampler->start();
    sampler->start();  // already running: no second thread
    ASSERT_TRUE(collect(13));
    sampler->stop();

    const auto& first = samples[0];
    ASSERT_TRUE(first.cpu && first.ram && first.ram_used && first.ram_total);
    EXPECT_DOUBLE_EQ(*first.cpu, 37.5);
    EXPECT_DOUBLE_EQ(*first.ram, 37.5);
    EXPECT_DOUBLE_EQ(*first.ram_used, 3.0);
    EXPECT_DOUBLE_EQ(*first.ram_total, 8.0);
    ASSERT_TRUE(first.net);
    EXPECT_TRUE(first.has_bat);
    EXPECT_FALSE(first.bat);  // no battery: present, empty
    ASSERT_TRUE(first.disk);
    EXPECT_DOUBLE_EQ(first.disk->percent, 25.0);
    EXPECT_DOUBLE_EQ(first.disk->used_gb, 25.0);
    EXPECT_DOUBLE_EQ(first.disk->total_gb, 100.0);
    ASSERT_TRUE(first.uptime);
    EXPECT_DOUBLE_EQ(*first.uptime, 4000.5);
    EXPECT_EQ(first.nproc, 1);
    ASSERT_TRUE(first.procs);
    ASSERT_EQ(first.procs->size(), 1u);
    EXPECT_EQ((*first.procs)[0].pid, 42);
    EXPECT_EQ(fake.disk_paths.front(), QStringLiteral("/"));

    for (size_t tick = 0; tick < 13; ++tick) {
        const auto& s = samples[tick];
        SCOPED_TRACE(tick);
        EXPECT_TRUE(s.cpu && s.net && s.has_bat && s.info);
        EXPECT_EQ(bool(s.disk), tick % 4 == 0);
        EXPECT_EQ(bool(s.uptime), tick % 4 == 0);
        EXPECT_EQ(bool(s.nproc), tick % 4 == 0);
        EXPECT_EQ(bool(s.procs), tick % 3 == 0);
    }
    // Four threads of a second could have doubled the count; one keeps order.
    ASSERT_TRUE(wait_until([&] { return !sampler->running(); }));
}

TEST_F(SamplerTest, BatteryWithUnknownPlugCountsAsUnplugged) {
    zuvo::platform::BatteryStatus b;
    b.percent = 81.0;
    fake.bat = b;
    make();
    sampler->start();
    ASSERT_TRUE(collect(1));
    sampler->stop();
    ASSERT_TRUE(samples[0].has_bat && samples[0].bat);
    EXPECT_DOUBLE_EQ(samples[0].bat->percent, 81.0);
    EXPECT_FALSE(samples[0].bat->plugged);
}

TEST_F(SamplerTest, FailingNetworkKeepsOnlyTheFirstFourAndTheTickCount) {
    fake.failing.insert(QStringLiteral("net_counters"));
    make();
    sampler->start();
    ASSERT_TRUE(collect(3));
    sampler->stop();
    for (const auto& s : samples) {
        EXPECT_TRUE(s.cpu && s.ram && s.ram_used && s.ram_total);
        EXPECT_FALSE(s.net || s.has_bat || s.disk || s.uptime || s.nproc || s.procs || s.info);
    }
    EXPECT_EQ(fake.calls(QStringLiteral("disk_usage")), 0);
}

TEST_F(SamplerTest, FailingMemoryDropsCpuToo) {
    fake.failing.insert(QStringLiteral("memory"));
    make();
    sampler->start();
    ASSERT_TRUE(collect(2));
    sampler->stop();
    EXPECT_FALSE(samples[0].cpu || samples[0].ram);
}

TEST_F(SamplerTest, RestartBeginsWithAFullSampleAndKeepsTheFacts) {
    make();
    sampler->start();
    ASSERT_TRUE(collect(2));
    sampler->stop();
    ASSERT_TRUE(wait_until([&] {
        const size_t n = samples.size();
        QThread::msleep(20);
        QCoreApplication::processEvents();
        return samples.size() == n;
    }));
    const int cpu_facts_calls = fake.calls(QStringLiteral("cpu_facts"));
    const size_t before = samples.size();
    sampler->start();
    ASSERT_TRUE(collect(before + 2));
    sampler->stop();
    EXPECT_TRUE(samples[before].disk && samples[before].procs);
    EXPECT_FALSE(samples[before + 1].disk);
    EXPECT_EQ(fake.calls(QStringLiteral("cpu_facts")), cpu_facts_calls);  // facts not fetched again
    ASSERT_TRUE(samples[before].info);
}

TEST_F(SamplerTest, StopEndsDeliveryAndDestructionIsSafe) {
    lumbrel::sampler_timing() = {100};
    make();
    sampler->start();
    ASSERT_TRUE(collect(1));
    sampler->stop();
    sampler->start();  // quick restart: the earlier thread must not keep sampling too
    sampler->stop();
    // Both threads have ended: what they sent is all there will be.
    ASSERT_TRUE(wait_until([] { return zuvo::test::threads_named("zuvo-sysmon").empty(); }));
    const size_t n = samples.size();
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(samples.size(), n);
    sampler->start();
    sampler.reset();  // destroyed while running: joins, nothing delivered afterwards
    QCoreApplication::processEvents();
}

// The pause is one sleep, not a poll; a stop ends it at once and the thread with it.
TEST_F(SamplerTest, ThePauseSleepsUntilItsEndOrAStop) {
    lumbrel::sampler_timing() = {60000};
    make();
    sampler->start();
    ASSERT_TRUE(collect(1));
    QThread::msleep(50);  // delivered, now in its pause
    const long before = zuvo::test::thread_switches("zuvo-sysmon");
    ASSERT_GE(before, 0);
    QThread::msleep(600);
    EXPECT_LE(zuvo::test::thread_switches("zuvo-sysmon") - before, 1);
    sampler->stop();
    // Gone well before its minute-long pause would end.
    EXPECT_TRUE(wait_until([] { return zuvo::test::thread_switches("zuvo-sysmon") < 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(samples.size(), 1u);
}

}  // namespace
