// The route table: 41 patterns in priority order, their adaptors and the walk over them.
#include <exception>

#include "internal.h"
#include "zuvo/log.h"

namespace quenlo {

const QString NUM = QStringLiteral(R"(\d[\d,]*(?:\.\d+)?)");
const QString FOLD = QStringLiteral(R"((?P<folder>[a-z]:\\[^\s]+|[a-z]+))");
const QString TIME = QStringLiteral(R"((?P<h>\d{1,2})(?::(?P<mi>\d{2}))?\s*(?P<ap>am|pm)?)");

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Search flags of every route: case-insensitive, "." matches line breaks, Unicode classes.
constexpr auto FLAGS = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
                       QRegularExpression::UseUnicodePropertiesOption;

class ReMatch : public Match {
public:
    ReMatch(const QRegularExpressionMatch& m, const QString& subject) : m_(m), subject_(subject) {}
    Opt group(const QString& name) const override {
        if (m_.capturedStart(name) < 0) return std::nullopt;
        return m_.captured(name);
    }
    GroupDict groupdict() const override {
        GroupDict d;
        for (const QString& n : m_.regularExpression().namedCaptureGroups())
            if (!n.isEmpty()) d.emplace_back(n, group(n));
        return d;
    }
    QString string() const override { return subject_; }

private:
    const QRegularExpressionMatch& m_;
    const QString& subject_;
};

// For each route in table order: words one of which any text it matches must hold. A route
// whose pattern is cheap to search (anchored, or led by a digit) has none.
const std::vector<QStringList>& needed_words() {
    static const std::vector<QStringList> words = {
        {"feature", "command"},                    // help
        {"alarm"}, {"alarm"}, {"alarm"}, {"alarm"}, {"alarm"},
        {"pomodoro"}, {"pomodoro"},
        {"watch"},
        {"clear", "delete"},
        {"kharcha", "expense", "spending"},
        {"kharch", "expense", "spent"},
        {"water", "paani", "pani"}, {"water", "paani", "pani"},
        {"habit"}, {"habit"}, {"habit"}, {"habit"},
        {"event"}, {"event"}, {"event", "birthday"},
        {"journal", "diary"}, {"journal", "diary"},
        {"briefing", "summary", "aaj"},
        {"bookmark"}, {"bookmark"}, {"bookmark"},
        {"disk", "storage", "drive", "kitni"},
        {"uptime", "chal"},
        {"wifi", "wi-fi"},
        {"ping", "up", "down", "working"},
        {"file"}, {"file"}, {"file"},
        {"size", "jagah", "space"},
        {"weather", "mausam", "temperature"},
        {},                                        // currency: starts at a digit
        {"price", "rate", "bhav"},
        {"count", "words"},
        {}, {},                                    // text tools: anchored at the start
    };
    return words;
}

// Lower case for the word test: ASCII letters, and every other character whose case forms
// include an ASCII letter (the Kelvin sign, long s, dotted I), as the case-blind search sees them.
QString folded(const QString& t) {
    QString out(t.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *o++ = (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
            continue;
        }
        QChar m = c;
        for (const QChar f : {c.toLower(), c.toUpper(), c.toTitleCase(), c.toCaseFolded()})
            if (f.unicode() < 0x80) m = f.toLower();
        *o++ = m;
    }
    return out;
}

bool holds_one(const QString& folded_text, const QStringList& words) {
    if (words.isEmpty()) return true;
    for (const QString& w : words)
        if (folded_text.contains(w)) return true;
    return false;
}

}  // namespace

Opt G::group(const QString& name) const {
    for (const auto& [k, v] : d_)
        if (k == name) return v;
    return std::nullopt;
}

