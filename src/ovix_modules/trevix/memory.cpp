#include "trevix/memory.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "trevix/module.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

const char* const KEYS[] = {"conversations", "notes", "facts", "events", "preferences"};

// One mutex guards the store for every load, add, read and save: the live session's thread
// adds while the GUI thread reloads, counts and saves.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

Json& store() {
    static Json d = Json::object();
    return d;
}

QString now() { return zuvo::iso_local_micro(zuvo::clock().wall()); }

QString field(const Json& record, const char* key) {
    if (!record.is_object()) return QString();
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? zuvo::qs(it->get<std::string>()) : QString();
}

Json& list(const char* key) {
    Json& d = store();
    Json& v = d[key];
    if (!v.is_array()) v = Json::array();
    return v;
}

void save_locked() {
    try {
        const std::string text = zuvo::json_dumps_indented(store(), 2, false);
        QString error;
        if (!zuvo::write_file_atomic(MEM_FILE(), QByteArray::fromStdString(text), &error))
            zuvo::log_line(QStringLiteral("[Memory]"), error);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
    }
}

}  // namespace

void KESMARMemory::load() {
    std::lock_guard<std::mutex> l(lock());
    const QString path = MEM_FILE();
    Json parsed;
    switch (zuvo::read_json_file(path, parsed)) {
        case zuvo::StoreState::Ok:
            if (parsed.is_object()) {
                store() = std::move(parsed);
            } else {
                zuvo::keep_file_aside(path, QStringLiteral("[Memory]"));
                store() = Json::object();
            }
            break;
        case zuvo::StoreState::Damaged:
            zuvo::keep_damaged_aside(path, QStringLiteral("[Memory]"));
            store() = Json::object();
            break;
        case zuvo::StoreState::Missing:
            // An empty file reads as missing; one that is not there leaves memory as it is.
            if (QFileInfo::exists(path)) store() = Json::object();
            break;
    }
    Json& d = store();
    bool odd = false;
    for (const char* key : KEYS) {
        auto it = d.find(key);
        if (it == d.end()) d[key] = Json::array();
        else if (!it->is_array()) odd = true;
    }
    // A hand-edited file whose lists are something else: kept aside, the lists start empty.
    if (odd) {
        zuvo::keep_file_aside(path, QStringLiteral("[Memory]"));
        for (const char* key : KEYS)
            if (!d[key].is_array()) d[key] = Json::array();
    }
}

void KESMARMemory::save() {
    std::lock_guard<std::mutex> l(lock());
    save_locked();
}

void KESMARMemory::add_conversation(const QString& role, const QString& content, const QString& context) {
    try {
        std::lock_guard<std::mutex> l(lock());
        Json r = Json::object();
        r["role"] = zuvo::u8(role);
        r["content"] = zuvo::u8(content);
        r["context"] = zuvo::u8(context);
        r["timestamp"] = zuvo::u8(now());
        Json& conv = list("conversations");
        conv.push_back(std::move(r));
        if (conv.size() > 500) conv.erase(conv.begin(), conv.begin() + std::ptrdiff_t(conv.size() - 500));
        save_locked();
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
    }
}

void KESMARMemory::add_note(const QString& title, const QString& content, const QStringList& tags) {
    try {
        std::lock_guard<std::mutex> l(lock());
        Json& notes = list("notes");
        Json r = Json::object();
        r["id"] = notes.size() + 1;
        r["title"] = zuvo::u8(title);
        r["content"] = zuvo::u8(content);
        Json t = Json::array();
        for (const QString& tag : tags) t.push_back(zuvo::u8(tag));
        r["tags"] = std::move(t);
        r["created"] = zuvo::u8(now());
        notes.push_back(std::move(r));
        save_locked();
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
    }
}

