#include "breakdown.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "measure.h"
#include "spread.h"
#include "startup/start_trace.h"

namespace startup_bench {

namespace {

constexpr char PATH_SEPARATOR[] = " > ";

qint64 t0 = 0;
thread_local int depth = 0;
struct Open {
    qint64 at_ns;
    long rss_kb;
    double cpu_ms;  // of the thread
    long faults;    // of the process
};
thread_local std::vector<Open> open_steps;
thread_local std::vector<QString> open_names;  // the steps a step runs inside, outermost first
std::optional<Open> after_show;  // the end of "show"

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long process_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// Read with one system call on a descriptor kept open: the observer's own cost stays out of
// the steps it measures.
long rss_kb_now() {
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
    char buf[128];
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    buf[n] = '\0';
    const char* p = std::strchr(buf, ' ');
    return p ? std::strtol(p + 1, nullptr, 10) * page_kb : 0;
}

// A step as measured: its ends' raw figures and the steps it runs inside. Until the main
// window's first paint has been reported they wait as they are (no text made, no pipe written
// inside a step that is still measured), and are written at once afterwards.
struct Closed {
    int depth;
    Open begin, end;
    std::vector<QString> names;  // outermost first; implicitly shared, copied cheaply
};
std::vector<Closed>& held_steps() {
    static std::vector<Closed> v = [] {
        std::vector<Closed> r;
        r.reserve(256);
        return r;
    }();
    return v;
}
bool lines_held = true;

std::mutex lines_lock;

Open now_open() { return {zuvo_bench::mono_ns(), rss_kb_now(), thread_cpu_ms(), process_faults()}; }

void write_step(const Closed& c) {
    // Named with the steps it runs inside: one name in two places ("fonts") stays two rows.
    const QString path = QStringList(c.names.begin(), c.names.end()).join(QLatin1String(PATH_SEPARATOR));
    // bench-step: DEPTH AT_MS TOOK_MS RSS_KIB CPU_MS FAULTS NAME
    std::printf("bench-step: %d %.3f %.3f %ld %.3f %ld %s\n", c.depth, double(c.begin.at_ns - t0) / 1e6,
                double(c.end.at_ns - c.begin.at_ns) / 1e6, c.end.rss_kb - c.begin.rss_kb, c.end.cpu_ms - c.begin.cpu_ms,
                c.end.faults - c.begin.faults, path.toUtf8().constData());
}

void put_step(Closed c) {
    const std::lock_guard<std::mutex> hold(lines_lock);
    if (lines_held) {
        held_steps().push_back(std::move(c));
        return;
    }
    write_step(c);
    std::fflush(stdout);
}

void release_lines() {
    const std::lock_guard<std::mutex> hold(lines_lock);
    if (!lines_held) return;
    lines_held = false;
    for (const Closed& c : held_steps()) write_step(c);
    std::fflush(stdout);
    held_steps().clear();
}

// The first paint of any window of the program (the splash when it is shown).
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, [] {  // once the frame is flushed
                std::printf("bench: first_window_paint_ms %.3f\n", double(zuvo_bench::mono_ns() - t0) / 1e6);
                std::fflush(stdout);
                print_cost_so_far("first_window_paint");
            });
        }
        return false;
    }
};

void observe(const QString& step, bool begin) {
    if (!begin && step == QLatin1String("application") && qApp) qApp->installEventFilter(new FirstPaint);
    if (begin) {
        open_steps.push_back(now_open());
        open_names.push_back(step);
        ++depth;
        return;
    }
    if (open_steps.empty()) return;
    const Open end = now_open();
    Closed c{depth - 1, open_steps.back(), end, open_names};
    open_steps.pop_back();
    open_names.pop_back();
    --depth;
    put_step(std::move(c));
    if (step == QLatin1String("show") && depth == 0 && !after_show) after_show = now_open();
}

}  // namespace

