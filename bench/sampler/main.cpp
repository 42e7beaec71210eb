// Prints what the system monitor costs on this machine:
//  1. the sampler thread's CPU time per sample at its real rate (one sample a second, cold
//     caches between samples), next to back-to-back samples with warm caches, and the cost of
//     its heaviest steps measured one by one;
//  2. the CPU use while the monitor page is shown at its own refresh rate, alone: the program
//     (split into the sampling thread and the rest), and the X server's share;
//  3. the same page inside the real main window (the program's start-up steps, real modules
//     folder, a session on a quiet fake live server): the window at rest on its home page, on
//     the about page (its floor without the home animations), then with the monitor page
//     shown, each with its child processes and the X server's share;
//  4. the floor of the page's rates: a bare Qt window of the main window's size (a second
//     process that makes nothing of the project) whose opaque children, at the places and
//     sizes the page's painted parts have in the real window, are repainted by one picture copy
//     each at the rates the page's parts set: each reading (one a second) moves the CPU and
//     memory rings through a 450 ms animation (every animation step repaints the ring's
//     square) and the disk ring on every fourth reading, repaints both charts, the process
//     table on every third reading and the header chip on every fourth; the status bar's
//     waveform repaints every 90 ms on every page.
// By default it runs on a private Xvfb, where painting costs what it costs on a desktop;
// --offscreen runs on Qt's offscreen platform instead (parts 1 and 2 only).
// --window-only skips parts 1 and 2; --breakdown adds where the page's time goes, and per thread
// and per timer owner what the window does on the about and monitor pages.
// Usage: bench_sampler [seconds each figure is measured, default 20] [--breakdown] [--offscreen]
//        [--window-only] [--hold PAGE: the window on that page only, for a profiler]
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVariantAnimation>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <functional>
#include <map>

#include "../startup/idle.h"
#include "lumbrel/bus.h"
#include "lumbrel/live_chart.h"
#include "lumbrel/monitor_page.h"
#include "lumbrel/ring_gauge.h"
#include "lumbrel/process_table.h"
#include "lumbrel/sys_sampler.h"
#include "pellhand/pellhand.h"
#include "skelda/status_bar.h"
#include "skelda/theme.h"
#include "startup/direct_start.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "window/web_setup.h"
#include "window/window.h"
#include "zuvo/files.h"
#include "zuvo/system_query.h"
#include "zuvo_bench/copier.h"
#include "zuvo_bench/proc.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"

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

qint64 x_pid = 0;  // the X server's process, when it is ours
QString hold_page;  // --hold PAGE: only shows that page in the window for the given seconds

// CPU use between two marks of this process, its child processes and the X server.
struct Use {
    zuvo_bench::CpuShare share;
    double wall = 0;
    double total() const { return share.self + share.children + std::max(0.0, share.other); }
};

Use use_over(double seconds) {
    const zuvo_bench::CpuMark a = zuvo_bench::cpu_mark(getpid(), x_pid, true);
    spin(seconds);
    const zuvo_bench::CpuMark b = zuvo_bench::cpu_mark(getpid(), x_pid);
    return {zuvo_bench::cpu_share(a, b), b.at - a.at};
}

void print_use(const char* label, const Use& u) {
    std::printf("%-34s: %.2f %% of one core", label, u.share.self);
    if (u.share.children > 0.005) std::printf(", child processes %.2f %%", u.share.children);
    if (u.share.other >= 0) std::printf(", X server %.2f %%", u.share.other);
    if (u.share.other >= 0 || u.share.children > 0.005) std::printf("  (all %.2f %%)", u.total());
    std::printf("\n");
}

