#include "trevix/memory.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "trevix/module.h"
#include "trevix_api.h"
#include "zuvo/next_turn.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

const char* const KEYS[] = {"conversations", "notes", "facts", "events", "preferences"};

// One mutex guards the store for every load, add and read: the live session's thread adds
// while the GUI thread reloads, counts and saves. File writes happen outside it.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

Json& store() {
    static Json d = Json::object();
    return d;
}

// Changes made to the store, and the newest of them the file holds (both under lock()).
unsigned long long changes = 0, on_disk = 0;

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

// The file side: one write at a time, each of a state no older than the one before, and the
// writer thread that takes the writes the live session hands over. Its destructor (a clean
// exit) writes what is still owed.
struct Disk {
    std::mutex file;  // held for a whole write, snapshot included
    std::mutex m;     // guards the members below
    std::condition_variable cv;
    bool due = false;  // the writer thread owes the file a write
    bool stopping = false;
    bool sleeping = false;  // the writer thread waits with nothing owed
    std::condition_variable slept;
    QString path;      // where the owed write goes
    KESMARMemory::FileWriter writer;
    std::thread thread;

    ~Disk() {
        {
            std::lock_guard<std::mutex> l(m);
            stopping = true;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
    }
    void run();
};

Disk& disk() {
    // The store outlives the writer thread that reads it at exit.
    lock();
    store();
    static Disk d;
    return d;
}

// Writes `snapshot` whole to `path`; with d.file held. A failure is logged under [Memory]
// and its reason kept in *why.
bool write_file(Disk& d, const QString& path, const Json& snapshot, QString* why = nullptr) {
    QString error;
    try {
        const std::string text = zuvo::json_dumps_indented(snapshot, 2, false);
        const QByteArray bytes(text.data(), int(text.size()));
        KESMARMemory::FileWriter writer;
        {
            std::lock_guard<std::mutex> l(d.m);
            writer = d.writer;
        }
        if (writer ? writer(path, bytes, &error) : zuvo::write_file_atomic(path, bytes, &error)) return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty()) error = QStringLiteral("cannot write ") + path;
    zuvo::log_line(QStringLiteral("[Memory]"), error);
    if (why) *why = error;
    return false;
}

// Writes the store to `path` when the file is behind it (or always, `force`); the data in
// memory stays as it is whatever happens. False with *why when the write failed.
bool write_state(const QString& path, bool force, QString* why = nullptr) {
    Disk& d = disk();
    std::lock_guard<std::mutex> f(d.file);
    Json snapshot;
    unsigned long long version;
    {
        std::lock_guard<std::mutex> l(lock());
        if (!force && on_disk >= changes) return true;
        snapshot = store();
        version = changes;
    }
    if (!write_file(d, path, snapshot, why)) return false;
    std::lock_guard<std::mutex> l(lock());
    on_disk = std::max(on_disk, version);
    return true;
}

void Disk::run() {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "zuvo-memory");
    // Background work: woken by an add, it never preempts the thread that added (the live
    // session answers first); it still gets its fair share of the processor.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
    for (;;) {
        QString to;
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] {
                sleeping = !due && !stopping;
                if (sleeping) slept.notify_all();
                return !sleeping;
            });
            if (!due) return;
            due = false;
            to = path;
        }
        try {
            write_state(to, false);
        } catch (...) {
            // Nothing leaves the thread; the next add tries again.
        }
    }
}

// Hands the write of the newest state to the writer thread. The write is owed at once; on a
// thread inside its event loop (the live session's) the writer is woken when the work in hand
// is done, so waking another thread does not hold up what this one sends next (a tool's
// answer); elsewhere it is woken at once.
void write_soon() {
    Disk& d = disk();
    const QString path = MEM_FILE();
    bool handed = false;
    {
        std::lock_guard<std::mutex> l(d.m);
        if (!d.stopping) {
            d.due = true;
            d.sleeping = false;
            d.path = path;
            if (!d.thread.joinable()) d.thread = std::thread([&d] { d.run(); });
            handed = true;
        }
    }
    if (!handed) {
        write_state(path, false);  // the process is ending: no thread to take it
        return;
    }
    if (!zuvo::at_next_turn([&d] { d.cv.notify_one(); })) d.cv.notify_one();
}