const std::vector<Route>& ROUTES() {
    static const std::vector<Route> routes = {
        {u(R"(\b(?:quick\s+features?|features?\s+list|quick\s+commands?|naye\s+features?)\b)"), "f_help"},
        {u(R"(\b(?:alarms?\s+(?:clear|delete|hatao|band)|(?:clear|delete|hatao)\s+(?:all\s+)?alarms?)\b(?:\s+(?P<i>\d+))?)"), "f_alarm_clear"},
        {u(R"(\b(?:delete|hatao|remove)\s+alarm\s+(?P<i>\d+)\b)"), "f_alarm_clear"},
        {u(R"(\b(?:alarms?\s+(?:list|dikhao|show|batao)|(?:show|list|mere|my)\s+alarms?)\b)"), "f_alarm_list"},
        // Blanks before the hour are taken whole (`*+`): every piece between them starts with a
        // letter or a digit, so no answer changes, and a long run of blanks is not split every way.
        {u(R"(\balarm\b(?:\s++(?:laga\w*|set|rakh\w*))?\s*+(?:roz|daily)?\s*+(?:subah|shaam|sham|raat|dopahar)?\s*+(?:at|ko)?\s*+)") + TIME +
             u(R"(\s*(?:baje)?\s*(?P<what>[^\d].*)?$)"),
         "f_alarm_add"},
        {u(R"(^\s*(?:subah|shaam|sham|raat|dopahar)?\s*)") + TIME + u(R"(\s*baje\s+(?:ka\s+)?alarm\b\s*(?P<what>.*))"), "f_alarm_add"},
        {u(R"(\bpomodoro\s+(?:stop|band|cancel)\b)"), "f_pomodoro_stop"},
        {u(R"(\bpomodoro\b)"), "f_pomodoro"},
        {u(R"(\bstop\s?watch\b.*?\b(?P<act>start|shuru|chalu|stop|band|lap)\b|\b(?P<act2>start|shuru|chalu|stop|band|lap)\b.*?\bstop\s?watch\b)"), "stopwatch"},
        {u(R"(\b(?:clear|delete)\s+(?:expenses?|kharcha)\b|\b(?:kharcha|expenses?)\s+clear\b)"), "f_expense_clear"},
        {u(R"(\b(?:total|aaj\s+ka|is\s+mahine\s+ka|monthly|today'?s?)\s+(?:kharcha|expenses?|spending)\b|\b(?:kharcha|expenses?)\s+(?:total|summary|dikhao|batao)\b)"), "f_expense_total"},
        // The look-ahead (blanks taken whole) fails at once where the rest cannot match, instead
        // of trying every split of a long run of blanks first; where it passes, the rest matches as before.
        {u(R"(\b(?:kharcha|expense|spent|kharch)\s+(?:₹|rs\.?\s*)?(?P<amt>)") + NUM +
             u(R"()(?=\s*+(?:rs|rupees|rupay[ae]?|₹)?\s*+(?:on|for|ka|ki|ke\s+liye)?\s*+[a-z ]*+$)\s*(?:rs|rupees|rupay[ae]?|₹)?\s*(?:on|for|ka|ki|ke\s+liye)?\s*(?P<what>[a-z ]*)$)"),
         "f_expense_add"},
        {u(R"(\b(?:water|paani|pani)\s+(?:status|tracker|kitna|count)\b|\bkitna\s+(?:paani|pani|water)\b)"), "f_water_status"},
        {u(R"(\b(?:paani|pani)\s+(?:piya|pee\s*liya|pi\s*liya)\b|\b(?:drank|had)\s+(?:a\s+)?(?:glass\s+of\s+)?water\b)"), "f_water_add"},
        {u(R"(\bhabit\s+(?:add|jodo|start)\s+(?P<name>.+)$)"), "f_habit_add"},
        {u(R"(\bhabit\s+(?:done|complete|ho\s+gayi)\s+(?P<name>.+)$|\b(?P<name2>[a-z ]+?)\s+habit\s+(?:done|complete)\b)"), "habit_done"},
        {u(R"(\bhabit\s+(?:remove|delete|hatao)\s+(?P<name>.+)$)"), "f_habit_remove"},
        {u(R"(\b(?:habits?|habit\s+(?:list|status|streak))\b\s*(?:list|dikhao|status|streak)?\s*$)"), "f_habit_list"},
        {u(R"(\bevent\s+(?:remove|delete|hatao)\s+(?P<name>.+)$)"), "f_event_remove"},
        {u(R"(\bevent\s+add\s+(?P<name>.+?)\s+(?P<d>\d{1,2})[-/.](?P<mo>\d{1,2})(?:[-/.](?P<y>\d{4}))?\s*$)"), "f_event_add"},
        {u(R"(\b(?:events?|upcoming\s+events?|birthdays?)\s*(?:list|dikhao|show)?\s*$)"), "f_event_list"},
        {u(R"(^\s*(?:journal|diary)\s*(?:add|likho)?\s*[:\-]\s*(?P<body>.+)$)"), "f_journal_add"},
        {u(R"(\b(?:journal|diary)\s+(?:dikhao|padho|show|read|list)\b)"), "f_journal_list"},
        {u(R"(\b(?:daily\s+)?(?:briefing|summary)\b|\baaj\s+ka\s+(?:plan|summary)\b|\bmorning\s+briefing\b)"), "f_briefing"},
        {u(R"(\bbookmarks?\s+(?:list|dikhao|show)\b|\b(?:show|list|mere)\s+bookmarks?\b)"), "f_bm_list"},
        {u(R"(\bbookmark\s+add\s+(?P<name>\S+)\s+(?P<url>\S+))"), "f_bm_add"},
        {u(R"(\bbookmark\s+open\s+(?P<name>.+)$)"), "f_bm_open"},
        {u(R"(\b(?:disk|storage|drive)\s+(?:space|usage|status|kitna|check)\b|\bkitni\s+(?:storage|space)\b)"), "f_disk"},
        {u(R"(\buptime\b|\bpc\s+kab\s+se\s+chal\b)"), "f_uptime"},
        {u(R"(\bwi-?fi\s+(?:info|status|signal|speed|kaun\s*sa)\b|\bkaun\s*sa\s+wi-?fi\b)"), "f_wifi"},
        {u(R"(\bping\s+(?P<host>[a-z0-9.\-]+)\b|\bis\s+(?P<host2>[a-z0-9\-]+\.[a-z.]+)\s+(?:up|down|working)\b)"), "ping"},
        {u(R"(\b(?:biggest|largest|sabse\s+badi?)\s+files?\s*(?:in|of|mein|me|ka)?\s*)") + FOLD, "f_bigfiles"},
        {u(R"(\bduplicate\s+files?\s*(?:in|of|mein|me)?\s*)") + FOLD, "f_dupes"},
        {u(R"(\b(?:recent|latest|newest|naye)\s+files?\s*(?:in|of|mein|me)?\s*)") + FOLD, "f_recent"},
        {u(R"(\b(?:folder\s+size\s+|size\s+of\s+))") + FOLD + u(R"(|\b)") +
             u(R"((?P<folder2>downloads?|documents?|desktop|pictures|music|videos)\s+(?:ka\s+)?(?:folder\s+)?size\b|\b(?P<folder3>downloads?|documents?|desktop|pictures|music|videos)\s+(?:kitni|ka)\s+(?:jagah|space)\b)"),
         "foldersize"},
        {u(R"(\b(?:weather|mausam|temperature)\s+(?:(?:in|of|at|ka|me|mein)\s+)?(?P<city>[a-z][a-z ]+?)\s*\??$)"), "f_weather"},
        {u(R"((?P<amt>)") + NUM + u(R"()\s*(?P<a>[a-z]{3})\s+(?:to|ko|in|into|mein)\s+(?P<b>[a-z]{3})\b)"), "f_currency"},
        {u(R"(\b(?P<coin>bitcoin|btc|ethereum|eth|dogecoin|doge|solana|sol|xrp|ripple|bnb|cardano|litecoin)\s+(?:price|rate|ka\s+(?:price|rate|bhav))\b|\b(?:price|rate|bhav)\s+(?:of|for)\s+(?P<coin2>bitcoin|btc|ethereum|eth|dogecoin|doge|solana|sol|xrp|ripple|bnb|cardano|litecoin)\b)"), "crypto"},
        {u(R"(\b(?:word\s*count|count\s+words|kitne\s+words)\s*[:\-]\s*(?P<body>.+)$)"), "f_wordcount"},
        {u(R"(^\s*(?P<op>uppercase|lowercase|upper|lower|reverse|title\s?case|title)\s*[:\-]\s*(?P<body>.+)$)"), "f_text"},
        {u(R"(^\s*(?P<op>base64\s+encode|base64\s+decode|md5|sha1|sha256)\s*[:\-]?\s+(?P<body>.+)$)"), "f_encode"},
    };
    return routes;
}

