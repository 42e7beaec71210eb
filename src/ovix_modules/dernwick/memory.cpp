#include "dernwick/memory.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "dernwick/module.h"
#include "dernwick/tasks.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/text.h"

namespace dernwick {

using Value = std::variant<QString, long long>;
using Row = std::vector<Value>;

// One connection, used on one thread and closed by its owner. Closing without commit() drops
// whatever the open transaction wrote.
class MemoryDb {
public:
    explicit MemoryDb(const QString& path) {
        const QByteArray file = path.toUtf8();
        // A new database is the user's alone; its journals take its mode.
        const int made = ::open(file.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0) ::close(made);
        const int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw MemoryError(why, rc & 0xff);
        }
        sqlite3_busy_timeout(db_, 5000);
        struct stat st {};
        if (::stat(file.constData(), &st) == 0) file_ = {quint64(st.st_dev), quint64(st.st_ino)};
    }
    ~MemoryDb() { sqlite3_close_v2(db_); }
    MemoryDb(const MemoryDb&) = delete;
    MemoryDb& operator=(const MemoryDb&) = delete;

    // Writers take the write lock at once, waiting for it like any other lock.
    void begin() { run("BEGIN IMMEDIATE"); }
    void commit() { run("COMMIT"); }

    // Runs one statement with its values bound in order; returns every row.
    std::vector<Row> run(const char* sql, const std::vector<Value>& values = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) fail();
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        int at = 1;
        for (const Value& v : values) {
            int rc;
            if (const auto* text = std::get_if<QString>(&v)) {
                const QByteArray bytes = text->toUtf8();
                rc = sqlite3_bind_text(stmt, at, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_int64(stmt, at, std::get<long long>(v));
            }
            if (rc != SQLITE_OK) fail();
            ++at;
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail();
            Row row;
            for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                    row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, c)));
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Which file this connection opened (device, inode).
    std::pair<quint64, quint64> file() const { return file_; }

private:
    [[noreturn]] void fail() { throw MemoryError(sqlite3_errmsg(db_), sqlite3_errcode(db_) & 0xff); }
    sqlite3* db_ = nullptr;
    std::pair<quint64, quint64> file_{0, 0};
};

namespace {

QString column_text(const Row& row, size_t i) {
    if (const auto* t = std::get_if<QString>(&row.at(i))) return *t;
    return QString::number(std::get<long long>(row.at(i)));
}

long long number(const Row& row, size_t i) {
    if (const auto* n = std::get_if<long long>(&row.at(i))) return *n;
    return std::get<QString>(row.at(i)).toLongLong();
}

QString now_ts() { return zuvo::iso_local_micro(zuvo::clock().wall()); }

// "2026-12-14T15:30:00.25" -> "2026-12-14 15:30".
QString short_ts(const QString& ts) { return zuvo::cut_chars(ts, 16).replace(QLatin1Char('T'), QLatin1Char(' ')); }

QString pattern(const QString& value) { return QLatin1Char('%') + value.toLower() + QLatin1Char('%'); }

// Words of a text split at runs of white space.
QStringList words(const QString& text) {
    QStringList out;
    QString word;
    for (const uint cp : text.toUcs4()) {
        if (zuvo::is_py_space(cp)) {
            if (!word.isEmpty()) out << word;
            word.clear();
        } else {
            word += QString::fromUcs4(&cp, 1);
        }
    }
    if (!word.isEmpty()) out << word;
    return out;
}

// 1234567 -> "1,234,567".
QString grouped(long long n) {
    QString digits = QString::number(n < 0 ? -n : n);
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

std::unique_ptr<MemoryDb> _db() { return std::make_unique<MemoryDb>(MEMORY_DB()); }

namespace {

std::mutex notice_mutex;
QString notice;
std::function<void()> notice_watch;

quint32 be32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 | quint32(uchar(b[at + 2])) << 8 | uchar(b[at + 3]);
}

// Read from the file's header alone: not an SQLite database, or shorter than the pages it says
// it holds. An empty file is a database not written yet; one that cannot be read is not judged.
bool cut_or_foreign(const QString& path) {
    QFile f(path);
    if (f.size() == 0 || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16))) return true;
    const quint32 raw = quint32(uchar(head[16])) << 8 | uchar(head[17]);
    const quint32 page = raw == 1 ? 65536 : raw;
    if (page < 512 || page > 65536 || (page & (page - 1))) return true;
    // The page count is valid while the change counter matches its "valid for" stamp.
    const quint32 pages = be32(head, 28);
    return pages != 0 && be32(head, 24) == be32(head, 92) && f.size() < qint64(pages) * page;
}

