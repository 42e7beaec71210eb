#pragma once
// System query: CPU, memory, disk, battery, network counters and processes of this machine.
// Linux reads /proc, /sys/class/power_supply and statvfs; tests install a FakeSystemQuery.
// Every query throws SystemQueryError when the figure cannot be read.
#include <QString>
#include <QtGlobal>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace zuvo::platform {

class SystemQueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MemoryStatus {
    quint64 total = 0;      // bytes of physical memory
    quint64 available = 0;  // bytes that can be given to programs without swapping
    quint64 used = 0;       // total - available
    double percent = 0.0;   // used / total, 0..100
};

struct DiskStatus {
    quint64 total = 0;
    quint64 used = 0;
    quint64 free = 0;       // free for unprivileged users
    double percent = 0.0;   // used / (used + free), 0..100
};

struct BatteryStatus {
    double percent = 0.0;                  // charge, 0..100
    std::optional<bool> plugged;           // empty when the machine cannot tell
    std::optional<double> seconds_left;    // while discharging, when known
};

struct NetCounters {
    quint64 bytes_recv = 0;  // all interfaces but loopback, since boot
    quint64 bytes_sent = 0;
};

struct ProcessInfo {
    qint64 pid = 0;
    QString name;
    double cpu_seconds = 0.0;  // user + system time used so far
    quint64 rss = 0;           // resident memory in bytes
    quint64 start_key = 0;     // same for one process, different for a later one with its id
    double start_time = 0.0;   // epoch seconds
    bool kernel_thread = false;
};

struct CpuFacts {
    int physical = 0;   // cores
    int logical = 0;    // hardware threads
    QString model;      // may be empty
    double mhz = 0.0;   // current clock, 0 when unknown
};

struct EndOutcome {
    bool ok = false;
    QString error;  // why not, when !ok: "gone", "replaced", "denied" or a system text
};

class SystemQuery {
public:
    virtual ~SystemQuery() = default;
    // Whole-machine CPU use in percent since the previous call (or since the query was
    // made); never waits.
    virtual double cpu_percent() = 0;
    virtual MemoryStatus memory() = 0;
    virtual DiskStatus disk_usage(const QString& path) = 0;
    // No value when the machine has no battery.
    virtual std::optional<BatteryStatus> battery() = 0;
    virtual double boot_time() = 0;  // epoch seconds
    virtual std::vector<qint64> pids() = 0;
    virtual NetCounters net_counters() = 0;
    virtual std::vector<ProcessInfo> processes() = 0;
    // One process, or no value when no process has that id.
    virtual std::optional<ProcessInfo> process(qint64 pid) = 0;
    virtual CpuFacts cpu_facts() = 0;
    // Ends the process `pid` if it is still the one with `start_key` (politely first, then
    // forcibly after `grace_ms`). Ids below 1 are refused.
    virtual EndOutcome end_process(qint64 pid, quint64 start_key, int grace_ms) = 0;
    // The program file of a process, as a full path.
    virtual QString process_exe(qint64 pid) = 0;
    // The regular files a process holds open, in the order of its descriptors.
    virtual std::vector<QString> open_files(qint64 pid) = 0;
};

// Reads the live machine; the roots let tests point it at fixture folders.
class LinuxSystemQuery : public SystemQuery {
public:
    explicit LinuxSystemQuery(QString proc_root = QStringLiteral("/proc"),
                              QString sys_root = QStringLiteral("/sys"));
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
    QString process_exe(qint64 pid) override;
    std::vector<QString> open_files(qint64 pid) override;

private:
    struct CpuTimes { double busy = 0, total = 0; };
    CpuTimes read_cpu_times();
    std::optional<ProcessInfo> read_process(qint64 pid, double btime, double tick);

    QString proc_;
    QString sys_;
    std::mutex mutex_;
    CpuTimes last_cpu_;
    bool have_cpu_ = false;
};

// The process-wide query: the live machine unless a test installed another.
SystemQuery& system_query();
void set_system_query(SystemQuery* query);  // nullptr restores the live machine

}  // namespace zuvo::platform
