#include "live/conversation_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/store_lock.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace ovix {

using zuvo::Json;

QString ConversationMemory::path() {
    return QDir::homePath() + QStringLiteral("/.ovix/zuvo_session_memory.json");
}

namespace {

const QString TAG = QStringLiteral("[MEMORY]");

// The turns of a stored list, oldest first; *skipped counts the elements not of our shape.
std::vector<Turn> turns_of(const Json& list, size_t from, int* skipped) {
    std::vector<Turn> out;
    for (size_t i = from; i < list.size(); ++i) {
        const Json& rec = list[i];
        if (!rec.is_object() || !rec.contains("text") || !rec["text"].is_string()) {
            ++*skipped;
            continue;
        }
        Turn t;
        if (rec.contains("role") && rec["role"].is_string()) t.role = zuvo::qs(rec["role"].get<std::string>());
        t.text = zuvo::qs(rec["text"].get<std::string>());
        out.push_back(std::move(t));
    }
    return out;
}

bool parse_list(const QByteArray& raw, Json& out) {
    return zuvo::json_parse(std::string(raw.constData(), size_t(raw.size())), out) && out.is_array();
}

}  // namespace

ConversationMemory::ConversationMemory() {
    const QString p = path();
    if (!QFileInfo::exists(p)) return;
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) {
        zuvo::log_line(TAG, QStringLiteral("Load failed: ") + f.errorString());
        return;
    }
    const QByteArray raw = f.readAll();
    f.close();
    Json parsed;
    try {
        parsed = Json::parse(raw.constData(), raw.constData() + raw.size());
    } catch (const std::exception& e) {
        zuvo::log_line(TAG, QStringLiteral("Load failed: ") + QString::fromUtf8(e.what()));
        keep_aside_ = true;
        return;
    }
    if (!parsed.is_array()) {
        keep_aside_ = true;
        return;
    }
    const size_t from = parsed.size() > size_t(MAX_TURNS) ? parsed.size() - MAX_TURNS : 0;
    // Only records of our own shape are kept; anything else is skipped.
    int skipped = 0;
    turns_ = turns_of(parsed, from, &skipped);
    seen_ = {true, zuvo::store_check(raw)};
    zuvo::log_line(TAG, QStringLiteral("Loaded %1 turns from disk").arg(int(turns_.size())));
    if (skipped) {
        // Partly usable: the file is kept aside and what was read of it written back at once.
        std::lock_guard<std::mutex> l(lock_);
        keep_aside_ = true;
        save_locked();
    }
}

void ConversationMemory::add(const QString& role, const QString& text) {
    const QString clean = zuvo::strip(text);
    if (clean.isEmpty()) return;
    std::lock_guard<std::mutex> l(lock_);
    turns_.push_back({role, clean});
    if (turns_.size() > size_t(MAX_TURNS)) turns_.erase(turns_.begin(), turns_.end() - MAX_TURNS);
    pending_.push_back({role, clean});
    if (pending_.size() > size_t(MAX_TURNS)) pending_.erase(pending_.begin(), pending_.end() - MAX_TURNS);
    save_locked();
}

void ConversationMemory::save_locked() {
    QString why;
    if (write_locked(&why)) {
        said_.clear();
        return;
    }
    // Said once for each cause: a disk that stays full does not repeat itself every turn.
    if (why == said_) return;
    said_ = why;
    zuvo::log_line(TAG, QStringLiteral("Save failed: ") + why);
    notice_ = QStringLiteral("❌ Conversation memory save nahi hui: ") + why;
}

QString ConversationMemory::take_notice() {
    std::lock_guard<std::mutex> l(lock_);
    return std::exchange(notice_, QString());
}