bool damage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

// Keeps the damaged file (and its journal) aside and leaves the notice for the chat.
void keep_database_aside(const QString& path) {
    const QString tag = QStringLiteral("[Memory]");
    QString kept;
    if (!zuvo::keep_file_aside(path, tag, &kept))
        throw MemoryError(zuvo::u8(QStringLiteral("the damaged database could not be kept aside: ") + path));
    for (const char* side : {"-journal", "-wal", "-shm"}) zuvo::keep_file_aside(path + QLatin1String(side), tag);
    std::function<void()> watch;
    {
        std::lock_guard<std::mutex> lock(notice_mutex);
        notice = QStringLiteral("Memory database kharab thi — ") + QFileInfo(kept).fileName() +
                 QStringLiteral(" mein alag rakh di, nayi database shuru ki");
        watch = notice_watch;
    }
    if (watch) watch();
}

void create_tables(MemoryDb& db) {
    db.begin();
    db.run("CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, "
           "role TEXT NOT NULL, content TEXT NOT NULL, session TEXT DEFAULT '')");
    db.run("CREATE TABLE IF NOT EXISTS code_history (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, "
           "language TEXT NOT NULL, filename TEXT NOT NULL, code TEXT NOT NULL, description TEXT DEFAULT '', "
           "filepath TEXT DEFAULT '')");
    db.run("CREATE TABLE IF NOT EXISTS facts (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, "
           "key TEXT NOT NULL UNIQUE, value TEXT NOT NULL)");
    db.commit();
}

// Which file, in which state: a file found whole once is not read through again while it
// stays the same file, unchanged.
struct FileMark {
    QString path;
    quint64 device = 0, inode = 0;
    qint64 size = -1, mtime_ns = 0;
    bool operator==(const FileMark& o) const {
        return path == o.path && device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
    }
};

