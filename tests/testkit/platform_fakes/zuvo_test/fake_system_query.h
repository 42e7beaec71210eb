#pragma once
#include "zuvo/system_query.h"

namespace zuvo::platform {

// Scripted answers for tests. A query whose name ("cpu_percent", "memory", "disk_usage",
// "battery", "boot_time", "pids", "net_counters", "processes", "process", "cpu_facts",
// "end_process", "process_exe", "open_files") is in `failing` throws SystemQueryError.
class FakeSystemQuery : public SystemQuery {
public:
    double cpu_percent() override;
    MemoryStatus memory() override;
    DiskStatus disk_usage(const QString& path) override;
    std::optional<BatteryStatus> battery() override;
    double boot_time() override;
    std::vector<qint64> pids() override;
    NetCounters net_counters() override;
    std::vector<ProcessInfo> processes() override;
    std::optional<ProcessInfo> process(qint64 pid) override;
    CpuFacts cpu_facts() override;
    EndOutcome end_process(qint64 pid, quint64 start_key, int grace_ms) override;
    QString process_exe(qint64 pid) override;      // throws for a pid without an entry
    std::vector<QString> open_files(qint64 pid) override;

    // Scripted state; guarded by lock() when changed while another thread queries.
    std::recursive_mutex& lock() { return mutex_; }
    double cpu = 0.0;
    MemoryStatus mem;
    DiskStatus disk;
    std::optional<BatteryStatus> bat;
    double boot = 0.0;
    NetCounters net;
    std::vector<ProcessInfo> procs;  // also gives pids() and process()
    CpuFacts facts;
    std::set<QString> failing;
    EndOutcome end_answer{true, QString()};
    std::map<qint64, QString> exes;                   // pid -> program file
    std::map<qint64, std::vector<QString>> files;     // pid -> open files

    // What was asked.
    std::vector<QString> disk_paths;
    struct Ended { qint64 pid; quint64 start_key; };
    std::vector<Ended> ended;
    int calls(const QString& query) const;

private:
    void enter(const char* query);
    mutable std::recursive_mutex mutex_;
    std::map<QString, int> counts_;
};

}  // namespace zuvo::platform
