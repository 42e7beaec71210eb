// Proactive mode: a watcher that notices screen changes and offers a hint for the window in
// front, at most one every SUGGEST_COOLDOWN seconds.
#include <QBuffer>
#include <QCryptographicHash>
#include <atomic>
#include <mutex>
#include <thread>

#include "dernwick/module.h"
#include "dernwick/screen.h"
#include "zuvo/clock.h"

namespace dernwick {

namespace {

struct Watch {
    std::atomic<bool> running{false};
    std::atomic<unsigned> generation{0};  // a newer start ends older watchers
    std::atomic<int> watchers{0};
    std::mutex mutex;  // the fields below belong to the running watcher
    QString last_hash;
    double last_suggest = 0;
};

Watch& watch() {
    static Watch* w = new Watch;  // watchers may outlive every static
    return *w;
}

struct Rule {
    std::vector<const char*> keywords;
    const char* suggestion;
};

const std::vector<Rule>& rules() {
    static const auto* r = new std::vector<Rule>{  // read by a watcher that may outlive statics
        {{"error", "exception", "traceback", "crash", "failed"},
         "🔴 Error dikh raha hai! 'Is error ko debug karo' bol do — main fix kar dungi!"},
        {{"form", "register", "signup", "apply", "login", "checkout"},
         "📝 Form dikh raha hai — 'form fill karo' bolo, main help kar sakti hoon!"},
        {{"vs code", "vscode", "pycharm", "code.exe", "notepad++", "sublime"},
         "💻 Code likh rahe ho? 'Debug karo' ya 'optimize karo' bol do!"},
        {{"google", "search", "stackoverflow", "github", "chrome", "firefox", "edge"},
         "🔍 Search kar rahe ho? Batao — main directly answer de sakti hoon!"},
        {{"youtube", "vlc", "media player"}, "🎬 Video dekh rahe ho? 'Summarize karo' ya 'notes banao' bol do!"},
        {{"outlook", "gmail", "mail", "thunderbird"}, "📧 Email khuli hai — 'reply draft karo' ya 'summarize karo' bol do!"},
        {{"excel", "spreadsheet", "sheets"}, "📊 Data kaam chal raha hai? 'Chart banao' ya 'analyze karo' bol do!"},
        {{".pdf", "acrobat", "foxit", "pdf viewer"}, "📄 PDF khuli hai — 'PDF summarize karo' bol do!"},
        {{"whatsapp"}, "💬 WhatsApp khula hai — 'reply draft karo' bol do, main likh dungi!"},
        {{"task manager"}, "⚙️ Task Manager khula — 'heavy processes band karo' bol do!"},
    };
    return *r;
}

QString md5_hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

void proactive_loop(unsigned generation) {
    Watch& w = watch();
    while (w.running.load() && w.generation.load() == generation) {
        try {
            const double now = zuvo::clock().wall();
            const QString title = _active_window_title();
            const QString digest = _screen_hash();
            std::lock_guard<std::mutex> lock(w.mutex);
            if (digest != w.last_hash && now - w.last_suggest > SUGGEST_COOLDOWN) {
                w.last_hash = digest;
                const QString suggestion = _suggest_from_context(title);
                const SuggestionCb cb = _suggestion_cb();
                if (!suggestion.isEmpty() && cb) {
                    cb(suggestion);
                    w.last_suggest = now;
                }
            }
        } catch (...) {
            // a failing cycle ends quietly
        }
        try {
            zuvo::clock().sleep(8);
        } catch (...) {
            // the next cycle just starts sooner
        }
    }
    --w.watchers;
}

}  // namespace

QString _suggest_from_context(const QString& title) {
    const QString t = title.toLower();
    for (const Rule& r : rules())
        for (const char* k : r.keywords)
            if (t.contains(QString::fromUtf8(k))) return QString::fromUtf8(r.suggestion);
    return QString();
}

QString _screen_hash() {
    const Facilities f = facilities();
    auto time_text = [] { return QString::number(zuvo::clock().wall(), 'f', 6); };
    try {
        if (f.HAS_SCREEN_CAPTURE && f.HAS_IMAGING) {
            const QImage block = screen_source().capture(QRect(0, 0, 320, 240)).convertToFormat(QImage::Format_RGB32);
            if (block.isNull()) return time_text();
            QByteArray bytes;
            for (int y = 0; y < block.height(); ++y)
                bytes.append(reinterpret_cast<const char*>(block.constScanLine(y)), block.width() * 4);
            return md5_hex(bytes);
        }
        if (f.HAS_GUI) {
            const QImage block = screen_source().screenshot().copy(0, 0, 320, 240);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (block.isNull() || !block.save(&buffer, "PNG")) return time_text();
            return md5_hex(png);
        }
    } catch (...) {
        // no screen to hash: the time stands in, so the screen counts as changed
    }
    return time_text();
}

QString proactive_on() {
    Watch& w = watch();
    if (w.running.exchange(true)) return QStringLiteral("ℹ️ Already ON");
    const unsigned generation = ++w.generation;
    ++w.watchers;
    std::thread(proactive_loop, generation).detach();
    return QStringLiteral("✅ Proactive Mode ON! KESMAR screen dekhti rahegi aur suggest karegi.");
}

QString proactive_off() {
    watch().running.store(false);
    return QStringLiteral("✅ Proactive Mode OFF");
}

QString proactive_check() {
    const QString title = _active_window_title();
    const QString suggestion = _suggest_from_context(title);
    if (!suggestion.isEmpty()) return QStringLiteral("💡 ") + suggestion;
    return QStringLiteral("🖥️ Active: '") + title + QStringLiteral("'\n   Koi specific suggestion nahi abhi.");
}

int _proactive_watchers() { return watch().watchers.load(); }

void _proactive_reset_state() {
    std::lock_guard<std::mutex> lock(watch().mutex);
    watch().last_hash.clear();
    watch().last_suggest = 0;
}

}  // namespace dernwick
