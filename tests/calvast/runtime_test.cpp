#include <QDir>
#include <gtest/gtest.h>

#include "calvast/runtime_check.h"
#include "studio_fixture.h"

using namespace calvast;
using namespace calvast::test;

TEST(RuntimeIssues, FilterNameAndCut) {
    const QString long_msg = "Uncaught TypeError: " + QString(300, 'x');
    const std::vector<ConsoleMessage> msgs = {
        {1, "Uncaught ReferenceError: gsap is not defined", 12, "file:///s/script.js?v=3"},
        {1, "Just a warning", 3, "file:///s/script.js"},
        {0, "hello", 1, ""},
        {2, "Boom", 7, ""},
        {2, "Boom", 7, ""},
        {2, "Win", 2, "C:\\site\\app.js"},
        {2, long_msg, 44, "file:///s/index.html"},
        {2, "GET https://picsum.photos/1920/1080?random=3 404", 1, "file:///s/index.html"},
        {2, "Failed", 1, "https://i.pravatar.cc/150?img=2"},
        {2, "net::err_internet_disconnected", 1, "x.js"},
        {2, "ERR_NAME_NOT_RESOLVED", 1, "x.js"},
        {2, "ERR_CONNECTION_REFUSED", 1, "x.js"},
        {2, "blocked by cors policy", 1, "x.js"},
        {2, "DevTools failed to load source map", 1, "x.js"},
        {2, "GET /favicon.ico 404", 1, "x.js"},
        {2, "font failed", 1, "https://fonts.gstatic.com/s/a.woff2"},
        {2, "tw", 1, "https://cdn.tailwindcss.com/"},
    };
    EXPECT_EQ(console_issues(msgs),
              QStringList({"Browser console error in script.js:12 — Uncaught ReferenceError: gsap is not defined",
                           "Browser console error in page:7 — Boom",
                           "Browser console error in app.js:2 — Win",
                           "Browser console error in index.html:44 — " + long_msg.left(160)}));

    std::vector<ConsoleMessage> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({2, QString("e%1").arg(i), i, "a.js"});
    const QStringList eight = console_issues(nine);
    ASSERT_EQ(eight.size(), 8);
    EXPECT_EQ(eight.last(), "Browser console error in a.js:7 — e7");
}

using Runtime = StudioTest;

TEST_F(Runtime, AnswersAtOnceWithoutTheWebEngineOrAPage) {
    const QString d = root() + "/s";
    write_files(d, {{"index.html", "<script>console.error('x')</script>"}});
    for (bool web : {false, true}) {
        set_webengine_enabled(web);
        bool called = false;
        // Without index.html there is nothing to load, whatever the build.
        runtime_check(nullptr, root() + "/empty", [&](const std::optional<QStringList>& r) {
            called = true;
            EXPECT_TRUE(r && r->isEmpty());
        });
        EXPECT_TRUE(called);
    }
    set_webengine_enabled(false);
    bool called = false;
    runtime_check(nullptr, d, [&](const std::optional<QStringList>& r) {
        called = true;
        EXPECT_TRUE(r && r->isEmpty());
    });
    EXPECT_TRUE(called);
    set_webengine_enabled(true);
}
