#include <gtest/gtest.h>

#include "wordmere/wordmere.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using wordmere::Json;
using wordmere::Wordmere;

namespace {

QStringList keys_of(const Json& o) {
    QStringList k;
    for (auto it = o.begin(); it != o.end(); ++it) k << zuvo::qs(it.key());
    return k;
}

Json plan_with_title(const char* title) {
    Json p = Json::object();
    p["project_name"] = "portfolio-john";
    p["title"] = title;
    return p;
}

}  // namespace

TEST(Content, BuiltInContentHasExactlyItsSixGroups) {
    const Wordmere w{schemist::Model()};
    const Json c = w.generate(Json::object());
    EXPECT_EQ(keys_of(c), QStringList({"hero", "about", "services", "contact", "footer", "seo"}));
    EXPECT_EQ(keys_of(c["hero"]), QStringList({"heading", "subheading", "cta_primary", "cta_secondary"}));
    EXPECT_EQ(c["hero"]["heading"], "Welcome to My Website");
    EXPECT_EQ(c["about"]["stats"], Json::parse(R"([{"number":"100+","label":"Projects"},{"number":"50K","label":"Users"},
                                                 {"number":"99%","label":"Satisfaction"}])"));
    QStringList icons, titles;
    for (const Json& i : c["services"]["items"]) {
        EXPECT_EQ(keys_of(i), QStringList({"icon", "title", "description"}));
        icons << zuvo::qs(i["icon"].get<std::string>());
        titles << zuvo::qs(i["title"].get<std::string>());
    }
    EXPECT_EQ(icons, QString::fromUtf8("⚡ 🚀 💡 \U0001F6E1\uFE0F 🎯 🔥").split(QLatin1Char(' ')));
    EXPECT_EQ(titles, QStringList({"Fast", "Modern", "Smart", "Secure", "Focused", "Scalable"}));
    EXPECT_EQ(keys_of(c["contact"]), QStringList({"heading", "subheading", "email", "phone", "address"}));
    EXPECT_EQ(c["contact"]["email"], wordmere::PLACEHOLDER_EMAIL);
    EXPECT_EQ(c["footer"]["copyright"], "© 2025 My Website. All rights reserved.");
    EXPECT_EQ(c["seo"], Json::parse(R"({"meta_title":"My Website","meta_description":"My Website — Built with ZUVO Hexaloom AI",
                                      "og_title":"My Website","og_description":"My Website — ZUVO Hexaloom AI"})"));

    const Json john = w.generate(plan_with_title("Portfolio John"));
    EXPECT_EQ(john["hero"]["heading"], "Welcome to Portfolio John");
    EXPECT_EQ(john["footer"]["copyright"], "© 2025 Portfolio John. All rights reserved.");
    // A title that is no text keeps its value where the title stands alone.
    Json numbered = Json::object();
    numbered["title"] = 42;
    EXPECT_EQ(w.generate(numbered)["seo"]["meta_title"], 42);
    EXPECT_EQ(w.generate(numbered)["hero"]["heading"], "Welcome to 42");
}

