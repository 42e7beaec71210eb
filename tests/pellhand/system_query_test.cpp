// The Linux system query: parsing against fixture folders, figures against the live /proc,
// and ending a real child process.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace zuvo::platform;

namespace {

class Fixture {
public:
    Fixture() { QDir(dir_.path()).mkpath(QStringLiteral("proc")); }
    QString proc() const { return dir_.path() + QStringLiteral("/proc"); }
    QString sys() const { return dir_.path() + QStringLiteral("/sys"); }
    void write(const QString& rel, const QByteArray& data) const {
        const QString p = dir_.path() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    void supply(const QString& name, const std::map<QString, QByteArray>& files) const {
        for (const auto& [file, value] : files)
            write(QStringLiteral("sys/class/power_supply/") + name + QLatin1Char('/') + file, value + "\n");
    }

private:
    QTemporaryDir dir_;
};

QByteArray stat_line(const QByteArray& cpu) {
    return "cpu  " + cpu + "\ncpu0 1 2 3 4\nintr 5\nbtime 1700000000\nprocesses 99\n";
}

}  // namespace

TEST(SystemQuery, CpuPercentComesFromTheStatDelta) {
    Fixture fx;
    // user nice system idle iowait irq softirq steal guest guest_nice
    fx.write("proc/stat", stat_line("100 0 100 700 100 0 0 0 50 0"));
    LinuxSystemQuery q(fx.proc(), fx.sys());
    // +150 busy (user 100, system 50), +50 idle, +0 iowait; guest is part of user already.
    fx.write("proc/stat", stat_line("200 0 150 750 100 0 0 0 90 0"));
    EXPECT_DOUBLE_EQ(q.cpu_percent(), 75.0);
    // Nothing moved: 0, not a division by zero.
    EXPECT_DOUBLE_EQ(q.cpu_percent(), 0.0);
    fx.write("proc/stat", stat_line("200 0 150 750 200 0 0 0 90 0"));  // only iowait
    EXPECT_DOUBLE_EQ(q.cpu_percent(), 0.0);
    EXPECT_DOUBLE_EQ(q.boot_time(), 1700000000.0);
    fx.write("proc/stat", "garbage\n");
    EXPECT_THROW(q.cpu_percent(), SystemQueryError);
    EXPECT_THROW(q.boot_time(), SystemQueryError);
}

TEST(SystemQuery, MemoryPrefersAvailableAndFallsBackOnOlderKernels) {
    Fixture fx;
    fx.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:  1000000 kB\nMemAvailable:   4000000 kB\n"
                             "Buffers: 500000 kB\nCached:  2000000 kB\n");
    LinuxSystemQuery q(fx.proc(), fx.sys());
    MemoryStatus m = q.memory();
    EXPECT_EQ(m.total, 16000000ull * 1024);
    EXPECT_EQ(m.available, 4000000ull * 1024);
    EXPECT_EQ(m.used, 12000000ull * 1024);
    EXPECT_DOUBLE_EQ(m.percent, 75.0);

    fx.write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 200 kB\nSReclaimable: 50 kB\n");
    m = q.memory();
    EXPECT_EQ(m.available, 400ull * 1024);
    EXPECT_DOUBLE_EQ(m.percent, 60.0);

    fx.write("proc/meminfo", "MemFree: 100 kB\n");
    EXPECT_THROW(q.memory(), SystemQueryError);
}

TEST(SystemQuery, NetCountersSkipLoopback) {
    Fixture fx;
    fx.write("proc/net/dev",
             "Inter-|   Receive                                                |  Transmit\n"
             " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
             "    lo: 9999999     100    0    0    0     0          0         0  9999999     100    0    0    0     0       0          0\n"
             "  eth0: 1000     10    0    0    0     0          0         0     300      3    0    0    0     0       0          0\n"
             "wlan0:24 1 0 0 0 0 0 0 76 1 0 0 0 0 0 0\n");
    LinuxSystemQuery q(fx.proc(), fx.sys());
    const NetCounters n = q.net_counters();
    EXPECT_EQ(n.bytes_recv, 1024u);
    EXPECT_EQ(n.bytes_sent, 376u);
}

