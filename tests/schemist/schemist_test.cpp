#include <gtest/gtest.h>

#include "schemist/schemist.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using schemist::Json;
using schemist::Schemist;

namespace {

Schemist offline() { return Schemist(schemist::Model()); }

QStringList keys_of(const Json& o) {
    QStringList k;
    for (auto it = o.begin(); it != o.end(); ++it) k << zuvo::qs(it.key());
    return k;
}

}  // namespace

TEST(Detect, KeywordTablesInOrder) {
    struct Case {
        const char* command;
        bool builder;
        const char* action;
        const char* type;
        const char* theme;
        const char* name;
    };
    const Case cases[] = {
        {"", false, "create", "portfolio", "dark", "portfolio-site"},
        {"the opposite corner", true, "create", "portfolio", "dark", "opposite-corner"},
        {"a website for my hair salon", true, "create", "ai_startup", "ai_startup", "my-hair-salon"},
        {"a credit card site", true, "update", "portfolio", "dark", "credit-card"},
        {"create a dark gaming website", true, "create", "gaming", "dark", "dark-gaming"},
        {"make it live", false, "create", "portfolio", "dark", "it-live"},
        {"show my site status", true, "preview", "portfolio", "dark", "show-my-status"},
        {"Create a portfolio website for John", true, "create", "portfolio", "portfolio", "portfolio-john"},
        {"create a blog website about travel and food tips", true, "create", "blog", "dark", "blog-about-travel"},
        {"deploy my-portfolio", true, "deploy", "portfolio", "portfolio", "deploy-myportfolio"},
        {"website banao", true, "create", "portfolio", "dark", "portfolio-site"},
        {"make me a website", true, "create", "portfolio", "dark", "portfolio-site"},
        {"banao ek e-shop", true, "create", "ecommerce", "light", "eshop"},
        {"build an online store", true, "create", "ecommerce", "light", "online-store"},
        {"a saas landing website", true, "create", "landing", "dark", "saas-landing"},
        {"BUILD A GAMING SITE", true, "create", "gaming", "gaming", "gaming"},
        {"website\tbana do\u00e9 caf\u00e9 \u0928\u092f\u093e", true, "create", "portfolio", "dark", "websitebana-caf"},
    };
    const Schemist s = offline();
    for (const Case& c : cases) {
        const QString cmd = QString::fromUtf8(c.command);
        SCOPED_TRACE(c.command);
        EXPECT_EQ(s.is_hexaloom_command(cmd), c.builder);
        EXPECT_EQ(s.detect_action(cmd), QLatin1String(c.action));
        EXPECT_EQ(s.detect_type(cmd), QLatin1String(c.type));
        EXPECT_EQ(s.detect_theme(cmd), QLatin1String(c.theme));
        EXPECT_EQ(s.generate_project_name(cmd, s.detect_type(cmd)), QLatin1String(c.name));
    }
}

