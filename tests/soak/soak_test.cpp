// A fault soak: one live worker against the fake live server on loopback, through a hundred
// injected faults in a row. After each it must reconnect, the conversation memory on disk must
// still hold every finished turn, and nothing logged or signalled may carry the key. Once with
// the session alone, once wired as the program wires it to its real modules folder.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sqlite3.h>

#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "real_modules.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"

using namespace ovix;
using zuvo::Json;

namespace {

constexpr const char* KEY = "soak-key-q7x3v9";
constexpr int FAULTS = 100;
// Under the sanitizers a loaded loopback TLS handshake takes several times as long; the
// time-outs the faults must run into (and the waits guarding against a hang) stay above it.
#if defined(__SANITIZE_ADDRESS__)
constexpr double SLOW = 3.0;
#else
constexpr double SLOW = 1.0;
#endif

enum class Fault { Drop, GoAway, Close1007, Close1011, BadKey, Stall, AckTimeout, Malformed };
const char* name_of(Fault f) {
    switch (f) {
    case Fault::Drop: return "drop";
    case Fault::GoAway: return "goAway";
    case Fault::Close1007: return "close 1007";
    case Fault::Close1011: return "close 1011";
    case Fault::BadKey: return "bad-key close";
    case Fault::Stall: return "stalled upgrade";
    case Fault::AckTimeout: return "ack time-out";
    case Fault::Malformed: return "malformed message";
    }
    return "?";
}
Fault fault_at(int i) { return Fault(i % 8); }
bool takes_turn(Fault f) { return f != Fault::Stall && f != Fault::AckTimeout; }

// The turn the server completes on connection `c`, and the records it leaves in the memory.
Json turn_message(int c) {
    return Json{{"serverContent", {{"inputTranscription", {{"text", "sawaal " + std::to_string(c)}}},
                                   {"outputTranscription", {{"text", "jawaab " + std::to_string(c)}}},
                                   {"turnComplete", true}}}};
}
// Each record is saved as it comes: a turn may be on disk up to its first record only.
void add_records(Json& expected, int c, bool whole = true) {
    expected.push_back(Json{{"role", "ovix"}, {"text", "jawaab " + std::to_string(c)}});
    if (whole) expected.push_back(Json{{"role", "user"}, {"text", "sawaal " + std::to_string(c)}});
    while (expected.size() > size_t(ConversationMemory::MAX_TURNS)) expected.erase(expected.begin());
}

// Every signal of the worker as one line.
class Signals : public QObject {
public:
    explicit Signals(GeminiWorker* w) {
        auto one = [this](const char* n) { return [this, n](const QString& a) { lines << QString::fromLatin1(n) + "|" + a; }; };
        connect(w, &GeminiWorker::sig_status, this, [this](const QString& a, const QString& b) { lines << "status|" + a + "|" + b; });
        connect(w, &GeminiWorker::sig_user_live, this, one("user_live"));
        connect(w, &GeminiWorker::sig_ovix_live, this, one("ovix_live"));
        connect(w, &GeminiWorker::sig_user_msg, this, one("user_msg"));
        connect(w, &GeminiWorker::sig_ovix_msg, this, one("ovix_msg"));
        connect(w, &GeminiWorker::sig_sys_msg, this, one("sys_msg"));
        connect(w, &GeminiWorker::sig_error_msg, this, one("error_msg"));
        connect(w, &GeminiWorker::sig_warn_msg, this, one("warn_msg"));
        connect(w, &GeminiWorker::sig_tool_call, this, one("tool_call"));
        connect(w, &GeminiWorker::sig_tool_result, this, one("tool_result"));
        connect(w, &GeminiWorker::sig_build_website, this, one("build_website"));
        connect(w, &GeminiWorker::sig_model_fallback, this, one("model_fallback"));
    }
    QStringList lines;
};

class Soak : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        server = std::make_unique<zuvo::test::FakeLiveServer>(true);
        qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
        qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
        qputenv("GEMINI_API_KEY", KEY);
        set_conv_memory(std::make_shared<ConversationMemory>());
        LIVE_MODEL_KEY.set("3.1");
        set_live_parts({});
        set_live_tools_source({});
        set_live_tool_dispatch({});
        set_live_memory_hooks({});
        logs = std::make_unique<zuvo::test::LogCapture>();
    }
    void TearDown() override {
        if (worker) {
            worker->stop();
            EXPECT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 15000));
            sig.reset();
            delete worker;
        }
        server.reset();
        logs.reset();
        soak::unwire();
        set_conv_memory(nullptr);
        qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
        qunsetenv("ZUVO_CA_FILE");
        qunsetenv("GEMINI_API_KEY");
        HomeTest::TearDown();
    }

    Json on_disk() const {
        Json j;
        if (zuvo::read_json_file(ConversationMemory::path(), j) != zuvo::StoreState::Ok) return Json();
        return j;
    }
    bool upgraded(int c) const {
        const auto conns = server->connections();
        return int(conns.size()) > c && conns[size_t(c)].upgraded_at > 0;
    }

    std::unique_ptr<zuvo::test::FakeLiveServer> server;
    std::unique_ptr<zuvo::test::LogCapture> logs;
    GeminiWorker* worker = nullptr;
    std::unique_ptr<Signals> sig;

    void run_faults();
};

}  // namespace

