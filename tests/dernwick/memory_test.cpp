// The memory database: messages, code and facts, as the tools answer about them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <atomic>
#include <sys/stat.h>
#include <thread>

#include "dernwick/memory.h"
#include "dernwick/module.h"
#include "dernwick/tasks.h"
#include "fixture.h"
#include "zuvo/text.h"
#include "zuvo_test/child_test.h"
#include "zuvo_test/open_files.h"
#include "zuvo_test/wait.h"

using namespace dernwick;

namespace {

class Memory : public dernwick_test::ModuleTest {
protected:
    // Runs one statement on the database file directly and returns the first column of each row.
    QStringList sql(const char* statement) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(MEMORY_DB().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out << (t ? QString::fromUtf8(t) : QString());
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
    void say(const char* role, const QString& content) {
        tick();
        memory_save(QString::fromLatin1(role), content);
    }
    // A code snippet stored with the clock moved on.
    void code(const char* language, const char* filename, const char* body, const char* description = "",
              const QString& filepath = QString()) {
        tick();
        memory_save_code(QString::fromUtf8(language), QString::fromUtf8(filename), QString::fromUtf8(body),
                         QString::fromUtf8(description), filepath);
    }
};

TEST_F(Memory, AFreshDatabaseAnswersItsEmptyTexts) {
    EXPECT_EQ(memory_search(QStringLiteral("Python")), QStringLiteral("🧠 'Python' ke baare mein koi purani baat nahi mili"));
    EXPECT_EQ(memory_get_last_code(), QStringLiteral("🧠 Koi code history nahi mili"));
    EXPECT_EQ(memory_list_facts(), QStringLiteral("🧠 Koi facts save nahi hain abhi"));
    EXPECT_EQ(memory_get_fact(QStringLiteral("phone")), QStringLiteral("🧠 'phone' ke baare mein kuch save nahi hai"));
    EXPECT_EQ(memory_stats(), QStringLiteral("🧠 KESMAR Memory\n  Conversations: 0\n  Code files: 0\n  Facts: 0\n  Since: kuch nahi abhi"));
    EXPECT_EQ(memory_search(QStringLiteral("  ")), QStringLiteral("🧠 '  ' ke baare mein koi purani baat nahi mili"));
    EXPECT_EQ(sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              QStringList({"code_history", "facts", "messages"}));
}

TEST_F(Memory, SaveStoresTheRowWithTimeAndSession) {
    EXPECT_EQ(memory_save(QStringLiteral("ZUVO"), QStringLiteral("Namaste 🙏 — kaise ho?")), QStringLiteral("saved"));
    EXPECT_EQ(sql("SELECT ts || '|' || role || '|' || content || '|' || session FROM messages"),
              QStringList({zuvo::iso_local_micro(clock_.now) + QStringLiteral("|ZUVO|Namaste 🙏 — kaise ho?|20261214_153000")}));
    EXPECT_TRUE(sql("SELECT ts FROM messages")[0].endsWith(QStringLiteral(":00.250000")));
}

TEST_F(Memory, SearchLayoutCutsAt250Characters) {
    const QString exact = QStringLiteral("🐍") + QString(QStringLiteral("p")).repeated(249);  // 250 code points
    const QString longer = QStringLiteral("Python ") + QString(QStringLiteral("ह")).repeated(244);  // 251
    say("user", exact);
    say("ZUVO", longer);
    say("User", QStringLiteral("python bhi"));
    const QString ts = zuvo::iso_local_micro(clock_.now).left(16).replace('T', ' ');
    const QString older = zuvo::iso_local_micro(clock_.now - 2).left(16).replace('T', ' ');
    EXPECT_EQ(memory_search(QStringLiteral("PYTHON p")),
              QStringLiteral("🧠 Memory — 'PYTHON p':\n\n\n") +
                  "[" + ts + "] 🌸 KESMAR:\n  python bhi\n\n" +
                  "[" + ts + "] 🌸 KESMAR:\n  " + longer.left(250) + "...\n\n" +
                  "[" + older + "] 👤 Tum:\n  " + exact);
}

TEST_F(Memory, SearchMatchesAnyWordNewestFirstWithinTheLimit) {
    for (const char* m : {"alpha one", "BETA two", "gamma three", "alpha beta", "delta 100%", "a_b"}) say("user", m);
    auto count = [](const QString& answer) { return answer.count(QStringLiteral("👤 Tum")); };
    const QString both = memory_search(QStringLiteral("Alpha beta"));
    EXPECT_EQ(count(both), 3);
    EXPECT_LT(both.indexOf(QStringLiteral("alpha beta")), both.indexOf(QStringLiteral("BETA two")));
    EXPECT_LT(both.indexOf(QStringLiteral("BETA two")), both.indexOf(QStringLiteral("alpha one")));
    EXPECT_EQ(count(memory_search(QStringLiteral("alpha beta"), 2)), 2);
    EXPECT_EQ(memory_search(QStringLiteral("alpha"), 0), QStringLiteral("🧠 'alpha' ke baare mein koi purani baat nahi mili"));
    EXPECT_EQ(count(memory_search(QStringLiteral("a"), -1)), 6) << "a negative limit returns every match";
    // LIKE meanings stay: "_" matches any one character, "%" any run.
    EXPECT_EQ(count(memory_search(QStringLiteral("a_b"))), 2) << "a_b and alpha beta";
    EXPECT_EQ(count(memory_search(QStringLiteral("%"))), 6);
    // Quotes in a word are data.
    EXPECT_EQ(count(memory_search(QStringLiteral("x' OR '1'='1"))), 0);
}

TEST_F(Memory, LastCodeChoosesItsRowsByWhatIsGiven) {
    const QString existing = home().file(QStringLiteral("scraper.py"));
    home().write(QStringLiteral("scraper.py"), "x");
    code("Python", "scraper.py", "import requests", "web scraper", existing);
    code("python", "gone.py", "print('hi')", "", home().file(QStringLiteral("gone.py")));
    code("JavaScript", "app.js", "const scraper = 1;", "frontend");
    code("Python3", "calc.py", "def add(a, b):\n    return a + b");

    struct Case {
        const char* language;
        const char* query;
        long long limit;
        QStringList files;  // newest first
    };
    const Case cases[] = {
        {"", "", 3, {"calc.py", "app.js", "gone.py"}},
        {"", "", -1, {"calc.py", "app.js", "gone.py", "scraper.py"}},
        {"PYTHON", "", 3, {"calc.py", "gone.py", "scraper.py"}},  // language alone: any description
        {"python", "scraper", 3, {"scraper.py"}},
        {"python", "add", 3, {}},                                 // a match in the code alone does not count
        {"", "add", 3, {"calc.py"}},
        {"", "scraper", 3, {"app.js", "scraper.py"}},             // without a language the code counts too
        {"java", "front", 3, {"app.js"}},
        {" ", "", 3, {}},                                         // blanks are a language
        {"", "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.query);
        const QString answer = memory_get_last_code(QString::fromLatin1(c.language), QString::fromLatin1(c.query), c.limit);
        if (c.files.isEmpty()) {
            EXPECT_EQ(answer, QStringLiteral("🧠 Koi code history nahi mili"));
            continue;
        }
        const QStringList blocks = answer.split(QStringLiteral("\n\n---\n\n"));
        ASSERT_EQ(blocks.size(), c.files.size()) << answer.toStdString();
        for (int i = 0; i < blocks.size(); ++i) EXPECT_TRUE(blocks[i].contains("] " + c.files[i] + " (")) << blocks[i].toStdString();
    }

    const QString scraper = memory_get_last_code(QStringLiteral("python"), QStringLiteral("web"));
    const QString at = zuvo::iso_local_micro(clock_.now - 3).left(16).replace('T', ' ');
    EXPECT_EQ(scraper, "📄 [" + at + "] scraper.py (Python)\n   web scraper\n   📁 " + existing +
                           "\n```Python\nimport requests\n```");
    const QString gone = memory_get_last_code(QStringLiteral("python"), QStringLiteral("gone"));
    EXPECT_TRUE(gone.endsWith(QStringLiteral("] gone.py (python)\n```python\nprint('hi')\n```"))) << "no 📁 for a missing path";
    EXPECT_EQ(memory_save_code(QStringLiteral("c"), QStringLiteral("m.c"), QStringLiteral("int main;")),
              QStringLiteral("✅ Code yaad rakha: m.c"));
}

TEST_F(Memory, FactsAreTrimmedCaseSensitiveAndTheNewestWins) {
    EXPECT_EQ(memory_save_fact(QStringLiteral("  Phone "), QStringLiteral(" 98765 ")),
              QStringLiteral("🧠 Yaad kar liya:   Phone  =  98765 "));
    tick();
    memory_save_fact(QStringLiteral("Phone"), QStringLiteral("11111"));
    tick();
    memory_save_fact(QStringLiteral("phone"), QStringLiteral("22222"));
    tick();
    memory_save_fact(QStringLiteral("office phone"), QStringLiteral("33333"));
    EXPECT_EQ(sql("SELECT key || '=' || value FROM facts ORDER BY id"),
              QStringList({"Phone=11111", "phone=22222", "office phone=33333"}));
    EXPECT_EQ(memory_get_fact(QStringLiteral("PHO")), QStringLiteral("🧠 PHO: 33333")) << "newest matching key, asked key shown";
    tick();
    memory_save_fact(QStringLiteral("Phone"), QStringLiteral("44444"));
    EXPECT_EQ(memory_get_fact(QStringLiteral("phone")), QStringLiteral("🧠 phone: 44444"));
    EXPECT_EQ(memory_list_facts(),
              QStringLiteral("🧠 Saved Facts:\n\n  • Phone: 44444\n  • office phone: 33333\n  • phone: 22222"));
}

TEST_F(Memory, QuoteLadenKeysAreData) {
    const QString key = QStringLiteral("O'Brien \"boss\"'); DROP TABLE facts;--");
    memory_save_fact(key, QStringLiteral("it's \"fine\""));
    EXPECT_EQ(memory_get_fact(key), QStringLiteral("🧠 ") + key + QStringLiteral(": it's \"fine\""));
    EXPECT_EQ(memory_get_fact(QStringLiteral("'); drop")), QStringLiteral("🧠 '); drop: it's \"fine\""));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM facts"), QStringList({"1"}));
}

TEST_F(Memory, StatsGroupTheConversationCount) {
    say("user", QStringLiteral("first"));
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1233) "
        "INSERT INTO messages (ts, role, content) SELECT '2027-01-01T00:00:00', 'user', 'x' FROM n");
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
        "INSERT INTO code_history (ts, language, filename, code) SELECT '2027-01-01', 'py', 'f', 'c' FROM n");
    memory_save_fact(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(memory_stats(),
              QStringLiteral("🧠 KESMAR Memory\n  Conversations: 1,234\n  Code files: 1200\n  Facts: 1\n  Since: 2026-12-14"));
}

TEST_F(Memory, ClearNeedsYesKeepsFactsAndIdsGoOn) {
    say("user", QStringLiteral("one"));
    say("ZUVO", QStringLiteral("two"));
    code("py", "a.py", "x");
    memory_save_fact(QStringLiteral("k"), QStringLiteral("v"));
    for (const char* word : {"", "no", " yes", "YES!", "haan"}) {
        EXPECT_EQ(memory_clear(QString::fromLatin1(word)), QStringLiteral("⚠️ confirm='YES' do")) << word;
    }
    EXPECT_EQ(sql("SELECT COUNT(*) FROM messages"), QStringList({"2"}));
    EXPECT_EQ(memory_clear(QStringLiteral("yEs")), QStringLiteral("✅ Memory clear. Facts preserved."));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM messages"), QStringList({"0"}));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM code_history"), QStringList({"0"}));
    EXPECT_EQ(memory_get_fact(QStringLiteral("k")), QStringLiteral("🧠 k: v"));
    say("user", QStringLiteral("three"));
    EXPECT_EQ(sql("SELECT id FROM messages"), QStringList({"3"})) << "ids are never reused";
}

