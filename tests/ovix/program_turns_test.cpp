// The ovix program as users start it, against a TLS live peer that sends the turns in the orders
// the service really sends them: a barge-in during the playback, and sessions that end in the
// middle of a turn (a go-away with and without time left, a drop) and resume. Every store the
// program writes holds one record per exchange, in order, nothing merged, lost or twice: the
// chat (read as a screen reader reads it), the session-resume memory, the message database and
// the life memory, while the program runs and after its window was closed. (The cloud log is
// written in hotkey mode only.)
#include <QByteArray>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "program_fixture.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/open_files.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

namespace {

using program_test::AccessibilityBus;
using program_test::UserProgram;
using zuvo::Json;

struct Exchange {
    QString user, ovix;
};

// Each store's records as "role|text", oldest first.
struct Stores {
    QStringList conv, database, life;
    bool operator==(const Stores& o) const { return conv == o.conv && database == o.database && life == o.life; }
};

std::ostream& operator<<(std::ostream& os, const Stores& s) {
    return os << "session-resume memory:\n  " << s.conv.join("\n  ").toStdString() << "\nmessage database:\n  "
              << s.database.join("\n  ").toStdString() << "\nlife memory:\n  " << s.life.join("\n  ").toStdString();
}

// What each store holds after these exchanges: each turn records its answer, then the words.
Stores expected(const std::vector<Exchange>& exchanges) {
    Stores s;
    for (const Exchange& e : exchanges) {
        s.conv << "ovix|" + e.ovix << "user|" + e.user;
        s.database << "ZUVO|" + e.ovix << "user|" + e.user;
        s.life << "ZUVO|" + e.ovix << "user|" + e.user;
    }
    return s;
}

QStringList records(const QString& path, const char* list, const char* text) {
    Json j;
    if (zuvo::read_json_file(path, j) != zuvo::StoreState::Ok) return {};
    const Json& items = list ? j.value(list, Json::array()) : j;
    QStringList out;
    if (!items.is_array()) return {QStringLiteral("(not a list)")};
    for (const Json& r : items) out << zuvo::qs(r.value("role", "")) + "|" + zuvo::qs(r.value(text, ""));
    return out;
}

QStringList database_records(const QString& path) {
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT role, content FROM messages ORDER BY id", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "|" +
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

QString database_path(const QString& home) { return home + "/Documents/KESMAR_Data/memory/KESMAR_memory.db"; }
QStringList life_records(const QString& home) {
    return records(home + "/.local/share/zuvo/KESMAR_memory/life_memory.json", "conversations", "content");
}

Stores read_stores(const QString& home) {
    Stores s;
    s.conv = records(home + "/.ovix/zuvo_session_memory.json", nullptr, "text");
    s.database = database_records(database_path(home));
    s.life = life_records(home);
    return s;
}

// Another connection to the message database (another process of the user's), holding its
// write lock.
class DatabaseHold {
public:
    DatabaseHold() = default;
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;
    ~DatabaseHold() { release(); }

    // Takes the lock once the program has made the database's tables; false when it cannot.
    bool take(const QString& path) {
        return zuvo::test::wait_until([&] {
            if (!db_ && sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                sqlite3_close_v2(db_);
                db_ = nullptr;
                return false;
            }
            // The commit waits out the moment a waiting save holds its read lock between two tries.
            sqlite3_busy_timeout(db_, 30000);
            return sqlite3_exec(db_, "SELECT 1 FROM messages LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK &&
                   sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }, 30000);
    }
    // Lets go (commits); false when that failed.
    bool release() {
        if (!db_) return true;
        const bool ok = sqlite3_get_autocommit(db_) || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
};

// wait_until for checks that read the stores or walk the window: one look every 20 ms, so the
// program keeps the machine's cores.
bool poll(const std::function<bool()>& pred, int timeout_ms) {
    QElapsedTimer since;
    return zuvo::test::wait_until([&] {
        if (since.isValid() && since.elapsed() < 20) return false;
        since.start();
        return pred();
    }, timeout_ms) || pred();
}

Json content(Json sc) { return Json{{"serverContent", std::move(sc)}}; }
Json said(const QString& user) { return content(Json{{"inputTranscription", {{"text", zuvo::u8(user)}}}}); }
Json answered(const QString& ovix) { return content(Json{{"outputTranscription", {{"text", zuvo::u8(ovix)}}}}); }
Json flagged(const char* key) { return content(Json{{key, true}}); }
Json audio_chunk() {
    static const std::string b64 = QByteArray(960, '\x10').toBase64().toStdString();  // 20 ms at 24 kHz
    return content(Json{{"modelTurn", {{"parts", Json::array({Json{{"inlineData",
        {{"mimeType", "audio/pcm;rate=24000"}, {"data", b64}}}}})}}}});
}

class ProgramTurns : public ::testing::Test {
protected:
    void SetUp() override {
        x_ = std::make_unique<zuvo::test::PrivateX>();
        if (x_->no_server()) GTEST_SKIP() << "Xvfb cannot start: " << x_->error().toStdString();
        ASSERT_TRUE(x_->ok()) << x_->error().toStdString();
        const QString why = a11y_.start(x_->display());
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        program_ = std::make_unique<UserProgram>(x_->display(), QString::fromStdString(rest_.base_url()), live_.host(),
                                                 a11y_.address());
        ASSERT_TRUE(program_->start());
    }

    // Waits for session `conn`'s setup (the server acknowledges it before anything else is sent).
    bool session(int conn) {
        return zuvo::test::wait_until([&] { return !live_.messages(conn).empty() || !program_->running(); }, 120000) &&
               program_->running();
    }

    // The stores hold exactly these exchanges (the database and the life memory are written
    // soon after each turn, on threads of their own).
    void expect_stores(const std::vector<Exchange>& exchanges, const char* when) {
        SCOPED_TRACE(when);
        const Stores want = expected(exchanges);
        Stores got;
        poll([&] { return (got = read_stores(program_->home())) == want; }, 30000);
        ASSERT_EQ(got, want) << "console:\n" << program_->console().toStdString();
    }

    // The chat shows each exchange once and in order: the words, then the answer under the
    // assistant's name; no entry holds one of them with more or less around it.
    void expect_chat(const std::vector<Exchange>& exchanges) {
        QStringList want;
        for (const Exchange& e : exchanges) want << e.user << "AI" << "ZUVO" << e.ovix;
        const auto known = [&](const QString& t) { return want.contains(t); };
        const bool opened = poll([&] { return a11y_.press(QStringLiteral("Chat")); }, 30000);
        ASSERT_TRUE(opened) << "no Chat item to press";
        QStringList texts, shown, entries;
        poll([&] {
            texts = a11y_.texts();
            shown.clear();
            // The chat's entries: from the first exchange's words to the last answer (the sidebar,
            // the header and other pages say "ZUVO" too).
            const int from = texts.indexOf(exchanges.front().user);
            const int to = texts.lastIndexOf(exchanges.back().ovix);
            entries = from >= 0 && to >= from ? texts.mid(from, to - from + 1) : QStringList();
            for (const QString& t : entries)
                if (known(t)) shown << t;
            return shown == want;
        }, 30000);
        EXPECT_EQ(shown, want) << "accessible texts:\n" << texts.join('\n').toStdString();
        for (const Exchange& e : exchanges)
            for (const QString& t : entries)
                for (const QString& said : {e.user, e.ovix})
                    EXPECT_TRUE(t == said || !t.contains(said)) << "\"" << t.toStdString() << "\" holds \"" << said.toStdString() << "\"";
    }

    // Waits until the window shows `text` as one of its accessible texts (the chat's live entries
    // too, once the chat has been opened).
    bool shows(const QString& text) {
        bool opened = false;
        return poll([&] {
            if (!opened) opened = a11y_.press(QStringLiteral("Chat"));
            return opened && a11y_.texts().contains(text);
        }, 30000);
    }

    // Closes the window as a user does; the program ends by itself, cleanly.
    void close_program() {
        ASSERT_TRUE(program_->request_close()) << "the main window was not found";
        ASSERT_TRUE(program_->wait_exit(60000)) << "the program still runs; console:\n" << program_->console().toStdString();
        EXPECT_EQ(program_->exit_status(), QProcess::NormalExit);
        EXPECT_EQ(program_->exit_code(), 0);
    }

    std::unique_ptr<zuvo::test::PrivateX> x_;
    AccessibilityBus a11y_;
    zuvo::test::FakeLiveServer live_{true};
    zuvo::test::FakeHttpServer rest_{false};
    std::unique_ptr<UserProgram> program_;
};

}  // namespace

// One user's talk, in the orders the service really sends: a barge-in during the playback (the
// user says "stop" while the story plays: those words, interrupted, turnComplete, then the answer
// to them), then sessions ending mid-turn: a go-away without time left, one with time to spare
// during which the turn completes, a drop; each resumed session first ends the last turn again,
// and goes on. The last exchange is still open when the user closes the window.
TEST_F(ProgramTurns, ABargeInAndSessionsEndingMidTurnLeaveOneRecordPerExchangeInEveryStore) {
    const std::vector<Exchange> all = {
        {"tell me a story", "Ek din ek raja tha."},
        {"stop", "Theek hai, ruk gaya."},
        {"what is the capital of france", "The capital of France is Paris."},
        {"and of germany", "The capital of Germany is Berlin."},
        {"and of italy", "The capital of Italy is Rome."},
        {"thank you", "You're welcome!"},
        {"one more thing", "Haan, boliye."},
    };
    const auto upto = [&](size_t n) { return std::vector<Exchange>(all.begin(), all.begin() + std::ptrdiff_t(n)); };
    const auto ask = [&](int conn, const Exchange& e, const QString& head) {
        live_.send(conn, said(e.user));
        live_.send(conn, audio_chunk());
        live_.send(conn, answered(head));
        live_.send(conn, answered(e.ovix.mid(head.size())));
        live_.send(conn, flagged("generationComplete"));
    };
    const auto resumable = [&](int conn, const char* handle) {
        live_.send(conn, Json{{"sessionResumptionUpdate", {{"resumable", true}, {"newHandle", handle}}}});
    };
    const auto conv_holds = [&](size_t n) {
        return poll([&] { return read_stores(program_->home()).conv == expected(upto(n)).conv; }, 30000);
    };
    ASSERT_TRUE(session(0)) << program_->console().toStdString();

    {
        SCOPED_TRACE("a barge-in during the playback");
        // Another connection (another process of the user) holds the message database while both
        // turns end: the waiting saves must not overtake each other.
        // (The program's saves wait 5 s for a lock: the hold lasts well below that.)
        DatabaseHold other;
        ASSERT_TRUE(other.take(database_path(program_->home()))) << "no message database";

        for (const char* f : {"tell me ", "a story"}) live_.send(0, said(f));
        for (const char* f : {"Ek din ", "ek raja ", "tha."}) {
            live_.send(0, audio_chunk());
            live_.send(0, answered(f));
        }
        live_.send(0, flagged("generationComplete"));
        for (const char* f : {"st", "op"}) live_.send(0, said(f));
        live_.send(0, flagged("interrupted"));
        live_.send(0, flagged("turnComplete"));
        live_.send(0, audio_chunk());
        live_.send(0, answered("Theek hai, "));
        live_.send(0, flagged("generationComplete"));
        live_.send(0, answered("ruk gaya."));
        live_.send(0, flagged("turnComplete"));
        ASSERT_TRUE(conv_holds(2)) << read_stores(program_->home());
        // Let go once every message of both turns was handed over (the life memory is given each
        // one after the database) and one of them waits for the database.
        const bool waiting = poll([&] {
            return life_records(program_->home()) == expected(upto(2)).life &&
                   zuvo::test::open_count(database_path(program_->home()), program_->pid()) > 0;
        }, 30000);
        EXPECT_TRUE(other.release());
        EXPECT_TRUE(waiting) << "no save waited for the database";
        ASSERT_NO_FATAL_FAILURE(expect_stores(upto(2), "after the barge-in and the answer to the new words"));
    }

    // A go-away without time left: the close comes 2 s later, the turn still open.
    resumable(0, "h-0");
    ask(0, all[2], "The capital ");
    live_.go_away(0);
    ASSERT_TRUE(session(1)) << program_->console().toStdString();
    EXPECT_EQ(live_.messages(1)[0]["setup"]["sessionResumption"].value("handle", ""), "h-0");
    ASSERT_NO_FATAL_FAILURE(expect_stores(upto(3), "after the go-away without time left"));

    // The resumed session ends the last turn first; then a go-away with time to spare, during
    // which the open turn completes with a late fragment.
    live_.send(1, flagged("turnComplete"));
    resumable(1, "h-1");
    ask(1, Exchange{all[3].user, "The capital of Germany is"}, "The capital ");
    live_.go_away(1, QStringLiteral("30s"));
    // The turn completes after the program has the notice; the session closes after that.
    ASSERT_TRUE(poll([&] { return program_->console().count(QStringLiteral("[ZUVO] goAway: ")) == 2; }, 60000))
        << program_->console().toStdString();
    live_.send(1, answered(" Berlin."));
    live_.send(1, flagged("turnComplete"));
    ASSERT_TRUE(session(2)) << program_->console().toStdString();
    {
        double completed = 0;
        for (const auto& m : live_.sent())
            if (m.conn == 1) completed = m.at;
        std::vector<zuvo::test::LiveClientFrame> closes;
        for (const auto& f : live_.frames(1))
            if (f.opcode == 8) closes.push_back(f);
        ASSERT_EQ(closes.size(), 1u);
        EXPECT_EQ(closes[0].close_code, 1000);
        EXPECT_EQ(closes[0].close_reason, "goAway reconnect");
        EXPECT_GT(closes[0].at, completed) << "closed before the turn completed";
    }
    ASSERT_NO_FATAL_FAILURE(expect_stores(upto(4), "after the go-away with time left"));

    // A drop in the middle of the turn, once the program has the answer.
    ask(2, all[4], "The capital ");
    resumable(2, "h-2");
    ASSERT_TRUE(shows(all[4].ovix));
    live_.drop(2);
    ASSERT_TRUE(session(3)) << program_->console().toStdString();
    ASSERT_NO_FATAL_FAILURE(expect_stores(upto(5), "after the drop"));

    // The resumed session goes on: a whole exchange, then one still open when the user closes
    // the window.
    live_.send(3, flagged("turnComplete"));
    ask(3, all[5], "You're ");
    live_.send(3, flagged("turnComplete"));
    ASSERT_NO_FATAL_FAILURE(expect_stores(upto(6), "after a whole exchange on the resumed session"));
    ASSERT_NO_FATAL_FAILURE(expect_chat(upto(6)));
    ask(3, all[6], "Haan, ");
    ASSERT_TRUE(shows(all[6].ovix));
    close_program();
    expect_stores(all, "after the program ended");
}