TEST_F(Soak, WorkerSurvivesAHundredFaultsInARowAndLosesNoTurn) { run_faults(); }

TEST_F(Soak, WorkerWiredToTheRealModulesSurvivesAHundredFaults) {
    Modules& m = soak::wire_real_modules();
    m.set_api_key(QString::fromLatin1(KEY));
    ASSERT_TRUE(m.HAS_ADV() && m.HAS_PRODUCTIVITY()) << "the real modules folder did not load";
    ASSERT_FALSE(m.ALL_TOOLS().empty());
    run_faults();
    if (HasFatalFailure()) return;
    // The program's memories took every finished turn as well.
    const auto held = [&](const QString& text) {
        Json j;
        if (zuvo::read_json_file(soak::features_data() + "/KESMAR_memory/life_memory.json", j) != zuvo::StoreState::Ok) return false;
        for (const Json& c : j.value("conversations", Json::array()))
            if (c.value("content", "") == zuvo::u8(text)) return true;
        return false;
    };
    int turns = 0;
    for (int c = 0; c <= FAULTS; ++c) {
        if (c < FAULTS && !takes_turn(fault_at(c))) continue;
        ++turns;
        EXPECT_TRUE(held(QStringLiteral("sawaal %1").arg(c)) && held(QStringLiteral("jawaab %1").arg(c))) << "turn " << c;
    }
    // The message database: one row per finished message, and whole.
    const QString db = QDir::homePath() + "/Documents/KESMAR_Data/memory/KESMAR_memory.db";
    QString check;
    int rows = -1;
    auto read_db = [&] {
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                check = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM messages", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                rows = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(h);
        return rows == 2 * turns && check == "ok";
    };
    EXPECT_TRUE(zuvo::test::wait_until(read_db, 10000)) << rows << " rows for " << turns << " turns, integrity " << check.toStdString();
    std::printf("[soak] with the real modules folder: %d turns in the life memory and %d rows in the message database\n",
                turns, rows);
}