TEST_F(Memory, ConcurrentSavesAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 5; ++i) memory_save(QStringLiteral("user"), QStringLiteral("t%1 m%2").arg(t).arg(i));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(sql("SELECT COUNT(*) FROM messages"), QStringList({"30"}));
}

// The live session hands each turn's messages over without waiting: they land in the order given,
// also when another connection (another process of the user) holds the database meanwhile, and
// a context gets each answer on its own thread, in that order too.
TEST_F(Memory, MessagesHandedOverLaterKeepTheirOrderWhileTheDatabaseIsBusy) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(MEMORY_DB().toUtf8().constData(), &other), SQLITE_OK);
    // Its commit waits out the moment a waiting save holds its read lock between two tries.
    sqlite3_busy_timeout(other, 30000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QObject context;
    QStringList given, answered;
    std::atomic<int> saved{0};
    for (int i = 0; i < 16; ++i) {
        const QString role = i % 2 ? QStringLiteral("user") : QStringLiteral("ZUVO");
        const QString text = QStringLiteral("m%1").arg(i);
        given << text;
        if (i < 12) {
            memory_save_later(role, text, nullptr, [&saved](const QString& r) { if (r == "saved") ++saved; });
        } else {
            memory_save_later(role, text, &context, [&, text](const QString& r) {
                EXPECT_EQ(QThread::currentThread(), context.thread());
                answered << text + ":" + r;
                ++saved;
            });
        }
    }
    // The other connection lets go once a save has the database open and waits for it.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return zuvo::test::open_count(MEMORY_DB()) > 1; }, 30000));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return saved == 16; }, 30000)) << saved.load();
    EXPECT_EQ(sql("SELECT content FROM messages ORDER BY id"), given);
    EXPECT_EQ(sql("SELECT role FROM messages WHERE content = 'm0'"), QStringList({"ZUVO"}));
    EXPECT_EQ(answered, QStringList({"m12:saved", "m13:saved", "m14:saved", "m15:saved"}));
}

