// Start-up benchmark: time from process start to the first paint of the main window next to a
// bare Qt window's, then the idle CPU and memory of each over a quiet period.
//
// The parent runs this program again as a child per measurement (so each child measures its
// own process start), with a temporary HOME, an empty modules folder and a fake live server on
// 127.0.0.1, so the window's session connects without leaving the machine.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

#include "startup/modules.h"
#include "window/web_setup.h"
#include "window/window.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/test_ca.h"

namespace {

qint64 mono_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// User plus system CPU time of this process, in seconds.
double cpu_seconds() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return 0.0;
    const QByteArray s = f.readAll();
    const int close = s.lastIndexOf(')');
    const QList<QByteArray> rest = s.mid(close + 2).split(' ');
    // Fields after the command: state is field 3; utime 14 and stime 15.
    if (rest.size() < 13) return 0.0;
    const double ticks = rest[11].toDouble() + rest[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// A "VmRSS"-style line of /proc/self/status, in kB.
long status_kb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Notes the moment after the first paint of a top-level window has been flushed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* w) : w_(w) { w->installEventFilter(this); }
    qint64 at = 0;
    std::function<void()> on_paint;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                at = mono_ns();
                if (on_paint) on_paint();
            });
        }
        return false;
    }

private:
    QWidget* w_;
    bool seen_ = false;
};

int child(int argc, char** argv, const QString& kind, qint64 t0, int idle_s) {
    ovix::prepare_web_views();
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (kind == QLatin1String("window")) {
        ovix::Modules& m = ovix::mod();
        window = std::make_unique<ovix::OVIXWindow>(std::nullopt, &m);
    } else {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("bare"));
        window->resize(1440, 880);
    }
    FirstPaint fp(window.get());
    QEventLoop wait;
    fp.on_paint = [&wait] { wait.quit(); };
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    window->show();
    wait.exec();
    std::printf("paint_ms %.1f\n", fp.at ? double(fp.at - t0) / 1e6 : -1.0);
    std::fflush(stdout);
    if (idle_s > 0) {
        // Let start-up work settle, then measure a quiet period in the event loop.
        QEventLoop settle;
        QTimer::singleShot(1500, &settle, &QEventLoop::quit);
        settle.exec();
        const double c0 = cpu_seconds();
        const qint64 w0 = mono_ns();
        long rss_sum = 0, samples = 0, rss_max = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const long r = status_kb("VmRSS:");
            rss_sum += r;
            rss_max = std::max(rss_max, r);
            ++samples;
        });
        sampler.start(1000);
        QEventLoop idle;
        QTimer::singleShot(idle_s * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const double cpu = (cpu_seconds() - c0) / (double(mono_ns() - w0) / 1e9) * 100.0;
        std::printf("idle_cpu_pct %.2f\nrss_avg_kb %ld\nrss_max_kb %ld\npeak_kb %ld\n", cpu,
                    samples ? rss_sum / samples : 0, rss_max, status_kb("VmHWM:"));
    }
    std::fflush(stdout);
    window->close();
    window.reset();
    std::_Exit(0);  // the ending session threads are not waited for
}

struct Result {
    double paint_ms = -1;
    double cpu = -1;
    long rss_avg = 0, rss_max = 0, peak = 0;
};

Result run_child(const QString& self, const QString& kind, int idle_s, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 t0 = mono_ns();
    p.start(self, {"--child", kind, "--t0", QString::number(t0), "--idle", QString::number(idle_s)});
    p.waitForFinished(idle_s * 1000 + 90000);
    Result r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.trimmed().split(' ');
        if (kv.size() != 2) continue;
        if (kv[0] == "paint_ms") r.paint_ms = kv[1].toDouble();
        else if (kv[0] == "idle_cpu_pct") r.cpu = kv[1].toDouble();
        else if (kv[0] == "rss_avg_kb") r.rss_avg = kv[1].toLong();
        else if (kv[0] == "rss_max_kb") r.rss_max = kv[1].toLong();
        else if (kv[0] == "peak_kb") r.peak = kv[1].toLong();
    }
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QString kind;
    qint64 t0 = 0;
    int idle_s = 10, runs = 5;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--child" && i + 1 < argc) kind = QString::fromLatin1(argv[++i]);
        else if (a == "--t0" && i + 1 < argc) t0 = QByteArray(argv[++i]).toLongLong();
        else if ((a == "--idle" || a == "--idle-seconds") && i + 1 < argc) idle_s = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    if (!kind.isEmpty()) return child(argc, argv, kind, t0, idle_s);

    QCoreApplication app(argc, argv);
    QTemporaryDir home, modules;
    zuvo::test::FakeLiveServer server(true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("ZUVO_MODULES_DIR", modules.path());
    env.insert("ZUVO_ENDPOINT_GEMINI_LIVE", server.host());
    env.insert("ZUVO_CA_FILE", QString::fromStdString(zuvo::test::test_ca().ca_cert));
    env.insert("GEMINI_API_KEY", "bench-key-42");
    env.insert("ZUVO_NO_SPLASH", "1");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString platform = env.value("QT_QPA_PLATFORM", env.contains("DISPLAY") ? "xcb" : "offscreen");
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("startup benchmark (%d runs each, platform %s, %ld cores)\n", runs, qPrintable(platform),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<double> bare, window;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(run_child(self, "bare", 0, env).paint_ms);
        window.push_back(run_child(self, "window", 0, env).paint_ms);
    }
    auto range = [](const std::vector<double>& v) {
        return QStringLiteral("median %1 ms (min %2, max %3)")
            .arg(median(v), 0, 'f', 1)
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 1)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
    };
    std::printf("process start -> first paint\n");
    std::printf("  bare Qt window : %s\n", qPrintable(range(bare)));
    std::printf("  ZUVO window    : %s\n", qPrintable(range(window)));
    std::printf("idle over %d s (after start-up settles)\n", idle_s);
    for (const char* k : {"bare", "window"}) {
        const Result r = run_child(self, k, idle_s, env);
        std::printf("  %-14s : CPU %.2f %%, RSS avg %ld kB, max %ld kB, peak %ld kB\n",
                    k == QLatin1String("bare") ? "bare Qt window" : "ZUVO window", r.cpu, r.rss_avg, r.rss_max, r.peak);
    }
    return 0;
}