FileMark mark_of(const QString& path, const struct stat& st) {
    return {path, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::mutex checked_mutex;
FileMark checked;

// Reads every page of the database once (SQLite's quick check: page structure, record forms,
// free lists); damage found throws MemoryError with SQLITE_CORRUPT.
void check_whole(const QString& path) {
    struct stat st {};
    const QByteArray file = path.toUtf8();
    if (::stat(file.constData(), &st) != 0 || st.st_size == 0) return;
    {
        std::lock_guard<std::mutex> lock(checked_mutex);
        if (checked == mark_of(path, st)) return;
    }
    {
        MemoryDb db(path);
        const std::vector<Row> rows = db.run("PRAGMA quick_check");
        if (rows.size() != 1 || rows[0].size() != 1 || column_text(rows[0], 0) != QLatin1String("ok"))
            throw MemoryError("database disk image is malformed", SQLITE_CORRUPT);
    }
    if (::stat(file.constData(), &st) != 0) return;
    std::lock_guard<std::mutex> lock(checked_mutex);
    checked = mark_of(path, st);
}

// Damage met while running: the file that `failed` opened is kept aside (unless another
// connection has done it already) and a new database made.
std::mutex recovery_mutex;

void recover_from(std::pair<quint64, quint64> failed) {
    std::lock_guard<std::mutex> lock(recovery_mutex);
    const QString path = MEMORY_DB();
    struct stat st {};
    if (::stat(path.toUtf8().constData(), &st) == 0 && std::make_pair(quint64(st.st_dev), quint64(st.st_ino)) == failed)
        keep_database_aside(path);
    auto db = _db();
    create_tables(*db);
}

// Runs `op` on a new connection. When the database turns out damaged, it is kept aside and
// `op` runs once more on a new one.
template <typename Op>
auto with_db(Op op) -> decltype(op(std::declval<MemoryDb&>())) {
    std::pair<quint64, quint64> file;
    {
        auto db = _db();
        try {
            return op(*db);
        } catch (const MemoryError& e) {
            if (!damage(e.code())) throw;
        }
        file = db->file();
    }  // closed before its file is moved
    recover_from(file);
    auto db = _db();
    return op(*db);
}

}  // namespace

void _init_db() {
    const QString path = MEMORY_DB();
    if (cut_or_foreign(path)) keep_database_aside(path);
    try {
        check_whole(path);
        auto db = _db();
        create_tables(*db);
    } catch (const MemoryError& e) {
        if (!damage(e.code())) throw;
        keep_database_aside(path);
        auto db = _db();
        create_tables(*db);
    }
}

QString take_memory_notice() {
    std::lock_guard<std::mutex> lock(notice_mutex);
    return std::exchange(notice, QString());
}

void watch_memory_notices(std::function<void()> ready) {
    std::lock_guard<std::mutex> lock(notice_mutex);
    notice_watch = std::move(ready);
}

QString memory_save(const QString& role, const QString& content) {
    with_db([&](MemoryDb& db) {
        db.begin();
        db.run("INSERT INTO messages (ts,role,content,session) VALUES (?,?,?,?)", {now_ts(), role, content, _session_id()});
        db.commit();
    });
    return QStringLiteral("saved");
}

QString memory_search(const QString& query, long long limit) {
    const QStringList parts = words(query.toLower());
    std::vector<Row> rows;
    // A query without a word matches nothing.
    if (!parts.isEmpty()) {
        std::string sql = "SELECT ts,role,content FROM messages WHERE ";
        std::vector<Value> values;
        for (int i = 0; i < parts.size(); ++i) {
            if (i) sql += " OR ";
            sql += "LOWER(content) LIKE ?";
            values.emplace_back(QLatin1Char('%') + parts[i] + QLatin1Char('%'));
        }
        sql += " ORDER BY ts DESC LIMIT ?";
        values.emplace_back(limit);
        rows = with_db([&](MemoryDb& db) { return db.run(sql.c_str(), values); });
    }
    if (rows.empty()) return QStringLiteral("🧠 '") + query + QStringLiteral("' ke baare mein koi purani baat nahi mili");
    QStringList out{QStringLiteral("🧠 Memory — '") + query + QStringLiteral("':\n")};
    for (const Row& r : rows) {
        const QString content = column_text(r, 2);
        const QString speaker = column_text(r, 1) == QLatin1String("user") ? QStringLiteral("👤 Tum") : QStringLiteral("🌸 KESMAR");
        out << QLatin1Char('[') + short_ts(column_text(r, 0)) + QStringLiteral("] ") + speaker + QStringLiteral(":\n  ") +
                   zuvo::cut_chars(content, 250) + (zuvo::len_chars(content) > 250 ? QStringLiteral("...") : QString());
    }
    return out.join(QStringLiteral("\n\n"));
}

QString memory_save_code(const QString& language, const QString& filename, const QString& code,
                         const QString& description, const QString& filepath) {
    with_db([&](MemoryDb& db) {
        db.begin();
        db.run("INSERT INTO code_history (ts,language,filename,code,description,filepath) VALUES (?,?,?,?,?,?)",
               {now_ts(), language, filename, code, description, filepath});
        db.commit();
    });
    return QStringLiteral("✅ Code yaad rakha: ") + filename;
}

QString memory_get_last_code(const QString& language, const QString& query, long long limit) {
    static const char* const SELECT = "SELECT ts,language,filename,code,description,filepath FROM code_history";
    std::string sql = SELECT;
    std::vector<Value> values;
    if (!language.isEmpty() && !query.isEmpty()) {
        sql += " WHERE LOWER(language) LIKE ? AND (LOWER(description) LIKE ? OR LOWER(filename) LIKE ?)";
        values = {pattern(language), pattern(query), pattern(query)};
    } else if (!language.isEmpty()) {
        sql += " WHERE LOWER(language) LIKE ?";
        values = {pattern(language)};
    } else if (!query.isEmpty()) {
        sql += " WHERE LOWER(description) LIKE ? OR LOWER(filename) LIKE ? OR LOWER(code) LIKE ?";
        values = {pattern(query), pattern(query), pattern(query)};
    }
    sql += " ORDER BY ts DESC LIMIT ?";
    values.emplace_back(limit);
    const std::vector<Row> rows = with_db([&](MemoryDb& db) { return db.run(sql.c_str(), values); });
    if (rows.empty()) return QStringLiteral("🧠 Koi code history nahi mili");
    QStringList blocks;
    for (const Row& r : rows) {
        const QString lang = column_text(r, 1);
        QString block = QStringLiteral("📄 [") + short_ts(column_text(r, 0)) + QStringLiteral("] ") + column_text(r, 2) +
                        QStringLiteral(" (") + lang + QLatin1Char(')');
        const QString description = column_text(r, 4);
        if (!description.isEmpty()) block += QStringLiteral("\n   ") + description;
        const QString filepath = column_text(r, 5);
        if (!filepath.isEmpty() && QFileInfo::exists(filepath)) block += QStringLiteral("\n   📁 ") + filepath;
        block += QStringLiteral("\n```") + lang + QLatin1Char('\n') + column_text(r, 3) + QStringLiteral("\n```");
        blocks << block;
    }
    return blocks.join(QStringLiteral("\n\n---\n\n"));
}

QString memory_save_fact(const QString& key, const QString& value) {
    with_db([&](MemoryDb& db) {
        db.begin();
        db.run("INSERT OR REPLACE INTO facts (ts,key,value) VALUES (?,?,?)", {now_ts(), zuvo::strip(key), zuvo::strip(value)});
        db.commit();
    });
    return QStringLiteral("🧠 Yaad kar liya: ") + key + QStringLiteral(" = ") + value;
}

QString memory_get_fact(const QString& key) {
    const std::vector<Row> rows = with_db([&](MemoryDb& db) {
        return db.run("SELECT value,ts FROM facts WHERE LOWER(key) LIKE ? ORDER BY ts DESC LIMIT 1", {pattern(key)});
    });
    if (rows.empty()) return QStringLiteral("🧠 '") + key + QStringLiteral("' ke baare mein kuch save nahi hai");
    return QStringLiteral("🧠 ") + key + QStringLiteral(": ") + column_text(rows.front(), 0);
}

QString memory_list_facts() {
    const std::vector<Row> rows = with_db([](MemoryDb& db) { return db.run("SELECT key,value,ts FROM facts ORDER BY ts DESC"); });
    if (rows.empty()) return QStringLiteral("🧠 Koi facts save nahi hain abhi");
    QStringList lines{QStringLiteral("🧠 Saved Facts:\n")};
    for (const Row& r : rows) lines << QStringLiteral("  • ") + column_text(r, 0) + QStringLiteral(": ") + column_text(r, 1);
    return lines.join(QLatin1Char('\n'));
}

QString memory_stats() {
    long long messages = 0, code = 0, facts = 0;
    QString since = QStringLiteral("kuch nahi abhi");
    with_db([&](MemoryDb& db) {
        messages = number(db.run("SELECT COUNT(*) FROM messages").at(0), 0);
        code = number(db.run("SELECT COUNT(*) FROM code_history").at(0), 0);
        facts = number(db.run("SELECT COUNT(*) FROM facts").at(0), 0);
        const std::vector<Row> first = db.run("SELECT ts FROM messages ORDER BY ts ASC LIMIT 1");
        if (!first.empty()) since = zuvo::cut_chars(column_text(first.front(), 0), 10);
    });
    return QStringLiteral("🧠 KESMAR Memory\n  Conversations: ") + grouped(messages) + QStringLiteral("\n  Code files: ") +
           QString::number(code) + QStringLiteral("\n  Facts: ") + QString::number(facts) + QStringLiteral("\n  Since: ") +
           since;
}

QString memory_clear(const QString& confirm) {
    if (confirm.toUpper() != QLatin1String("YES")) return QStringLiteral("⚠️ confirm='YES' do");
    with_db([](MemoryDb& db) {
        db.begin();
        db.run("DELETE FROM messages");
        db.run("DELETE FROM code_history");
        db.commit();
    });
    return QStringLiteral("✅ Memory clear. Facts preserved.");
}

}  // namespace dernwick
