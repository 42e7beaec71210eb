#include "wordmere/wordmere.h"

#include <exception>

#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace wordmere {

const char* const PLACEHOLDER_EMAIL = "hello@example.com";

namespace {

// The prompt's part after the plan; "<title>" stands for the title text.
const char* const kTemplate = u8R"(

Return ONLY valid JSON (no markdown):
{
  "hero": {"heading":"","subheading":"","cta_primary":"Get Started","cta_secondary":"Learn More"},
  "about": {"heading":"","description":"","stats":[{"number":"100+","label":"Projects"},{"number":"50K","label":"Users"},{"number":"99%","label":"Satisfaction"}]},
  "services": {"heading":"","items":[
    {"icon":"⚡","title":"","description":""},
    {"icon":"🚀","title":"","description":""},
    {"icon":"💡","title":"","description":""},
    {"icon":"🛡️","title":"","description":""},
    {"icon":"🎯","title":"","description":""},
    {"icon":"🔥","title":"","description":""}
  ]},
  "pricing": {"heading":"","plans":[
    {"name":"Starter","price":"$0","period":"/month","features":["f1","f2","f3"],"cta":"Get Started","popular":false},
    {"name":"Pro","price":"$29","period":"/month","features":["f1","f2","f3","f4","f5"],"cta":"Start Pro","popular":true},
    {"name":"Enterprise","price":"$99","period":"/month","features":["All features"],"cta":"Contact Us","popular":false}
  ]},
  "testimonials":[
    {"name":"","role":"","text":"","avatar":"👤"},
    {"name":"","role":"","text":"","avatar":"👤"},
    {"name":"","role":"","text":"","avatar":"👤"}
  ],
  "contact":{"heading":"Get In Touch","subheading":"","email":"","phone":"","address":""},
  "footer":{"tagline":"","copyright":"© 2025 <title>. All rights reserved."},
  "seo":{"meta_title":"","meta_description":"","og_title":"","og_description":""}
}
)";

Json item(const char* icon, const char* title, const char* description) {
    return Json{{"icon", icon}, {"title", title}, {"description", description}};
}

}  // namespace

QString text_form(const Json& value) {
    if (value.is_string()) return zuvo::qs(value.get<std::string>());
    if (value.is_null()) return QStringLiteral("None");
    return zuvo::qs(zuvo::json_dumps(value, zuvo::JsonStyle::CompactUtf8));
}

Wordmere::Wordmere(schemist::Model model) : _model(std::move(model)) {}

QString Wordmere::_prompt(const Json& plan) const {
    const QString title = plan.is_object() && plan.contains("title") ? text_form(plan["title"]) : QStringLiteral("Website");
    QString tail = QString::fromUtf8(kTemplate);
    tail.replace(QStringLiteral("<title>"), title);
    return QStringLiteral("\nYou are a professional copywriter. Generate compelling website content.\nPlan: ") +
           zuvo::qs(zuvo::json_dumps_indented(plan, 2, true)) + tail;
}

Json Wordmere::_fallback(const Json& plan) const {
    const bool has_title = plan.is_object() && plan.contains("title");
    const Json title_value = has_title ? plan["title"] : Json("My Website");
    const std::string t = zuvo::u8(has_title ? text_form(title_value) : QStringLiteral("My Website"));

    Json c = Json::object();
    c["hero"] = Json{{"heading", "Welcome to " + t},
                     {"subheading", "Built with ZUVO Hexaloom AI"},
                     {"cta_primary", "Get Started"},
                     {"cta_secondary", "Learn More"}};
    c["about"] = Json{{"heading", "About Us"},
                      {"description", "We create amazing digital experiences."},
                      {"stats", Json::array({Json{{"number", "100+"}, {"label", "Projects"}},
                                             Json{{"number", "50K"}, {"label", "Users"}},
                                             Json{{"number", "99%"}, {"label", "Satisfaction"}}})}};
    c["services"] = Json{{"heading", "What We Offer"},
                         {"items", Json::array({item(u8"⚡", "Fast", "Lightning performance"),
                                                item(u8"🚀", "Modern", "Latest tech stack"),
                                                item(u8"💡", "Smart", "AI-powered features"),
                                                item(u8"🛡️", "Secure", "Enterprise security"),
                                                item(u8"🎯", "Focused", "Goal-oriented design"),
                                                item(u8"🔥", "Scalable", "Grows with you")})}};
    c["contact"] = Json{{"heading", "Get In Touch"},
                        {"subheading", "We'd love to hear from you"},
                        {"email", PLACEHOLDER_EMAIL},
                        {"phone", "+1 (555) 000-0000"},
                        {"address", "123 Main Street"}};
    c["footer"] = Json{{"tagline", "Built with ZUVO Hexaloom AI"},
                       {"copyright", u8"© 2025 " + t + ". All rights reserved."}};
    c["seo"] = Json{{"meta_title", title_value},
                    {"meta_description", t + u8" — Built with ZUVO Hexaloom AI"},
                    {"og_title", title_value},
                    {"og_description", t + u8" — ZUVO Hexaloom AI"}};
    return c;
}

Json Wordmere::generate(const Json& plan) const {
    if (!_model) return _fallback(plan);
    const QString prompt = _prompt(plan);
    QString why;
    try {
        const QString text = _model(prompt, Json{{"temperature", 0.8}, {"max_output_tokens", 4096}});
        if (std::optional<Json> content = schemist::parse_object(schemist::clean_json_answer(text), &why))
            return std::move(*content);
    } catch (...) {
        why = zuvo::describe_exception(std::current_exception());
    }
    zuvo::log_line(QStringLiteral("[Content]"), QStringLiteral("Generation failed: ") + why);
    return _fallback(plan);
}

}  // namespace wordmere
