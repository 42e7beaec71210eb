// Network and process samplers, system facts, ending a process.
#include <QDir>
#include <QSysInfo>
#include <algorithm>
#include <mutex>

#include "internal.h"
#include "zuvo/clock.h"

namespace pellhand {

using detail::fail;
using detail::ok;
using zuvo::platform::system_query;

namespace detail {
namespace {
std::mutex scan_mutex;
std::map<qint64, quint64> scan;  // pid -> start key, from the latest process scan
}  // namespace

void remember_scan(const std::vector<zuvo::platform::ProcessInfo>& procs) {
    std::map<qint64, quint64> fresh;
    for (const auto& p : procs) fresh[p.pid] = p.start_key;
    std::lock_guard<std::mutex> lock(scan_mutex);
    scan.swap(fresh);
}

std::optional<quint64> scanned_start_key(qint64 pid) {
    std::lock_guard<std::mutex> lock(scan_mutex);
    const auto it = scan.find(pid);
    if (it == scan.end()) return std::nullopt;
    return it->second;
}
}  // namespace detail

std::pair<double, double> NetSampler::sample() {
    const zuvo::platform::NetCounters now = system_query().net_counters();
    const double t = zuvo::clock().monotonic();
    std::pair<double, double> rates{0.0, 0.0};
    if (last_ && t > last_time_) {
        const double dt = t - last_time_;
        // Counters that went backwards (an interface went away) count as no traffic.
        if (now.bytes_recv >= last_->bytes_recv) rates.first = double(now.bytes_recv - last_->bytes_recv) / 1024.0 / dt;
        if (now.bytes_sent >= last_->bytes_sent) rates.second = double(now.bytes_sent - last_->bytes_sent) / 1024.0 / dt;
    }
    last_ = now;
    last_time_ = t;
    return rates;
}

std::vector<ProcRow> ProcSampler::top(int n) {
    auto& q = system_query();
    const std::vector<zuvo::platform::ProcessInfo> procs = q.processes();
    if (cpus_ < 1) {
        try {
            cpus_ = std::max(1, q.cpu_facts().logical);
        } catch (const zuvo::platform::SystemQueryError&) {
            cpus_ = 1;
        }
    }
    const double t = zuvo::clock().monotonic();
    const double wall = zuvo::clock().wall();
    const double dt = last_time_ > 0 && t > last_time_ ? t - last_time_ : 0.0;

    std::vector<ProcRow> rows;
    std::map<qint64, Seen> seen;
    for (const auto& p : procs) {
        seen[p.pid] = Seen{p.start_key, p.cpu_seconds};
        if (p.kernel_thread) continue;
        double used = 0.0, span = 0.0;
        const auto prev = last_.find(p.pid);
        if (dt > 0 && prev != last_.end() && prev->second.start_key == p.start_key) {
            used = p.cpu_seconds - prev->second.cpu_seconds;
            span = dt;
        } else {
            used = p.cpu_seconds;
            span = std::max(1.0, wall - p.start_time);
        }
        const double cpu = std::clamp(used / span / cpus_ * 100.0, 0.0, 100.0);
        rows.push_back(ProcRow{p.pid, p.name, cpu, double(p.rss) / 1048576.0});
    }
    last_.swap(seen);
    last_time_ = t;
    detail::remember_scan(procs);

    std::stable_sort(rows.begin(), rows.end(), [](const ProcRow& a, const ProcRow& b) {
        if (a.cpu != b.cpu) return a.cpu > b.cpu;
        if (a.mem_mb != b.mem_mb) return a.mem_mb > b.mem_mb;
        return a.pid < b.pid;
    });
    if (n < 0) n = 0;
    if (rows.size() > size_t(n)) rows.resize(size_t(n));
    return rows;
}

namespace {
QString gib(quint64 bytes) { return QString::number(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB"); }
}  // namespace

Facts sys_info() {
    auto& q = system_query();
    const zuvo::platform::CpuFacts cpu = q.cpu_facts();
    const zuvo::platform::MemoryStatus mem = q.memory();
    Facts facts;
    facts.emplace_back(QStringLiteral("OS"), QSysInfo::prettyProductName());
    facts.emplace_back(QStringLiteral("Kernel"), QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
    facts.emplace_back(QStringLiteral("Host"), QSysInfo::machineHostName());
    if (!cpu.model.isEmpty()) facts.emplace_back(QStringLiteral("CPU"), cpu.model);
    facts.emplace_back(QStringLiteral("Cores"),
                       QStringLiteral("%1 / %2 threads").arg(cpu.physical).arg(cpu.logical));
    facts.emplace_back(QStringLiteral("Architecture"), QSysInfo::currentCpuArchitecture());
    facts.emplace_back(QStringLiteral("RAM"), gib(mem.total));
    try {
        facts.emplace_back(QStringLiteral("Disk"), gib(q.disk_usage(QDir::rootPath()).total));
    } catch (const zuvo::platform::SystemQueryError&) {
        // no disk size: the line is left out
    }
    return facts;
}

ActionResult kill_process(qint64 pid) {
    if (pid < 1) return fail(QStringLiteral("Galat process id: %1").arg(pid));
    auto& q = system_query();
    std::optional<zuvo::platform::ProcessInfo> now;
    try {
        now = q.process(pid);
    } catch (const zuvo::platform::SystemQueryError&) {
        return fail(QStringLiteral("Process %1 ki jaankari nahi mili").arg(pid));
    }
    if (!now) return fail(QStringLiteral("Process %1 ab chal nahi raha").arg(pid));
    const QString who = QStringLiteral("%1 (PID %2)").arg(now->name).arg(pid);
    const std::optional<quint64> listed = detail::scanned_start_key(pid);
    if (listed && *listed != now->start_key)
        return fail(QStringLiteral("PID %1 ab kisi aur process ka hai — list dobara dekho").arg(pid));

    zuvo::platform::EndOutcome out;
    try {
        out = q.end_process(pid, listed.value_or(now->start_key), timing().kill_grace_ms);
    } catch (const zuvo::platform::SystemQueryError& e) {
        return fail(who + QStringLiteral(" band nahi hua: ") + QString::fromUtf8(e.what()));
    }
    if (out.ok) return ok(who + QStringLiteral(" band kar diya"));
    if (out.error == QLatin1String("gone")) return fail(who + QStringLiteral(" pehle hi band ho chuka"));
    if (out.error == QLatin1String("replaced"))
        return fail(QStringLiteral("PID %1 ab kisi aur process ka hai — list dobara dekho").arg(pid));
    if (out.error == QLatin1String("denied"))
        return fail(who + QStringLiteral(" ko band karne ki permission nahi hai"));
    return fail(who + QStringLiteral(" band nahi hua: ") + out.error);
}

}  // namespace pellhand
