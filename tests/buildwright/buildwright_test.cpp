#include <QFile>
#include <gtest/gtest.h>

#include "buildwright/buildwright.h"
#include "wordmere/wordmere.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using buildwright::Buildwright;
using buildwright::Json;

namespace {

// Compares with golden/<name>; ZUVO_UPDATE_GOLDEN=1 rewrites the file instead.
void expect_golden(const QString& text, const char* name) {
    const QString path = QStringLiteral(BUILDWRIGHT_GOLDEN "/") + QLatin1String(name);
    QFile f(path);
    if (qEnvironmentVariableIsSet("ZUVO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(text.toUtf8(), f.readAll()) << name;
}

Json site_plan() {
    return Json::parse(R"({"project_name": "neon-chai", "website_type": "business", "theme": "futuristic_neon",
                           "sections": ["hero", "pricing"], "title": "Neon Chai", "tagline": "Chai after dark",
                           "font_family": "Poppins", "tech_stack": "html_css_js"})");
}

Json site_content() {
    return Json::parse(R"({
      "hero": {"heading": "Chai <br>after dark", "subheading": "Fresh every night", "cta_primary": "Order now"},
      "about": {"description": "A tiny stall with a big kettle."},
      "services": {"items": [{"icon": "☕", "title": "Masala", "description": "Ginger and cardamom"},
                             {"title": "Iced", "description": "For hot days"},
                             {"icon": "🍪", "title": "Biscuits"}]},
      "contact": {"email": "chai@example.org", "phone": "+91 00000 00000"},
      "footer": {"tagline": "नमस्ते from the stall"},
      "seo": {"meta_title": "Neon Chai — stall", "og_description": "Chai at night"}
    })");
}

const Buildwright offline{schemist::Model()};

}  // namespace

// The colour themes, row by row and in table order (a row is written out as JSON in that order).
TEST(Buildwright, EveryThemeRowHoldsItsSevenColoursInOrder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"dark", {"#0a0a0a", "#111827", "#f9fafb", "#3b82f6", "#06b6d4", "#1f2937", "rgba(255,255,255,0.1)"}},
        {"light", {"#ffffff", "#f8fafc", "#0f172a", "#2563eb", "#0891b2", "#f1f5f9", "rgba(0,0,0,0.08)"}},
        {"glassmorphism",
         {"#0f0c29", "#302b63", "#ffffff", "#a78bfa", "#38bdf8", "rgba(255,255,255,0.08)", "rgba(255,255,255,0.18)"}},
        {"gaming", {"#050505", "#0d0d0d", "#ffffff", "#ff0055", "#ff6600", "#111111", "rgba(255,0,85,0.3)"}},
        {"futuristic_neon", {"#020014", "#0a0028", "#e0e0ff", "#00ffcc", "#ff00ff", "#0d0030", "rgba(0,255,204,0.25)"}},
        {"ai_startup", {"#050b18", "#0c1526", "#f0f4ff", "#6366f1", "#06b6d4", "#0f1d38", "rgba(99,102,241,0.25)"}},
        {"portfolio", {"#0d1117", "#161b22", "#e6edf3", "#58a6ff", "#3fb950", "#21262d", "rgba(88,166,255,0.2)"}},
        {"corporate", {"#ffffff", "#f5f7fa", "#1a202c", "#1a56db", "#047857", "#edf2f7", "rgba(0,0,0,0.1)"}},
        {"ecommerce", {"#fafafa", "#f0f0f0", "#1a1a1a", "#ff6900", "#ffd700", "#ffffff", "rgba(0,0,0,0.1)"}},
    };
    const std::vector<std::string> keys = {"bg", "bg2", "text", "accent", "accent2", "card", "border"};
    std::vector<std::string> order;
    for (const auto& [theme, colours] : buildwright::THEME_CSS_VARS().items()) order.push_back(theme);
    std::vector<std::string> want_order;
    for (const auto& [theme, colours] : rows) {
        want_order.push_back(theme);
        Json want = Json::object();
        for (size_t i = 0; i < keys.size(); ++i) want[keys[i]] = colours[i];
        const Json got = buildwright::THEME_CSS_VARS().value(theme, Json());
        EXPECT_EQ(zuvo::json_dumps(got), zuvo::json_dumps(want)) << theme;
    }
    EXPECT_EQ(order, want_order);
}

