// Overlay idle benchmark: this process's CPU share of one core while the floating orb animates in
// standby, and while the edge glow shows "listening", each over a quiet period.
//
// The parent starts a private Xvfb at 1920 x 1080 and runs this program again as a child on it,
// with a temporary HOME; the child prints its figures and the parent passes them on. With
// --runs N each figure is measured N times and printed as the median with its min and max.
// Beside the two figures it prints the floor they stand on here: a 33 ms timer alone
// (timer_only), and the same windows repainted every 33 ms with nothing painted in the orb's
// (bare_orb_window) or one plain fill in the strips' (bare_strip_windows).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "bobbinet/floating_orb.h"
#include "rimshine/edge_glow.h"

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time over wall time of a quiet period in the event loop, in per cent of one core.
double measure(int seconds) {
    QElapsedTimer wall;
    const double c0 = cpu_seconds();
    wall.start();
    spin(seconds * 1000);
    return (cpu_seconds() - c0) / (double(wall.nsecsElapsed()) / 1e9) * 100.0;
}

// The floor under the figures on this machine: what a 33 ms timer alone costs, and what the same
// windows cost when repainted every 33 ms with nothing or one plain fill painted.
class Plain : public QWidget {
public:
    explicit Plain(bool fill)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), fill_(fill) {
        setAttribute(Qt::WA_TranslucentBackground, true);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!fill_) return;
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), QColor(139, 92, 246, 120));
    }

private:
    bool fill_;
};

double floor_of(const std::vector<QRect>& rects, bool fill, int seconds) {
    std::vector<std::unique_ptr<Plain>> windows;
    for (const QRect& r : rects) {
        windows.push_back(std::make_unique<Plain>(fill));
        windows.back()->setGeometry(r);
        windows.back()->show();
    }
    QTimer t;
    t.setInterval(33);
    QObject::connect(&t, &QTimer::timeout, [&] {
        for (auto& w : windows) w->update();
    });
    t.start();
    spin(1000);
    return measure(seconds);
}

int child(int argc, char** argv, int seconds, const QByteArray& only) {
    QApplication app(argc, argv);
    const int floor_s = std::max(2, seconds / 2);
    std::printf("timer_only_cpu_pct=%.2f\n", floor_of({}, false, floor_s));
    std::fflush(stdout);
    if (only.isEmpty() || only == "orb") {
        bobbinet::FloatingOrbWindow orb;
        orb.show_orb();
        spin(1500);  // shown, colour settled
        std::printf("orb_cpu_pct=%.2f\n", measure(seconds));
        std::fflush(stdout);
        const QRect orb_rect = orb.geometry();
        orb.hide_orb();
        spin(300);
        std::printf("hidden_orb_cpu_pct=%.2f\n", measure(std::max(1, seconds / 5)));
        std::printf("bare_orb_window_cpu_pct=%.2f\n", floor_of({orb_rect}, false, floor_s));
        std::fflush(stdout);
    }
    if (only.isEmpty() || only == "glow") {
        rimshine::EdgeGlowController glow;
        glow.set_mode("listening");
        spin(1500);  // faded in, colours blended
        std::printf("glow_cpu_pct=%.2f\n", measure(seconds));
        std::fflush(stdout);
        glow.set_mode("");
        spin(1000);  // faded out: the timer stops
        std::printf("glow_off_cpu_pct=%.2f\n", measure(std::max(1, seconds / 5)));
        const auto r = rimshine::strip_rects(QGuiApplication::primaryScreen()->geometry(), rimshine::EdgeGlowController::DEPTH);
        std::printf("bare_strip_windows_cpu_pct=%.2f\n", floor_of({r.begin(), r.end()}, true, floor_s));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10, runs = 1;
    bool is_child = false;
    QByteArray only;  // "orb" or "glow": measure one of them
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--child") is_child = true;
        else if (a == "--seconds" && i + 1 < argc) seconds = std::max(1, atoi(argv[++i]));
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
    }
    if (is_child) return child(argc, argv, seconds, only);

    QCoreApplication app(argc, argv);
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) {
        std::fprintf(stderr, "bench_overlay_idle: Xvfb is not installed\n");
        return 1;
    }
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_overlay_idle: Xvfb did not start\n");
        return 1;
    }
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(30000)) number += server.readAllStandardOutput();
    if (!number.contains('\n')) {
        std::fprintf(stderr, "bench_overlay_idle: Xvfb gave no display\n");
        return 1;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.remove("XAUTHORITY");

    std::vector<std::pair<QByteArray, std::vector<double>>> figures;
    for (int run = 0; run < runs; ++run) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = {"--child", "--seconds", QString::number(seconds)};
        if (!only.isEmpty()) args << "--only" << QString::fromLatin1(only);
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForFinished(seconds * 4000 + 60000);
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq < 0) continue;
            const QByteArray key = line.left(eq);
            auto it = std::find_if(figures.begin(), figures.end(), [&](const auto& f) { return f.first == key; });
            if (it == figures.end()) it = figures.insert(figures.end(), {key, {}});
            it->second.push_back(line.mid(eq + 1).toDouble());
        }
    }
    server.terminate();
    if (!server.waitForFinished(10000)) server.kill();
    if (figures.empty()) {
        std::fprintf(stderr, "bench_overlay_idle: the measuring child printed nothing\n");
        return 1;
    }
    std::printf("seconds=%d runs=%d screen=1920x1080\n", seconds, runs);
    for (auto& [key, values] : figures) {
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        std::printf("%s=%.2f", key.constData(), median);
        if (values.size() > 1) std::printf(" (min %.2f, max %.2f)", values.front(), values.back());
        std::printf("\n");
    }
    return 0;
}