const std::vector<std::pair<QString, Adaptor>>& ADAPT() {
    static const std::vector<std::pair<QString, Adaptor>> adapt = {
        {"stopwatch", {"f_stopwatch", "act", {"act", "act2"}}},
        {"habit_done", {"f_habit_done", "name", {"name", "name2"}}},
        {"ping", {"f_ping", "host", {"host", "host2"}}},
        {"foldersize", {"f_foldersize", "folder", {"folder", "folder2", "folder3"}}},
        {"crypto", {"f_crypto", "coin", {"coin", "coin2"}}},
    };
    return adapt;
}

Router::Router(const HandlerTable& handlers, bool prefilter) : prefilter_(prefilter) {
    if (needed_words().size() != ROUTES().size()) throw std::logic_error("route word table out of step");
    auto handler = [&](const QString& name) {
        const auto it = handlers.find(name);
        if (it == handlers.end() || !it->second) throw std::logic_error("no quick handler " + name.toStdString());
        return it->second;
    };
    for (const Route& r : ROUTES()) {
        Entry e;
        e.needs = needed_words()[table_.size()];
        // Compiled on its first search: a start that routes nothing compiles none of them.
        e.re = QRegularExpression(r.pattern, FLAGS);
        if (r.handler.startsWith(QLatin1String("f_"))) {
            e.fn = handler(r.handler);
            e.name = r.handler;
        } else {
            const Adaptor* a = nullptr;
            for (const auto& [key, adaptor] : ADAPT())
                if (key == r.handler) a = &adaptor;
            if (!a) throw std::logic_error("no adaptor " + r.handler.toStdString());
            Handler target = handler(a->handler);
            e.fn = [target, value = a->value, from = a->from](const Match& m) {
                Opt v;
                for (const QString& g : from) {
                    const Opt got = m.group(g);
                    if (got && !got->isEmpty()) {
                        v = got;
                        break;
                    }
                }
                return target(G(value, v));
            };
            e.name = QStringLiteral("<lambda>");
        }
        table_.push_back(std::move(e));
    }
}

