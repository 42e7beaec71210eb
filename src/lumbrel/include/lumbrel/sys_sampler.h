#pragma once
// The monitor page's measuring side: while started, one "zuvo-sysmon" thread measures the
// machine about once a second and emits each result as a Sample through `data`.
#include <QMetaType>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "pellhand/pellhand.h"

namespace lumbrel {

struct DiskFigures {
    double percent = 0.0;
    double used_gb = 0.0;   // 2^30 bytes
    double total_gb = 0.0;
};

struct BatteryFigures {
    double percent = 0.0;
    bool plugged = false;
};

// One tick's measurements; a field without a value was not measured this tick.
struct Sample {
    std::optional<double> cpu;        // percent
    std::optional<double> ram;        // percent
    std::optional<double> ram_used;   // 2^30 bytes
    std::optional<double> ram_total;  // 2^30 bytes
    std::optional<std::pair<double, double>> net;  // download, upload in KB/s
    bool has_bat = false;                 // key present
    std::optional<BatteryFigures> bat;    // empty when the machine has no battery
    std::optional<DiskFigures> disk;
    std::optional<double> uptime;     // seconds
    std::optional<int> nproc;
    std::optional<std::vector<pellhand::ProcRow>> procs;
    std::optional<pellhand::Facts> info;
};

struct SamplerTiming {
    int pause_ms = 1000;  // after each delivery; a stop or a new start ends it at once
};
SamplerTiming& sampler_timing();

class SysSampler : public QObject {
    Q_OBJECT
public:
    explicit SysSampler(QObject* parent = nullptr);
    ~SysSampler() override;

    void start();
    void stop();
    bool running() const { return run_.load(); }

signals:
    void data(const lumbrel::Sample& sample);

private:
    void loop(unsigned generation);
    bool live(unsigned generation) const { return run_.load() && generation_.load() == generation; }
    void wake();

    std::atomic<bool> run_{false};
    std::atomic<unsigned> generation_{0};
    std::mutex wake_mutex_;  // only for the pause's wait
    std::condition_variable wake_;
    pellhand::NetSampler net_;
    pellhand::ProcSampler procs_;
    std::optional<pellhand::Facts> info_;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
};

}  // namespace lumbrel

Q_DECLARE_METATYPE(lumbrel::Sample)
