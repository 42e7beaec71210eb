// Soak benchmark: the ovix program as users start it (the built program with its real modules
// folder, on a private Xvfb, with a private HOME and TMPDIR of a returning user) holds one long
// busy live session against a fake peer on 127.0.0.1 (answer audio every 20-40 ms, transcripts,
// a turn end every 2-5 s, a get_datetime call every 3-6 s, goAway every 90 s). After a warm-up
// from the first session on, it samples the program's resident memory, threads and descriptors
// and prints them at the start and the end, the memory's slope in MiB/h (least squares over the
// samples), what one turn or tool call leaves behind, and the CPU share.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "peer.h"
#include "zuvo/files.h"
#include "zuvo_bench/proc.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"

namespace {

struct Sample {
    double t = 0;  // seconds since the measured period began
    long rss_kb = 0, anon_kb = 0;
    int threads = 0, fds = 0;
};

int fd_count(qint64 pid) {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

Sample sample(qint64 pid, double t) {
    Sample s;
    s.t = t;
    s.rss_kb = zuvo_bench::status_kb(pid, "VmRSS:");
    s.anon_kb = zuvo_bench::status_kb(pid, "RssAnon:");
    s.threads = int(zuvo_bench::status_kb(pid, "Threads:"));
    s.fds = fd_count(pid);
    return s;
}

// Least-squares slope of `y` over the samples' times, per hour.
template <typename Y>
double slope_per_hour(const std::vector<Sample>& v, Y y) {
    if (v.size() < 2) return 0;
    double st = 0, sy = 0;
    for (const Sample& s : v) st += s.t, sy += y(s);
    const double mt = st / double(v.size()), my = sy / double(v.size());
    double num = 0, den = 0;
    for (const Sample& s : v) num += (s.t - mt) * (y(s) - my), den += (s.t - mt) * (s.t - mt);
    return den > 0 ? num / den * 3600.0 : 0;
}

void wait_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool alive(qint64 pid) { return pid > 0 && zuvo_bench::proc_stat(pid).ok; }

// The ovix process: the child itself, or under a wrapper (heaptrack, valgrind) its descendant.
qint64 program_pid(qint64 child, bool wrapped) {
    if (!wrapped) return child;
    for (qint64 d : zuvo_bench::descendants(child)) {
        QFile f(QStringLiteral("/proc/%1/comm").arg(d));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "ovix") return d;
    }
    return -1;
}

double mib(long kb) { return double(kb) / 1024.0; }

void usage() {
    std::printf("usage: bench_soak [--seconds N] [--warmup S] [--sample S] [--seed N] [--wrap CMD] [--log FILE]\n"
                "  --seconds N  measured period after the warm-up (1200)\n"
                "  --warmup S   from the first session's setup to the first sample (60)\n"
                "  --sample S   seconds between samples (5)\n"
                "  --seed N     the peer's random schedule (1)\n"
                "  --wrap CMD   start the program under CMD, split at blanks (e.g. \"heaptrack -o /tmp/soak\")\n"
                "  --log FILE   keep the program's console output there\n");
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 1200, warmup = 60, every = 5;
    unsigned seed = 1;
    QString wrap, log_path;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        }
        if (a == "--seconds" && more) seconds = std::max(10, std::atoi(argv[++i]));
        else if (a == "--warmup" && more) warmup = std::max(0, std::atoi(argv[++i]));
        else if (a == "--sample" && more) every = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seed" && more) seed = unsigned(std::atoi(argv[++i]));
        else if (a == "--wrap" && more) wrap = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--log" && more) log_path = QString::fromLocal8Bit(argv[++i]);
        else {
            usage();
            return 2;
        }
    }

    QCoreApplication app(argc, argv);
    zuvo_bench::PrivateXvfb x;
    QString why;
    if (!x.start(&why)) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(why));
        return 1;
    }
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    soak_bench::BusyPeer peer(live, seed);

    // A returning user's private home (the first-run set-up already offered) and temp folder.
    QTemporaryDir home, tmp, cache;
    QDir(home.path()).mkpath(QStringLiteral(".ovix"));
    zuvo::write_file_atomic(home.path() + QStringLiteral("/.ovix/config.json"), "{\n  \"setup_asked\": true\n}");
    QProcessEnvironment env = zuvo::test::user_program_env(QString::fromStdString(rest.base_url()), live.host(),
                                                           home.path(), tmp.path(), x.display());
    env.insert("XDG_CACHE_HOME", cache.path());
    env.insert("GEMINI_API_KEY", "soak-key-42");
    // The feature tools' and the face check's folders go into the home, not beside the modules.
    env.insert("ZUVO_TREVIX_ROOT", home.path() + QStringLiteral("/program"));
    env.insert("ZUVO_VIZMORN_ROOT", home.path() + QStringLiteral("/program"));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(log_path.isEmpty() ? tmp.path() + QStringLiteral("/console.log") : log_path);
    QStringList command = wrap.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    command << QStringLiteral(ZUVO_OVIX_PROGRAM);
    std::printf("soak benchmark: the ovix program (real modules folder) on a private Xvfb against a busy fake live peer\n"
                "  peer: answer audio every 20-40 ms, transcripts of both sides, a turn end every 2-5 s\n"
                "  (generationComplete, then turnComplete), get_datetime every 3-6 s, goAway every 90 s\n"
                "  measured: %d s after a %d s warm-up from the first session, a sample every %d s; %ld cores%s%s\n\n",
                seconds, warmup, every, sysconf(_SC_NPROCESSORS_ONLN), wrap.isEmpty() ? "" : ", under ",
                qPrintable(wrap));
    std::fflush(stdout);
    p.start(command.takeFirst(), command);
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_soak: the program did not start\n");
        return 1;
    }
    peer.start();

    QElapsedTimer clock;
    clock.start();
    while (peer.counts().sessions < 1 && p.state() == QProcess::Running && clock.elapsed() < 180000) wait_ms(100);
    const qint64 pid = program_pid(p.processId(), !wrap.isEmpty());
    if (peer.counts().sessions < 1 || !alive(pid)) {
        std::fprintf(stderr, "bench_soak: no session opened within 180 s (program %s)\n",
                     p.state() == QProcess::Running ? "running" : "ended");
        return 1;
    }
    const double first_session_s = double(clock.elapsed()) / 1000.0;
    const Sample at_session = sample(pid, 0);
    wait_ms(warmup * 1000);

    const soak_bench::PeerCounts c0 = peer.counts();
    const zuvo_bench::CpuMark m0 = zuvo_bench::cpu_mark(pid, x.pid(), true);
    QElapsedTimer run;
    run.start();
    std::vector<Sample> samples{sample(pid, 0)};
    int next_report = 60;
    while (alive(pid) && run.elapsed() < qint64(seconds) * 1000) {
        const qint64 due = qint64(samples.size()) * every * 1000;
        wait_ms(int(std::max<qint64>(0, due - run.elapsed())));
        if (!alive(pid)) break;
        samples.push_back(sample(pid, double(run.elapsed()) / 1000.0));
        const Sample& s = samples.back();
        if (s.t >= next_report) {
            const soak_bench::PeerCounts c = peer.counts();
            std::printf("  %4.0f s: RSS %.1f MiB (anon %.1f), %d threads, %d descriptors; %d sessions, %d turns, %d calls\n",
                        s.t, mib(s.rss_kb), mib(s.anon_kb), s.threads, s.fds, c.sessions, c.turns - c0.turns,
                        c.calls - c0.calls);
            std::fflush(stdout);
            next_report += 60;
        }
    }
    const zuvo_bench::CpuMark m1 = zuvo_bench::cpu_mark(pid, x.pid());
    const soak_bench::PeerCounts c1 = peer.counts();
    const bool lived = alive(pid);

    if (lived) ::kill(pid_t(pid), SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
    }

    const Sample& a = samples.front();
    const Sample& b = samples.back();
    int max_threads = 0, max_fds = 0;
    long max_rss = 0;
    for (const Sample& s : samples) {
        max_threads = std::max(max_threads, s.threads);
        max_fds = std::max(max_fds, s.fds);
        max_rss = std::max(max_rss, s.rss_kb);
    }
    const int turns = c1.turns - c0.turns, calls = c1.calls - c0.calls;
    const zuvo_bench::CpuShare cpu = zuvo_bench::cpu_share(m0, m1);
    std::printf("\nfirst session after %.1f s; RSS then %.1f MiB, %d threads, %d descriptors\n", first_session_s,
                mib(at_session.rss_kb), at_session.threads, at_session.fds);
    std::printf("measured %.0f s: %d sessions (%d goAways), %d turns, %d tool calls (%d answered), %d audio messages, "
                "%d transcript fragments\n",
                b.t, c1.sessions - c0.sessions, c1.go_aways - c0.go_aways, turns, calls, c1.answered - c0.answered,
                c1.audio - c0.audio, c1.fragments - c0.fragments);
    std::printf("RSS        : start %.1f MiB, end %.1f MiB (max %.1f), slope %+.1f MiB/h over %zu samples\n",
                mib(a.rss_kb), mib(b.rss_kb), mib(max_rss), slope_per_hour(samples, [](const Sample& s) {
                    return mib(s.rss_kb);
                }), samples.size());
    std::printf("RSS anon   : start %.1f MiB, end %.1f MiB, slope %+.1f MiB/h\n", mib(a.anon_kb), mib(b.anon_kb),
                slope_per_hour(samples, [](const Sample& s) { return mib(s.anon_kb); }));
    if (turns + calls > 0)
        std::printf("per turn or tool call: %+.1f KiB (RSS end - start over %d)\n",
                    double(b.rss_kb - a.rss_kb) / double(turns + calls), turns + calls);
    std::printf("threads    : start %d, end %d, max %d\n", a.threads, b.threads, max_threads);
    std::printf("descriptors: start %d, end %d, max %d\n", a.fds, b.fds, max_fds);
    std::printf("CPU        : program %.1f%% of one core, its child processes %.1f%%, X server %.1f%%\n", cpu.self,
                cpu.children, cpu.other);
    if (!lived) {
        std::printf("the program ended during the run (exit %d)\n", p.exitCode());
        return 1;
    }
    return 0;
}