TEST(Generator, StyleSheetScriptAndReadmeGoldens) {
    expect_golden(offline.generate_css(site_plan()), "style_futuristic_neon.css");
    // A theme outside the table (here in other capitals) and missing fields use the defaults.
    expect_golden(offline.generate_css(Json::parse(R"({"theme": "Gaming"})")), "style_unknown_theme.css");
    EXPECT_EQ(offline.generate_css(Json::object()), offline.generate_css(Json::parse(R"({"theme": "nope"})")));
    expect_golden(offline.generate_js(), "script.js");
    EXPECT_EQ(offline.generate_js(site_plan()), offline.generate_js(Json::object()));
    expect_golden(offline.generate_readme(site_plan()), "readme_deploying.md");
    expect_golden(offline.generate_readme(site_plan(), QStringLiteral("https://neon-chai.example.app")), "readme_live.md");

    EXPECT_TRUE(offline.generate_css(site_plan()).contains(QStringLiteral(
        "  --bg: #020014; --bg2: #0a0028; --text: #e0e0ff;\n  --accent: #00ffcc; --accent2: #ff00ff;\n"
        "  --card: #0d0030; --border: rgba(0,255,204,0.25);\n")));
    // The read-me names the plan's own theme; its title falls back to the name, then "Website".
    const QString r = offline.generate_readme(Json::parse(R"({"project_name": "x-site", "theme": "Gaming"})"));
    EXPECT_TRUE(r.startsWith(QStringLiteral("# x-site\n> Built with ZUVO Hexaloom AI\n")));
    EXPECT_TRUE(r.contains(QStringLiteral("- **Theme:** Gaming\n")));
    EXPECT_TRUE(offline.generate_readme(Json::object()).startsWith(QStringLiteral("# Website\n")));
    EXPECT_TRUE(offline.generate_readme(Json::object()).contains(
        QStringLiteral("- **Type:** website\n- **Theme:** dark\n- **Stack:** HTML, CSS, JS\n\n_Generated by ZUVO Hexaloom AI_\n")));
}

TEST(Generator, TemplatePage) {
    zuvo::test::LogCapture log;
    expect_golden(offline.generate_html(site_plan(), site_content()), "template_page.html");
    expect_golden(offline._fallback_html(Json::object(), wordmere::Wordmere(schemist::Model())._fallback(Json::object())),
                  "template_page_builtin.html");
    EXPECT_TRUE(log.lines().isEmpty());

    // No services: an empty grid; no footer: the fixed-year notice with the page title.
    const QString bare = offline._fallback_html(Json::parse(R"({"title": "Chai"})"), Json::object());
    EXPECT_TRUE(bare.contains(QStringLiteral("<div class=\"grid\"></div>")));
    EXPECT_TRUE(bare.contains(QStringLiteral("© 2025 Chai. All rights reserved.")));
    EXPECT_TRUE(bare.contains(QStringLiteral("<h1>Chai</h1>")));
    EXPECT_EQ(bare.count(QStringLiteral("class=\"card\"")), 0);
    EXPECT_EQ(offline.generate_html(site_plan(), site_content()).count(QStringLiteral("<div class=\"card\">")), 3);

    // Groups that are no maps cannot be read.
    for (const char* bad : {R"({"hero": "x"})", R"({"seo": []})", R"({"services": {"items": {}}})",
                            R"({"services": {"items": ["x"]}})"})
        EXPECT_THROW(offline._fallback_html(Json::object(), Json::parse(bad)), std::exception) << bad;
}