bool ConversationMemory::write_locked(QString* why) {
    const QString dir = QDir::homePath() + QStringLiteral("/.ovix");
    QString error;
    if (!QFileInfo(QDir::homePath()).isDir() || !zuvo::make_private_folder(dir, TAG, &error)) {
        *why = error.isEmpty() ? QStringLiteral("cannot create the folder ") + dir : error;
        return false;
    }
    // Another process of this user may write the file too: one writer at a time, each adding
    // its new turns to what the file holds.
    const zuvo::StoreLock shared(path());
    if (keep_aside_) {
        // A damaged or foreign file is moved aside before the first write replaces it.
        if (QFileInfo::exists(path()) && !zuvo::keep_file_aside(path(), TAG)) {
            *why = QStringLiteral("the damaged file could not be kept aside");
            return false;
        }
        keep_aside_ = false;
        seen_ = Seen{};
    }
    std::vector<Turn> out = turns_;
    QFile f(path());
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray raw = f.readAll();
        f.close();
        Json theirs;
        if (seen_.valid && zuvo::store_check(raw) == seen_.check) {
            // As this process left it.
        } else if (parse_list(raw, theirs)) {
            int skipped = 0;
            out = turns_of(theirs, 0, &skipped);
            out.insert(out.end(), pending_.begin(), pending_.end());
            if (out.size() > size_t(MAX_TURNS)) out.erase(out.begin(), out.end() - MAX_TURNS);
        } else if (!raw.trimmed().isEmpty()) {
            zuvo::keep_file_aside(path(), TAG);
        }
    }
    Json arr = Json::array();
    for (const Turn& t : out) arr.push_back(Json{{"role", zuvo::u8(t.role)}, {"text", zuvo::u8(t.text)}});
    std::string body;
    try {
        body = zuvo::json_dumps_indented(arr, 2, false);
    } catch (const std::exception& e) {
        *why = QString::fromUtf8(e.what());
        return false;
    }
    const QByteArray bytes(body.data(), int(body.size()));
    if (!zuvo::write_file_atomic(path(), bytes, why)) {
        if (why->isEmpty()) *why = QStringLiteral("cannot write ") + path();
        return false;
    }
    turns_ = std::move(out);
    pending_.clear();
    seen_ = {true, zuvo::store_check(bytes)};
    return true;
}

QString ConversationMemory::get_context_prompt() const {
    std::vector<Turn> copy;
    {
        std::lock_guard<std::mutex> l(lock_);
        copy = turns_;
    }
    if (copy.empty()) return QString();
    QStringList lines;
    lines << QStringLiteral("\n\n## IMPORTANT — CONVERSATION HISTORY (Session reconnected — memory preserved):")
          << QStringLiteral("## Continue EXACTLY from where we left off. Do NOT re-greet. Do NOT start over.")
          << QStringLiteral("## If a task was in progress, RESUME it immediately.") << QString();
    const size_t from = copy.size() > 30 ? copy.size() - 30 : 0;
    for (size_t i = from; i < copy.size(); ++i)
        lines << (copy[i].role == QLatin1String("user") ? QStringLiteral("User") : QStringLiteral("ZUVO")) +
                     QStringLiteral(": ") + copy[i].text;
    lines << QString()
          << QStringLiteral("[SESSION RESUMED — Continue naturally as if nothing happened. Do NOT say Hello/Hi again.]");
    return lines.join(QLatin1Char('\n'));
}

void ConversationMemory::clear() {
    std::lock_guard<std::mutex> l(lock_);
    turns_.clear();
    pending_.clear();
    if (QFileInfo::exists(path())) QFile::remove(path());
    keep_aside_ = false;
    seen_ = Seen{};
}

int ConversationMemory::size() const {
    std::lock_guard<std::mutex> l(lock_);
    return int(turns_.size());
}

std::vector<Turn> ConversationMemory::last(int n) const {
    std::lock_guard<std::mutex> l(lock_);
    const size_t k = std::min(turns_.size(), size_t(std::max(n, 0)));
    return std::vector<Turn>(turns_.end() - k, turns_.end());
}

namespace {
std::mutex& global_mutex() { static std::mutex m; return m; }
std::shared_ptr<ConversationMemory>& global() { static std::shared_ptr<ConversationMemory> g; return g; }
}  // namespace

std::shared_ptr<ConversationMemory> _conv_memory() {
    std::lock_guard<std::mutex> l(global_mutex());
    if (!global()) global() = std::make_shared<ConversationMemory>();
    return global();
}

void set_conv_memory(std::shared_ptr<ConversationMemory> memory) {
    std::lock_guard<std::mutex> l(global_mutex());
    global() = std::move(memory);
}

}  // namespace ovix
