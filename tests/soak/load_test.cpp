// Load: one live session of the program (real modules folder, real router and memory hooks)
// takes a burst of tool calls in one server message and as many again spread over the next
// second. Every call gets exactly one response with its own id, the memory files are whole
// afterwards, and the GUI thread keeps beating while calls are out. How long it is kept from
// its beats depends on the machine's load: bench_tool_load measures that.
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>

#include "live/gemini_worker.h"
#include "real_modules.h"
#include "tool_load.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"

using namespace ovix;
using zuvo::Json;

namespace {

using soak::BURST;
using soak::SPREAD;
using soak::BEAT_MS;
using soak::id_of;
using soak::now_ms;
using soak::run_beating;
using soak::tool_call;

class Load : public zuvo::test::HomeTest {
protected:
    void TearDown() override {
        server.set_frame_observer({});
        if (worker) {
            worker->stop();
            EXPECT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 15000));
            delete worker;
        }
        soak::unwire();
        qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
        qunsetenv("ZUVO_CA_FILE");
        HomeTest::TearDown();
    }
    zuvo::test::FakeLiveServer server{true};
    GeminiWorker* worker = nullptr;
};

}  // namespace

TEST_F(Load, FourHundredToolCallsEachAnsweredOnceWhileTheGuiThreadKeepsBeating) {
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server.host().toUtf8());
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
    Modules& m = soak::wire_real_modules();
    m.set_api_key(QStringLiteral("load-key-42"));
    // The calls reach the real owners, not their substitutes.
    ASSERT_TRUE(m.HAS_ADV() && m.HAS_PRODUCTIVITY());
    ASSERT_TRUE(m.TOOL_MAP().contains(QStringLiteral("get_datetime")));

    std::mutex mx;
    std::map<std::string, int> answered;  // id -> responses
    std::vector<std::string> strays;      // responses without a known id
    int responses = 0;
    server.set_frame_observer([&](const zuvo::test::LiveClientFrame& f) {
        if (!f.payload.contains("\"toolResponse\"")) return;
        Json j;
        std::lock_guard<std::mutex> l(mx);
        if (!zuvo::json_parse(f.payload.toStdString(), j)) {
            strays.push_back("unparsable");
            return;
        }
        for (const Json& r : j["toolResponse"]["functionResponses"]) {
            ++responses;
            if (r.contains("id") && r["id"].is_string()) ++answered[r["id"].get<std::string>()];
            else strays.push_back(r.dump());
        }
    });

    // What the main window would see of the session.
    int tool_signals = 0, result_signals = 0;
    worker = new GeminiWorker();
    QObject gui;
    QObject::connect(worker, &GeminiWorker::sig_tool_call, &gui, [&](const QString&) { ++tool_signals; });
    QObject::connect(worker, &GeminiWorker::sig_tool_result, &gui, [&](const QString&) { ++result_signals; });
    worker->set_listen_mode(QStringLiteral("continuous"));
    worker->start_thread();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !server.messages(0).empty(); }, 20000)) << "no setup";
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server.upgraded_count() >= 1; }, 5000));

    // The burst, then one call every 5 ms for a second, all on the heartbeat.
    const double t0 = now_ms();
    server.send(0, tool_call(0, BURST));
    int spread_sent = 0;
    double max_gap = 0;
    const int total = BURST + SPREAD;
    auto all_answered = [&] {
        std::lock_guard<std::mutex> l(mx);
        return spread_sent == SPREAD && int(answered.size()) == total && responses >= total;
    };
    // Beats at which calls were out (not all answered), and those at which the GUI had handled
    // some results but not all. The last call waits for the first result, so a GUI thread that
    // keeps beating sees both on any machine.
    int beats_while_out = 0, beats_with_progress = 0;
    const bool done = run_beating(
        [&](double elapsed) {
            const int due = std::min(SPREAD - (result_signals == 0), int(elapsed * SPREAD / 1000.0));
            for (; spread_sent < due; ++spread_sent) server.send(0, tool_call(BURST + spread_sent, 1));
            std::lock_guard<std::mutex> l(mx);
            if (int(answered.size()) < total) ++beats_while_out;
            if (result_signals > 0 && result_signals < total) ++beats_with_progress;
        },
        all_answered, 60000, &max_gap);
    const double answered_ms = now_ms() - t0;

    // The memories are whole once the last write has landed.
    const QString life = soak::features_data() + "/KESMAR_memory/life_memory.json";
    const QString db = QDir::homePath() + "/Documents/KESMAR_Data/memory/KESMAR_memory.db";
    std::set<std::string> notes, facts;
    QString db_check;
    auto memories_whole = [&] {
        Json j;
        if (zuvo::read_json_file(life, j) != zuvo::StoreState::Ok || !j.is_object()) return false;
        notes.clear();
        for (const Json& n : j.value("notes", Json::array()))
            if (n.is_object() && n.value("title", "").rfind("load ", 0) == 0) notes.insert(n.value("title", ""));
        sqlite3* h = nullptr;
        facts.clear();
        db_check.clear();
        if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                db_check = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            if (sqlite3_prepare_v2(h, "SELECT key, value FROM facts WHERE key LIKE 'load %'", -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                    const std::string value = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                    if (value == "value " + key.substr(5)) facts.insert(key);
                }
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(h);
        return notes.size() == size_t(total / 5) && facts.size() == size_t(total / 5) && db_check == "ok";
    };
    // (Checked every 100 ms; these reads are the test's own work on the GUI thread, not counted.)
    double check_gap = 0;
    int beats = 0;
    const bool whole = run_beating([](double) {}, [&] { return ++beats % 10 == 0 && memories_whole(); }, 30000, &check_gap);
    QCoreApplication::processEvents();  // the last queued signals

    std::printf("[load] %d calls (%d in one message, %d over 1 s): %d responses for %zu ids in %.0f ms; "
                "GUI thread: longest gap between %d ms beats %.1f ms (blocked at most %.1f ms)\n",
                total, BURST, SPREAD, responses, answered.size(), answered_ms, BEAT_MS, max_gap,
                std::max(0.0, max_gap - BEAT_MS));
    std::fflush(stdout);

    ASSERT_TRUE(done) << "answered " << answered.size() << " of " << total;
    std::lock_guard<std::mutex> l(mx);
    EXPECT_TRUE(strays.empty()) << strays.front();
    EXPECT_EQ(responses, total);
    for (int k = 0; k < total; ++k) EXPECT_EQ(answered[id_of(k)], 1) << id_of(k);
    EXPECT_EQ(int(answered.size()), total);  // no id that was never asked
    EXPECT_EQ(tool_signals, total);
    EXPECT_EQ(result_signals, total);
    EXPECT_TRUE(whole) << notes.size() << " notes, " << facts.size() << " facts, integrity " << db_check.toStdString();
    EXPECT_FALSE(QFileInfo::exists(life + ".bad"));
    // The calls run off the GUI thread: it went on beating while they were out, and handled
    // their results as they came, not only after the last one.
    EXPECT_GT(beats_while_out, 0);
    EXPECT_GT(beats_with_progress, 0);
}