void KESMARMemory::add_fact(const QString& fact, const QString& source) {
    try {
        std::lock_guard<std::mutex> l(lock());
        Json r = Json::object();
        r["fact"] = zuvo::u8(fact);
        r["source"] = zuvo::u8(source);
        r["timestamp"] = zuvo::u8(now());
        list("facts").push_back(std::move(r));
        save_locked();
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
    }
}

std::vector<Json> KESMARMemory::search(const QString& query, long long limit) {
    std::lock_guard<std::mutex> l(lock());
    const QString q = query.toLower();
    std::vector<Json> out;
    auto hit = [&](const Json& record, const char* key) { return field(record, key).toLower().contains(q); };
    auto result = [](const char* type, const Json& record) {
        Json r = Json::object();
        r["type"] = type;
        if (record.is_object())
            for (auto it = record.begin(); it != record.end(); ++it) r[it.key()] = it.value();
        return r;
    };
    const Json& d = store();
    auto arr = [&](const char* key) -> const Json& {
        static const Json empty = Json::array();
        const auto it = d.find(key);
        return it != d.end() && it->is_array() ? *it : empty;
    };
    const Json& conv = arr("conversations");
    const size_t from = conv.size() > 200 ? conv.size() - 200 : 0;
    for (size_t i = from; i < conv.size(); ++i)
        if (hit(conv[i], "content")) out.push_back(result("conversation", conv[i]));
    for (const Json& n : arr("notes"))
        if (hit(n, "title") || hit(n, "content")) out.push_back(result("note", n));
    for (const Json& f : arr("facts"))
        if (hit(f, "fact")) out.push_back(result("fact", f));
    if (limit < 0) limit = std::max<long long>(0, (long long)out.size() + limit);  // Python slice
    if ((long long)out.size() > limit) out.resize(size_t(limit));
    return out;
}

QString KESMARMemory::get_recent_context(long long n) {
    std::lock_guard<std::mutex> l(lock());
    const Json& d = store();
    const auto it = d.find("conversations");
    if (it == d.end() || !it->is_array() || n <= 0) return QString();
    const Json& conv = *it;
    const size_t from = conv.size() > size_t(n) ? conv.size() - size_t(n) : 0;
    QStringList lines;
    for (size_t i = from; i < conv.size(); ++i) {
        const QString who = field(conv[i], "role") == QLatin1String("user") ? QStringLiteral("User") : QStringLiteral("KESMAR");
        lines << who + QStringLiteral(": ") + zuvo::cut_chars(field(conv[i], "content"), 200);
    }
    return lines.join(QLatin1Char('\n'));
}

Json KESMARMemory::get_summary() {
    std::lock_guard<std::mutex> l(lock());
    Json out = Json::object();
    const Json& d = store();
    for (const char* key : {"conversations", "notes", "facts", "events"}) {
        const auto it = d.find(key);
        out[key] = it != d.end() && (it->is_array() || it->is_object()) ? it->size() : 0;
    }
    return out;
}

Json KESMARMemory::data() {
    std::lock_guard<std::mutex> l(lock());
    return store();
}

void KESMARMemory::_reset() {
    std::lock_guard<std::mutex> l(lock());
    store() = Json::object();
}

namespace {
std::mutex& face_lock() {
    static std::mutex m;
    return m;
}
Json& face_profiles() {
    static Json p = Json::object();
    return p;
}
}  // namespace

void FaceProfiles::load() {
    const QString path = PROFILES_FILE();
    if (!QFileInfo::exists(path)) return;
    Json parsed;
    QFile f(path);
    const bool ok = f.open(QIODevice::ReadOnly) && zuvo::json_parse(f.readAll().toStdString(), parsed);
    std::lock_guard<std::mutex> l(face_lock());
    face_profiles() = ok ? parsed : Json::object();
}

QString FaceProfiles::get_current_user() { return QStringLiteral("Unknown"); }

Json FaceProfiles::profiles() {
    std::lock_guard<std::mutex> l(face_lock());
    return face_profiles();
}

}  // namespace trevix
