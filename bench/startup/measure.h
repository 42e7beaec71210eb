#pragma once
// The measuring side of one start-up child, shared by the ZUVO start and the bare baseline:
// the moment the window's first paint has been flushed (from the process start time the
// parent passes), the peak memory of the process with its descendants until the quiet period
// and where the main process's memory lies at its end (smaps.h), and the CPU use of the process, of its descendants and of the X server over the quiet period.
// Prints "bench: KEY VALUE" lines, then ends the process and its descendants.
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <link.h>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

#include "idle.h"
#include "smaps.h"
#include "zuvo_bench/proc.h"

namespace startup_bench {

struct ChildArgs {
    qint64 t0_ns = 0;    // monotonic time the parent started this process
    int idle_s = 10;     // length of the quiet period
    int settle_ms = 3000;  // after the first paint, before the quiet period
    qint64 x_pid = 0;    // the X server's process
    int rest_s = 0;      // out-of-sight periods after the quiet one (rest.h), each this long; 0: none
    bool end_after_paint = false;  // the first paint's figures alone, then the end
};

inline ChildArgs child_args(int argc, char** argv) {
    ChildArgs a;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--end-after-paint") a.end_after_paint = true;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray k = argv[i];
        if (k == "--t0") a.t0_ns = QByteArray(argv[++i]).toLongLong();
        else if (k == "--idle") a.idle_s = std::max(1, std::atoi(argv[++i]));
        else if (k == "--settle-ms") a.settle_ms = std::max(0, std::atoi(argv[++i]));
        else if (k == "--x-pid") a.x_pid = QByteArray(argv[++i]).toLongLong();
        else if (k == "--rest") a.rest_s = std::max(0, std::atoi(argv[++i]));
    }
    return a;
}

// The shared libraries the process has mapped: each one the loader mapped and relocated, read
// from the loader's own list (no /proc text to make and parse inside the start being measured).
inline int mapped_libraries() {
    int n = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* count) {
            if (info->dlpi_name && info->dlpi_name[0] == '/') ++*static_cast<int*>(count);
            return 0;
        },
        &n);
    return n;
}

// The process's CPU time (all its threads) and page faults so far: what a start costs the
// machine, which a busy machine's other work does not lengthen as it does the wall time; and the
// libraries mapped by then.
inline void print_cost_so_far(const char* prefix) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const double cpu_ms = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    std::printf("bench: %s_cpu_ms %.3f\nbench: %s_faults %ld\nbench: %s_major_faults %ld\nbench: %s_libs %d\n", prefix,
                cpu_ms, prefix, u.ru_minflt + u.ru_majflt, prefix, u.ru_majflt, prefix, mapped_libraries());
    std::fflush(stdout);
}

// Every file the process has mapped (program, libraries, plugins, fonts), one "bench-file:" line
// each: the parent keeps them in the page cache before the next runs.
inline void print_mapped_files() {
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly)) return;
    std::set<QByteArray> files;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0 || line.endsWith("(deleted)")) continue;
        const QByteArray path = line.mid(slash);
        if (!path.startsWith("/dev/") && !path.startsWith("/proc/") && !path.startsWith("/memfd:")) files.insert(path);
    }
    for (const QByteArray& path : files) std::printf("bench-file: %s\n", path.constData());
    std::fflush(stdout);
}

// At the entry of main(): what the dynamic loader (mapping and relocating every linked library)
// and the static initialisers cost before any of the program's own work.
inline void print_main_entry(const ChildArgs& a) {
    std::printf("bench: main_ms %.3f\n", double(zuvo_bench::mono_ns() - a.t0_ns) / 1e6);
    print_cost_so_far("main");
}

class StartMeasure : public QObject {
public:
    StartMeasure(QWidget* window, ChildArgs args) : QObject(window), w_(window), a_(args) {
        window->installEventFilter(this);
        sample();
        QObject::connect(&sampler_, &QTimer::timeout, this, [this] { sample(); });
        sampler_.start(200);
    }

    // Runs once the first paint is flushed, before its figures are printed.
    std::function<void()> on_painted;
    // Runs after the figures are printed, instead of the end; calls the given end when done.
    std::function<void(std::function<void()> end)> after_figures;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] { after_paint(); });  // once the frame is flushed
        }
        return false;
    }

private:
    static void print(const char* key, double v) {
        std::printf("bench: %s %.3f\n", key, v);
        std::fflush(stdout);
    }
    void sample() {
        const zuvo_bench::Rss r = zuvo_bench::rss_of(getpid());
        if (r.total() > peak_.total()) {
            peak_ = r;
            peak_at_ns_ = zuvo_bench::mono_ns();
        }
    }
    void after_paint() {
        if (on_painted) on_painted();
        print("paint_ms", double(zuvo_bench::mono_ns() - a_.t0_ns) / 1e6);
        print_cost_so_far("paint");
        print_mapped_files();
        if (a_.end_after_paint) return end_process();
        QTimer::singleShot(a_.settle_ms, this, [this] {
            // The quiet period: no sampling of our own, one mark at each end.
            sample();
            sampler_.stop();
            detail_.begin();
            begin_ = zuvo_bench::cpu_mark(getpid(), a_.x_pid, true);
            QTimer::singleShot(a_.idle_s * 1000, this, [this] { finish(); });
        });
    }
    void finish() {
        const zuvo_bench::CpuMark end = zuvo_bench::cpu_mark(getpid(), a_.x_pid);
        detail_.end_and_print();
        sample();
        const zuvo_bench::CpuShare s = zuvo_bench::cpu_share(begin_, end);
        print("idle_main_pct", s.self);
        print("idle_children_pct", s.children);
        print("idle_x_pct", s.other);
        print("idle_total_pct", s.self + s.children + std::max(0.0, s.other));
        print("peak_total_mib", double(peak_.total()) / 1024.0);
        print("peak_children_mib", double(peak_.children) / 1024.0);
        print("peak_at_ms", double(peak_at_ns_ - a_.t0_ns) / 1e6);
        print("main_hwm_mib", double(zuvo_bench::status_kb(getpid(), "VmHWM:")) / 1024.0);
        print("children", double(end.children.size()));
        print_memory_map(getpid());
        if (after_figures) after_figures([this] { end_process(); });
        else end_process();
    }
    void end_process() {
        // Helper processes (web engine) end with us; the session threads are not waited for.
        for (qint64 c : zuvo_bench::descendants(getpid())) ::kill(pid_t(c), SIGTERM);
        std::_Exit(0);
    }

    QWidget* w_;
    const ChildArgs a_;
    QTimer sampler_;
    bool painted_ = false;
    zuvo_bench::Rss peak_;
    qint64 peak_at_ns_ = 0;
    zuvo_bench::CpuMark begin_;
    IdleDetail detail_;
};

}  // namespace startup_bench