TEST(Plan, DefaultPlanWithoutModel) {
    zuvo::test::TempHome home;
    zuvo::test::LogCapture log;
    const Json p = offline().plan(QStringLiteral("BUILD A 3D Shop website"));
    EXPECT_EQ(keys_of(p), QStringList({"project_name", "website_type", "theme", "pages", "sections", "title", "tagline",
                                       "primary_color", "secondary_color", "font_family", "features", "tech_stack",
                                       "action", "user_command"}));
    EXPECT_EQ(p["project_name"], "3d-shop");
    EXPECT_EQ(p["website_type"], "ecommerce");
    EXPECT_EQ(p["theme"], "light");
    EXPECT_EQ(p["title"], "3D Shop");
    EXPECT_EQ(p["sections"], Json::parse(R"(["hero","about","services","contact"])"));
    EXPECT_EQ(p["features"], Json::parse(R"(["responsive","animations","SEO"])"));
    EXPECT_EQ(p["tagline"], "Built with ZUVO Hexaloom AI");
    EXPECT_EQ(p["primary_color"], "#0055FF");
    EXPECT_EQ(p["action"], "create");
    EXPECT_EQ(p["user_command"], "BUILD A 3D Shop website");
    EXPECT_EQ(offline()._default_plan("portfolio-john", "portfolio", "portfolio")["title"], "Portfolio John");
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(Plan, PromptCarriesTheDetectedValues) {
    zuvo::test::ScriptedModel model;
    model.answer(QStringLiteral("{}"));
    Schemist(model.seam()).plan(QStringLiteral("x"));
    ASSERT_EQ(model.calls().size(), 1u);
    const QString prompt = model.calls()[0].prompt;
    EXPECT_EQ(zuvo::len_chars(prompt), 560);
    EXPECT_EQ(prompt, QStringLiteral("\nYou are a website planner AI. Based on this user command, create a structured JSON plan.\n"
                                     "User command: \"x\"\n"
                                     "Detected type: portfolio, theme: dark\n"
                                     "\n"
                                     "Return ONLY valid JSON (no markdown):\n"
                                     "{\n"
                                     "  \"project_name\": \"x\",\n"
                                     "  \"website_type\": \"portfolio\",\n"
                                     "  \"theme\": \"dark\",\n"
                                     "  \"pages\": [\"index\"],\n"
                                     "  \"sections\": [\"hero\",\"about\",\"services\",\"contact\"],\n"
                                     "  \"title\": \"Website title\",\n"
                                     "  \"tagline\": \"Short tagline\",\n"
                                     "  \"primary_color\": \"#hex\",\n"
                                     "  \"secondary_color\": \"#hex\",\n"
                                     "  \"font_family\": \"font name\",\n"
                                     "  \"features\": [\"responsive\",\"animations\",\"SEO\"],\n"
                                     "  \"tech_stack\": \"html_css_js\"\n"
                                     "}\n"));
    EXPECT_TRUE(model.calls()[0].config.is_null());
    // The command goes in exactly as given, quotes and all.
    Schemist(model.seam()).plan(QStringLiteral("  a \"quoted\" Site  "));
    EXPECT_TRUE(model.calls()[1].prompt.contains(QStringLiteral("User command: \"  a \"quoted\" Site  \"\n")));
}

TEST(Plan, ModelAnswersReadOrReplacedByDefaults) {
    zuvo::test::TempHome home;
    struct Case {
        const char* answer;
        bool read;
    };
    const Case cases[] = {
        {"```json\n{\"project_name\": \"neon-cafe\", \"theme\": \"gaming\"}\n```", true},
        {"  {\"project_name\": \"neon-cafe\", \"theme\": \"gaming\"}  ", true},
        {"```JSON\n{\"project_name\": \"neon-cafe\"}\n```", false},
        {"Here you go: {\"project_name\": \"neon-cafe\"}", false},
        {"[]", false},
        {"null", false},
        {"42", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        zuvo::test::LogCapture log;
        zuvo::test::ScriptedModel model;
        model.answer(QString::fromUtf8(c.answer));
        const Json p = Schemist(model.seam()).plan(QStringLiteral("make a cafe website"));
        if (c.read) {
            EXPECT_EQ(keys_of(p), QStringList({"project_name", "theme", "action", "user_command"}));
            EXPECT_EQ(p["project_name"], "neon-cafe");
            EXPECT_EQ(p["theme"], "gaming");
            EXPECT_TRUE(log.lines().isEmpty());
        } else {
            EXPECT_EQ(p["project_name"], "cafe");
            EXPECT_EQ(p.size(), 14u);
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("[Planner] AI failed (")));
            EXPECT_TRUE(log.lines()[0].endsWith(QStringLiteral("), using defaults")));
        }
        EXPECT_EQ(p["action"], "create");
    }

    zuvo::test::LogCapture log;
    zuvo::test::ScriptedModel failing;
    failing.reply([](const QString&) -> QString { throw std::runtime_error("API key set nahi hai"); });
    const Json p = Schemist(failing.seam()).plan(QStringLiteral("make a cafe website"));
    EXPECT_EQ(p["project_name"], "cafe");
    EXPECT_EQ(log.lines(), QStringList({"[Planner] AI failed (API key set nahi hai), using defaults"}));
}

TEST(Plan, UnfitNamesAndActionReplacedInPlace) {
    const Json unfit[] = {"..\\x", "a/b", "", "...", "C:\\x", "my site", "repo.git", "a|b", "na\x01me", 7, nullptr,
                          Json::array({"x"}), std::string(101, 'a')};
    for (const Json& name : unfit) {
        SCOPED_TRACE(name.dump());
        zuvo::test::ScriptedModel model;
        Json answer = Json::object();
        answer["title"] = "T";
        answer["project_name"] = name;
        answer["action"] = "delete";
        answer["pages"] = 3;
        model.answer(zuvo::qs(answer.dump()));
        const Json p = Schemist(model.seam()).plan(QStringLiteral("Deploy Neon Cafe site"));
        EXPECT_EQ(keys_of(p), QStringList({"title", "project_name", "action", "pages", "user_command"}));
        EXPECT_EQ(p["project_name"], "deploy-neon-cafe");
        EXPECT_EQ(p["action"], "deploy");
        EXPECT_EQ(p["pages"], 3);
        EXPECT_EQ(p["user_command"], "Deploy Neon Cafe site");
    }
    for (const char* fit : {"Neon_Cafe.v2", "neon-cafe", "..x"}) {
        zuvo::test::ScriptedModel model;
        model.answer(QStringLiteral("{\"project_name\": \"%1\"}").arg(QLatin1String(fit)));
        EXPECT_EQ(Schemist(model.seam()).plan(QStringLiteral("site"))["project_name"], fit);
    }
}

TEST(Plan, RealClientSendsNoGenerationConfig) {
    zuvo::test::TempHome home;
    zuvo::test::FakeModelRest rest("```json\n{\"project_name\": \"chai-corner\", \"website_type\": \"business\"}\n```");
    const Json p = Schemist().plan(QStringLiteral("make a website for chai corner"));
    EXPECT_EQ(p["project_name"], "chai-corner");
    EXPECT_EQ(p["website_type"], "business");
    const std::vector<Json> bodies = rest.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_FALSE(bodies[0].contains("generationConfig"));
    ASSERT_EQ(bodies[0]["contents"].size(), 1u);
    EXPECT_FALSE(bodies[0]["contents"][0].contains("role"));
    EXPECT_EQ(bodies[0]["contents"][0]["parts"][0]["text"],
              zuvo::u8(Schemist()._prompt("make a website for chai corner", "ai_startup", "ai_startup", "chai-corner")));
}
