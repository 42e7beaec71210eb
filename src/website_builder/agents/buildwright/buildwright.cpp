#include "buildwright/buildwright.h"

#include <QRegularExpression>
#include <QStringList>
#include <exception>
#include <stdexcept>

#include "wordmere/wordmere.h"
#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace buildwright {

namespace {

using wordmere::text_form;

Json row(const char* bg, const char* bg2, const char* text, const char* accent, const char* accent2, const char* card,
         const char* border) {
    return Json{{"bg", bg},           {"bg2", bg2},   {"text", text},    {"accent", accent},
                {"accent2", accent2}, {"card", card}, {"border", border}};
}

const QStringList kDefaultSections = {"hero", "about", "services", "contact"};

// A member's text form, or `absent` when the map has no such member.
QString get(const Json& m, const char* key, const QString& absent) {
    if (!m.is_object() || !m.contains(key)) return absent;
    return text_form(m[key]);
}

// A content group: a missing one is an empty map; one that is no map cannot be read.
const Json& group(const Json& content, const char* key) {
    static const Json empty = Json::object();
    if (!content.is_object() || !content.contains(key)) return empty;
    const Json& g = content[key];
    if (!g.is_object()) throw std::invalid_argument(std::string("content '") + key + "' is not a map");
    return g;
}

QString theme_name(const Json& plan) {
    if (!plan.is_object() || !plan.contains("theme") || plan["theme"].is_null()) return QStringLiteral("dark");
    const Json& t = plan["theme"];
    if (!t.is_string()) throw std::invalid_argument("plan 'theme' is not a text");
    return zuvo::qs(t.get<std::string>());
}

QString css_vars(const Json& r) {
    QString out;
    for (const char* k : {"bg", "bg2", "text", "accent", "accent2", "card", "border"}) {
        if (!out.isEmpty()) out += QLatin1Char(';');
        out += QStringLiteral("--") + QLatin1String(k) + QLatin1Char(':') + zuvo::qs(r[k].get<std::string>());
    }
    return out;
}

QString c(const Json& r, const char* k) { return zuvo::qs(r[k].get<std::string>()); }

const char* const kScript = R"(// ZUVO Hexaloom Script
document.addEventListener('DOMContentLoaded', () => {
  document.querySelectorAll('a[href^="#"]').forEach(link => {
    link.addEventListener('click', e => {
      e.preventDefault();
      let target = null;
      try { target = document.querySelector(link.getAttribute('href')); } catch (err) { target = null; }
      if (target) target.scrollIntoView({ behavior: 'smooth' });
    });
  });
  const observer = new IntersectionObserver(entries => {
    entries.forEach(entry => {
      if (entry.isIntersecting) entry.target.classList.add('visible');
    });
  }, { threshold: 0.1 });
  document.querySelectorAll('.animate').forEach(el => observer.observe(el));
  const toggle = document.querySelector('.nav-toggle');
  const menu = document.querySelector('.nav-menu');
  if (toggle && menu) toggle.addEventListener('click', () => menu.classList.toggle('open'));
});
)";