TEST(SystemQuery, ProcessStatWithAwkwardNames) {
    Fixture fx;
    fx.write("proc/stat", stat_line("1 1 1 1 1 0 0 0 0 0"));
    const long tick = sysconf(_SC_CLK_TCK);
    const long page = sysconf(_SC_PAGESIZE);
    // Field 3 on: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
    // stime cutime cstime priority nice threads itrealvalue starttime vsize rss
    auto stat = [&](const QByteArray& comm, const QByteArray& state, unsigned flags, long utime, long stime,
                    long start, long rss) {
        return "42 (" + comm + ") " + state + " 1 42 42 0 -1 " + QByteArray::number(flags) +
               " 0 0 0 0 " + QByteArray::number(qlonglong(utime)) + " " +
               QByteArray::number(qlonglong(stime)) + " 0 0 20 0 1 0 " +
               QByteArray::number(qlonglong(start)) + " 1000 " + QByteArray::number(qlonglong(rss)) + " 0\n";
    };
    fx.write("proc/42/stat", stat("my (odd) name", "S", 0, 3 * tick, tick, 5 * tick, 256));
    fx.write("proc/7/stat", "7 (kworker/0:1) I 2 0 0 0 -1 2129984 0 0 0 0 9 9 0 0 20 0 1 0 30 0 0 0\n");
    fx.write("proc/8/stat", "8 (gone) Z 1 0 0 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 30 0 0 0\n");
    fx.write("proc/100/stat", stat("chromium-browse", "R", 0, tick, 0, tick, 1));
    fx.write("proc/100/cmdline", QByteArray("/usr/lib/chromium/chromium-browser\0--type=gpu\0", 46));
    fx.write("proc/self_not_a_pid/stat", "x");
    LinuxSystemQuery q(fx.proc(), fx.sys());

    const std::vector<qint64> pids = q.pids();
    EXPECT_EQ(pids, (std::vector<qint64>{7, 8, 42, 100}));

    const std::optional<ProcessInfo> p = q.process(42);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, QStringLiteral("my (odd) name"));
    EXPECT_DOUBLE_EQ(p->cpu_seconds, 4.0);
    EXPECT_EQ(p->rss, quint64(256 * page));
    EXPECT_EQ(p->start_key, quint64(5 * tick));
    EXPECT_DOUBLE_EQ(p->start_time, 1700000005.0);
    EXPECT_FALSE(p->kernel_thread);

    EXPECT_FALSE(q.process(8)) << "a zombie has already ended";
    EXPECT_FALSE(q.process(0));
    EXPECT_FALSE(q.process(12345));

    const std::vector<ProcessInfo> all = q.processes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].pid, 7);
    EXPECT_TRUE(all[0].kernel_thread);
    EXPECT_EQ(all[2].name, QStringLiteral("chromium-browser")) << "a cut-off name is completed";
}

TEST(SystemQuery, BatteryFromPowerSupplyFolder) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, std::map<QString, QByteArray>>> supplies;
        std::optional<double> percent;  // none: no battery
        std::optional<bool> plugged;
    };
    const std::vector<Case> cases = {
        {"no supplies at all", {}, std::nullopt, std::nullopt},
        {"mains only (desktop)", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, std::nullopt, std::nullopt},
        {"laptop on mains",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "57"}, {"status", "Charging"}}}},
         57.0, true},
        {"laptop on battery, energy figures win over capacity",
         {{"ADP1", {{"type", "Mains"}, {"online", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "50"}, {"energy_now", "30000000"},
                    {"energy_full", "40000000"}, {"power_now", "10000000"}, {"status", "Discharging"}}}},
         75.0, false},
        {"no mains entry: status tells",
         {{"BAT1", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Discharging"}}}}, 80.0, false},
        {"unknown plug state", {{"BAT0", {{"type", "Battery"}, {"capacity", "64"}, {"status", "Unknown"}}}},
         64.0, std::nullopt},
        {"a mouse battery is not the machine's",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}}}},
         std::nullopt, std::nullopt},
        {"two batteries are combined by energy",
         {{"BAT0", {{"type", "Battery"}, {"charge_now", "1000"}, {"charge_full", "4000"}, {"status", "Discharging"}}},
          {"BAT1", {{"type", "Battery"}, {"charge_now", "3000"}, {"charge_full", "4000"}, {"status", "Discharging"}}}},
         50.0, false},
        {"capacity above 100 is clipped", {{"BAT0", {{"type", "Battery"}, {"capacity", "103"}, {"status", "Full"}}}},
         100.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        QDir().mkpath(fx.sys() + QStringLiteral("/class/power_supply"));
        for (const auto& [name, files] : c.supplies) fx.supply(name, files);
        LinuxSystemQuery q(fx.proc(), fx.sys());
        const std::optional<BatteryStatus> b = q.battery();
        ASSERT_EQ(b.has_value(), c.percent.has_value());
        if (!b) continue;
        EXPECT_NEAR(b->percent, *c.percent, 1e-9);
        EXPECT_EQ(b->plugged, c.plugged);
    }
    Fixture fx;
    fx.supply("BAT0", {{"type", "Battery"}, {"energy_now", "30000000"}, {"energy_full", "40000000"},
                       {"power_now", "10000000"}, {"status", "Discharging"}});
    const std::optional<BatteryStatus> b = LinuxSystemQuery(fx.proc(), fx.sys()).battery();
    ASSERT_TRUE(b && b->seconds_left);
    EXPECT_DOUBLE_EQ(*b->seconds_left, 3.0 * 3600);
}