void Soak::run_faults() {
    // Connection c meets fault c; the one after the last is left open.
    Json conns = Json::array();
    for (int c = 0; c <= FAULTS; ++c) {
        const Fault f = c < FAULTS ? fault_at(c) : Fault::Drop;
        if (f == Fault::Stall) conns.push_back(Json{{"stall", true}});
        else if (f == Fault::AckTimeout) conns.push_back(Json{{"ack", "none"}});
        else conns.push_back(Json{{"steps", Json::array({Json{{"send", turn_message(c)}}})}});
    }
    server->set_scenario(Json{{"connections", conns}});

    // Pauses a hundredth of their length; the two time-outs that the faults must run into are
    // kept well above a loaded loopback connect.
    LiveTiming t = LiveTiming().scaled(0.01);
    t.open_timeout = 3.0 * SLOW;
    t.setup_ack_timeout = 2.0 * SLOW;
    t.close_timeout = 3.0 * SLOW;
    t.recv_timeout = 60;
    t.session_renew_after = 3000;
    t.quick_fail_age = 1.0;
    worker = new GeminiWorker();
    worker->set_timing(t);
    worker->set_listen_mode("continuous");
    sig = std::make_unique<Signals>(worker);
    worker->start_thread();

    Json expected = Json::array();
    std::map<std::string, int> survived;
    const int WAIT = int(20000 * SLOW);
    for (int c = 0; c < FAULTS; ++c) {
        const Fault f = fault_at(c);
        SCOPED_TRACE(std::string("fault ") + std::to_string(c) + ": " + name_of(f));
        if (takes_turn(f)) {
            // The turn is finished and written before the fault hits.
            ASSERT_TRUE(upgraded(c) || zuvo::test::wait_until([&] { return upgraded(c); }, WAIT));
            add_records(expected, c);
            ASSERT_TRUE(zuvo::test::wait_until([&] { return on_disk() == expected; }, WAIT)) << on_disk().dump();
        } else {
            ASSERT_TRUE(zuvo::test::wait_until([&] { return server->connection_count() > c; }, WAIT));
        }
        switch (f) {
        case Fault::Drop: server->drop(c); break;
        case Fault::GoAway: server->send(c, Json{{"goAway", {{"timeLeft", "1s"}}}}); break;
        case Fault::Close1007: server->close(c, 1007, "Request contains an invalid argument."); break;
        case Fault::Close1011: server->close(c, 1011, "Internal error"); break;
        case Fault::BadKey: server->close(c, 1007, "API key not valid. Please pass a valid API key."); break;
        case Fault::Malformed: server->send(c, Json{{"serverContent", {{"modelTurn", {{"parts", "kuch bhi"}}}}}}); break;
        case Fault::Stall:
        case Fault::AckTimeout: break;  // the connection itself is the fault
        }
        // It reconnects, and the memory on disk still holds every finished turn.
        const bool next_stalls = c + 1 < FAULTS && fault_at(c + 1) == Fault::Stall;
        ASSERT_TRUE(zuvo::test::wait_until(
            [&] { return next_stalls ? server->connection_count() > c + 1 : upgraded(c + 1); }, WAIT));
        // The next connection's turn may already have landed as well.
        Json with_next = expected, with_half = expected;
        if (c + 1 == FAULTS || takes_turn(fault_at(c + 1))) {
            add_records(with_next, c + 1);
            add_records(with_half, c + 1, false);
        }
        const Json now = on_disk();
        ASSERT_TRUE(now == expected || now == with_half || now == with_next) << now.dump();
        ++survived[name_of(f)];
    }

    // The last connection takes a turn as well, and a fresh load sees the whole window.
    add_records(expected, FAULTS);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return on_disk() == expected; }, WAIT));
    ConversationMemory reloaded;
    EXPECT_EQ(reloaded.size(), int(expected.size()));

    // Each fault ended its own run: one connection per fault, plus the last one.
    EXPECT_EQ(server->connection_count(), FAULTS + 1);
    const QStringList all = sig->lines + logs->lines();
    for (const QString& line : all) ASSERT_FALSE(line.contains(KEY)) << line.toStdString();
    EXPECT_TRUE(sig->lines.contains("error_msg|API key galat hai — Settings → API key badlo"));

    int total = 0;
    std::string summary;
    for (const auto& [kind, n] : survived) {
        total += n;
        summary += "  " + kind + ": " + std::to_string(n) + "\n";
    }
    std::printf("[soak] %d faults survived, %d lines checked for the key\n%s", total, int(all.size()), summary.c_str());
    EXPECT_EQ(total, FAULTS);
}