TEST(Generator, ModelPageAndItsFences) {
    struct Case {
        const char* answer;
        const char* page;
    };
    const Case cases[] = {
        {"```html\n<html>page</html>\n```", "<html>page</html>"},
        {"  <html>page</html>\n", "<html>page</html>"},
        {"```HTML\n<html>page</html>\n```", "HTML\n<html>page</html>"},
        {"Here it is:\n```html\n<html>page</html>\n```", "Here it is:\n```html\n<html>page</html>"},
        {"", ""},
        {" \n\t ", ""},
        {"```\n<p>x</p>```", "<p>x</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        zuvo::test::LogCapture log;
        zuvo::test::ScriptedModel model;
        model.answer(QString::fromUtf8(c.answer));
        EXPECT_EQ(Buildwright(model.seam()).generate_html(site_plan(), site_content()), QString::fromUtf8(c.page));
        ASSERT_EQ(model.calls().size(), 1u);
        EXPECT_EQ(model.calls()[0].config, Json::parse(R"({"temperature": 0.7, "max_output_tokens": 8192})"));
        EXPECT_TRUE(log.lines().isEmpty());
    }

    zuvo::test::LogCapture log;
    zuvo::test::ScriptedModel failing;
    failing.reply([](const QString&) -> QString { throw std::runtime_error("koi Gemini model available nahi"); });
    EXPECT_EQ(Buildwright(failing.seam()).generate_html(site_plan(), site_content()),
              offline._fallback_html(site_plan(), site_content()));
    EXPECT_EQ(log.lines(), QStringList({"[Generator] HTML failed: koi Gemini model available nahi"}));
}

TEST(Generator, PagePrompt) {
    const Json row = offline._theme(QStringLiteral("glassmorphism"));
    Json plan = Json::parse(R"({"title": "Café ☕", "theme": "glassmorphism"})");
    const Json content = Json::parse(R"({"hero": {"heading": "😀"}})");
    const QString p = offline._prompt(plan, content, row);
    EXPECT_TRUE(p.startsWith(QStringLiteral(
        "\nYou are a world-class web developer. Generate a COMPLETE, BEAUTIFUL, PRODUCTION-READY single-page website.\n\n"
        "Plan: {\n  \"title\": \"Caf\\u00e9 \\u2615\",\n  \"theme\": \"glassmorphism\"\n}\n"
        "Content: {\n  \"hero\": {\n    \"heading\": \"\\ud83d\\ude00\"\n  }\n}\n"
        "Theme Variables: {\n  \"bg\": \"#0f0c29\",\n  \"bg2\": \"#302b63\",\n  \"text\": \"#ffffff\",\n"
        "  \"accent\": \"#a78bfa\",\n  \"accent2\": \"#38bdf8\",\n  \"card\": \"rgba(255,255,255,0.08)\",\n"
        "  \"border\": \"rgba(255,255,255,0.18)\"\n}\n\nREQUIREMENTS:\n"
        "1. Return ONLY complete index.html — no explanation, no markdown fences.\n")));
    EXPECT_TRUE(p.contains(QStringLiteral("\n6. Sections: hero, about, services, contact.\n")));
    EXPECT_TRUE(p.endsWith(QStringLiteral("12. Smooth hover effects on all buttons and cards.\n\nGenerate the complete HTML now:\n")));
    plan["sections"] = Json::array({"hero", "pricing"});
    EXPECT_TRUE(offline._prompt(plan, content, row).contains(QStringLiteral("\n6. Sections: hero, pricing.\n")));
    plan["sections"] = Json::array();
    EXPECT_TRUE(offline._prompt(plan, content, row).contains(QStringLiteral("\n6. Sections: .\n")));

    // The template itself carries the characters as they are.
    EXPECT_TRUE(offline.generate_html(plan, content).contains(QStringLiteral("<h1>😀</h1>")));
    EXPECT_TRUE(offline.generate_css(plan).startsWith(QStringLiteral("/* ZUVO Hexaloom — Café ☕ */\n")));

    // Plans the prompt cannot be built from reach the caller, before any request.
    zuvo::test::ScriptedModel model;
    for (const char* bad : {R"({"sections": ["hero", 3]})", R"({"theme": ["dark"]})", R"({"sections": "hero"})"})
        EXPECT_THROW(Buildwright(model.seam()).generate_html(Json::parse(bad), content), std::exception) << bad;
    EXPECT_TRUE(model.calls().empty());
}

TEST(Generator, RealClientSendsTemperatureAndTokens) {
    zuvo::test::TempHome home;
    zuvo::test::FakeModelRest rest("```html\n<!DOCTYPE html><html></html>\n```");
    EXPECT_EQ(Buildwright().generate_html(site_plan(), site_content()), QStringLiteral("<!DOCTYPE html><html></html>"));
    const std::vector<Json> bodies = rest.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["generationConfig"], Json::parse(R"({"temperature": 0.7, "maxOutputTokens": 8192})"));
    EXPECT_EQ(bodies[0]["contents"][0]["parts"][0]["text"],
              zuvo::u8(offline._prompt(site_plan(), site_content(), offline._theme(QStringLiteral("futuristic_neon")))));
}
