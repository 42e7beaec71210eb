#include "breakdown.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

#include "startup/start_trace.h"

namespace startup_bench {

namespace {

qint64 t0 = 0;
thread_local int depth = 0;
thread_local std::vector<std::pair<qint64, long>> open_steps;

long rss_kb_now() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    static const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
    return v.size() > 1 ? v[1].toLong() * page_kb : 0;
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
            });
        }
        return false;
    }
};

void observe(const QString& step, bool begin) {
    if (!begin && step == QLatin1String("application") && qApp) qApp->installEventFilter(new FirstPaint);
    if (begin) {
        open_steps.emplace_back(zuvo_bench::mono_ns(), rss_kb_now());
        ++depth;
        return;
    }
    if (open_steps.empty()) return;
    const auto [start, rss] = open_steps.back();
    open_steps.pop_back();
    --depth;
    // bench-step: DEPTH AT_MS TOOK_MS RSS_KIB NAME
    std::printf("bench-step: %d %.3f %.3f %ld %s\n", depth, double(start - t0) / 1e6,
                double(zuvo_bench::mono_ns() - start) / 1e6, rss_kb_now() - rss, qPrintable(step));
    std::fflush(stdout);
}

}  // namespace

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
        if (f.size() < 5) continue;
        const QString name = QString::fromUtf8(f.mid(4).join(' ')).trimmed();
        if (!steps_.count(name)) order_.push_back(name);
        Step& s = steps_[name];
        s.depth = f[0].toInt();
        s.at_ms.add(f[1].toDouble());
        s.took_ms.add(f[2].toDouble());
        s.rss_mib.values.push_back(f[3].toDouble() / 1024.0);  // may be negative
    }
}

void Breakdown::print() const {
    if (order_.empty()) return;
    std::printf("\nZUVO start-up breakdown (medians over the runs; start = ms after the process start, "
                "RSS = change of resident memory over the step)\n");
    std::printf("  %-44s %9s %9s %9s %9s %8s\n", "step", "start", "took min", "median", "max", "RSS MiB");
    for (const QString& name : order_) {
        const Step& s = steps_.at(name);
        const QString label = QString(s.depth * 2, QLatin1Char(' ')) + name;
        std::printf("  %-44s %9.1f %9.1f %9.1f %9.1f %8.1f\n", qPrintable(label), s.at_ms.median(), s.took_ms.min(),
                    s.took_ms.median(), s.took_ms.max(), s.rss_mib.median());
    }
}

}  // namespace startup_bench