// What the live session hands over as the application ends is stored before the process ends:
// seen in this test's own child (in this test's home), which ends its application as soon as the
// other connection lets the database go.
TEST_F(Memory, MessagesHandedOverAsTheApplicationEndsAreStored) {
    if (qgetenv("ZUVO_SAVE_LINE_CHILD") == "1") GTEST_SKIP() << "the child itself";
    const QString failed = zuvo::test::run_child_test("MemoryAtExit.Child", "ZUVO_SAVE_LINE_CHILD", "1");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QStringList given;
    for (int i = 0; i < 16; ++i) given << QStringLiteral("m%1").arg(i);
    EXPECT_EQ(sql("SELECT content FROM messages ORDER BY id"), given);
}

TEST(MemoryAtExit, Child) {
    if (qgetenv("ZUVO_SAVE_LINE_CHILD") != "1") GTEST_SKIP() << "runs as the child of the test above";
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(MEMORY_DB().toUtf8().constData(), &other), SQLITE_OK);
    // Its commit waits out the moment a waiting save holds its read lock between two tries.
    sqlite3_busy_timeout(other, 30000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 16; ++i)
        memory_save_later(i % 2 ? QStringLiteral("user") : QStringLiteral("ZUVO"), QStringLiteral("m%1").arg(i));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return zuvo::test::open_count(MEMORY_DB()) > 1; }, 30000));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