TEST(Content, PromptFormAndLength) {
    const Wordmere w{schemist::Model()};
    Json plan = plan_with_title("Portfolio John");
    plan["user_command"] = "वेबसाइट बनाओ \"now\"";
    plan["sections"] = Json::array({"hero", "about"});
    plan["extra"] = Json::object();
    const QString prompt = w._prompt(plan);
    const QString plan_json = QStringLiteral(
        "{\n"
        "  \"project_name\": \"portfolio-john\",\n"
        "  \"title\": \"Portfolio John\",\n"
        "  \"user_command\": \"\\u0935\\u0947\\u092c\\u0938\\u093e\\u0907\\u091f \\u092c\\u0928\\u093e\\u0913 \\\"now\\\"\",\n"
        "  \"sections\": [\n"
        "    \"hero\",\n"
        "    \"about\"\n"
        "  ],\n"
        "  \"extra\": {}\n"
        "}");
    EXPECT_TRUE(prompt.startsWith(QStringLiteral(
        "\nYou are a professional copywriter. Generate compelling website content.\nPlan: ") + plan_json +
        QStringLiteral("\n\nReturn ONLY valid JSON (no markdown):\n{\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("  \"footer\":{\"tagline\":\"\",\"copyright\":\"© 2025 Portfolio John. All rights reserved.\"},\n")));
    EXPECT_TRUE(prompt.contains(QString::fromUtf8("    {\"icon\":\"\U0001F6E1\uFE0F\",\"title\":\"\",\"description\":\"\"},\n")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("\"og_description\":\"\"}\n}\n")));
    EXPECT_EQ(zuvo::len_chars(prompt), 1529 + zuvo::len_chars(plan_json) + zuvo::len_chars(QStringLiteral("Portfolio John")));

    // Without a title the prompt says "Website"; the built-in content says "My Website".
    const QString bare = w._prompt(Json::object());
    EXPECT_EQ(zuvo::len_chars(bare), 1529 + 2 + 7);
    EXPECT_TRUE(bare.contains(QStringLiteral("© 2025 Website. All rights reserved.")));
}

TEST(Content, ModelAnswersReadOrReplacedByBuiltIn) {
    struct Case {
        const char* answer;
        bool read;
    };
    const Case cases[] = {
        {"```json\n{\"hero\": {\"heading\": \"Chai\"}, \"extra\": 1}\n```", true},
        {"{\"hero\": {\"heading\": \"Chai\"}, \"extra\": 1}", true},
        {"[]", false},
        {"null", false},
        {"7", false},
        {"", false},
        {"{\"hero\": {}} That is all.", false},
        {"```JSON\n{\"hero\": {}}\n```", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        zuvo::test::LogCapture log;
        zuvo::test::ScriptedModel model;
        model.answer(QString::fromUtf8(c.answer));
        const Json plan = plan_with_title("Chai Point");
        const Json out = Wordmere(model.seam()).generate(plan);
        ASSERT_EQ(model.calls().size(), 1u);
        EXPECT_EQ(model.calls()[0].config, Json::parse(R"({"temperature": 0.8, "max_output_tokens": 4096})"));
        if (c.read) {
            // The model's object comes back as it is: no pricing or testimonials added.
            EXPECT_EQ(out, Json::parse(R"({"hero": {"heading": "Chai"}, "extra": 1})"));
            EXPECT_TRUE(log.lines().isEmpty());
        } else {
            EXPECT_EQ(out, Wordmere(schemist::Model())._fallback(plan));
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("[Content] Generation failed: ")));
        }
    }
    zuvo::test::LogCapture log;
    zuvo::test::ScriptedModel failing;
    failing.reply([](const QString&) -> QString { throw std::runtime_error("HTTP 503 (gemini-x): busy"); });
    EXPECT_EQ(Wordmere(failing.seam()).generate(Json::object())["hero"]["heading"], "Welcome to My Website");
    EXPECT_EQ(log.lines(), QStringList({"[Content] Generation failed: HTTP 503 (gemini-x): busy"}));
}

TEST(Content, RealClientSendsTemperatureAndTokens) {
    zuvo::test::TempHome home;
    zuvo::test::FakeModelRest rest("```json\n{\"hero\": {\"heading\": \"Namaste\"}}\n```");
    const Json plan = plan_with_title("Chai Point");
    EXPECT_EQ(Wordmere().generate(plan), Json::parse(R"({"hero": {"heading": "Namaste"}})"));
    const std::vector<Json> bodies = rest.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["generationConfig"], Json::parse(R"({"temperature": 0.8, "maxOutputTokens": 4096})"));
    EXPECT_EQ(bodies[0]["contents"][0]["parts"][0]["text"], zuvo::u8(Wordmere()._prompt(plan)));
}
