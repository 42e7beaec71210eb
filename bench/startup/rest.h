#pragma once
// Out-of-sight periods of one start-up child, after its quiet period on the home page: one
// after another, each phase puts the window out of sight (minimised, hidden to the orb, wholly
// covered by another window), lets it settle, then measures over the same length as the quiet
// period: CPU of the process, its child processes and the X server, the GUI thread's wake-ups
// and its timer events by owner. Prints "bench: rest_KEY_main_pct", "rest_KEY_x_pct",
// "rest_KEY_total_pct", "rest_KEY_gui_wakes", "rest_KEY_timers" and
// "rest_KEY_timer:OWNER" lines, per thread "rest_KEY_thread_cpu:NAME" and the like (idle.h),
// plus "rest_KEY_entered" (1 when the phase's state was reached). Qt Widgets only, so the bare baseline runs the same phases.
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "idle.h"
#include "zuvo_bench/proc.h"

namespace startup_bench {

struct RestPhase {
    QByteArray key;
    std::function<void()> enter;        // puts the window out of sight
    std::function<bool()> entered;      // checked when the measuring begins
    std::function<void()> leave;        // brings it back
};

// GUI-thread wake-ups between two marks of this process's threads.
inline long gui_switches(const ThreadMark& m) {
    for (const auto& [tid, s] : m)
        if (s.name == "main") return s.switches;
    return 0;
}

class RestRun : public QObject {
public:
    RestRun(QObject* parent, std::vector<RestPhase> phases, int seconds, qint64 x_pid, std::function<void()> done)
        : QObject(parent), phases_(std::move(phases)), seconds_(seconds), x_pid_(x_pid), done_(std::move(done)) {}

    void start() { next(); }

private:
    static constexpr int SETTLE_MS = 1500;

    void next() {
        if (at_ >= phases_.size()) {
            if (done_) done_();
            return;
        }
        const RestPhase& ph = phases_[at_];
        if (ph.enter) ph.enter();
        QTimer::singleShot(SETTLE_MS, this, [this] { begin(); });
    }
    void begin() {
        const RestPhase& ph = phases_[at_];
        entered_ = !ph.entered || ph.entered();
        threads_ = thread_mark();
        timers_.begin();
        cpu_ = zuvo_bench::cpu_mark(getpid(), x_pid_, true);
        QTimer::singleShot(seconds_ * 1000, this, [this] { end(); });
    }
    void end() {
        const zuvo_bench::CpuMark cpu = zuvo_bench::cpu_mark(getpid(), x_pid_);
        const ThreadMark threads = thread_mark();
        const RestPhase& ph = phases_[at_];
        const QByteArray p = "rest_" + ph.key + "_";
        const double wall = cpu.at - cpu_.at;
        timers_.end_and_print(p + "timer:", p + "timers");
        const zuvo_bench::CpuShare s = zuvo_bench::cpu_share(cpu_, cpu);
        auto print = [&](const QByteArray& k, double v) {
            std::printf("bench: %s %.3f\n", (p + k).constData(), v);
        };
        print("entered", entered_ ? 1 : 0);
        print("main_pct", s.self);
        print("children_pct", s.children);
        print("x_pct", s.other);
        print("total_pct", s.self + s.children + std::max(0.0, s.other));
        if (wall > 0) print("gui_wakes", double(gui_switches(threads) - gui_switches(threads_)) / wall);
        print_thread_figures(threads_, threads, wall, p);
        std::fflush(stdout);
        if (ph.leave) ph.leave();
        ++at_;
        QTimer::singleShot(SETTLE_MS, this, [this] { next(); });
    }

    std::vector<RestPhase> phases_;
    const int seconds_;
    const qint64 x_pid_;
    std::function<void()> done_;
    size_t at_ = 0;
    bool entered_ = false;
    ThreadMark threads_;
    TimerCount timers_;
    zuvo_bench::CpuMark cpu_;
};

// A window of the screen's size above everything, painted once: it covers whatever lies below.
inline QWidget* make_cover(const QRect& screen) {
    auto* cover = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    cover->setAttribute(Qt::WA_ShowWithoutActivating);
    cover->setAttribute(Qt::WA_DeleteOnClose);
    cover->setGeometry(screen);
    return cover;
}

}  // namespace startup_bench
