// Network and process samplers, system facts and ending processes.
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using namespace pellhand;
using pellhand_test::PellhandTest;
using zuvo::platform::ProcessInfo;

namespace {
ProcessInfo proc(qint64 pid, const char* name, double cpu_s, quint64 rss_mb, quint64 key = 1,
                 double start = 1699999000.0, bool kernel = false) {
    return ProcessInfo{pid, QString::fromLatin1(name), cpu_s, rss_mb * 1048576, key, start, kernel};
}
}  // namespace

class Measure : public PellhandTest {};

TEST_F(Measure, NetRatesInKilobytesPerSecond) {
    NetSampler net;
    query.net = {10000, 5000};
    EXPECT_EQ(net.sample(), (std::pair<double, double>{0.0, 0.0})) << "first sample has no interval";
    clock.mono_now += 2.0;
    query.net = {10000 + 4096, 5000 + 1024};
    EXPECT_EQ(net.sample(), (std::pair<double, double>{2.0, 0.5}));
    clock.mono_now += 1.0;
    query.net = {100, 5000 + 1024 + 2048};  // download counter went back: an interface left
    EXPECT_EQ(net.sample(), (std::pair<double, double>{0.0, 2.0}));
    query.failing.insert(QStringLiteral("net_counters"));
    EXPECT_THROW(net.sample(), zuvo::platform::SystemQueryError);
}

TEST_F(Measure, TopProcessesByCpuSincePreviousCall) {
    query.facts.logical = 4;
    clock.wall_now = 1700000000.0;
    query.procs = {
        proc(10, "idle", 0.0, 50),
        proc(11, "busy", 400.0, 10),       // 400 s over 1000 s of life on 4 threads: 10%
        proc(12, "browser", 100.0, 900),   // 2.5%
        proc(2, "kworker", 900.0, 0, 1, 1699999000.0, true),
        proc(13, "fresh", 0.5, 5, 1, 1700000000.0),  // younger than a second counts as one second
    };
    std::vector<ProcRow> rows = ProcSampler().top(60);
    ASSERT_EQ(rows.size(), 4u) << "kernel threads are not listed";
    EXPECT_EQ(rows[0].name, QStringLiteral("fresh"));
    EXPECT_DOUBLE_EQ(rows[0].cpu, 12.5);
    EXPECT_EQ(rows[1].pid, 11);
    EXPECT_NEAR(rows[1].cpu, 10.0, 1e-9);
    EXPECT_NEAR(rows[2].cpu, 2.5, 1e-9);
    EXPECT_DOUBLE_EQ(rows[2].mem_mb, 900.0);
    EXPECT_EQ(rows[3].name, QStringLiteral("idle"));

    ProcSampler sampler;
    sampler.top(60);
    clock.mono_now += 2.0;
    clock.wall_now += 2.0;
    query.procs = {
        proc(10, "idle", 0.0, 50),
        proc(11, "busy", 400.0 + 4.0, 10),  // 4 s over 2 s on 4 threads: 50%
        proc(12, "browser", 100.0 + 0.8, 900),
        proc(13, "reused id", 0.0, 700, 2, 1700000001.0),  // a new process with an old id
    };
    rows = sampler.top(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].pid, 11);
    EXPECT_NEAR(rows[0].cpu, 50.0, 1e-9);
    EXPECT_NEAR(rows[1].cpu, 10.0, 1e-9);
    EXPECT_EQ(rows[2].name, QStringLiteral("reused id")) << "equal CPU: more memory first";
    EXPECT_DOUBLE_EQ(rows[2].cpu, 0.0);
    EXPECT_TRUE(sampler.top(0).empty());

    query.failing.insert(QStringLiteral("processes"));
    EXPECT_THROW(sampler.top(60), zuvo::platform::SystemQueryError);
}

