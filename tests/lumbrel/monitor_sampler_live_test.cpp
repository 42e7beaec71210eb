// The monitor's sampler on this machine: its figures against what /proc, /sys and statvfs say.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <vector>

#include "lumbrel/sys_sampler.h"
#include "zuvo/system_query.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

constexpr double kGiB = 1073741824.0;

QByteArray slurp(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::map<QByteArray, double> meminfo_kb() {
    std::map<QByteArray, double> kb;
    for (const QByteArray& line : slurp("/proc/meminfo").split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0) kb[line.left(colon)] = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble();
    }
    return kb;
}

int proc_count() {
    int n = 0;
    for (const QString& e : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool num = false;
        e.toLongLong(&num);
        n += num;
    }
    return n;
}

bool has_battery() {
    for (const QString& e : QDir("/sys/class/power_supply").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        if (slurp("/sys/class/power_supply/" + e + "/type").trimmed() == "Battery") return true;
    return false;
}

// Name and resident memory of a process that has run for a while (memory of a starting one
// moves too fast to compare); an empty name for a young or ended one.
struct KernelRow {
    QByteArray comm;
    double rss_mb = -1;
};
KernelRow read_row(qint64 pid, double uptime) {
    const QByteArray stat = slurp(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double started = f.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    if (stat.isEmpty() || uptime - started < 5.0) return {};
    KernelRow r;
    r.comm = slurp(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
    const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto m = rss.match(QString::fromLatin1(slurp(QStringLiteral("/proc/%1/status").arg(pid))));
    if (m.hasMatch()) r.rss_mb = m.captured(1).toDouble() / 1024.0;
    return r;
}

class LiveSampler : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::platform::set_system_query(nullptr);
        saved = lumbrel::sampler_timing();
        lumbrel::sampler_timing() = {50};
    }
    void TearDown() override {
        sampler.reset();
        lumbrel::sampler_timing() = saved;
        HomeTest::TearDown();
    }
    lumbrel::SamplerTiming saved;
    std::unique_ptr<lumbrel::SysSampler> sampler;
};

TEST_F(LiveSampler, FiguresMatchTheKernel) {
    std::vector<lumbrel::Sample> samples;
    // The kernel's figures, read as the first sample arrives, so that they have had little
    // time to move.
    std::map<QByteArray, double> kb;
    double up = 0;
    int n = 0;
    std::map<qint64, KernelRow> kernel_rows;
    QObject receiver;
    sampler = std::make_unique<lumbrel::SysSampler>();
    QObject::connect(sampler.get(), &lumbrel::SysSampler::data, &receiver, [&](const lumbrel::Sample& s) {
        if (samples.empty()) {
            kb = meminfo_kb();
            up = slurp("/proc/uptime").split(' ').value(0).toDouble();
            n = proc_count();
            if (s.procs)
                for (const auto& row : *s.procs) kernel_rows[row.pid] = read_row(row.pid, up);
        }
        samples.push_back(s);
    });
    sampler->start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return samples.size() >= 4; }, 20000));
    sampler->stop();

    const lumbrel::Sample& s = samples[0];
    ASSERT_TRUE(s.cpu && s.ram && s.ram_used && s.ram_total && s.net && s.has_bat && s.disk && s.uptime && s.nproc &&
                s.procs && s.info);

    // Memory: the total exactly, use within what a busy machine moves in a moment.
    const double total = kb.at("MemTotal") * 1024.0;
    EXPECT_DOUBLE_EQ(*s.ram_total, total / kGiB);
    const double avail = kb.count("MemAvailable") ? kb.at("MemAvailable") * 1024.0 : kb.at("MemFree") * 1024.0;
    EXPECT_NEAR(*s.ram, (total - avail) / total * 100.0, 5.0);
    EXPECT_NEAR(*s.ram_used, (total - avail) / kGiB, 0.05 * total / kGiB);
    EXPECT_NEAR(*s.ram, *s.ram_used / *s.ram_total * 100.0, 1e-9);  // one reading gives all three

    // Disk of the root file system, in units of 2^30 bytes.
    struct statvfs st {};
    ASSERT_EQ(statvfs("/", &st), 0);
    const double unit = st.f_frsize ? double(st.f_frsize) : double(st.f_bsize);
    EXPECT_DOUBLE_EQ(s.disk->total_gb, double(st.f_blocks) * unit / kGiB);
    const double used = double(st.f_blocks - st.f_bfree) * unit;
    EXPECT_NEAR(s.disk->used_gb, used / kGiB, 1.0);
    EXPECT_NEAR(s.disk->percent, used / (used + double(st.f_bavail) * unit) * 100.0, 1.0);

    // Uptime against /proc/uptime; processes against the /proc entries.
    EXPECT_NEAR(*s.uptime, up, 3.0);
    EXPECT_NEAR(*s.nproc, n, std::max(20.0, n * 0.2));

    for (const auto& t : samples) {
        ASSERT_TRUE(t.cpu && t.net);
        EXPECT_GE(*t.cpu, 0.0);
        EXPECT_LE(*t.cpu, 100.0);
        EXPECT_GE(t.net->first, 0.0);
        EXPECT_GE(t.net->second, 0.0);
        EXPECT_EQ(bool(t.bat), has_battery());
    }

    // Process rows: busiest first, names and memory as the kernel has them.
    ASSERT_FALSE(s.procs->empty());
    EXPECT_LE(s.procs->size(), 60u);
    int checked = 0;
    for (size_t i = 0; i < s.procs->size(); ++i) {
        const auto& row = (*s.procs)[i];
        if (i > 0) {
            EXPECT_GE((*s.procs)[i - 1].cpu, row.cpu);
        }
        EXPECT_GE(row.cpu, 0.0);
        const KernelRow& k = kernel_rows[row.pid];
        if (k.comm.isEmpty()) continue;  // young or ended
        const QString comm = QString::fromUtf8(k.comm);
        EXPECT_TRUE(row.name.startsWith(comm.left(15)) || comm.startsWith(row.name.left(15)))
            << row.pid << " " << row.name.toStdString() << " vs " << k.comm.toStdString();
        if (k.rss_mb >= 0) {
            EXPECT_NEAR(row.mem_mb, k.rss_mb, std::max(8.0, row.mem_mb * 0.2)) << row.pid;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);

    // Facts: the core count leads "Cores", the threads match the processors the kernel lists.
    int processors = 0;
    for (const QByteArray& line : slurp("/proc/cpuinfo").split('\n')) processors += line.startsWith("processor");
    QString cores;
    for (const auto& [label, text] : *s.info)
        if (label == "Cores") cores = text;
    const auto m = QRegularExpression(QStringLiteral("^(\\d+) / (\\d+) threads$")).match(cores);
    ASSERT_TRUE(m.hasMatch()) << cores.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 1);
    EXPECT_LE(m.captured(1).toInt(), processors);
    EXPECT_EQ(m.captured(2).toInt(), processors);
}

}  // namespace
