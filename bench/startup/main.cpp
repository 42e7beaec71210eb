// Start-up benchmark: process start to the first paint of the main window, the CPU use at rest
// after it (the process, its child processes such as the web engine's, and the X server), and
// the peak memory of the process with its child processes, for
//   - ZUVO: the real start path of the ovix program (module load with the real modules folder,
//     key search, live-session wiring, application, start-up steps, main window), its session
//     connected to a fake live server on 127.0.0.1 that says nothing;
//   - ZUVO with no session: the same start with a live server that refuses every connection, so
//     the window sits reconnecting (its idle figures only);
//   - bare: a plain Qt widgets program with a main window of the same size (bench_startup_bare,
//     which links nothing of the project), also with the GL-share attribute and with raster
//     windows (no GL stack); for the idle figures also that window with its home
//     page's animated areas repainted at their intervals by one picture copy each, the floor
//     those intervals set; for the window hidden to the floating orb also that orb drawn whole
//     each frame, the floor of its looks beside the copy's floor of its rate.
// Each run is a new process on one private Xvfb, with a temporary home of a returning user (the
// first-run set-up already offered) and a cache folder kept across the runs. One warm-up run of each is not counted; the figures are
// min / median / max over the runs that follow.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>


#include "breakdown.h"
#include "idle_report.h"
#include "measure.h"
#include "rest.h"
#include "smaps.h"
#include "spread.h"
#include "zuvo/files.h"
#include "zuvo_bench/proc.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"

namespace {

using zuvo_bench::Series;

using Figures = std::map<QByteArray, double>;

// Nanoseconds a process has run on a CPU (/proc/<pid>/schedstat), -1 when unreadable.
qint64 run_ns(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().split(' ').value(0).toLongLong();
}

// Waits (up to 3 s) until the X server has run less than 0.5 ms in 50 ms: the windows of the
// run before are torn down, and the next program's first request is not answered after them
// (measured: its first connection took 1 ms after a pause and up to 20 ms right after a run).
void await_x_at_rest(qint64 x_pid) {
    const qint64 until = zuvo_bench::mono_ns() + 3'000'000'000LL;
    qint64 before = run_ns(x_pid);
    while (before >= 0 && zuvo_bench::mono_ns() < until) {
        usleep(50'000);
        const qint64 now = run_ns(x_pid);
        if (now < 0 || now - before < 500'000) return;
        before = now;
    }
}

// The files any program mapped by its first paint, in earlier runs.
std::set<QByteArray>& start_files() {
    static std::set<QByteArray> files;
    return files;
}

// Folders whose files a start reads without keeping them mapped (ZUVO's kept pictures, its
// assets and fonts, Qt's plugins whose lists it reads, the font configuration): every file in
// them counts as a start file.
std::set<QString>& start_folders() {
    static std::set<QString> folders;
    return folders;
}

std::set<QByteArray> all_start_files() {
    std::set<QByteArray> files = start_files();
    for (const QString& folder : start_folders()) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) files.insert(QFileInfo(it.next()).canonicalFilePath().toUtf8());
    }
    files.erase(QByteArray());
    return files;
}

// Reads every start file once, so that each run finds them in the page cache, the floors' and
// the program's alike. This machine's kernel may page out memory unused for a minute (DAMON
// "pageout"): without this, a program run every few minutes (ZUVO after the floors' runs) read
// its own libraries, kept pictures and fonts back from disk while the Qt libraries, in use by
// every run, stayed in memory.
void warm_start_files() {
    static char buf[1 << 20];
    for (const QByteArray& path : all_start_files()) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        ::close(fd);
    }
}