TEST_F(Measure, SysInfoLabelsInOrder) {
    query.facts = {4, 8, QStringLiteral("Ryzen 7"), 3000.0};
    query.mem.total = 16ull * 1073741824;
    query.disk.total = 512ull * 1073741824;
    Facts facts = sys_info();
    QStringList labels;
    for (const auto& f : facts) labels << f.first;
    EXPECT_EQ(labels, (QStringList{"OS", "Kernel", "Host", "CPU", "Cores", "Architecture", "RAM", "Disk"}));
    EXPECT_EQ(facts[3].second, QStringLiteral("Ryzen 7"));
    EXPECT_EQ(facts[4].second, QStringLiteral("4 / 8 threads"));
    EXPECT_EQ(facts[6].second, QStringLiteral("16.0 GB"));
    EXPECT_EQ(facts[7].second, QStringLiteral("512.0 GB"));

    query.failing.insert(QStringLiteral("disk_usage"));
    query.facts.model.clear();
    labels.clear();
    for (const auto& f : sys_info()) labels << f.first;
    EXPECT_EQ(labels, (QStringList{"OS", "Kernel", "Host", "Cores", "Architecture", "RAM"}));
    query.failing.insert(QStringLiteral("cpu_facts"));
    EXPECT_THROW(sys_info(), zuvo::platform::SystemQueryError);
}

TEST_F(Measure, KillChecksTheProcessIsStillTheListedOne) {
    query.procs = {proc(300, "editor", 1.0, 10, 555)};
    ProcSampler().top(60);  // the table saw pid 300 as start 555

    ActionResult r = kill_process(300);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("editor (PID 300) band kar diya"));
    ASSERT_EQ(query.ended.size(), 1u);
    EXPECT_EQ(query.ended[0].start_key, 555u);

    // The listed process ended and its id went to another one.
    query.procs = {proc(300, "bank-app", 1.0, 10, 777)};
    r = kill_process(300);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("PID 300 ab kisi aur process ka hai — list dobara dekho"));
    EXPECT_EQ(query.ended.size(), 1u);

    query.procs.clear();
    r = kill_process(300);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Process 300 ab chal nahi raha"));

    for (qint64 bad : {qint64(0), qint64(-1)}) EXPECT_FALSE(kill_process(bad).ok);
    EXPECT_EQ(query.calls(QStringLiteral("end_process")), 1);

    query.procs = {proc(400, "system", 0.0, 1, 9)};
    query.end_answer = {false, QStringLiteral("denied")};
    r = kill_process(400);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("system (PID 400) ko band karne ki permission nahi hai"));
}

TEST_F(Measure, KillsARealChildSleep) {
    use_live_query();
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();

    // Listed by a real process scan, then ended from the pool as the monitor page does.
    const std::vector<ProcRow> rows = ProcSampler().top(100000);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const ProcRow& r) {
        return r.pid == pid && r.name == QLatin1String("sleep");
    }));
    std::atomic<bool> done{false};
    ActionResult result;
    submit([&] {
        result = kill_process(pid);
        done = true;
    });
    ASSERT_TRUE(zuvo::test::wait_until([&] { return done.load(); }));
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.message, QStringLiteral("sleep (PID %1) band kar diya").arg(pid));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return child.state() == QProcess::NotRunning; }));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(kill_process(pid).ok);
}

TEST_F(Measure, LiveSamplersAndFacts) {
    use_live_query();
    ProcSampler procs;
    const std::vector<ProcRow> rows = procs.top(100000);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ProcRow& r) {
        return r.pid == getpid() && r.name == QLatin1String("test_pellhand") && r.mem_mb > 0;
    }));
    for (const ProcRow& r : rows) {
        EXPECT_GE(r.cpu, 0.0);
        EXPECT_LE(r.cpu, 100.0);
    }
    EXPECT_LE(procs.top(5).size(), 5u);

    NetSampler net;
    net.sample();
    clock.mono_now += 1.0;
    const auto [down, up] = net.sample();
    EXPECT_GE(down, 0.0);
    EXPECT_GE(up, 0.0);

    const Facts facts = sys_info();
    const auto cores = std::find_if(facts.begin(), facts.end(), [](const auto& f) { return f.first == "Cores"; });
    ASSERT_NE(cores, facts.end());
    EXPECT_EQ(cores->second.section(QLatin1Char('/'), 1).trimmed(),
              QStringLiteral("%1 threads").arg(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST_F(Measure, PoolJobsThatThrowAreCaughtAndLogged) {
    zuvo::test::LogCapture log;
    std::atomic<int> ran{0};
    submit([] { throw std::runtime_error("boom"); });
    submit([&] { ++ran; });
    EXPECT_TRUE(zuvo::test::wait_until([&] { return ran.load() == 1 && log.contains(QStringLiteral("job failed: boom")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("[PELLHAND]")));
    EXPECT_GE(EXEC().maxThreadCount(), 4);
}
