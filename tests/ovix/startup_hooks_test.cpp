// Small hooks of the main module: the website test, the edge-glow preference, persona names.
#include <gtest/gtest.h>

#include "plaincue/plaincue.h"
#include "startup/hooks.h"
#include "startup/persona.h"
#include "zuvo/json.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using zuvo::Json;

namespace {

TEST(StartupHooks, BuiltInWebsiteTest) {
    const std::pair<const char*, bool> cases[] = {
        {"Website banao mere liye", true},
        {"ek portfolio chahiye", true},
        {"portfolio dikhao", false},
        {"build the project", false},
        {"make a web app", true},
        {"site bana", true},
        {"WEB BANA", true},
        {"rebuilding my webpage", true},  // plain substrings, no word boundaries
        {"", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ovix::builtin_is_website_command(text), expected) << text;
}

class StartupEdgePref : public zuvo::test::HomeTest {};

TEST_F(StartupEdgePref, MissingFileGivesTrueAndSaveCreatesIt) {
    EXPECT_TRUE(ovix::_load_edge_pref());
    ovix::_save_edge_pref(false);
    EXPECT_EQ(home().read(".ovix/config.json"), "{\n  \"edge_glow\": false\n}");
    EXPECT_FALSE(ovix::_load_edge_pref());
}

TEST_F(StartupEdgePref, SaveKeepsOtherMembersInOrder) {
    home().write(".ovix/config.json", R"({"voice": "male", "edge_glow": false, "name": "\u0905"})");
    ovix::_save_edge_pref(true);
    Json j;
    ASSERT_TRUE(zuvo::json_parse(home().read(".ovix/config.json").toStdString(), j));
    EXPECT_EQ(zuvo::json_dumps(j), R"({"voice": "male", "edge_glow": true, "name": "\u0905"})");
    EXPECT_TRUE(home().read(".ovix/config.json").contains("\\u0905")) << "written form escapes non-ASCII";
}

TEST_F(StartupEdgePref, TruthOfStoredValues) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"edge_glow": null})", false}, {R"({"edge_glow": 0})", false}, {R"({"edge_glow": ""})", false},
        {R"({"edge_glow": []})", false},   {R"({"edge_glow": "no"})", true}, {R"({"edge_glow": "false"})", true},
        {R"({"other": 1})", true},         {"not json", true},               {"[1, 2]", true},
    };
    for (const auto& [content, expected] : cases) {
        home().write(".ovix/config.json", content);
        EXPECT_EQ(ovix::_load_edge_pref(), expected) << content;
    }
}

TEST_F(StartupEdgePref, DamagedFileIsLeftAlone) {
    zuvo::test::LogCapture log;
    home().write(".ovix/config.json", "{broken");
    ovix::_save_edge_pref(false);
    EXPECT_EQ(home().read(".ovix/config.json"), "{broken");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[CONFIG] Error saving edge glow: "));
}

TEST(StartupPersona, OlderNamesBecomeZuvo) {
    EXPECT_EQ(ovix::rename_persona("KESMAR and OVIX, KESMARian, Ovix, kesmar"), "ZUVO and ZUVO, ZUVOian, Ovix, kesmar");
    EXPECT_EQ(ovix::rename_persona(ovix::WARM_BUILTIN_PROMPT), ovix::WARM_BUILTIN_PROMPT);
    EXPECT_TRUE(ovix::WARM_BUILTIN_PROMPT.contains("warm"));
    EXPECT_FALSE(ovix::FORMAL_BUILTIN_PROMPT.contains("warm"));
    const QString formal = ovix::rename_persona(plaincue::PLAINCUE);
    EXPECT_FALSE(formal.contains("KESMAR"));
    EXPECT_EQ(formal.count("ZUVO"), plaincue::PLAINCUE.count("KESMAR") + plaincue::PLAINCUE.count("ZUVO"));
}

}  // namespace
