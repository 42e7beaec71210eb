#include "crash_content.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "calvast/store.h"
#include "dernwick/memory.h"
#include "dernwick/tasks.h"
#include "holtern.h"
#include "quenlo.h"
#include "sitekeeper/sitekeeper.h"
#include "sitevault/sitevault.h"
#include "vizmorn/face.h"
#include "zuvo/files.h"
#include "zuvo/text.h"
#include "zuvo_test/log_capture.h"

namespace crash {

using zuvo::Json;


// A long payload that ends with its own number, so that sizes vary from write to write.
std::string pad(long n) { return std::string(size_t(1500 + (n % 97) * 40), char('a' + n % 26)) + std::to_string(n); }


Json content(const QString& store, long n) {
    if (store == "memory") {
        // The conversation keeps its newest fifty turns.
        Json arr = Json::array();
        for (long k = std::max(1L, n - 49); k <= n; ++k)
            arr.push_back(Json{{"role", k % 2 ? "user" : "ovix"}, {"text", "turn " + std::to_string(k) + " " + pad(k)}});
        return arr;
    }
    if (store == "life") {
        // The life memory keeps its newest 500 conversation turns.
        Json arr = Json::array();
        for (long k = std::max(1L, n - 499); k <= n; ++k) arr.push_back("turn " + std::to_string(k));
        return arr;
    }
    if (store == "tasks") {
        Json arr = Json::array();
        for (int i = 0; i < 1 + int(n % 5); ++i)
            arr.push_back(Json{{"id", std::to_string(n) + "-" + std::to_string(i)},
                               {"title", "kaam " + pad(n + i)},
                               {"done", i % 2 == 1}});
        return arr;
    }
    if (store == "quick") {
        // A journal of the last few entries.
        Json arr = Json::array();
        for (long k = std::max(1L, n - 1 - n % 6); k <= n; ++k)
            arr.push_back(Json{{"date", "2026-12-16"}, {"text", "aaj ka din " + pad(k)}, {"n", k}});
        return arr;
    }
    if (store == "site") {
        Json edits = Json::array();
        for (long k = 1; k <= n; ++k) edits.push_back("edit " + std::to_string(k));
        return edits;
    }
    return Json{{"n", n}, {"pad", pad(n)}};
}


// The part of a parsed file that content() describes; a discarded Json when it has none.
Json written_part(const QString& store, const Json& file) {
    const Json none(Json::value_t::discarded);
    if (store == "settings") {
        if (!file.is_object() || !file.contains("rec")) return none;
        return file["rec"];
    }
    if (store == "life") {
        // The turns' texts; their times are the clock's.
        if (!file.is_object() || !file.contains("conversations")) return none;
        Json arr = Json::array();
        for (const Json& c : file["conversations"]) arr.push_back(c.value("content", ""));
        return arr;
    }
    if (store == "records") {
        // The record without its time stamps.
        if (!file.is_object() || !file.contains("site") || !file["site"].is_object()) return none;
        Json rec = file["site"];
        if (!rec.contains("created_at") || !rec.contains("updated_at")) return none;
        rec.erase("created_at");
        rec.erase("updated_at");
        return rec;
    }
    if (store == "site") {
        if (!file.is_object() || !file.contains("prompt") || !file.contains("created") || !file.contains("updated"))
            return none;
        return file.value("edits", none);
    }
    return file;
}

// ---- the productivity tools' SQLite memory: three tables, each written in its own transaction

std::string message_text(long k) { return "message " + std::to_string(k) + " " + pad(k).substr(0, 200); }
QString message_role(long k) { return k % 2 ? QStringLiteral("user") : QStringLiteral("assistant"); }
std::string fact_key(long k) { return "fact " + std::to_string(k % 5); }
std::string fact_value(long k) { return "value " + std::to_string(k); }

struct Db {
    explicit Db(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
    ~Db() { sqlite3_close_v2(db); }
    // Every row of the query as texts; false when it fails.
    bool rows(const char* sql, std::vector<std::vector<std::string>>& out) const {
        out.clear();
        sqlite3_stmt* st = nullptr;
        if (!db || sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.emplace_back(t ? t : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }
    sqlite3* db = nullptr;
};

const char* const TABLE_QUERY[] = {
    "SELECT role, content FROM messages ORDER BY id",
    "SELECT language, filename, code, description FROM code_history ORDER BY id",
    "SELECT key, value FROM facts ORDER BY key",
};

std::vector<std::vector<std::string>> table_rows(int table, long n) {
    std::vector<std::vector<std::string>> out;
    if (table == 2) {
        for (long k = std::max(1L, n - 4); k <= n; ++k) out.push_back({fact_key(k), fact_value(k)});
        std::sort(out.begin(), out.end());
        return out;
    }
    for (long k = 1; k <= n; ++k) {
        if (table == 0) out.push_back({zuvo::u8(message_role(k)), message_text(k)});
        else out.push_back({"python", "script_" + std::to_string(k) + ".py", pad(k), "step " + std::to_string(k)});
    }
    return out;
}

// The writes a table holds: rows are whole writes in order, so their count (facts: the newest).
long table_number(const QString& path, int table) {
    if (!QFileInfo::exists(path)) return 0;
    Db db(path);
    std::vector<std::vector<std::string>> rows;
    if (!db.rows(TABLE_QUERY[table], rows)) return 0;
    if (table < 2) return long(rows.size());
    long top = 0;
    for (const auto& r : rows) top = std::max(top, std::stol(r[1].substr(6)));
    return top;
}

// ---- the website builder's page files

QString page_text(int file, long n) {
    if (file == 0)
        return QStringLiteral("<!DOCTYPE html>\n<html><head><title>Site %1</title></head><body><p>%2</p></body></html>\n")
            .arg(n)
            .arg(zuvo::qs(pad(n)));
    return QStringLiteral("/* write %1 */\nbody { margin: %2px; }\n.x::after { content: \"%3\"; }\n")
        .arg(n)
        .arg(n % 40)
        .arg(zuvo::qs(pad(n + 3)));
}

// ---- the face check's files

long under_way = 0;

cv::Mat face_image(long n) {
    cv::Mat img(64, 64, CV_8UC3);
    cv::RNG rng(uint64_t(n) * 7919u + 17u);
    rng.fill(img, cv::RNG::UNIFORM, cv::Scalar(60, 60, 60), cv::Scalar(196, 196, 196));
    return img;
}

QString fingerprint_of(long n) {
    const long was = under_way;
    under_way = n;
    const QString raw = vizmorn::device_identity_text();
    under_way = was;
    return QString::fromLatin1(QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

bool read_all(const QString& path, QByteArray& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll();
    return true;
}

bool read_json(const QString& path, Json& out) { return zuvo::read_json_file(path, out) == zuvo::StoreState::Ok; }

QString projects_dir(const QString& home) { return home + "/.ovix/hexaloom/projects"; }
QString studio_dir(const QString& home) { return home + "/Studio"; }


QStringList store_files(const QString& store, const QString& home) {
    if (store == "settings") return {home + "/.ovix/config.json"};
    if (store == "memory") return {home + "/.ovix/zuvo_session_memory.json"};
    if (store == "tasks") return {home + "/Documents/KESMAR_Data/tasks/tasks.json"};
    if (store == "life") return {home + "/.local/share/zuvo/KESMAR_memory/life_memory.json"};
    if (store == "sqlite") {
        const QString db = home + "/Documents/KESMAR_Data/memory/KESMAR_memory.db";
        return {db, db, db};
    }
    if (store == "quick") return {home + "/.vodo_zedi/journal.json"};
    if (store == "apps") return {home + "/.vodo_zedi/apps_index.json"};
    if (store == "records") return {home + "/.ovix/hexaloom/projects.json"};
    if (store == "site") return {studio_dir(home) + "/site-1/.zuvo-site.json"};
    if (store == "pages") return {projects_dir(home) + "/site/index.html", projects_dir(home) + "/site/css/style.css"};
    if (store == "face") {
        const QString dir = home + "/.local/share/zuvo/KESMAR_face_data";
        return {dir + "/face_" + FACE_USER + ".jpg", dir + "/device_lock_" + FACE_USER + ".json", dir + "/device_lock.json"};
    }
    return {home + "/atomic.json"};
}


// The index a build makes from the start apps of write n.
holtern::NamedPaths start_apps_of(long n) {
    holtern::NamedPaths out;
    for (long k = 0; k <= n % 7; ++k)
        out.emplace_back(QStringLiteral("Tool %1 %2").arg(n).arg(k), QStringLiteral("org.zuvo.tool%1.%2").arg(n).arg(k));
    return out;
}
Json apps_of(long n) {
    Json apps = Json::array();
    for (const holtern::AppEntry& e : holtern::merge_sources(start_apps_of(n), {}, {})) apps.push_back(holtern::entry_json(e));
    return apps;
}

// The write number a part holds by its own reading (0: none), for a writer to go on from.
long number_in(const QString& store, int i, const QString& path) {
    if (store == "sqlite") return table_number(path, i);
    if (store == "pages") {
        QByteArray bytes;
        if (!read_all(path, bytes)) return 0;
        static const QRegularExpression re(QStringLiteral("(?:Site|write) (\\d+)"));
        const auto m = re.match(QString::fromUtf8(bytes));
        return m.hasMatch() ? m.captured(1).toLong() : 0;
    }
    if (store == "face") {
        Json j;
        if (i == 0 || !read_json(path, j) || !j.is_object()) return 0;
        return QString::fromStdString(j.value("hostname", "")).mid(5).toLong();
    }
    Json file;
    if (!read_json(path, file)) return 0;
    const Json part = written_part(store, file);
    if (part.is_discarded()) return 0;
    try {
        if (store == "life") return part.empty() ? 0 : std::stol(part.back().get<std::string>().substr(5));
        if (store == "memory") return part.empty() ? 0 : std::stol(part.back()["text"].get<std::string>().substr(5));
        if (store == "tasks") return part.empty() ? 0 : std::stol(part.front()["id"].get<std::string>());
        if (store == "quick") return part.empty() ? 0 : part.back()["n"].get<long>();
        if (store == "site") return long(part.size());
        if (store == "apps") {
            const std::string t = part.at("apps").at(0).at("target").get<std::string>();
            return std::stol(t.substr(t.find("tool") + 4));
        }
        return part.is_object() && part.contains("n") ? part["n"].get<long>() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}


bool holds(const QString& store, int i, const QString& path, long n) {
    if (store == "sqlite") {
        Db db(path);
        std::vector<std::vector<std::string>> rows;
        if (i == 0 && (!db.rows("PRAGMA integrity_check", rows) || rows != std::vector<std::vector<std::string>>{{"ok"}}))
            return false;
        return db.rows(TABLE_QUERY[i], rows) && rows == table_rows(i, n);
    }
    if (store == "pages") {
        QByteArray bytes;
        return read_all(path, bytes) && bytes == page_text(i, n).toUtf8();
    }
    if (store == "face") {
        if (i == 0) {
            QByteArray bytes;
            std::vector<uchar> want;
            cv::imencode(".jpg", face_image(n), want);
            return read_all(path, bytes) && bytes == QByteArray(reinterpret_cast<const char*>(want.data()), int(want.size()));
        }
        Json j;
        if (!read_json(path, j) || !j.is_object()) return false;
        const char* system_key = i == 1 ? "platform" : "system";
        return j.size() == 6 && j.value("fingerprint", "") == zuvo::u8(fingerprint_of(n)) &&
               j.value("hostname", "") == "host-" + std::to_string(n) && j.contains(system_key) &&
               j.value("app", "") == "KESMAR_v8" && j.contains("os_user") && j.contains("registered_at");
    }
    Json file;
    if (!read_json(path, file)) return false;
    if (store == "settings" && file.value(KEPT_KEY, Json()) != "male") return false;
    if (store == "apps") return file.is_object() && file.contains("ts") && file.value("apps", Json()) == apps_of(n);
    return written_part(store, file) == content(store, n);
}

void prepare(const QString& store, const QString& home) {
    if (store == "settings") {
        QDir().mkpath(home + "/.ovix");
        QFile f(home + "/.ovix/config.json");
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray("{\"") + KEPT_KEY + "\": \"male\"}");
    } else if (store == "records") {
        QDir().mkpath(home + "/.ovix/hexaloom");  // the builder's settings make it
    } else if (store == "site") {
        QDir().mkpath(studio_dir(home) + "/site-1");
        calvast::set_studio_dir(studio_dir(home));
    } else if (store == "apps") {
        holtern::set_index_sources({[] { return start_apps_of(under_way); }, [] { return holtern::NamedPaths(); },
                                    [] { return holtern::NamedPaths(); }});
    } else if (store == "face") {
        // The module (and its face cascade) is loaded once here; every child inherits it.
        QDir().mkpath(home + "/app");
        vizmorn::_set_module_dir(home + "/app");
        auto& m = vizmorn::machine();
        m.node = [] { return std::optional<QString>(QStringLiteral("aa:bb:cc:dd:ee:ff")); };
        m.host = [] { return std::optional<QString>(QStringLiteral("host-%1").arg(under_way)); };
        m.login_name = [] { return std::optional<QString>(QString::fromLatin1(FACE_USER)); };
        m.system = [] { return std::optional<QString>(QStringLiteral("Linux")); };
        vizmorn::module();
    }
}

QStringList reopen(const QString& store, const QString& home) {
    QStringList problems;
    zuvo::test::LogCapture log;
    const QStringList files = store_files(store, home);
    try {
        if (store == "sqlite") {
            dernwick::_init_db();
            if (!dernwick::memory_stats().startsWith(QStringLiteral("🧠 KESMAR Memory"))) problems << "no statistics";
        } else if (store == "quick") {
            // One store object for the test; its reads go to the file each time.
            static std::unique_ptr<quenlo::Quick> q;
            static QString of;
            if (!q || of != home) {
                q = std::make_unique<quenlo::Quick>();
                of = home;
            }
            if (!q->_load(QStringLiteral("journal"), Json()).is_array()) problems << "the journal did not load";
        } else if (store == "apps") {
            holtern::reset_index_state();
            if (!holtern::_load_cache()) problems << "the index cache did not load";
        } else if (store == "records") {
            sitevault::Sitevault vault(files[0]);
            if (!vault.get(QStringLiteral("site"))) problems << "the record did not load";
        } else if (store == "site") {
            const auto projects = calvast::list_projects();
            if (projects.size() != 1) problems << "the studio lists " + QString::number(projects.size()) + " sites";
        } else if (store == "pages") {
            if (!sitekeeper::Sitekeeper(projects_dir(home)).project_exists(QStringLiteral("site"))) problems << "no page";
        } else if (store == "face") {
            if (cv::imread(zuvo::u8(files[0])).empty()) problems << "the face image does not decode";
            vizmorn::_check_device_lock();
        }
    } catch (const std::exception& e) {
        problems << QStringLiteral("the read failed: ") + QString::fromUtf8(e.what());
    }
    for (const QString& line : log.lines())
        if (line.contains(QStringLiteral("damaged"), Qt::CaseInsensitive) || line.contains(QStringLiteral(".bad")) ||
            line.contains(QStringLiteral("error"), Qt::CaseInsensitive))
            problems << line;
    return problems;
}

}  // namespace crash