// The template page's fixed rules, after its :root rule.
const char* const kPageRules = R"(*{margin:0;padding:0;box-sizing:border-box}
body{background:var(--bg);color:var(--text);font-family:'%FONT%',sans-serif}
nav{position:fixed;top:0;width:100%;background:var(--bg2);border-bottom:1px solid var(--border);padding:1rem 2rem;display:flex;justify-content:space-between;align-items:center;z-index:100}
nav .brand{font-size:1.4rem;font-weight:bold;color:var(--accent)}
nav ul{display:flex;gap:2rem;list-style:none}
nav a{color:var(--text);opacity:0.8;transition:opacity 0.3s}
nav a:hover{opacity:1;color:var(--accent)}
section{padding:6rem 2rem;max-width:1100px;margin:0 auto}
#hero{text-align:center;min-height:100vh;display:flex;flex-direction:column;justify-content:center;align-items:center;padding-top:5rem}
#hero h1{font-size:clamp(2rem,5vw,4rem);font-weight:900;margin-bottom:1.5rem;background:linear-gradient(135deg,var(--accent),var(--accent2));-webkit-background-clip:text;background-clip:text;-webkit-text-fill-color:transparent}
#hero p{font-size:1.2rem;opacity:0.75;max-width:600px;margin:0 auto 2.5rem;line-height:1.7}
.btn{display:inline-block;padding:0.9rem 2.5rem;background:var(--accent);color:#fff;border-radius:50px;font-weight:bold;font-size:1rem;transition:all 0.3s;margin:0.4rem}
.btn:hover{transform:translateY(-2px);box-shadow:0 8px 25px rgba(0,0,0,0.3);opacity:0.9}
.btn-outline{background:transparent;border:2px solid var(--accent);color:var(--accent)}
h2{font-size:2.2rem;font-weight:800;margin-bottom:3rem;text-align:center}
h2 span{color:var(--accent)}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(280px,1fr));gap:1.8rem}
.card{background:var(--card);border:1px solid var(--border);border-radius:16px;padding:2rem;transition:transform 0.3s,box-shadow 0.3s}
.card:hover{transform:translateY(-6px);box-shadow:0 20px 40px rgba(0,0,0,0.2)}
.card-icon{font-size:2.5rem;margin-bottom:1rem}
.card h3{font-size:1.1rem;font-weight:700;margin-bottom:0.6rem}
.card p{opacity:0.7;line-height:1.6;font-size:0.95rem}
#contact{text-align:center}
.contact-info{display:flex;flex-wrap:wrap;justify-content:center;gap:2rem;margin-top:2rem}
.contact-item{background:var(--card);border:1px solid var(--border);border-radius:12px;padding:1.5rem 2rem}
footer{background:var(--bg2);border-top:1px solid var(--border);text-align:center;padding:2.5rem;opacity:0.7;margin-top:4rem}
@media(max-width:768px){nav ul{display:none}}
.animate{opacity:0;transform:translateY(24px);transition:opacity 0.6s,transform 0.6s}
.animate.visible{opacity:1;transform:none}
)";

// The template page's script: in-page links scroll smoothly; .animate elements fade in.
const char* const kPageScript = R"(document.querySelectorAll('a[href^="#"]').forEach(link=>{link.addEventListener('click',e=>{e.preventDefault();let t=null;try{t=document.querySelector(link.getAttribute('href'));}catch(err){t=null;}if(t)t.scrollIntoView({behavior:'smooth'});});});
const observer=new IntersectionObserver(entries=>{entries.forEach(entry=>{if(entry.isIntersecting)entry.target.classList.add('visible');});},{threshold:0.1});
document.querySelectorAll('.animate').forEach(el=>observer.observe(el));
)";

const char* const kRequirements = u8R"(REQUIREMENTS:
1. Return ONLY complete index.html — no explanation, no markdown fences.
2. Inline all CSS in <style> tag, inline all JS in <script> tag.
3. Mobile-responsive with CSS Grid/Flexbox.
4. Smooth scroll + Intersection Observer animations.
5. Navigation bar with all section links + hamburger for mobile.
6. Sections: %SECTIONS%.
7. Footer with copyright.
8. Use theme CSS variables exactly as provided.
9. Glass cards if glassmorphism theme. Particle/glow effects if gaming/neon theme.
10. SEO meta tags: title, description, og:title, og:description.
11. Modern premium look — NOT generic.
12. Smooth hover effects on all buttons and cards.

Generate the complete HTML now:
)";

QString dumps(const Json& v) { return zuvo::qs(zuvo::json_dumps_indented(v, 2, true)); }

