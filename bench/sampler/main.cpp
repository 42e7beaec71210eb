// Prints what the system monitor costs on this machine:
//  1. the sampler thread's CPU time per sample, over whole 12-tick rounds, and the cost of its
//     heaviest steps measured one by one;
//  2. the CPU use of the whole program while the monitor page is shown at its own refresh
//     rate, split into the sampling thread and the rest (GUI thread: applying, animating and
//     painting), next to the same program with the page hidden.
// Usage: bench_sampler [seconds the page stays open, default 20] [--breakdown]
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <functional>

#include "lumbrel/bus.h"
#include "lumbrel/live_chart.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/ring_gauge.h"
#include "lumbrel/sys_sampler.h"
#include "pellhand/pellhand.h"
#include "skelda/theme.h"
#include "zuvo/system_query.h"

namespace {

double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double wall_seconds() { return cpu_seconds(CLOCK_MONOTONIC); }

// On-CPU time of the first thread of this process called `name`, in seconds; -1 when none.
double thread_cpu(const char* name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        QFile sched(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (sched.open(QIODevice::ReadOnly)) return sched.readAll().split(' ').value(0).toDouble() / 1e9;
        // Without schedstat: user + system clock ticks from stat.
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
        return (f.value(11).toDouble() + f.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return -1;
}

void spin(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Mean CPU milliseconds of one call of `fn` on this thread.
double cost_ms(int n, const std::function<void()>& fn) {
    const double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < n; ++i) fn();
    return (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 1000.0 / n;
}

void bench_sampler() {
    std::printf("== sampler thread ==\n");
    const lumbrel::SamplerTiming saved = lumbrel::sampler_timing();
    lumbrel::sampler_timing() = {1, 1};  // back to back: the pause costs nothing anyway
    constexpr int kRounds = 5;           // of 12 ticks: every mix of disk and process ticks
    constexpr int kSamples = 12 * kRounds;
    int got = 0;
    double start_cpu = -1, end_cpu = -1;
    const double t0 = wall_seconds();
    {
        lumbrel::SysSampler sampler;
        QEventLoop loop;
        QObject::connect(&sampler, &lumbrel::SysSampler::data, &loop, [&](const lumbrel::Sample&) {
            ++got;
            // The thread is alive while it delivers; measure from the first sample on.
            if (got == 1) start_cpu = thread_cpu("zuvo-sysmon");
            if (got == kSamples + 1) {
                end_cpu = thread_cpu("zuvo-sysmon");
                sampler.stop();
                loop.quit();
            }
        });
        sampler.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double wall = wall_seconds() - t0;
    lumbrel::sampler_timing() = saved;
    if (start_cpu < 0 || end_cpu < 0) {
        std::printf("could not read the sampling thread's CPU time (%d samples)\n", got);
    } else {
        std::printf("samples measured          : %d (%d rounds of 12 ticks)\n", kSamples, kRounds);
        std::printf("CPU time per sample       : %.3f ms (mean over the rounds)\n",
                    (end_cpu - start_cpu) * 1000.0 / kSamples);
        std::printf("wall time per sample      : %.3f ms (includes 1 ms pause)\n", wall * 1000.0 / got);
        std::printf("at one sample per second  : %.3f %% of one core\n", (end_cpu - start_cpu) / kSamples * 100.0);
    }

    // The steps one by one, on this thread.
    auto& q = zuvo::platform::system_query();
    pellhand::NetSampler net;
    pellhand::ProcSampler procs;
    procs.top(60);
    std::printf("step costs (CPU per call) : cpu+memory %.3f ms, network %.3f ms, battery %.3f ms,\n",
                cost_ms(50, [&] { q.cpu_percent(); q.memory(); }), cost_ms(50, [&] { net.sample(); }),
                cost_ms(50, [&] { q.battery(); }));
    std::printf("                            disk+boot+pids %.3f ms, top(60) %.3f ms, sys_info %.3f ms\n",
                cost_ms(20, [&] { q.disk_usage(QDir::rootPath()); q.boot_time(); q.pids(); }),
                cost_ms(10, [&] { procs.top(60); }), cost_ms(3, [&] { pellhand::sys_info(); }));
}

// Whole-program CPU use over `seconds`, in percent of one core.
double usage(double seconds) {
    const double c0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = wall_seconds();
    spin(seconds);
    return (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) / (wall_seconds() - w0) * 100.0;
}

// Where the page's time goes: the same page with parts of its work switched off.
void breakdown(double seconds) {
    std::printf("\n== breakdown, %.0f s each ==\n", seconds);
    lumbrel::Bus bus;
    lumbrel::StateWriter writer(bus);
    lumbrel::SystemMonitorPage page(&bus);
    page.resize(1280, 900);
    page.show();
    spin(3.0);
    std::printf("as shipped                : %.2f %%\n", usage(seconds));
    for (lumbrel::RingGauge* g : page.gauges) g->animation()->setDuration(1);
    std::printf("gauges without gliding    : %.2f %%\n", usage(seconds));
    page.c_perf->setUpdatesEnabled(false);
    page.c_net->setUpdatesEnabled(false);
    std::printf("  and charts not painted  : %.2f %%\n", usage(seconds));
    QObject::disconnect(page.sampler, nullptr, &page, nullptr);
    std::printf("sampling only, no applying: %.2f %%\n", usage(seconds));
}

void bench_page(double seconds) {
    std::printf("\n== monitor page, %.0f s at its own refresh rate (platform %s) ==\n", seconds,
                qPrintable(QGuiApplication::platformName()));
    lumbrel::Bus bus;
    lumbrel::StateWriter writer(bus);
    lumbrel::SystemMonitorPage page(&bus);
    page.resize(1280, 900);

    // Hidden first: what the program costs without the page.
    spin(1.0);
    double c0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = wall_seconds();
    spin(std::min(5.0, seconds));
    const double hidden = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) / (wall_seconds() - w0) * 100.0;

    page.show();
    spin(3.0);  // first samples, first facts, first layout
    const double s0 = thread_cpu("zuvo-sysmon");
    c0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    w0 = wall_seconds();
    spin(seconds);
    const double wall = wall_seconds() - w0;
    const double all = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) / wall * 100.0;
    const double s1 = thread_cpu("zuvo-sysmon");
    const double sampling = (s0 >= 0 && s1 >= 0) ? (s1 - s0) / wall * 100.0 : -1;
    page.hide();

    std::printf("page hidden               : %.2f %% of one core\n", hidden);
    std::printf("page shown, whole program : %.2f %% of one core\n", all);
    if (sampling >= 0) {
        std::printf("  sampling thread         : %.2f %%\n", sampling);
        std::printf("  GUI and the rest        : %.2f %%\n", all - sampling);
    }
    std::printf("target (under 2 %%)        : %s\n", all < 2.0 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the user's is read or written.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    skelda::load_fonts();
    double seconds = 20.0;
    for (const QString& a : app.arguments().mid(1)) {
        bool number = false;
        const double v = a.toDouble(&number);
        if (number) seconds = std::max(2.0, v);
    }
    bench_sampler();
    bench_page(seconds);
    if (app.arguments().contains(QStringLiteral("--breakdown"))) breakdown(seconds);
    return 0;
}