// Drops the program's own start files (those in the build folder: libraries, plugins, the
// program, its assets; and its kept pictures) from the page cache, as the kernel does with a
// program not run for a while; pages another process has mapped stay.
void drop_own_start_files(const QString& kept) {
    const QByteArray own = QCoreApplication::applicationDirPath().toUtf8() + '/';
    const QByteArray cache = QDir(kept).canonicalPath().toUtf8() + '/';
    for (const QByteArray& path : all_start_files()) {
        if (!path.startsWith(own) && !path.startsWith(cache)) continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

Figures run_child(const QString& program, const QStringList& extra, const QProcessEnvironment& base, int idle_s,
                  qint64 x_pid, startup_bench::Breakdown* breakdown = nullptr, bool own_files_cold = false) {
    warm_start_files();
    if (own_files_cold) drop_own_start_files(base.value(QStringLiteral("XDG_CACHE_HOME")));
    await_x_at_rest(x_pid);
    QTemporaryDir home, tmp;
    QDir(home.path()).mkpath(QStringLiteral(".ovix"));
    zuvo::write_file_atomic(home.path() + QStringLiteral("/.ovix/config.json"), "{\n  \"setup_asked\": true\n}");
    QProcessEnvironment env = base;
    env.insert("HOME", home.path());
    env.insert("TMPDIR", tmp.path());
    // The feature tools' and the face check's folders go into the temporary home, not beside the modules.
    env.insert("ZUVO_TREVIX_ROOT", home.path() + QStringLiteral("/program"));
    env.insert("ZUVO_VIZMORN_ROOT", home.path() + QStringLiteral("/program"));
    env.remove("XDG_DATA_HOME");  // their data folder in the temporary home too
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    const qint64 t0 = zuvo_bench::mono_ns();
    p.start(program, extra + QStringList{"--t0", QString::number(t0), "--idle", QString::number(idle_s), "--x-pid",
                                         QString::number(x_pid)});
    if (!p.waitForFinished(idle_s * 1000 + 240000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QByteArray output = p.readAllStandardOutput();
    if (breakdown) breakdown->add_run(output);
    Figures out;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("bench-file: ")) start_files().insert(line.mid(12));
        if (!line.startsWith("bench: ")) continue;
        const QList<QByteArray> kv = line.mid(7).trimmed().split(' ');
        if (kv.size() == 2) out[kv[0]] = kv[1].toDouble();
    }
    return out;
}

// The child environment with the live endpoint at `refusing`, which answers every upgrade with
// 503: the session never opens and the window keeps reconnecting, as with the service down.
QProcessEnvironment refusing_live_env(zuvo::test::FakeLiveServer& refusing, const QProcessEnvironment& env) {
    refusing.set_scenario(zuvo::Json::parse(R"({"connections": [{"refuse": 503}]})"));
    QProcessEnvironment out = env;
    out.insert("ZUVO_ENDPOINT_GEMINI_LIVE", refusing.host());
    return out;
}

int plugin_count(const QString& dir) {
    return QDir(dir).entryList({"*.so", "*.dll", "*.dylib"}, QDir::Files).size();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9, idle_s = 10, rest_s = -1;
    bool start_only = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("usage: bench_startup [--runs N] [--idle SECONDS] [--rest SECONDS] [--start-only]\n"
                        "  --runs N        runs of each program after one warm-up (9)\n"
                        "  --idle SECONDS  quiet period on the home page (10)\n"
                        "  --rest SECONDS  each out-of-sight period after it: covered, minimised, hidden to\n"
                        "                  the orb; rounded up to whole 10 s (20; 0 leaves them out)\n"
                        "  --start-only    the start figures and the breakdown alone: each program ends after\n"
                        "                  its first paint (bare, bare + GL share, ZUVO)\n");
            return 0;
        }
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if ((a == "--idle" || a == "--idle-seconds") && i + 1 < argc) idle_s = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rest" && i + 1 < argc) rest_s = std::max(0, std::atoi(argv[++i]));
        else if (a == "--start-only") start_only = true;
    }
    // Out of sight the program wakes only on its own intervals (5, 10 and 20 s, the ping's 15 s):
    // a window of whole 10 s holds the same number of each in every run, where a shorter one
    // holds one of them or none.
    if (rest_s < 0) rest_s = 20;
    rest_s = (rest_s + 9) / 10 * 10;
    const QStringList rest_args = rest_s > 0 ? QStringList{"--rest", QString::number(rest_s)} : QStringList{};

    QCoreApplication app(argc, argv);
    zuvo_bench::PrivateXvfb x;
    QString why;
    if (!x.start(&why)) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
        return 1;
    }
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    QProcessEnvironment env = zuvo::test::fake_services_env(QString::fromStdString(rest.base_url()), live.host());
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("GEMINI_API_KEY", "bench-key-42");
    // A returning user's cache folder, kept across the runs (what the splash prepared once is
    // there from the warm-up run on).
    QTemporaryDir cache;
    env.insert("XDG_CACHE_HOME", cache.path());
    start_folders() = {cache.path(), QCoreApplication::applicationDirPath() + QStringLiteral("/ovix_modules"),
                       QLibraryInfo::location(QLibraryInfo::PluginsPath), QStringLiteral("/etc/fonts"),
                       QStringLiteral("/var/cache/fontconfig")};
    zuvo::test::FakeLiveServer refusing(true);
    const QProcessEnvironment no_session_env = refusing_live_env(refusing, env);

    // The programs it runs lie beside it (one build folder, or a copy of it elsewhere).
    const QString zuvo = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_zuvo");
    const QString modules = QCoreApplication::applicationDirPath() + QStringLiteral("/modules");
    std::printf("startup benchmark: %d runs each after one warm-up, private Xvfb 1920x1080, %ld cores\n", runs,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  ZUVO: the ovix start path, real modules folder (%d plugins), session on a quiet fake live server\n",
                plugin_count(modules));
    std::printf("  bare: plain Qt widgets program, QMainWindow 1440x880, links nothing of the project\n");
    std::printf("  bare + GL share: the same with Qt::AA_ShareOpenGLContexts, which the web engine needs set before\n"
                "    the application object (the application then makes a shared OpenGL context at once)\n");
    std::printf("  bare, raster widgets: the same with Qt::AA_ForceRasterWidgets: no window loads the GL stack\n");
    std::printf("  bare, home rates: the bare window with its home page's animated areas (hero, state orb,\n"
                "    waveform) repainted at their intervals by one picture copy each: the floor of those rates\n");
    std::printf("  bare, home rates, orb drawn: the same with the state orb at rest drawn whole each frame\n"
                "    (its lines, arcs, core, bars and caption; nothing kept between frames): the floor of its looks\n");
    if (rest_s > 0)
        std::printf(
            "  bare, floating orb drawn: the bare window hidden to a floating orb drawn whole each frame at\n"
            "    its rate (halo, disc, logo picture, six arcs; nothing kept between frames): the floor of the\n"
            "    orb's looks, in that phase alone\n");
    std::printf(
        "  each run finds the files the programs mapped by their first paint in earlier runs, ZUVO's kept\n"
        "    pictures and assets, Qt's plugins and the font configuration in the page cache (read before\n"
        "    it): the kernel may page out memory unused for a while, which would make a program run less\n"
        "    often than the floors read its files from disk\n");
    std::printf(
        "  ZUVO, own files cold: its start alone, with the program's own files (libraries, plugins, assets,\n"
        "    kept pictures) dropped from the page cache before each run, as after a while unused: read from disk\n");
    std::printf("  idle: %d s, starting 3 s after the first paint\n", idle_s);
    if (rest_s > 0)
        std::printf("  out of sight after it: covered, minimised, hidden to the orb, %d s each (whole 10 s: the same\n"
                    "    number of the 5, 10 and 20 s wake-ups in every run; the 15 s ping %s times)\n",
                    rest_s, qPrintable(rest_s % 15 ? QStringLiteral("%1 or %2").arg(rest_s / 15).arg(rest_s / 15 + 1)
                                                   : QString::number(rest_s / 15)));
    std::printf("\n");
    std::fflush(stdout);

    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare");
    // --start-only: each child ends after its first paint's figures.
    const QStringList start_args = start_only ? QStringList{"--end-after-paint"} : QStringList{};
    const QStringList zuvo_rest = start_only ? QStringList{} : rest_args;
    const QStringList bare_rest = zuvo_rest;
    const QStringList orb_drawn_rest = QStringList{"--orb-drawn"} + bare_rest;
    // The warm-up runs past its first paint in every mode: the pictures the program keeps in the
    // cache folder after its first paint are there for the measured runs, as for a returning user.
    run_child(bare, {}, env, 1, x.pid());
    run_child(zuvo, {}, env, 1, x.pid());
    std::map<QByteArray, Series> b, g, rw, h, o, fo, z, n, c;
    startup_bench::Breakdown breakdown;
    struct Program {
        const char* title;
        QString file;
        QStringList args;
        const QProcessEnvironment* env;
        std::map<QByteArray, Series>* figures;
        bool counts_idle;  // its runs print the idle figures
        bool in_start_only;
        startup_bench::LoadTrace load;
        bool own_files_cold = false;  // its own files dropped from the page cache before each run
        bool rest_only = false;       // its figures are out of sight alone: left out with no such periods
    };
    std::vector<Program> programs = {
        {"bare Qt window", bare, bare_rest, &env, &b, true, true, {}},
        {"bare + GL share", bare, {"--share-gl"}, &env, &g, false, true, {}},
        {"bare, raster widgets", bare, QStringList{"--raster"} + bare_rest, &env, &rw, true, false, {}},
        {"bare, home rates", bare, {"--home-rates"}, &env, &h, false, false, {}},
        {"bare, home rates, orb drawn", bare, {"--home-rates-orb"}, &env, &o, false, false, {}},
        {"bare, floating orb drawn", bare, orb_drawn_rest, &env, &fo, false, false, {}, false, true},
        {"ZUVO, quiet session", zuvo, zuvo_rest, &env, &z, true, true, {}},
        {"ZUVO, no session", zuvo, {}, &no_session_env, &n, true, false, {}},
        {"ZUVO, own files cold", zuvo, {"--end-after-paint"}, &env, &c, false, true, {}, true},
    };
    auto runs_now = [&](const Program& p) { return (!start_only || p.in_start_only) && (!p.rest_only || rest_s > 0); };
    int lost = 0;
    for (int i = 0; i < runs; ++i)
        for (Program& p : programs) {
            if (!runs_now(p)) continue;
            p.load.before_run();
            const Figures f = run_child(p.file, p.args + start_args, *p.env, start_only ? 1 : idle_s, x.pid(),
                                        p.figures == &z ? &breakdown : nullptr, p.own_files_cold);
            p.load.after_run();
            const char* needed = start_only ? "paint_ms" : "idle_total_pct";
            if ((p.counts_idle || start_only) && !f.count(needed)) ++lost;
            for (const auto& [k, v] : f) (*p.figures)[k].add(v);
        }

    std::printf("machine load (/proc/loadavg: 1, 5 and 15 minutes)\n");
    for (const Program& p : programs)
        if (runs_now(p)) p.load.print(p.title);
    std::printf("\n");

    struct Row {
        const char* key;
        const char* label;
        int decimals;
        const char* bare_key = nullptr;  // the bare figure it compares with, when not its own
    };
    const Row rows[] = {
        {"main_ms", "process start -> main(), the dynamic loader and static initialisers (ms)", 1},
        {"main_cpu_ms", "  CPU time of the process up to main() (ms)", 1},
        {"main_faults", "  page faults of the process up to main()", 0},
        {"main_major_faults", "  of which read from disk (major faults)", 0},
        {"main_libs", "  shared libraries mapped at main()", 0},
        {"paint_ms", "process start -> first paint of the main window (ms)", 1},
        {"first_window_paint_ms", "process start -> first paint of any window, the splash when shown (ms)", 1,
         "paint_ms"},
        {"paint_cpu_ms", "  CPU time of the process up to the main window's first paint (ms, all threads)", 1},
        {"first_window_paint_cpu_ms", "  CPU time of the process up to the first paint of any window (ms)", 1,
         "paint_cpu_ms"},
        {"paint_faults", "  page faults of the process up to the main window's first paint", 0},
        {"paint_major_faults", "  of which read from disk (major faults)", 0},
        {"first_window_paint_faults", "  page faults of the process up to the first paint of any window", 0,
         "paint_faults"},
        {"paint_libs", "  shared libraries mapped at the main window's first paint", 0},
        {"first_window_paint_libs", "  shared libraries mapped at the first paint of any window", 0, "paint_libs"},
        {"idle_main_pct", "idle CPU, main process (% of one core)", 2},
        {"idle_children_pct", "idle CPU, child processes", 2},
        {"idle_x_pct", "idle CPU, X server's share", 2},
        {"idle_total_pct", "idle CPU, all three", 2},
        {"peak_total_mib", "peak memory before the studio page opens, process + child processes RSS (MiB)", 1},
        {"peak_children_mib", "  of which child processes (MiB)", 1},
        {"peak_at_ms", "  when it was reached (ms after the process start, sampled every 200 ms)", 0},
        {"main_hwm_mib", "peak RSS of the main process alone (MiB)", 1},
        {"children", "child processes at the end of the quiet period", 0},
        {"studio_peak_total_mib", "peak memory with the studio page open, process + child processes RSS (MiB)", 1,
         "peak_total_mib"},
        {"studio_peak_children_mib", "  of which child processes (MiB)", 1},
    };
    using startup_bench::print_if_noisy;
    using startup_bench::text_with_spread;
    for (const Row& r : rows) {
        const char* bare_key = r.bare_key ? r.bare_key : r.key;
        const QByteArray key = r.key;
        if (start_only && !key.startsWith("main_") && !key.contains("paint_")) continue;
        std::printf("%s\n", r.label);
        auto line = [&](const char* title, const Series& s) {
            std::printf("  %s: %s\n", title, qPrintable(text_with_spread(s, r.decimals)));
            print_if_noisy(s);
            if (key.endsWith("_major_faults") && !s.empty() && s.max() > 0)
                std::printf("    ! a run read pages from disk before this point: its times include the reads\n");
        };
        line("bare Qt window ", b[bare_key]);
        line("bare + GL share", g[bare_key]);
        if (!start_only) line("bare, raster widgets", rw[bare_key]);
        if (key.startsWith("idle_")) {
            line("bare, home rates", h[r.key]);
            line("bare, home rates, orb drawn", o[r.key]);
        }
        line("ZUVO           ", z[r.key]);
        if (c.count(r.key)) line("ZUVO, own files cold", c[r.key]);
        const double bm = b[bare_key].median(), gm = g[bare_key].median(), zm = z[r.key].median();
        if (bm > 0 && zm >= 0 && key != "children" && key != "peak_at_ms") {
            std::printf("  ratio of medians: %.2fx", zm / bm);
            // Start and memory targets are set against the floor with the GL-share attribute, idle
            // ones against the home page's rates.
            if (gm > 0 && !key.startsWith("idle_")) std::printf(", to bare + GL share %.2fx", zm / gm);
            const double rm = rw[bare_key].median();
            if (rm > 0) std::printf(", to bare, raster widgets %.2fx", zm / rm);
            const double hm = h[r.key].median(), om = o[r.key].median();
            if (key.startsWith("idle_") && hm > 0) std::printf(", to bare, home rates %.2fx", zm / hm);
            if (key.startsWith("idle_") && om > 0) std::printf(", to home rates with the orb drawn %.2fx", zm / om);
            std::printf("\n");
        }
        // The machine's speed moves between runs: each round's ZUVO start against the floor's start
        // of the same round, seconds apart.
        const Series& gs = g[bare_key];
        const Series& zs = z[r.key];
        if ((key == "paint_ms" || key == "first_window_paint_ms") && !zs.empty() &&
            gs.values.size() == zs.values.size()) {
            Series pairs;
            for (size_t i = 0; i < zs.values.size(); ++i)
                if (gs.values[i] > 0) pairs.add(zs.values[i] / gs.values[i]);
            std::printf("  ratio of each round's run to the bare + GL share run of the same round: %s\n",
                        qPrintable(pairs.text(2)));
        }
    }
    breakdown.print();
    if (start_only) {
        if (lost) std::printf("\n%d runs ended before printing every figure\n", lost);
        return 0;
    }
    startup_bench::print_memory_report(
        {{"bare + GL share", &g}, {"bare, raster widgets", &rw}, {"ZUVO, quiet session", &z}});
    startup_bench::print_idle_report({{"bare Qt window", &b}, {"bare, raster widgets", &rw}, {"ZUVO, quiet session", &z},
                                      {"ZUVO, no session", &n}},
                                     idle_s);
    // The first two columns are the ones the orb's ratio compares, the last the orb drawn.
    if (rest_s > 0)
        startup_bench::print_rest_report({{"bare Qt window", &b},
                                          {"ZUVO, quiet session", &z},
                                          {"bare, raster widgets", &rw},
                                          {"bare, floating orb drawn", &fo}},
                                         rest_s, 3);
    if (lost) std::printf("\n%d runs ended before printing every figure\n", lost);
    return 0;
}