QString sections_text(const Json& plan) {
    if (!plan.is_object() || !plan.contains("sections")) return kDefaultSections.join(QStringLiteral(", "));
    const Json& s = plan["sections"];
    if (!s.is_array()) throw std::invalid_argument("plan 'sections' is not a sequence");
    QStringList names;
    for (const Json& e : s) {
        if (!e.is_string()) throw std::invalid_argument("plan 'sections' holds a value that is not a text");
        names << zuvo::qs(e.get<std::string>());
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

const Json& THEME_CSS_VARS() {
    static const Json table = [] {
        Json t = Json::object();
        t["dark"] = row("#0a0a0a", "#111827", "#f9fafb", "#3b82f6", "#06b6d4", "#1f2937", "rgba(255,255,255,0.1)");
        t["light"] = row("#ffffff", "#f8fafc", "#0f172a", "#2563eb", "#0891b2", "#f1f5f9", "rgba(0,0,0,0.08)");
        t["glassmorphism"] =
            row("#0f0c29", "#302b63", "#ffffff", "#a78bfa", "#38bdf8", "rgba(255,255,255,0.08)", "rgba(255,255,255,0.18)");
        t["gaming"] = row("#050505", "#0d0d0d", "#ffffff", "#ff0055", "#ff6600", "#111111", "rgba(255,0,85,0.3)");
        t["futuristic_neon"] =
            row("#020014", "#0a0028", "#e0e0ff", "#00ffcc", "#ff00ff", "#0d0030", "rgba(0,255,204,0.25)");
        t["ai_startup"] = row("#050b18", "#0c1526", "#f0f4ff", "#6366f1", "#06b6d4", "#0f1d38", "rgba(99,102,241,0.25)");
        t["portfolio"] = row("#0d1117", "#161b22", "#e6edf3", "#58a6ff", "#3fb950", "#21262d", "rgba(88,166,255,0.2)");
        t["corporate"] = row("#ffffff", "#f5f7fa", "#1a202c", "#1a56db", "#047857", "#edf2f7", "rgba(0,0,0,0.1)");
        t["ecommerce"] = row("#fafafa", "#f0f0f0", "#1a1a1a", "#ff6900", "#ffd700", "#ffffff", "rgba(0,0,0,0.1)");
        return t;
    }();
    return table;
}

Buildwright::Buildwright(schemist::Model model) : _model(std::move(model)) {}

const Json& Buildwright::_theme(const QString& theme) const {
    const Json& table = THEME_CSS_VARS();
    const auto it = table.find(zuvo::u8(theme));
    return it != table.end() ? *it : table["dark"];
}

QString Buildwright::_prompt(const Json& plan, const Json& content, const Json& r) const {
    QString req = QString::fromUtf8(kRequirements);
    req.replace(QStringLiteral("%SECTIONS%"), sections_text(plan));
    return QStringLiteral("\nYou are a world-class web developer. Generate a COMPLETE, BEAUTIFUL, PRODUCTION-READY "
                          "single-page website.\n\nPlan: ") +
           dumps(plan) + QStringLiteral("\nContent: ") + dumps(content) + QStringLiteral("\nTheme Variables: ") + dumps(r) +
           QStringLiteral("\n\n") + req;
}

QString Buildwright::generate_html(const Json& plan, const Json& content) const {
    if (!_model) return _fallback_html(plan, content);
    const Json& r = _theme(theme_name(plan));
    const QString prompt = _prompt(plan, content, r);
    try {
        static const QRegularExpression lead(QStringLiteral("^```(?:html)?\\s*"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression trail(QStringLiteral("\\s*```$"), QRegularExpression::UseUnicodePropertiesOption);
        QString page = zuvo::strip(_model(prompt, Json{{"temperature", 0.7}, {"max_output_tokens", 8192}}));
        page.remove(lead);
        page.remove(trail);
        return page;
    } catch (...) {
        zuvo::log_line(QStringLiteral("[Generator]"),
                       QStringLiteral("HTML failed: ") + zuvo::describe_exception(std::current_exception()));
    }
    return _fallback_html(plan, content);
}

QString Buildwright::generate_css(const Json& plan) const {
    const Json& r = _theme(theme_name(plan));
    QString s;
    s += QStringLiteral("/* ZUVO Hexaloom — ") + get(plan, "title", QStringLiteral("Website")) + QStringLiteral(" */\n");
    s += QStringLiteral(":root {\n");
    s += QStringLiteral("  --bg: ") + c(r, "bg") + QStringLiteral("; --bg2: ") + c(r, "bg2") + QStringLiteral("; --text: ") +
         c(r, "text") + QStringLiteral(";\n");
    s += QStringLiteral("  --accent: ") + c(r, "accent") + QStringLiteral("; --accent2: ") + c(r, "accent2") +
         QStringLiteral(";\n");
    s += QStringLiteral("  --card: ") + c(r, "card") + QStringLiteral("; --border: ") + c(r, "border") + QStringLiteral(";\n");
    s += QStringLiteral("}\n");
    s += QStringLiteral("* { margin:0; padding:0; box-sizing:border-box; }\n");
    s += QStringLiteral("body { background:var(--bg); color:var(--text); font-family:'") +
         get(plan, "font_family", QStringLiteral("Segoe UI")) + QStringLiteral("',sans-serif; }\n");
    s += QStringLiteral("a { color:var(--accent); text-decoration:none; }\n");
    return s;
}

QString Buildwright::generate_js(const Json& plan) const {
    (void)plan;
    return QString::fromUtf8(kScript);
}

QString Buildwright::generate_readme(const Json& plan, const QString& live_url) const {
    auto truthy_text = [&](const char* key) {
        return plan.is_object() && plan.contains(key) && zuvo::truthy(plan[key]) ? text_form(plan[key]) : QString();
    };
    QString title = truthy_text("title");
    if (title.isEmpty()) title = truthy_text("project_name");
    if (title.isEmpty()) title = QStringLiteral("Website");
    QString tagline = truthy_text("tagline");
    if (tagline.isEmpty()) tagline = QStringLiteral("Built with ZUVO Hexaloom AI");
    QStringList lines;
    lines << QStringLiteral("# ") + title << QStringLiteral("> ") + tagline << QString()
          << QStringLiteral("## 🚀 Live URL") << (live_url.isEmpty() ? QStringLiteral("_Deploying..._") : live_url)
          << QString() << QStringLiteral("## About")
          << QStringLiteral("- **Type:** ") + get(plan, "website_type", QStringLiteral("website"))
          << QStringLiteral("- **Theme:** ") + get(plan, "theme", QStringLiteral("dark"))
          << QStringLiteral("- **Stack:** ") + get(plan, "tech_stack", QStringLiteral("HTML, CSS, JS")) << QString()
          << QStringLiteral("_Generated by ZUVO Hexaloom AI_");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString Buildwright::_fallback_html(const Json& plan, const Json& content) const {
    const Json& r = _theme(theme_name(plan));
    const QString title = get(plan, "title", QStringLiteral("My Website"));
    const QString tagline = get(plan, "tagline", QStringLiteral("Built with ZUVO Hexaloom"));
    const QString font = get(plan, "font_family", QStringLiteral("Segoe UI"));

    const Json& hero = group(content, "hero");
    const Json& about = group(content, "about");
    const Json& services = group(content, "services");
    const Json& contact = group(content, "contact");
    const Json& footer = group(content, "footer");
    const Json& seo = group(content, "seo");

    QString cards;
    if (services.contains("items")) {
        const Json& items = services["items"];
        if (!items.is_array()) throw std::invalid_argument("content services 'items' is not a sequence");
        for (const Json& it : items) {
            if (!it.is_object()) throw std::invalid_argument("a service item is not a map");
            cards += QStringLiteral("<div class=\"card\"><div class=\"card-icon\">") + get(it, "icon", QStringLiteral("⚡")) +
                     QStringLiteral("</div><h3>") + get(it, "title", QString()) + QStringLiteral("</h3><p>") +
                     get(it, "description", QString()) + QStringLiteral("</p></div>");
        }
    }

    QString rules = QString::fromUtf8(kPageRules);
    rules.replace(QStringLiteral("%FONT%"), font);

    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n");
    h += QStringLiteral("<meta charset=\"UTF-8\">\n");
    h += QStringLiteral("<meta name=\"viewport\" content=\"width=device-width,initial-scale=1.0\">\n");
    h += QStringLiteral("<title>") + get(seo, "meta_title", title) + QStringLiteral("</title>\n");
    h += QStringLiteral("<meta name=\"description\" content=\"") + get(seo, "meta_description", tagline) +
         QStringLiteral("\">\n");
    h += QStringLiteral("<meta property=\"og:title\" content=\"") + get(seo, "og_title", title) + QStringLiteral("\">\n");
    h += QStringLiteral("<meta property=\"og:description\" content=\"") + get(seo, "og_description", tagline) +
         QStringLiteral("\">\n");
    h += QStringLiteral("<style>\n:root{") + css_vars(r) + QStringLiteral("}\n") + rules + QStringLiteral("</style>\n");
    h += QStringLiteral("</head>\n<body>\n");
    h += QStringLiteral("<nav><span class=\"brand\">") + title +
         QStringLiteral("</span><ul><li><a href=\"#about\">About</a></li><li><a href=\"#services\">Services</a></li>"
                        "<li><a href=\"#contact\">Contact</a></li></ul></nav>\n");
    h += QStringLiteral("<section id=\"hero\">\n<h1>") + get(hero, "heading", title) + QStringLiteral("</h1>\n<p>") +
         get(hero, "subheading", tagline) + QStringLiteral("</p>\n<div><a href=\"#services\" class=\"btn\">") +
         get(hero, "cta_primary", QStringLiteral("Get Started")) +
         QStringLiteral("</a><a href=\"#contact\" class=\"btn btn-outline\">Contact Us</a></div>\n</section>\n");
    h += QStringLiteral("<section id=\"about\" class=\"animate\">\n<h2>About <span>Us</span></h2>\n"
                        "<p style=\"text-align:center;opacity:0.75;max-width:700px;margin:0 auto;line-height:1.8\">") +
         get(about, "description", QStringLiteral("We create amazing digital experiences.")) +
         QStringLiteral("</p>\n</section>\n");
    h += QStringLiteral("<section id=\"services\">\n<h2>What We <span>Offer</span></h2>\n<div class=\"grid\">") + cards +
         QStringLiteral("</div>\n</section>\n");
    h += QStringLiteral("<section id=\"contact\" class=\"animate\">\n<h2>Get In <span>Touch</span></h2>\n"
                        "<p style=\"opacity:0.7;margin-bottom:2rem\">") +
         get(contact, "subheading", QStringLiteral("We would love to hear from you")) +
         QStringLiteral("</p>\n<div class=\"contact-info\"><div class=\"contact-item\">📧 ") +
         get(contact, "email", QString::fromUtf8(wordmere::PLACEHOLDER_EMAIL)) +
         QStringLiteral("</div><div class=\"contact-item\">📞 ") + get(contact, "phone", QStringLiteral("+1 (555) 000-0000")) +
         QStringLiteral("</div><div class=\"contact-item\">📍 ") + get(contact, "address", QStringLiteral("123 Main Street")) +
         QStringLiteral("</div></div>\n</section>\n");
    h += QStringLiteral("<footer><p>") + get(footer, "tagline", QStringLiteral("Built with ZUVO Hexaloom AI")) +
         QStringLiteral("</p><p style=\"margin-top:0.5rem;font-size:0.85rem\">") +
         get(footer, "copyright", QStringLiteral("© 2025 ") + title + QStringLiteral(". All rights reserved.")) +
         QStringLiteral("</p></footer>\n");
    h += QStringLiteral("<script>\n") + QString::fromUtf8(kPageScript) + QStringLiteral("</script>\n");
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

}  // namespace buildwright