Opt Router::route(const QString& text) const {
    const QString t = zuvo::strip(text);
    if (t.isEmpty() || zuvo::len_chars(t) > 600) return std::nullopt;
    const QString low = prefilter_ ? folded(t) : QString();
    for (const Entry& e : table_) {
        if (prefilter_ && !holds_one(low, e.needs)) continue;
        const QRegularExpressionMatch m = e.re.match(t);
        if (!m.hasMatch()) continue;
        QString reply;
        try {
            reply = e.fn(ReMatch(m, t));
        } catch (const std::exception& ex) {
            zuvo::log_line(QStringLiteral("[QUICK]"), (e.name.isEmpty() ? QStringLiteral("fn") : e.name) +
                                                          QStringLiteral(" error: ") + QString::fromUtf8(ex.what()));
            continue;
        } catch (...) {
            zuvo::log_line(QStringLiteral("[QUICK]"), (e.name.isEmpty() ? QStringLiteral("fn") : e.name) +
                                                          QStringLiteral(" error: unknown error"));
            continue;
        }
        if (!reply.isEmpty()) return reply;
    }
    return std::nullopt;
}

QString Router::pattern_error(const QString& pattern) {
    const QRegularExpression re(pattern, FLAGS);
    return re.isValid() ? QString() : re.errorString() + QStringLiteral(" at offset ") + QString::number(re.patternErrorOffset());
}

QStringList Router::bad_patterns() const {
    QStringList out;
    for (size_t i = 0; i < table_.size(); ++i) {
        const QString why = pattern_error(table_[i].re.pattern());
        if (!why.isEmpty()) out << ROUTES()[i].handler + QStringLiteral(": ") + why;
    }
    return out;
}

bool Router::is_quick_command(const QString& text) const {
    const QString t = zuvo::strip(text);
    const QString low = prefilter_ ? folded(t) : QString();
    for (const Entry& e : table_)
        if ((!prefilter_ || holds_one(low, e.needs)) && e.re.match(t).hasMatch()) return true;
    return false;
}

}  // namespace quenlo
