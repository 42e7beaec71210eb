#include "schemist/schemist.h"

#include <exception>

#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/names.h"
#include "zuvo/text.h"

namespace schemist {

const QStringList WEBSITE_KEYWORDS = {
    "website", "site",     "webpage",   "web page",       "landing page", "portfolio",    "blog",
    "store",   "shop",     "ecommerce", "e-commerce",     "deploy",       "publish",      "preview",
    "github",  "vercel",   "hosting",   "create web",     "build web",    "make web",     "generate web",
    "update website", "edit website", "add section", "change theme",
};

const std::vector<std::pair<QString, QStringList>> ACTION_PATTERNS = {
    {"create", {"create", "make", "build", "generate", "banao", "bana", "likho"}},
    {"update", {"update", "edit", "change", "modify", "add section", "improve", "badlo"}},
    {"preview", {"preview", "open", "show", "dekho", "local"}},
    {"deploy", {"deploy", "publish", "live", "push", "upload"}},
    {"status", {"status", "info", "url", "link", "check"}},
};

const std::vector<std::pair<QString, QString>> THEME_MAP = {
    {"dark", "dark"},         {"light", "light"},           {"glass", "glassmorphism"},
    {"glassmorphism", "glassmorphism"}, {"gaming", "gaming"}, {"neon", "futuristic_neon"},
    {"futuristic", "futuristic_neon"},  {"corporate", "corporate"}, {"portfolio", "portfolio"},
    {"ai", "ai_startup"},     {"startup", "ai_startup"},    {"minimal", "light"},
};

const std::vector<std::pair<QString, QString>> TYPE_MAP = {
    {"portfolio", "portfolio"}, {"gaming", "gaming"},       {"game", "gaming"},   {"ai", "ai_startup"},
    {"startup", "ai_startup"},  {"business", "business"},   {"ecommerce", "ecommerce"},
    {"store", "ecommerce"},     {"shop", "ecommerce"},      {"blog", "blog"},     {"landing", "landing"},
    {"saas", "saas"},
};

const std::vector<std::pair<QString, QString>> TYPE_THEMES = {
    {"gaming", "gaming"}, {"ai_startup", "ai_startup"}, {"ecommerce", "light"}, {"portfolio", "dark"},
};

const QStringList NAME_STOP_WORDS = {
    "create", "make", "build", "generate", "website", "site", "a",     "an",    "the",    "for",
    "me",     "please", "bana", "banao",  "kar",     "do",   "mujhe", "meri", "mera", "ek",
};

namespace {

const QString kTagline = QStringLiteral("Built with ZUVO Hexaloom AI");

QString first_hit(const QString& lowered, const std::vector<std::pair<QString, QString>>& table, const QString& none) {
    for (const auto& [keyword, value] : table)
        if (lowered.contains(keyword)) return value;
    return none;
}

Json texts(const QStringList& items) {
    Json a = Json::array();
    for (const QString& s : items) a.push_back(zuvo::u8(s));
    return a;
}

}  // namespace

QString title_form(const QString& name) { return zuvo::title(QString(name).replace(QLatin1Char('-'), QLatin1Char(' '))); }

bool unfit_project_name(const Json& name) {
    if (!name.is_string()) return true;
    const QString n = zuvo::qs(name.get<std::string>());
    bool dots_only = true;
    for (const QChar c : n)
        if (c != QLatin1Char('.')) dots_only = false;
    if (n.isEmpty() || dots_only) return true;
    for (const QChar c : n)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) return true;
    // The name is also the repository's name.
    return !zuvo::valid_repo_name(n);
}

Schemist::Schemist(Model model) : _model(std::move(model)) {}

bool Schemist::is_hexaloom_command(const QString& command) const {
    const QString c = command.toLower();
    for (const QString& k : WEBSITE_KEYWORDS)
        if (c.contains(k)) return true;
    return false;
}

QString Schemist::detect_action(const QString& command) const {
    const QString c = command.toLower();
    for (const auto& [action, triggers] : ACTION_PATTERNS)
        for (const QString& t : triggers)
            if (c.contains(t)) return action;
    return QStringLiteral("create");
}

QString Schemist::detect_type(const QString& command) const {
    return first_hit(command.toLower(), TYPE_MAP, QStringLiteral("portfolio"));
}

