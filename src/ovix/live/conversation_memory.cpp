#include "live/conversation_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace ovix {

using zuvo::Json;

QString ConversationMemory::path() {
    return QDir::homePath() + QStringLiteral("/.ovix/zuvo_session_memory.json");
}

ConversationMemory::ConversationMemory() {
    const QString p = path();
    if (!QFileInfo::exists(p)) return;
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) {
        zuvo::log_line(QStringLiteral("[MEMORY]"), QStringLiteral("Load failed: ") + f.errorString());
        return;
    }
    const QByteArray raw = f.readAll();
    Json parsed;
    try {
        parsed = Json::parse(raw.constData(), raw.constData() + raw.size());
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[MEMORY]"), QStringLiteral("Load failed: ") + QString::fromUtf8(e.what()));
        keep_aside_ = true;
        return;
    }
    if (!parsed.is_array()) {
        keep_aside_ = true;
        return;
    }
    const size_t from = parsed.size() > size_t(MAX_TURNS) ? parsed.size() - MAX_TURNS : 0;
    for (size_t i = from; i < parsed.size(); ++i) {
        const Json& rec = parsed[i];
        // Only records of our own shape are kept; anything else is skipped.
        if (!rec.is_object() || !rec.contains("text") || !rec["text"].is_string()) continue;
        Turn t;
        if (rec.contains("role") && rec["role"].is_string()) t.role = zuvo::qs(rec["role"].get<std::string>());
        t.text = zuvo::qs(rec["text"].get<std::string>());
        turns_.push_back(std::move(t));
    }
    zuvo::log_line(QStringLiteral("[MEMORY]"),
                   QStringLiteral("Loaded %1 turns from disk").arg(int(turns_.size())));
}

void ConversationMemory::add(const QString& role, const QString& text) {
    const QString clean = zuvo::strip(text);
    if (clean.isEmpty()) return;
    std::lock_guard<std::mutex> l(lock_);
    turns_.push_back({role, clean});
    if (turns_.size() > size_t(MAX_TURNS)) turns_.erase(turns_.begin(), turns_.end() - MAX_TURNS);
    write_locked();
}

void ConversationMemory::write_locked() {
    const QString dir = QDir::homePath() + QStringLiteral("/.ovix");
    if (!QFileInfo(QDir::homePath()).isDir() || !zuvo::make_private_folder(dir, QStringLiteral("[MEMORY]"))) return;
    if (keep_aside_) {
        // A damaged or foreign file is moved aside before the first write replaces it.
        if (QFileInfo::exists(path()) && !zuvo::keep_file_aside(path(), QStringLiteral("[MEMORY]"))) return;
        keep_aside_ = false;
    }
    Json arr = Json::array();
    for (const Turn& t : turns_) arr.push_back(Json{{"role", zuvo::u8(t.role)}, {"text", zuvo::u8(t.text)}});
    std::string body;
    try {
        body = zuvo::json_dumps_indented(arr, 2, false);
    } catch (const std::exception&) {
        return;
    }
    zuvo::write_file_atomic(path(), QByteArray(body.data(), int(body.size())));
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
    if (QFileInfo::exists(path())) QFile::remove(path());
    keep_aside_ = false;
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
