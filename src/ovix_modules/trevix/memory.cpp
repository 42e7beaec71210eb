#include "trevix/memory.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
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
#include "zuvo/store_lock.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

const char* const KEYS[] = {"conversations", "notes", "facts", "events", "preferences"};
const char* const CONVERSATIONS = "conversations";
const char* const NOTES = "notes";
const char* const FACTS = "facts";
constexpr size_t CONVERSATIONS_KEPT = 500;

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

// A record added since the file last took one, in the order of adding.
struct Pending {
    const char* key;
    Json record;
    unsigned long long seq;
};

// Under lock(): the records the file still owes, how many adds there were, the check of the
// file as this process last read or wrote it (a file that no longer matches was written by
// another process since, and is merged with before the next write), and whether the file must
// be written even with nothing owed (what a repaired load recovered).
std::vector<Pending>& pending() {
    static std::vector<Pending> p;
    return p;
}
unsigned long long changes = 0;
struct Seen {
    bool valid = false;
    quint64 check = 0;
} seen;
bool rewrite = false;

QString now() { return zuvo::iso_local_micro(zuvo::clock().wall()); }

QString field(const Json& record, const char* key) {
    if (!record.is_object()) return QString();
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? zuvo::qs(it->get<std::string>()) : QString();
}

// The note the live session adds after every tool call: title "T:" and the one tag "tool".
bool is_tool_note(const Json& r) {
    if (!r.is_object()) return false;
    const auto title = r.find("title");
    if (title == r.end() || !title->is_string() || title->get_ref<const std::string&>().compare(0, 2, "T:") != 0)
        return false;
    const auto tags = r.find("tags");
    return tags != r.end() && tags->is_array() && tags->size() == 1 && (*tags)[0] == "tool";
}

// Tool notes among store()'s notes (under lock()); -1 when not counted since the list was last
// replaced.
long tool_notes_held = -1;

// One more than the notes before it; once old tool notes have dropped out, one more than the
// last note's id, so ids never repeat.
long long next_note_id(const Json& notes) {
    long long id = (long long)notes.size() + 1;
    if (!notes.empty() && notes.back().is_object()) {
        const auto it = notes.back().find("id");
        if (it != notes.back().end() && it->is_number_integer()) id = std::max(id, it->get<long long>() + 1);
    }
    return id;
}

// The store's bounds on one list: the newest conversations, the newest tool notes (the user's
// own notes and facts are all kept).
void bound(Json& list, const char* key) {
    if (key == CONVERSATIONS && list.size() > CONVERSATIONS_KEPT) {
        list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - CONVERSATIONS_KEPT));
    } else if (key == NOTES) {
        size_t tool = 0;
        for (const Json& n : list) tool += is_tool_note(n);
        if (tool <= KESMARMemory::TOOL_NOTES_KEPT) return;
        size_t drop = tool - KESMARMemory::TOOL_NOTES_KEPT;
        Json kept = Json::array();
        for (Json& n : list) {
            if (drop && is_tool_note(n)) {
                --drop;
                continue;
            }
            kept.push_back(std::move(n));
        }
        list = std::move(kept);
    }
}

// Adds the missing lists; true when one of them held something else than a list (a file edited
// by hand), which then starts empty.
bool repair(Json& d) {
    bool odd = false;
    for (const char* key : KEYS) {
        auto it = d.find(key);
        if (it == d.end()) {
            d[key] = Json::array();
        } else if (!it->is_array()) {
            *it = Json::array();
            odd = true;
        }
    }
    return odd;
}

// Appends `record` to its list in `d`; a note takes the next id there. With `tools` (the count
// of tool notes in `d`, -1 when unknown) the list stays within its bound: one add drops at most
// the oldest conversation or tool note. Without it, the caller bounds the lists afterwards.
void append(Json& d, const char* key, Json& record, long* tools) {
    Json& list = d[key];
    if (!list.is_array()) list = Json::array();
    if (key == NOTES && record.is_object()) record["id"] = next_note_id(list);
    list.push_back(record);
    if (!tools) return;
    if (key == CONVERSATIONS) {
        bound(list, key);
    } else if (key == NOTES && is_tool_note(list.back())) {
        if (*tools < 0) {
            *tools = 0;
            for (const Json& n : list) *tools += is_tool_note(n);
        } else {
            ++*tools;
        }
        if (size_t(*tools) <= KESMARMemory::TOOL_NOTES_KEPT) return;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (is_tool_note(*it)) {
                list.erase(it);
                --*tools;
                break;
            }
    }
}