void first_paint_done() {
    static bool done = false;
    if (done) return;
    done = true;
    if (after_show) put_step(Closed{0, *after_show, now_open(), {QStringLiteral("show to first paint")}});
    release_lines();
}

void install_breakdown(qint64 t0_ns) {
    t0 = t0_ns;
    ovix::set_start_observer(&observe);
}

void open_studio_then(QWidget* window, std::function<void()> done) {
    auto* sampler = new QTimer(window);
    auto peak = std::make_shared<zuvo_bench::Rss>();
    auto sample = [peak] {
        const zuvo_bench::Rss r = zuvo_bench::rss_of(getpid());
        if (r.total() > peak->total()) *peak = r;
    };
    QObject::connect(sampler, &QTimer::timeout, window, sample);
    sampler->start(200);
    QMetaObject::invokeMethod(window, "_show_page", Qt::DirectConnection, Q_ARG(QString, QStringLiteral("studio")));
    // The web engine's processes start with the view; their memory settles within seconds.
    QTimer::singleShot(6000, window, [sampler, peak, sample, done] {
        sample();
        sampler->stop();
        std::printf("bench: studio_peak_total_mib %.3f\n", double(peak->total()) / 1024.0);
        std::printf("bench: studio_peak_children_mib %.3f\n", double(peak->children) / 1024.0);
        std::fflush(stdout);
        done();
    });
}

void Breakdown::add_run(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("bench-step: ")) continue;
        const QList<QByteArray> f = line.mid(12).split(' ');
        if (f.size() < 7) continue;
        const QString name = QString::fromUtf8(f.mid(6).join(' ')).trimmed();
        if (!steps_.count(name)) order_.push_back(name);
        Step& s = steps_[name];
        s.depth = f[0].toInt();
        s.at_ms.add(f[1].toDouble());
        s.took_ms.add(f[2].toDouble());
        s.rss_mib.values.push_back(f[3].toDouble() / 1024.0);  // may be negative
        s.cpu_ms.add(f[4].toDouble());
        s.faults.add(f[5].toDouble());
    }
}

void Breakdown::print() const {
    if (order_.empty()) return;
    std::printf("\nZUVO start-up breakdown (medians over the runs; start = ms after the process start, "
                "RSS = change of resident memory over the step, CPU = the thread's CPU time in it, faults = the "
                "process's page faults in it, spread = max / min of its time)\n");
    std::printf("  %-44s %9s %9s %9s %9s %7s %8s %8s %8s\n", "step", "start", "took min", "median", "max", "spread",
                "RSS MiB", "CPU ms", "faults");
    std::vector<QString> noisy;
    for (const QString& name : order_) {
        const Step& s = steps_.at(name);
        const QString label = QString(s.depth * 2, QLatin1Char(' ')) + name.section(QLatin1String(PATH_SEPARATOR), -1);
        const double sp = spread(s.took_ms);
        std::printf("  %-44s %9.1f %9.1f %9.1f %9.1f %7s %8.1f %8.1f %8.0f\n", qPrintable(label), s.at_ms.median(),
                    s.took_ms.min(), s.took_ms.median(), s.took_ms.max(),
                    qPrintable(sp > 0 ? QString::number(sp, 'f', 2) + QLatin1Char('x') : QStringLiteral("-")),
                    s.rss_mib.median(), s.cpu_ms.median(), s.faults.median());
        // Steps of a millisecond and less vary with the clock's own grain: not worth a line.
        if (sp > NOISY_SPREAD && s.took_ms.median() >= 1.0) noisy.push_back(name);
    }
    for (const QString& name : noisy)
        std::printf("  ! %s: spread %.2fx exceeds %.1fx (its CPU time: %s)\n", qPrintable(name),
                    spread(steps_.at(name).took_ms), NOISY_SPREAD, qPrintable(steps_.at(name).cpu_ms.text(1)));
}

}  // namespace startup_bench