// Where a window phase's time goes: per thread CPU and wake-ups, and the GUI thread's timer
// events by owner, as lines for the reader.
class PhaseDetail : public QObject {
public:
    void begin() {
        at_ = wall_seconds();
        threads_ = startup_bench::thread_mark();
        timers_.clear();
        paints_.clear();
        QCoreApplication::instance()->installEventFilter(this);
    }
    void end_and_print() {
        QCoreApplication::instance()->removeEventFilter(this);
        const double wall = wall_seconds() - at_;
        const startup_bench::ThreadMark end = startup_bench::thread_mark();
        if (wall <= 0) return;
        std::map<QByteArray, std::pair<double, double>> by_name;  // CPU %, wake-ups a second
        for (const auto& [tid, e] : end) {
            const auto it = threads_.find(tid);
            auto& s = by_name[e.name];
            s.first += (e.cpu_s - (it == threads_.end() ? 0.0 : it->second.cpu_s)) / wall * 100.0;
            s.second += double(e.switches - (it == threads_.end() ? 0 : it->second.switches)) / wall;
        }
        std::printf("    threads (CPU %%, wake-ups/s):");
        for (const auto& [name, s] : by_name)
            if (s.first >= 0.01 || s.second >= 0.5) std::printf(" %s %.2f/%.1f", name.constData(), s.first, s.second);
        std::printf("\n    GUI timer events/s by owner:");
        for (const auto& [owner, n] : timers_)
            if (n / wall >= 0.1) std::printf(" %s %.1f", owner.constData(), n / wall);
        std::printf("\n    paint events/s by widget (kilopixels/s):");
        for (const auto& [cls, n] : paints_)
            if (n.first / wall >= 0.1) std::printf(" %s %.1f (%.0f)", cls.constData(), n.first / wall, n.second / wall / 1000);
        std::printf("\n");
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto& n = paints_[o->metaObject()->className()];
            n.first += 1;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) n.second += double(r.width()) * r.height();
        }
        if (e->type() == QEvent::Timer) {
            QObject* who = qobject_cast<QTimer*>(o) && o->parent() ? o->parent() : o;
            QByteArray label = who->metaObject()->className();
            if (!who->objectName().isEmpty()) label += '/' + who->objectName().toLatin1();
            ++timers_[label];
        }
        return false;
    }

private:
    double at_ = 0;
    startup_bench::ThreadMark threads_;
    std::map<QByteArray, double> timers_;
    std::map<QByteArray, std::pair<double, double>> paints_;  // events, pixels
};