TEST_F(Memory, FailuresThrowAndWriteNothing) {
    sql("DROP TABLE code_history");
    EXPECT_THROW(memory_clear(QStringLiteral("YES")), MemoryError);
    say("user", QStringLiteral("kept"));
    EXPECT_THROW(memory_clear(QStringLiteral("YES")), MemoryError);
    EXPECT_EQ(sql("SELECT content FROM messages"), QStringList({"kept"})) << "the first delete was rolled back";
    QDir(MEMORY_DIR()).removeRecursively();
    try {
        memory_save(QStringLiteral("user"), QStringLiteral("x"));
        ADD_FAILURE() << "saved";
    } catch (const MemoryError& e) {
        EXPECT_EQ(std::string(e.what()), "unable to open database file");
    }
}

// A memory database that is no database, one cut short, or one SQLite finds damaged: kept aside, a
// new one started, the chat told once, and the tools go on (the module still loads).
TEST_F(Memory, ADamagedDatabaseIsKeptAsideAndANewOneStarts) {
    say("user", QStringLiteral("purani baat"));
    QFile whole_db(MEMORY_DB());
    ASSERT_TRUE(whole_db.open(QIODevice::ReadOnly));
    const QByteArray whole = whole_db.readAll();
    whole_db.close();
    ASSERT_GT(whole.size(), 8192);
    QByteArray noise(8192, '\0');
    QRandomGenerator rng(54);
    for (char& c : noise) c = char(rng.bounded(256));
    // The header whole, the schema page behind it noise: only SQLite itself calls it corrupt.
    QByteArray schema_damaged = whole;
    schema_damaged.replace(100, 4096 - 100, noise.left(4096 - 100));
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"random bytes", noise},
        {"cut after its first pages", whole.left(8192)},
        {"cut inside its header", whole.left(60)},
        {"its schema page damaged behind a whole header", schema_damaged},
    };
    int n = 0;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ++n;
        QFile f(MEMORY_DB());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ASSERT_NO_THROW(load_setup());
        const QString kept = MEMORY_DB() + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(n));
        QFile aside(kept);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << kept.toStdString();
        EXPECT_EQ(aside.readAll(), bytes) << "kept as it was";
        EXPECT_EQ(take_memory_notice(), QStringLiteral("Memory database kharab thi — ") + QFileInfo(kept).fileName() +
                                            QStringLiteral(" mein alag rakh di, nayi database shuru ki"));
        EXPECT_EQ(take_memory_notice(), QString()) << "said once";
        say("user", QStringLiteral("nayi baat"));
        EXPECT_EQ(sql("SELECT content FROM messages"), QStringList({"nayi baat"}));
        ASSERT_NO_THROW(init_advanced());
        EXPECT_EQ(take_memory_notice(), QString()) << "a sound database stays";
    }
}