// False with *why when a write made now failed.
bool after_add(KESMARMemory::Write write, QString* why) {
    if (write == KESMARMemory::Write::soon) {
        write_soon();
        return true;
    }
    return write_state(MEM_FILE(), true, why);
}

class LifeMemory : public Memory {
public:
    void add_conversation(const QString& role, const QString& content, const QString& context) override {
        KESMARMemory::add_conversation(role, content, context, KESMARMemory::Write::soon);
    }
    void add_note(const QString& title, const QString& content, const QStringList& tags) override {
        KESMARMemory::add_note(title, content, tags, KESMARMemory::Write::soon);
    }
    void save() override { KESMARMemory::save(); }
};

}  // namespace

Memory& memory_api() {
    static LifeMemory m;
    return m;
}

void KESMARMemory::set_file_writer(FileWriter writer) {
    Disk& d = disk();
    std::lock_guard<std::mutex> l(d.m);
    d.writer = std::move(writer);
}

bool KESMARMemory::writer_sleeps(int timeout_ms) {
    Disk& d = disk();
    std::unique_lock<std::mutex> l(d.m);
    return d.slept.wait_for(l, std::chrono::milliseconds(timeout_ms), [&d] { return d.sleeping; });
}

void KESMARMemory::flush() {
    Disk& d = disk();
    QString path;
    {
        std::lock_guard<std::mutex> l(d.m);
        path = d.due ? d.path : QString();
    }
    write_state(path.isEmpty() ? MEM_FILE() : path, false);
}

void KESMARMemory::load() {
    // What the file still owes is written first, with adds held back meanwhile, so a reload
    // loses nothing unless that write fails.
    Disk& disk_side = disk();
    std::lock_guard<std::mutex> f(disk_side.file);
    std::lock_guard<std::mutex> l(lock());
    const QString path = MEM_FILE();
    if (on_disk < changes && write_file(disk_side, path, store())) on_disk = changes;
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
    on_disk = changes;  // what is held now came from the file (or goes there with the next add)
}

void KESMARMemory::save() { write_state(MEM_FILE(), true); }

bool KESMARMemory::add_conversation(const QString& role, const QString& content, const QString& context, Write write,
                                    QString* error) {
    try {
        {
            std::lock_guard<std::mutex> l(lock());
            Json r = Json::object();
            r["role"] = zuvo::u8(role);
            r["content"] = zuvo::u8(content);
            r["context"] = zuvo::u8(context);
            r["timestamp"] = zuvo::u8(now());
            Json& conv = list("conversations");
            conv.push_back(std::move(r));
            if (conv.size() > 500) conv.erase(conv.begin(), conv.begin() + std::ptrdiff_t(conv.size() - 500));
            ++changes;
        }
        return after_add(write, error);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
        if (error) *error = QString::fromUtf8(e.what());
    }
    return false;
}

bool KESMARMemory::add_note(const QString& title, const QString& content, const QStringList& tags, Write write,
                            QString* error) {
    try {
        {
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
            ++changes;
        }
        return after_add(write, error);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
        if (error) *error = QString::fromUtf8(e.what());
    }
    return false;
}

bool KESMARMemory::add_fact(const QString& fact, const QString& source, QString* error) {
    try {
        {
            std::lock_guard<std::mutex> l(lock());
            Json r = Json::object();
            r["fact"] = zuvo::u8(fact);
            r["source"] = zuvo::u8(source);
            r["timestamp"] = zuvo::u8(now());
            list("facts").push_back(std::move(r));
            ++changes;
        }
        return after_add(Write::now, error);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
        if (error) *error = QString::fromUtf8(e.what());
    }
    return false;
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
    on_disk = changes;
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