// The sampling thread's CPU time per delivered sample over `samples` samples at `timing`.
std::vector<double> per_sample_ms(const lumbrel::SamplerTiming& timing, int samples, double* wall_per_sample) {
    const lumbrel::SamplerTiming saved = lumbrel::sampler_timing();
    lumbrel::sampler_timing() = timing;
    std::vector<double> out;
    double last = -1;
    int got = 0;
    const double t0 = wall_seconds();
    double t_first = t0;
    {
        lumbrel::SysSampler sampler;
        QEventLoop loop;
        QObject::connect(&sampler, &lumbrel::SysSampler::data, &loop, [&](const lumbrel::Sample&) {
            ++got;
            const double now = thread_cpu("zuvo-sysmon");
            // The thread is alive while it delivers; measure from the first sample on.
            if (got == 1) t_first = wall_seconds();
            if (last >= 0 && now >= 0) out.push_back((now - last) * 1000.0);
            last = now;
            if (got == samples + 1) {
                sampler.stop();
                loop.quit();
            }
        });
        sampler.start();
        QTimer::singleShot(int(samples * 3000 + 30000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    lumbrel::sampler_timing() = saved;
    *wall_per_sample = got > 1 ? (wall_seconds() - t_first) * 1000.0 / (got - 1) : -1;
    return out;
}

void print_samples(const char* label, const std::vector<double>& ms, double wall_ms) {
    zuvo_bench::Series s;
    double sum = 0;
    for (double v : ms) {
        s.add(v);
        sum += v;
    }
    if (s.empty()) {
        std::printf("%s: could not read the sampling thread's CPU time\n", label);
        return;
    }
    std::printf("%s\n  CPU per sample : mean %.3f ms, %s ms (%zu samples, %.0f ms apart)\n", label, sum / double(ms.size()),
                qPrintable(s.text(3)), ms.size(), wall_ms);
}

void bench_sampler(double seconds) {
    std::printf("== sampler thread ==\n");
    double wall = 0;
    // At its own rate: one sample a second, the caches cold again between them.
    const int real = std::max(12, int(seconds));
    const std::vector<double> at_rate = per_sample_ms(lumbrel::SamplerTiming{}, real, &wall);
    print_samples("at its real rate", at_rate, wall);
    double mean = 0;
    for (double v : at_rate) mean += v;
    if (!at_rate.empty())
        std::printf("  at one sample per second: %.3f %% of one core\n", mean / double(at_rate.size()) / 10.0);
    // Back to back (1 ms pause): warm caches, the floor of one sample.
    const std::vector<double> warm = per_sample_ms(lumbrel::SamplerTiming{1}, 60, &wall);
    print_samples("back to back, warm caches", warm, wall);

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

// Where the page's time goes: the same page with parts of its work switched off.
void breakdown(double seconds) {
    std::printf("\n== breakdown, %.0f s each ==\n", seconds);
    lumbrel::Bus bus;
    lumbrel::StateWriter writer(bus);
    lumbrel::SystemMonitorPage page(&bus);
    page.resize(1280, 900);
    page.show();
    spin(3.0);
    print_use("as shipped", use_over(seconds));
    for (lumbrel::RingGauge* g : page.gauges) g->animation()->setDuration(1);
    print_use("gauges without gliding", use_over(seconds));
    page.c_perf->setUpdatesEnabled(false);
    page.c_net->setUpdatesEnabled(false);
    print_use("  and charts not painted", use_over(seconds));
    QObject::disconnect(page.sampler, nullptr, &page, nullptr);
    print_use("sampling only, no applying", use_over(seconds));
}

void bench_page(double seconds) {
    std::printf("\n== monitor page alone, %.0f s at its own refresh rate (platform %s) ==\n", seconds,
                qPrintable(QGuiApplication::platformName()));
    lumbrel::Bus bus;
    lumbrel::StateWriter writer(bus);
    lumbrel::SystemMonitorPage page(&bus);
    page.resize(1280, 900);

    // Hidden first: what the program costs without the page.
    spin(1.0);
    const Use hidden = use_over(std::min(5.0, seconds));

    page.show();
    spin(3.0);  // first samples, first facts, first layout
    const double s0 = thread_cpu("zuvo-sysmon");
    int paints0 = 0, kept0 = 0;
    for (lumbrel::RingGauge* g : page.gauges) {
        paints0 += g->paints();
        kept0 += g->beneath().opaque_frames();
    }
    const int chart0 = page.c_perf->beneath().opaque_frames() + page.c_net->beneath().opaque_frames();
    const Use shown = use_over(seconds);
    const double s1 = thread_cpu("zuvo-sysmon");
    const double sampling = (s0 >= 0 && s1 >= 0) ? (s1 - s0) / shown.wall * 100.0 : -1;
    int paints = -paints0, kept = -kept0;
    for (lumbrel::RingGauge* g : page.gauges) {
        paints += g->paints();
        kept += g->beneath().opaque_frames();
    }
    const int chart = page.c_perf->beneath().opaque_frames() + page.c_net->beneath().opaque_frames() - chart0;
    page.hide();

    print_use("page hidden", hidden);
    print_use("page shown", shown);
    if (sampling >= 0) {
        std::printf("  sampling thread                 : %.2f %%\n", sampling);
        std::printf("  GUI and the rest of the program : %.2f %%\n", shown.share.self - sampling);
    }
    std::printf("  gauge frames %.1f/s, %.1f/s of them over the kept picture; chart frames over it %.1f/s\n",
                paints / shown.wall, kept / shown.wall, chart / shown.wall);
    std::printf("target (under 2 %%, program and X server): %s\n", shown.total() < 2.0 ? "met" : "NOT met");
}

// Where the monitor page's parts repaint in the window, with the rate each one's Part sets:
// "KIND:x,y,w,h" items (see the file's comment): a = ring moved by every reading, d = ring moved
// by every fourth, c = chart, t = process table, u = header chip, w = the status bar's waveform.
QString floor_areas(QWidget* window, lumbrel::SystemMonitorPage* page) {
    QStringList out;
    auto add = [&](char kind, QWidget* w, QRect r) {
        if (!w) return;
        r.translate(w->mapTo(window, QPoint()));
        out << QStringLiteral("%1:%2,%3,%4,%5").arg(QLatin1Char(kind)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (lumbrel::RingGauge* g : page->gauges) {
        // A gauge whose reading never changes (no battery: always "n/a") has no animation step.
        const char kind = g == page->g_disk ? 'd' : g == page->g_bat && g->main_text() == QLatin1String("n/a") ? 0 : 'a';
        if (kind) add(kind, g, lumbrel::RingGauge::ring_area(g->width(), g->height()) & g->rect());
    }
    add('c', page->c_perf, page->c_perf->rect());
    add('c', page->c_net, page->c_net->rect());
    QWidget* rows = page->procs->tree()->viewport();
    add('t', rows, rows->rect());
    add('u', page->chip, page->chip->rect());
    if (auto* wave = window->findChild<skelda::Waveform*>()) add('w', wave, wave->rect());
    return out.join(QLatin1Char(' '));
}

// The bare floor (4. above), in its own process: first the window with nothing repainted, then
// with the page's areas repainted at their rates.
int bare_floor(int argc, char** argv, double seconds, const QByteArray& spec) {
    QApplication app(argc, argv);
    const QList<QByteArray> items = spec.split(' ');
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(items.value(0).toInt(), items.value(1).toInt());
    auto* central = new QWidget;
    window.setCentralWidget(central);
    QTimer reading;
    QTimer wave;
    int tick = 0;
    struct Part {
        char kind;
        zuvo_bench::Copier* copier;
        QVariantAnimation* glide;
    };
    std::vector<Part> parts;
    for (int i = 2; i < items.size(); ++i) {
        const QList<QByteArray> kv = items[i].split(':');
        const QList<QByteArray> n = kv.value(1).split(',');
        if (kv.value(0).size() != 1 || n.size() != 4) continue;
        const QRect r(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        // Place in the central widget: the window's client area starts at (0, 0) there too.
        auto* c = new zuvo_bench::Copier(central, r.translated(-central->mapTo(&window, QPoint())), QColor(20, 8, 12));
        QVariantAnimation* glide = nullptr;
        if (kv[0] == "a" || kv[0] == "d") {
            glide = new QVariantAnimation(c);
            glide->setDuration(450);
            glide->setStartValue(0.0);
            glide->setEndValue(1.0);
            QObject::connect(glide, &QVariantAnimation::valueChanged, c, [c] { c->update(); });
        }
        if (kv[0] == "w") QObject::connect(&wave, &QTimer::timeout, c, [c] { c->update(); });
        parts.push_back({kv[0][0], c, glide});
    }
    QObject::connect(&reading, &QTimer::timeout, &window, [&] {
        for (const Part& p : parts) {
            if (p.kind == 'a' || (p.kind == 'd' && tick % 4 == 0)) p.glide->start();
            else if (p.kind == 'c' || (p.kind == 't' && tick % 3 == 0) || (p.kind == 'u' && tick % 4 == 0))
                p.copier->update();
        }
        ++tick;
    });
    window.show();
    spin(3.0);
    const Use still = use_over(seconds);
    reading.start(1000);
    wave.start(90);
    spin(2.0);
    const Use floor = use_over(seconds);
    print_use("bare window, nothing repainted", still);
    print_use("bare window, the page's areas", floor);
    std::printf("bench: bare_still_total %.4f\nbench: bare_floor_total %.4f\n", still.total(), floor.total());
    std::fflush(stdout);
    return 0;
}

// The page inside the program's own main window, started as the program starts it.
void bench_window(QApplication& app, double seconds, bool with_breakdown) {
    std::printf("\n== monitor page inside the main window, %.0f s each ==\n", seconds);
    ovix::Modules& m = ovix::mod();
    ovix::wire_live_session(m);
    ovix::Started started = ovix::start_application(app, m, ovix::window_factory());
    auto* window = qobject_cast<ovix::OVIXWindow*>(started.window);
    if (!window) {
        std::printf("the main window was not built\n");
        return;
    }
    spin(5.0);  // start-up work, session connected
    if (!hold_page.isEmpty()) {
        // For a profiler: the page shown, the process id said, then the wait.
        window->_show_page(hold_page);
        spin(2.0);
        std::fprintf(stderr, "bench_sampler: holding the %s page for %.0f s, process %d\n", qPrintable(hold_page),
                     seconds, int(getpid()));
        spin(seconds);
        started.window->close();
        delete started.window;
        return;
    }
    const Use home = use_over(seconds);
    // A page that paints nothing on its own: the window's floor without the home animations.
    window->_show_page(QStringLiteral("about"));
    spin(2.0);
    const Use still = use_over(seconds);
    window->_show_page(QStringLiteral("monitor"));
    spin(3.0);
    const double s0 = thread_cpu("zuvo-sysmon");
    const Use monitor = use_over(seconds);
    const double s1 = thread_cpu("zuvo-sysmon");
    print_use("window at rest, home page", home);
    print_use("window on the about page", still);
    print_use("window with the monitor page", monitor);
    std::printf("bench: about_total %.4f\nbench: monitor_total %.4f\n", still.total(), monitor.total());
    if (auto* page = window->findChild<lumbrel::SystemMonitorPage*>()) {
        std::printf("floor-areas: %d %d %s\n", window->width(), window->height(), qPrintable(floor_areas(window, page)));
    }
    if (s0 >= 0 && s1 >= 0) std::printf("  sampling thread                 : %.2f %%\n", (s1 - s0) / monitor.wall * 100.0);
    std::printf("the page's own cost (over about)  : %.2f %% of one core, with the X server %.2f %%\n",
                monitor.share.self - still.share.self, monitor.total() - still.total());
    std::printf("target (window with the page under 2 %%, program and X server): %s\n",
                monitor.total() < 2.0 ? "met" : "NOT met");
    if (with_breakdown) {
        // Apart from the figures above: the counting costs a little itself.
        PhaseDetail detail;
        for (const char* key : {"about", "monitor"}) {
            window->_show_page(QString::fromLatin1(key));
            spin(2.0);
            detail.begin();
            spin(seconds);
            std::printf("  on the %s page, in detail:\n", key);
            detail.end_and_print();
        }
    }
    started.window->close();
    delete started.window;
}

int child(int argc, char** argv, double seconds, bool with_window, bool with_breakdown, bool window_only) {
    if (with_window) ovix::prepare_web_views();
    QApplication app(argc, argv);
    skelda::load_fonts();
    if (!window_only || !with_window) {
        bench_sampler(seconds);
        bench_page(seconds);
        if (with_breakdown) breakdown(seconds);
    }
    if (with_window) bench_window(app, seconds, with_breakdown);
    std::fflush(stdout);
    std::_Exit(0);  // the ending session threads are not waited for
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    bool is_child = false, offscreen = false, with_breakdown = false, window_only = false;
    QByteArray floor_spec;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        bool number = false;
        const double v = QString::fromLatin1(a).toDouble(&number);
        if (number) seconds = std::max(2.0, v);
        else if (a == "--child") is_child = true;
        else if (a == "--offscreen") offscreen = true;
        else if (a == "--breakdown") with_breakdown = true;
        else if (a == "--window-only") window_only = true;
        else if (a == "--hold" && i + 1 < argc) {
            hold_page = QString::fromLatin1(argv[++i]);
            window_only = true;
        }
        else if (a == "--bare-floor" && i + 1 < argc) floor_spec = argv[++i];
        else if (a == "--x-pid" && i + 1 < argc) x_pid = QByteArray(argv[++i]).toLongLong();
    }
    if (!floor_spec.isEmpty()) return bare_floor(argc, argv, seconds, floor_spec);
    if (is_child) return child(argc, argv, seconds, !offscreen, with_breakdown, window_only);

    // Nothing of the user's is read or written.
    QTemporaryDir home, tmp;
    QDir(home.path()).mkpath(QStringLiteral(".ovix"));
    zuvo::write_file_atomic(home.path() + QStringLiteral("/.ovix/config.json"), "{\n  \"setup_asked\": true\n}");
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("ZUVO_TREVIX_ROOT", QFile::encodeName(home.path() + QStringLiteral("/program")));
        qputenv("ZUVO_VIZMORN_ROOT", QFile::encodeName(home.path() + QStringLiteral("/program")));
        qunsetenv("XDG_DATA_HOME");  // their data folder in the temporary home too
        return child(argc, argv, seconds, false, with_breakdown, window_only);
    }

    QCoreApplication app(argc, argv);
    zuvo_bench::PrivateXvfb x;
    QString why;
    if (!x.start(&why)) {
        std::fprintf(stderr, "bench_sampler: %s (--offscreen runs without an X server)\n", qPrintable(why));
        return 1;
    }
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    QProcessEnvironment env = zuvo::test::fake_services_env(QString::fromStdString(rest.base_url()), live.host());
    env.insert("HOME", home.path());
    env.insert("TMPDIR", tmp.path());
    // The feature tools' and the face check's folders go into the temporary home, not beside the modules.
    env.insert("ZUVO_TREVIX_ROOT", home.path() + QStringLiteral("/program"));
    env.insert("ZUVO_VIZMORN_ROOT", home.path() + QStringLiteral("/program"));
    env.remove("XDG_DATA_HOME");  // their data folder in the temporary home too
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZUVO_NO_SPLASH", "1");
    env.insert("GEMINI_API_KEY", "bench-key-42");

    // Each child's figures pass through; the program's own console lines do not, and the lines
    // meant for this side are kept.
    std::map<QByteArray, double> figures;
    QByteArray areas;
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForStarted(10000);
        QByteArray pending;
        auto pass = [&] {
            pending += p.readAllStandardOutput();
            int nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl + 1);
                pending.remove(0, nl + 1);
                if (line.startsWith("bench: ")) {
                    const QList<QByteArray> kv = line.mid(7).trimmed().split(' ');
                    if (kv.size() == 2) figures[kv[0]] = kv[1].toDouble();
                } else if (line.startsWith("floor-areas: ")) {
                    areas = line.mid(13).trimmed();
                } else if (!line.startsWith('[')) {
                    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                }
            }
            std::fflush(stdout);
        };
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(1000);
            pass();
        }
        pass();
        return p.exitCode();
    };
    QStringList args{QString::number(seconds), "--child", "--x-pid", QString::number(x.pid())};
    if (with_breakdown) args << "--breakdown";
    if (window_only) args << "--window-only";
    if (!hold_page.isEmpty()) args << "--hold" << hold_page;
    const int code = run(args);
    if (areas.isEmpty()) return code;

    std::printf("\n== the floor: a bare window repainting the page's areas at its rates, %.0f s each ==\n", seconds);
    std::printf("areas (window %s): %s\n", qPrintable(QString::fromLatin1(areas.split(' ').mid(0, 2).join('x'))),
                areas.split(' ').mid(2).join(' ').constData());
    std::fflush(stdout);
    run({QString::number(seconds), "--bare-floor", QString::fromLatin1(areas), "--x-pid", QString::number(x.pid())});
    if (!figures.count("bare_floor_total") || !figures.count("monitor_total")) return code;
    const double floor = figures["bare_floor_total"], monitor = figures["monitor_total"];
    std::printf("window with the monitor page / the floor: %.2f %% / %.2f %% = %.2fx (target under 2 %% or at most 1.3x): %s\n",
                monitor, floor, monitor / floor, monitor < 2.0 || monitor <= 1.3 * floor ? "met" : "NOT met");
    std::printf("the page's own cost over the about page / the floor's over the bare window: %.2f %% / %.2f %%\n",
                monitor - figures["about_total"], floor - figures["bare_still_total"]);
    return code;
}
