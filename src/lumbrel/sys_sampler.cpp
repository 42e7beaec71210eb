#include "lumbrel/sys_sampler.h"

#include <QDir>
#include <chrono>
#include <pthread.h>

#include "zuvo/clock.h"
#include "zuvo/system_query.h"

namespace lumbrel {

namespace {
constexpr double kGiB = 1073741824.0;
}

SamplerTiming& sampler_timing() {
    static SamplerTiming t;
    return t;
}

SysSampler::SysSampler(QObject* parent) : QObject(parent) {
    static const int registered = qRegisterMetaType<lumbrel::Sample>("lumbrel::Sample");
    (void)registered;
}

SysSampler::~SysSampler() {
    // No sample may reach a destroyed sampler: end every thread before the object goes.
    run_.store(false);
    ++generation_;
    wake();
    for (auto& w : workers_)
        if (w.thread.joinable()) w.thread.join();
}

void SysSampler::start() {
    if (run_.load()) return;
    // Forget threads that have ended; a superseded one ends at its next check.
    std::vector<Worker> keep;
    for (auto& w : workers_) {
        if (w.done->load()) {
            if (w.thread.joinable()) w.thread.join();
        } else {
            keep.push_back(std::move(w));
        }
    }
    workers_ = std::move(keep);
    run_.store(true);
    const unsigned gen = ++generation_;
    wake();  // a superseded thread ends now, not after its pause
    Worker w;
    w.done = std::make_shared<std::atomic<bool>>(false);
    auto done = w.done;
    w.thread = std::thread([this, gen, done] {
        pthread_setname_np(pthread_self(), "zuvo-sysmon");
        loop(gen);
        done->store(true);
    });
    workers_.push_back(std::move(w));
}

void SysSampler::stop() {
    run_.store(false);
    wake();
}

void SysSampler::wake() {
    { std::lock_guard<std::mutex> lock(wake_mutex_); }
    wake_.notify_all();
}

void SysSampler::loop(unsigned generation) {
    auto& q = zuvo::platform::system_query();
    int tick = 0;
    while (live(generation)) {
        Sample s;
        try {
            const double cpu = q.cpu_percent();
            const auto mem = q.memory();
            s.cpu = cpu;
            s.ram = mem.percent;
            s.ram_used = double(mem.used) / kGiB;
            s.ram_total = double(mem.total) / kGiB;
            s.net = net_.sample();
            const auto bat = q.battery();
            s.has_bat = true;
            if (bat) s.bat = BatteryFigures{bat->percent, bat->plugged.value_or(false)};
            if (tick % 4 == 0) {
                const auto d = q.disk_usage(QDir::rootPath());
                s.disk = DiskFigures{d.percent, double(d.used) / kGiB, double(d.total) / kGiB};
                s.uptime = zuvo::clock().wall() - q.boot_time();
                s.nproc = int(q.pids().size());
            }
            if (tick % 3 == 0) s.procs = procs_.top(60);
            ++tick;
            if (!info_) {
                try {
                    info_ = pellhand::sys_info();
                } catch (...) {
                    // tried again next tick
                }
            }
            if (info_) s.info = info_;
        } catch (...) {
            // this tick ends here; what was measured is still delivered
        }
        if (!live(generation)) break;
        emit data(s);
        // One sleep per tick; stop() and start() wake it.
        std::unique_lock<std::mutex> lock(wake_mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(sampler_timing().pause_ms),
                       [&] { return !live(generation); });
    }
}

}  // namespace lumbrel
#include "lumbrel/moc_sys_sampler.cpp"
