#include <gtest/gtest.h>

#include "calvast/instructions.h"
#include "zuvo_test/temp_home.h"

using namespace calvast;

using Instructions = zuvo::test::HomeTest;

TEST_F(Instructions, ShapesOfTheTexts) {
    const QString rules = build_rules();
    EXPECT_EQ(rules.split('\n').size(), 21);
    EXPECT_EQ(rules.size(), 2473);  // with the default hosts
    EXPECT_EQ(REFINE_RULES.split('\n').size(), 9);
    EXPECT_EQ(FIX_RULES.split('\n').size(), 6);
    EXPECT_FALSE(rules.contains('{'));
    EXPECT_EQ(REFINE_RULES.count('{'), 1);
    EXPECT_EQ(FIX_RULES.count('{'), 1);
    EXPECT_EQ(FIX_RULES.split('\n')[2], "{issues}");
    EXPECT_TRUE(rules.split('\n')[3].startsWith("  index.html  - "));
    EXPECT_TRUE(rules.split('\n')[4].startsWith("  style.css   - "));
    EXPECT_TRUE(rules.split('\n')[5].startsWith("  script.js   - "));
    EXPECT_TRUE(rules.contains("/ajax/libs/gsap/3.12.2/gsap.min.js\"></script> and <script src=\""));
    EXPECT_TRUE(rules.contains("/ajax/libs/gsap/3.12.2/ScrollTrigger.min.js\"></script> (put them BEFORE script.js)"));
    EXPECT_TRUE(rules.contains("/1920/1080?random=N\" (N = 1..50)"));
}

TEST_F(Instructions, HostsAreSettings) {
    qputenv("ZUVO_ENDPOINT_STUDIO_CDN", "http://127.0.0.1:4321/");
    const QString rules = build_rules();
    qunsetenv("ZUVO_ENDPOINT_STUDIO_CDN");
    EXPECT_TRUE(rules.contains("<script src=\"http://127.0.0.1:4321/ajax/libs/gsap/3.12.2/gsap.min.js\"></script>"));
}

TEST_F(Instructions, TasksInsertTextLiterally) {
    const QString brief = "A {request} site with {issues} and {}";
    EXPECT_EQ(build_task(brief), build_rules() + "\n\nUSER BRIEF: " + brief);
    const QString refine = refine_task("make {issues} {0} blue");
    EXPECT_EQ(refine.split('\n')[1], "CHANGE REQUEST: make {issues} {0} blue");
    EXPECT_TRUE(refine.endsWith(QString::fromUtf8("save memory — find, edit, verify once, then finish immediately.")));
    const QStringList one = fix_task({"index.html: <title> missing"}).split('\n');
    ASSERT_EQ(one.size(), 6);
    EXPECT_EQ(one[1], "");
    EXPECT_EQ(one[2], "- index.html: <title> missing");
    EXPECT_EQ(one[3], "");
    EXPECT_EQ(fix_task({"a {request}", "b"}).split('\n').mid(2, 2), QStringList({"- a {request}", "- b"}));
}