TEST(SystemQuery, CpuFactsCountCoresAndThreads) {
    Fixture fx;
    QByteArray info;
    for (int i = 0; i < 8; ++i)
        info += "processor\t: " + QByteArray::number(i) + "\nmodel name\t: Intel(R)  Core(TM) i7\n"
                "cpu MHz\t\t: 2400.000\nphysical id\t: 0\ncore id\t\t: " + QByteArray::number(i % 4) + "\n\n";
    fx.write("proc/cpuinfo", info);
    const CpuFacts c = LinuxSystemQuery(fx.proc(), fx.sys()).cpu_facts();
    EXPECT_EQ(c.logical, 8);
    EXPECT_EQ(c.physical, 4);
    EXPECT_EQ(c.model, QStringLiteral("Intel(R) Core(TM) i7"));
    EXPECT_DOUBLE_EQ(c.mhz, 2400.0);
}

// The live machine, checked against what /proc and statvfs say directly.
TEST(SystemQuery, LiveFiguresMatchTheKernel) {
    LinuxSystemQuery q;
    const MemoryStatus m = q.memory();
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const QByteArray first = meminfo.readLine().simplified();  // "MemTotal: N kB"
    EXPECT_EQ(m.total, first.split(' ').at(1).toULongLong() * 1024);
    EXPECT_GT(m.percent, 0.0);
    EXPECT_LE(m.percent, 100.0);

    struct statvfs st {};
    ASSERT_EQ(statvfs("/", &st), 0);
    const DiskStatus d = q.disk_usage(QStringLiteral("/"));
    EXPECT_EQ(d.total, quint64(st.f_blocks) * st.f_frsize);
    EXPECT_GE(d.percent, 0.0);
    EXPECT_LE(d.percent, 100.0);
    EXPECT_THROW(q.disk_usage(QStringLiteral("/no/such/place")), SystemQueryError);

    const double cpu = q.cpu_percent();
    EXPECT_GE(cpu, 0.0);
    EXPECT_LE(cpu, 100.0);
    EXPECT_LT(q.boot_time(), double(time(nullptr)));

    const std::vector<qint64> pids = q.pids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), qint64(getpid())), pids.end());
    const std::optional<ProcessInfo> self = q.process(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->name, QStringLiteral("test_pellhand"));
    EXPECT_GT(self->rss, 0u);
    EXPECT_EQ(q.process(getpid())->start_key, self->start_key);

    EXPECT_EQ(q.cpu_facts().logical, int(sysconf(_SC_NPROCESSORS_ONLN)));
    q.net_counters();  // readable
}

TEST(SystemQuery, EndsAChildButNeverAnotherProcessWithItsId) {
    LinuxSystemQuery q;
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const std::optional<ProcessInfo> p = q.process(pid);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, QStringLiteral("sleep"));

    // A stale identity (the id now belongs to someone else) ends nothing.
    EndOutcome o = q.end_process(pid, p->start_key + 1, 1000);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("replaced"));
    EXPECT_EQ(child.state(), QProcess::Running);

    o = q.end_process(pid, p->start_key, 1000);
    EXPECT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_TRUE(child.waitForFinished(3000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    o = q.end_process(pid, p->start_key, 100);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("gone"));

    for (qint64 bad : {qint64(0), qint64(-1), qint64(-2)}) {
        o = q.end_process(bad, 0, 100);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, QStringLiteral("invalid"));
    }
}

TEST(SystemQuery, FakeIsScriptedAndFailsOnRequest) {
    FakeSystemQuery fake;
    fake.cpu = 42.5;
    fake.procs = {ProcessInfo{5, QStringLiteral("a"), 1.0, 10, 77, 0.0, false}};
    set_system_query(&fake);
    EXPECT_DOUBLE_EQ(system_query().cpu_percent(), 42.5);
    EXPECT_EQ(system_query().pids(), std::vector<qint64>{5});
    EXPECT_EQ(system_query().process(5)->start_key, 77u);
    fake.failing.insert(QStringLiteral("memory"));
    EXPECT_THROW(system_query().memory(), SystemQueryError);
    EXPECT_EQ(fake.calls(QStringLiteral("memory")), 1);
    EXPECT_FALSE(system_query().battery());
    set_system_query(nullptr);
    EXPECT_NE(&system_query(), &fake);
}
