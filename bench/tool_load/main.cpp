// Tool-call load: one live session of the program (its modules from the real modules folder, the
// real tool router and memory hooks, a fake audio backend) against the fake live server takes
// 200 tool calls in one server message and 200 more, one every 5 ms, over the next second (the
// clock, life-memory notes, message-database facts and both memories' summaries, in turn). Prints
// the time until every call is answered and the GUI thread's longest gap between its 10 ms
// beats meanwhile (how long it was kept from its events), min / median / max over the runs, with
// the machine's load.
// usage: bench_tool_load [--runs N]
#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "live/gemini_worker.h"
#include "real_modules.h"
#include "tool_load.h"
#include "zuvo/json.h"
#include "zuvo_bench/proc.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/program_data.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"

using zuvo::Json;

namespace {

using soak::BEAT_MS;
using soak::BURST;
using soak::SPREAD;
using soak::now_ms;
using soak::tool_call;

double load_average() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

struct Run {
    bool ok = false;
    double answered_ms = 0, max_gap_ms = 0;
};

Run one_run() {
    Run out;
    zuvo::test::TempHome home;
    zuvo::test::FakeLiveServer server(true);
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server.host().toUtf8());
    std::mutex mx;
    std::set<std::string> answered;
    server.set_frame_observer([&](const zuvo::test::LiveClientFrame& f) {
        if (!f.payload.contains("\"toolResponse\"")) return;
        Json j;
        if (!zuvo::json_parse(f.payload.toStdString(), j)) return;
        std::lock_guard<std::mutex> l(mx);
        for (const Json& r : j["toolResponse"]["functionResponses"])
            if (r.contains("id") && r["id"].is_string()) answered.insert(r["id"].get<std::string>());
    });
    auto* worker = new ovix::GeminiWorker();
    worker->set_listen_mode(QStringLiteral("continuous"));
    worker->start_thread();
    if (zuvo::test::wait_until([&] { return server.upgraded_count() >= 1 && !server.messages(0).empty(); }, 20000)) {
        const double t0 = now_ms();
        int spread_sent = 0;
        server.send(0, tool_call(0, BURST));
        out.ok = soak::run_beating(
            [&](double elapsed) {
                const int due = std::min(SPREAD, int(elapsed * SPREAD / 1000.0));
                for (; spread_sent < due; ++spread_sent) server.send(0, tool_call(BURST + spread_sent, 1));
            },
            [&] {
                std::lock_guard<std::mutex> l(mx);
                return spread_sent == SPREAD && int(answered.size()) == BURST + SPREAD;
            },
            60000, &out.max_gap_ms);
        out.answered_ms = now_ms() - t0;
    }
    server.set_frame_observer({});
    worker->stop();
    zuvo::test::wait_until([&] { return worker->thread_finished(); }, 15000);
    delete worker;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::printf("usage: bench_tool_load [--runs N]\n");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zuvo::test::use_temporary_program_data();
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
    ovix::Modules& m = soak::wire_real_modules();
    m.set_api_key(QStringLiteral("load-key-42"));
    if (!m.TOOL_MAP().contains(QStringLiteral("get_datetime"))) {
        std::fprintf(stderr, "bench_tool_load: the real modules were not loaded\n");
        return 1;
    }
    std::printf("tool-call load: %d calls (%d in one message, %d over 1 s) through the real router, %d runs; "
                "GUI thread beating every %d ms\n", BURST + SPREAD, BURST, SPREAD, runs, BEAT_MS);
    const double load0 = load_average();
    zuvo_bench::Series answered, gap;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = one_run();
        if (!r.ok) {
            ++failed;
            continue;
        }
        answered.add(r.answered_ms);
        gap.add(r.max_gap_ms);
    }
    soak::unwire();
    std::printf("every call answered (ms)                   : %s\n", qPrintable(answered.text(0)));
    std::printf("GUI thread's longest gap between beats (ms): %s\n", qPrintable(gap.text(1)));
    std::printf("load average (1 min): %.2f at the start, %.2f at the end; %ld cores\n", load0, load_average(),
                sysconf(_SC_NPROCESSORS_ONLN));
    if (failed) std::printf("%d runs did not see every call answered within 60 s\n", failed);
    return failed ? 1 : 0;
}
