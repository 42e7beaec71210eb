#include "zuvo_test/fake_system_query.h"

namespace zuvo::platform {

void FakeSystemQuery::enter(const char* query) {
    const QString name = QString::fromLatin1(query);
    ++counts_[name];
    if (failing.count(name)) throw SystemQueryError(std::string(query) + " failed");
}

int FakeSystemQuery::calls(const QString& query) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto it = counts_.find(query);
    return it == counts_.end() ? 0 : it->second;
}

double FakeSystemQuery::cpu_percent() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("cpu_percent");
    return cpu;
}

MemoryStatus FakeSystemQuery::memory() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("memory");
    return mem;
}

DiskStatus FakeSystemQuery::disk_usage(const QString& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    disk_paths.push_back(path);
    enter("disk_usage");
    return disk;
}

std::optional<BatteryStatus> FakeSystemQuery::battery() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("battery");
    return bat;
}

double FakeSystemQuery::boot_time() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("boot_time");
    return boot;
}

std::vector<qint64> FakeSystemQuery::pids() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("pids");
    std::vector<qint64> out;
    for (const ProcessInfo& p : procs) out.push_back(p.pid);
    return out;
}

NetCounters FakeSystemQuery::net_counters() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("net_counters");
    return net;
}

std::vector<ProcessInfo> FakeSystemQuery::processes() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("processes");
    return procs;
}

std::optional<ProcessInfo> FakeSystemQuery::process(qint64 pid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("process");
    for (const ProcessInfo& p : procs)
        if (p.pid == pid) return p;
    return std::nullopt;
}

CpuFacts FakeSystemQuery::cpu_facts() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("cpu_facts");
    return facts;
}

EndOutcome FakeSystemQuery::end_process(qint64 pid, quint64 start_key, int) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("end_process");
    if (pid < 1) return {false, QStringLiteral("invalid")};
    ended.push_back({pid, start_key});
    return end_answer;
}

QString FakeSystemQuery::process_exe(qint64 pid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("process_exe");
    const auto it = exes.find(pid);
    if (it == exes.end()) throw SystemQueryError("no such process");
    return it->second;
}

std::vector<QString> FakeSystemQuery::open_files(qint64 pid) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("open_files");
    const auto it = files.find(pid);
    return it == files.end() ? std::vector<QString>() : it->second;
}

}  // namespace zuvo::platform