QString Schemist::detect_theme(const QString& command) const {
    const QString hit = first_hit(command.toLower(), THEME_MAP, QString());
    if (!hit.isEmpty()) return hit;
    const QString type = detect_type(command);
    for (const auto& [t, theme] : TYPE_THEMES)
        if (t == type) return theme;
    return QStringLiteral("dark");
}

QString Schemist::generate_project_name(const QString& command, const QString& wtype) const {
    const QString lowered = command.toLower();
    QString kept;
    for (const QChar c : lowered) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ') kept += c;
    }
    QStringList words;
    for (const QString& w : kept.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (NAME_STOP_WORDS.contains(w)) continue;
        words << w;
        if (words.size() == 3) break;
    }
    if (words.isEmpty()) return wtype + QStringLiteral("-site");
    return words.join(QLatin1Char('-'));
}

Json Schemist::_default_plan(const QString& name, const QString& wtype, const QString& theme) const {
    Json p = Json::object();
    p["project_name"] = zuvo::u8(name);
    p["website_type"] = zuvo::u8(wtype);
    p["theme"] = zuvo::u8(theme);
    p["pages"] = texts({"index"});
    p["sections"] = texts({"hero", "about", "services", "contact"});
    p["title"] = zuvo::u8(title_form(name));
    p["tagline"] = zuvo::u8(kTagline);
    p["primary_color"] = "#0055FF";
    p["secondary_color"] = "#00DDFF";
    p["font_family"] = "Segoe UI";
    p["features"] = texts({"responsive", "animations", "SEO"});
    p["tech_stack"] = "html_css_js";
    return p;
}

QString Schemist::_prompt(const QString& command, const QString& wtype, const QString& theme, const QString& name) const {
    QString p;
    p += QStringLiteral("\nYou are a website planner AI. Based on this user command, create a structured JSON plan.\n");
    p += QStringLiteral("User command: \"") + command + QStringLiteral("\"\n");
    p += QStringLiteral("Detected type: ") + wtype + QStringLiteral(", theme: ") + theme + QStringLiteral("\n");
    p += QStringLiteral("\n");
    p += QStringLiteral("Return ONLY valid JSON (no markdown):\n");
    p += QStringLiteral("{\n");
    p += QStringLiteral("  \"project_name\": \"") + name + QStringLiteral("\",\n");
    p += QStringLiteral("  \"website_type\": \"") + wtype + QStringLiteral("\",\n");
    p += QStringLiteral("  \"theme\": \"") + theme + QStringLiteral("\",\n");
    p += QStringLiteral("  \"pages\": [\"index\"],\n");
    p += QStringLiteral("  \"sections\": [\"hero\",\"about\",\"services\",\"contact\"],\n");
    p += QStringLiteral("  \"title\": \"Website title\",\n");
    p += QStringLiteral("  \"tagline\": \"Short tagline\",\n");
    p += QStringLiteral("  \"primary_color\": \"#hex\",\n");
    p += QStringLiteral("  \"secondary_color\": \"#hex\",\n");
    p += QStringLiteral("  \"font_family\": \"font name\",\n");
    p += QStringLiteral("  \"features\": [\"responsive\",\"animations\",\"SEO\"],\n");
    p += QStringLiteral("  \"tech_stack\": \"html_css_js\"\n");
    p += QStringLiteral("}\n");
    return p;
}

Json Schemist::plan(const QString& command) const {
    const QString action = detect_action(command);
    const QString wtype = detect_type(command);
    const QString theme = detect_theme(command);
    const QString name = generate_project_name(command, wtype);

    Json result;
    if (!_model) {
        result = _default_plan(name, wtype, theme);
    } else {
        QString why;
        std::optional<Json> answer;
        try {
            const QString text = _model(_prompt(command, wtype, theme, name), Json(nullptr));
            answer = parse_object(clean_json_answer(text), &why);
        } catch (...) {
            why = zuvo::describe_exception(std::current_exception());
        }
        if (answer) {
            result = std::move(*answer);
            if (result.contains("project_name") && unfit_project_name(result["project_name"]))
                result["project_name"] = zuvo::u8(name);
        } else {
            zuvo::log_line(QStringLiteral("[Planner]"), QStringLiteral("AI failed (") + why + QStringLiteral("), using defaults"));
            result = _default_plan(name, wtype, theme);
        }
    }
    result["action"] = zuvo::u8(action);
    result["user_command"] = zuvo::u8(command);
    return result;
}

}  // namespace schemist