// Pages damaged behind a whole header, found when the database opens (its quick check) or met
// by an operation while running: kept aside once, said once, and the operation and the tools
// go on with a new database.
TEST_F(Memory, DamagedPagesBehindAWholeHeaderAreKeptAsideToo) {
    for (int i = 0; i < 300; ++i) say("user", QStringLiteral("baat %1 ").arg(i) + QString(900, QLatin1Char('x')));
    const auto file_bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto put = [](const QByteArray& bytes) {
        QFile f(MEMORY_DB());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const QByteArray whole = file_bytes(MEMORY_DB());
    const int page = (uchar(whole[16]) << 8) | uchar(whole[17]);
    ASSERT_GT(whole.size(), 40 * page);
    QByteArray damaged = whole;  // the header page and the size stay as they were
    QRandomGenerator rng(62);
    for (int at = 4 * page; at < damaged.size() - 2 * page; ++at) damaged[at] = char(rng.bounded(256));
    int watched = 0;
    watch_memory_notices([&] { ++watched; });
    const auto notice_for = [](const QString& kept) {
        return QStringLiteral("Memory database kharab thi — ") + QFileInfo(kept).fileName() +
               QStringLiteral(" mein alag rakh di, nayi database shuru ki");
    };

    // Damaged before the start.
    put(damaged);
    ASSERT_NO_THROW(load_setup());
    EXPECT_EQ(file_bytes(MEMORY_DB() + ".bad"), damaged);
    EXPECT_EQ(take_memory_notice(), notice_for(MEMORY_DB() + ".bad"));
    EXPECT_EQ(watched, 1);
    say("user", QStringLiteral("nayi baat"));
    EXPECT_EQ(sql("SELECT content FROM messages"), QStringList({"nayi baat"}));

    // Damaged while running: the search that meets it answers from the new database.
    put(damaged);
    EXPECT_EQ(memory_search(QStringLiteral("baat")), QStringLiteral("🧠 'baat' ke baare mein koi purani baat nahi mili"));
    EXPECT_EQ(file_bytes(MEMORY_DB() + ".bad.2"), damaged);
    EXPECT_EQ(take_memory_notice(), notice_for(MEMORY_DB() + ".bad.2"));
    EXPECT_EQ(watched, 2);
    say("user", QStringLiteral("aur ek baat"));
    EXPECT_EQ(memory_stats(), QStringLiteral("🧠 KESMAR Memory\n  Conversations: 1\n  Code files: 0\n  Facts: 0\n  Since: 2026-12-14"));
    ASSERT_NO_THROW(init_advanced());
    EXPECT_EQ(take_memory_notice(), QString()) << "said once";
    EXPECT_EQ(watched, 2);
    EXPECT_FALSE(QFileInfo::exists(MEMORY_DB() + ".bad.3"));
    watch_memory_notices(nullptr);
}

// Messages, facts, tasks and captures are the user's alone: owner-only folders and files, the
// database's journal too, and the files an older run left open are closed at the next load.
TEST_F(Memory, StoresAreTheUsersAlone) {
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const QString& d : {BASE_DIR(), MEMORY_DIR(), TASKS_DIR(), DEBUG_DIR()}) EXPECT_EQ(mode(d), 0700) << d.toStdString();
    EXPECT_EQ(mode(MEMORY_DB()), 0600);
    _tasks_save(zuvo::Json::array({zuvo::Json{{"id", 1}, {"title", "doodh lana"}}}));
    EXPECT_EQ(mode(TASKS_FILE()), 0600);

    // A write in progress: its journal is as private as the database.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(MEMORY_DB().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO facts (ts,key,value) VALUES ('t','k','v')", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(mode(MEMORY_DB() + "-journal"), 0600);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Left open by an older run: closed when the module loads.
    for (const QString& d : {BASE_DIR(), MEMORY_DIR(), TASKS_DIR()}) ::chmod(QFile::encodeName(d).constData(), 0755);
    for (const QString& f : {MEMORY_DB(), TASKS_FILE()}) ::chmod(QFile::encodeName(f).constData(), 0644);
    home().write("Documents/KESMAR_Data/memory/KESMAR_memory.db.bad", "kept aside once");
    ::chmod(QFile::encodeName(MEMORY_DB() + ".bad").constData(), 0644);
    load_setup();
    for (const QString& d : {BASE_DIR(), MEMORY_DIR(), TASKS_DIR()}) EXPECT_EQ(mode(d), 0700) << d.toStdString();
    for (const QString& f : {MEMORY_DB(), TASKS_FILE(), MEMORY_DB() + ".bad"}) EXPECT_EQ(mode(f), 0600) << f.toStdString();
    memory_save_fact(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(mode(MEMORY_DB()), 0600) << "a write keeps the mode";
}

}  // namespace