// Appends the owed records to `d` and brings its lists within their bounds.
void append_all(Json& d, std::vector<Pending>& owed) {
    for (Pending& p : owed) append(d, p.key, p.record, nullptr);
    for (const char* key : {CONVERSATIONS, NOTES}) bound(d[key], key);
}

// Owed records beyond what the bounds keep are dropped, so a disk that fails for long does not
// make them pile up; the user's own notes and facts all stay.
void bound_pending() {
    std::vector<Pending>& p = pending();
    if (p.size() <= 2 * (CONVERSATIONS_KEPT + KESMARMemory::TOOL_NOTES_KEPT)) return;
    size_t conversations = 0, tool = 0;
    std::vector<Pending> kept;
    for (auto it = p.rbegin(); it != p.rend(); ++it) {
        if (it->key == CONVERSATIONS && ++conversations > CONVERSATIONS_KEPT) continue;
        if (it->key == NOTES && is_tool_note(it->record) && ++tool > KESMARMemory::TOOL_NOTES_KEPT) continue;
        kept.push_back(std::move(*it));
    }
    p.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

// The file side: one write at a time, each of a state no older than the one before, and the
// writer thread that takes the writes the live session hands over. Its destructor (a clean
// exit) writes what is still owed.
struct Disk {
    std::mutex file;  // held for a whole write, snapshot included (the file's store lock after it)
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
    pending();
    static Disk d;
    return d;
}

// Writes `bytes` whole to `path`; with d.file held. A failure is logged under [Memory] and its
// reason kept in *why.
bool write_file(Disk& d, const QString& path, const QByteArray& bytes, QString* why) {
    QString error;
    try {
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

QByteArray file_form(const Json& d) {
    const std::string text = zuvo::json_dumps_indented(d, 2, false);
    return QByteArray(text.data(), int(text.size()));
}

// With d.file and the file's store lock held: writes the store when the file owes it records
// (or always, `force`). When another process wrote the file since this one last saw it, the
// write is its content with this process's owed records added, and that becomes the store.
// The data in memory stays whole whatever happens. False with *why when the write failed.
bool write_locked(Disk& d, const QString& path, bool force, QString* why = nullptr) {
    std::vector<Pending> mine;
    unsigned long long upto;
    Json view;
    Seen was;
    {
        std::lock_guard<std::mutex> l(lock());
        if (!force && !rewrite && pending().empty()) return true;
        mine = pending();
        upto = changes;
        view = store();
        was = seen;
    }
    Json theirs;
    bool adopted = false;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        if (!was.valid || zuvo::store_check(bytes) != was.check) {
            if (zuvo::json_parse(std::string(bytes.constData(), size_t(bytes.size())), theirs) && theirs.is_object()) {
                if (repair(theirs)) zuvo::keep_file_aside(path, QStringLiteral("[Memory]"));
                append_all(theirs, mine);
                adopted = true;
            } else if (!bytes.trimmed().isEmpty()) {
                // Not a store: kept, never overwritten.
                zuvo::keep_file_aside(path, QStringLiteral("[Memory]"));
            }
        }
    }
    QByteArray bytes;
    try {
        bytes = file_form(adopted ? theirs : view);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
        if (why) *why = QString::fromUtf8(e.what());
        return false;
    }
    if (!write_file(d, path, bytes, why)) return false;
    std::lock_guard<std::mutex> l(lock());
    std::vector<Pending>& p = pending();
    p.erase(std::remove_if(p.begin(), p.end(), [upto](const Pending& e) { return e.seq <= upto; }), p.end());
    seen = {true, zuvo::store_check(bytes)};
    rewrite = false;
    if (adopted) {
        // Adds made while the file was written follow the merged content.
        store() = std::move(theirs);
        append_all(store(), p);
        tool_notes_held = -1;
    }
    return true;
}

bool write_state(const QString& path, bool force, QString* why = nullptr) {
    Disk& d = disk();
    std::lock_guard<std::mutex> f(d.file);
    const zuvo::StoreLock shared(path);
    return write_locked(d, path, force, why);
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

// Adds one record to its list and hands it to the file; never throws.
bool add_record(const char* key, Json record, KESMARMemory::Write write, QString* error) {
    try {
        {
            std::lock_guard<std::mutex> l(lock());
            append(store(), key, record, &tool_notes_held);
            pending().push_back({key, std::move(record), ++changes});
            bound_pending();
        }
        return after_add(write, error);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Memory]"), QString::fromUtf8(e.what()));
        if (error) *error = QString::fromUtf8(e.what());
    }
    return false;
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
    // loses nothing; records a failed write still owes are kept on top of what is read.
    Disk& disk_side = disk();
    std::lock_guard<std::mutex> f(disk_side.file);
    const QString path = MEM_FILE();
    const zuvo::StoreLock shared(path);
    write_locked(disk_side, path, false);
    bool recovered = false;
    {
        std::lock_guard<std::mutex> l(lock());
        const QString tag = QStringLiteral("[Memory]");
        QFile file(path);
        if (file.exists()) {
            QByteArray bytes;
            const bool read = file.open(QIODevice::ReadOnly) && (bytes = file.readAll(), file.error() == QFileDevice::NoError);
            file.close();
            Json parsed;
            store() = Json::object();
            seen = Seen{};
            if (!read) {
                zuvo::keep_file_aside(path, tag);
            } else if (bytes.trimmed().isEmpty()) {
                // An empty file reads as an empty store.
            } else if (!zuvo::json_parse(std::string(bytes.constData(), size_t(bytes.size())), parsed) ||
                       !parsed.is_object()) {
                zuvo::keep_file_aside(path, tag);
                recovered = true;
            } else {
                store() = std::move(parsed);
                seen = {true, zuvo::store_check(bytes)};
            }
        }
        Json& d = store();
        // A hand-edited file whose lists are something else: kept aside, those lists start
        // empty, and what the rest of it holds is written back at once.
        if (repair(d)) {
            if (seen.valid) zuvo::keep_file_aside(path, tag);
            recovered = true;
        }
        append_all(d, pending());
        tool_notes_held = -1;
        rewrite = rewrite || recovered;
    }
    if (recovered) write_locked(disk_side, path, true);
}

void KESMARMemory::save() { write_state(MEM_FILE(), true); }

bool KESMARMemory::add_conversation(const QString& role, const QString& content, const QString& context, Write write,
                                    QString* error) {
    Json r = Json::object();
    r["role"] = zuvo::u8(role);
    r["content"] = zuvo::u8(content);
    r["context"] = zuvo::u8(context);
    r["timestamp"] = zuvo::u8(now());
    return add_record(CONVERSATIONS, std::move(r), write, error);
}

bool KESMARMemory::add_note(const QString& title, const QString& content, const QStringList& tags, Write write,
                            QString* error) {
    Json r = Json::object();
    r["id"] = 0;  // the next id of the list it joins
    r["title"] = zuvo::u8(title);
    r["content"] = zuvo::u8(content);
    Json t = Json::array();
    for (const QString& tag : tags) t.push_back(zuvo::u8(tag));
    r["tags"] = std::move(t);
    r["created"] = zuvo::u8(now());
    return add_record(NOTES, std::move(r), write, error);
}

bool KESMARMemory::add_fact(const QString& fact, const QString& source, QString* error) {
    Json r = Json::object();
    r["fact"] = zuvo::u8(fact);
    r["source"] = zuvo::u8(source);
    r["timestamp"] = zuvo::u8(now());
    return add_record(FACTS, std::move(r), Write::now, error);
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
    pending().clear();
    seen = Seen{};
    rewrite = false;
    tool_notes_held = -1;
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
