#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "calvast/site_check.h"
#include "studio_fixture.h"

using namespace calvast;
using namespace calvast::test;

namespace {

const QByteArray GOOD_JS = "document.getElementById('hero').classList.add('on');\n";

class Check : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        d_ = root() + "/site";
        QDir().mkpath(d_);
    }
    // A node stand-in: a shell script with the given body.
    QString fake_node(const QByteArray& body) {
        const QString p = home().file("bin/node-" + QString::number(++n_));
        write_files(home().path(), {{"bin/node-" + QString::number(n_), "#!/bin/sh\n" + body}});
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    }
    QString d_;
    int n_ = 0;
};

}  // namespace

TEST_F(Check, MissingPageIsTheOnlyIssue) {
    write_files(d_, {{"style.css", "a{"}, {"script.js", "(("}});
    EXPECT_EQ(static_check(d_), QStringList{"index.html bana hi nahi — create karo."});
    EXPECT_EQ(static_check(root() + "/none"), QStringList{"index.html bana hi nahi — create karo."});
}

TEST_F(Check, GoodSiteHasNoIssues) {
    write_files(d_, {{"index.html", good_html().toUtf8()}, {"style.css", good_css()}, {"script.js", GOOD_JS}});
    EXPECT_EQ(static_check(d_), QStringList());
}

TEST_F(Check, HeadAndContentChecks) {
    const QString text399(399, 'w'), text400(400, 'w');
    const struct {
        QString html;
        QStringList issues;
    } cases[] = {
        {"<!DOCTYPE HTML><TITLE>t</TITLE><meta name='viewport'><style>x</style>" + text400, {}},
        {"<!doctype  html><title lang=en>t</title><meta name=viewport><style></style>" + text400,
         {"index.html: <!DOCTYPE html> missing", "index.html: <title> missing",
          "index.html: <meta name=\"viewport\"> missing (not responsive)"}},
        {"<!doctype html><title>t</title><meta name=\"viewport\"><style></style>" + text399.left(398),
         {"index.html: bahut kam content — sections adhoore lag rahe hain"}},
        {"<!doctype html><title></title><meta name=\"viewport\"><style></style>" + text399,
         {"index.html: bahut kam content — sections adhoore lag rahe hain"}},
    };
    for (const auto& c : cases) {
        write_files(d_, {{"index.html", c.html.toUtf8()}});
        EXPECT_EQ(static_check(d_), c.issues) << c.html.left(80).toStdString();
    }
}

TEST_F(Check, LinksAndStylesheetPresence) {
    const QString head = "<!doctype html><title>t</title><meta name=\"viewport\">" + QString(400, 'w');
    write_files(d_, {{"css/a.css", good_css()}});
    const struct {
        QString links;
        QStringList issues;
    } cases[] = {
        {"<link rel=stylesheet href=\"https://cdn.example/x.css\"><script src='//cdn.example/g.js'></script>"
         "<script src=\"data:x.js\"></script>",
         {"index.html: koi stylesheet link nahi hai (style.css link karo)"}},
        {"<link rel=stylesheet href=\"css/a.css?v=.css\"><link rel=stylesheet href=\"HTTPS:x.css\">"
         "<script src=\"app.js\"></script>",
         {"index.html links 'HTTPS:x.css' but that file does not exist",
          "index.html links 'app.js' but that file does not exist"}},
        {"<link rel=stylesheet href=\"gone.css\"><link rel=stylesheet href=\"gone.css\">",
         {"index.html links 'gone.css' but that file does not exist",
          "index.html links 'gone.css' but that file does not exist"}},
        {"<link rel=stylesheet href=\"https://cdn.example/x.css\"><style>b{}</style>", {}},
    };
    for (const auto& c : cases) {
        write_files(d_, {{"index.html", (head + c.links).toUtf8()}});
        EXPECT_EQ(static_check(d_), c.issues) << c.links.toStdString();
    }
}

TEST_F(Check, ScriptLookupsAgainstIdsAndClasses) {
    write_files(d_, {{"index.html", good_html("<div data-id=\"cart\"></div><p class=\"card  big\"></p>").toUtf8()},
                     {"style.css", good_css()},
                     {"a.js", "getElementById('nope');getElementById(\"nope\");getElementById( 'cart' );"
                              "querySelector('#hero');querySelectorAll('.big');querySelector('.hero .dark');"
                              "querySelector('#ghost');querySelectorAll('.missing');"},
                     {"b.js", "document.getElementById('nope')"},
                     {"script.js", GOOD_JS},
                     {"sub/c.js", "getElementById('deep')"}});
    EXPECT_EQ(static_check(d_),
              QStringList({"a.js uses getElementById('nope') but index.html has no id=\"nope\"",
                           "a.js queries '#ghost' but no such id in index.html",
                           "a.js queries '.missing' but no such class in index.html",
                           "b.js uses getElementById('nope') but index.html has no id=\"nope\""}));
}

TEST_F(Check, StylesheetsAndTheCap) {
    write_files(d_, {{"index.html", good_html().toUtf8()}, {"script.js", GOOD_JS},
                     {"style.css", good_css()}, {"a.css", "a{{color:red}"},
                     {"b.css", QByteArray(300, '/')}, {"c.css", "  " + QByteArray(299, '/') + "\n"}});
    EXPECT_EQ(static_check(d_), QStringList({"a.css: unbalanced { } braces (CSS broken)",
                                             "a.css: almost empty — styling incomplete",
                                             "c.css: almost empty — styling incomplete"}));

    // More than 12 problems: the stylesheet texts are the first to go.
    QString html = "<p>";
    for (int i = 0; i < 11; ++i) html += QString("<script src=\"m%1.js\"></script>").arg(i);
    write_files(d_, {{"index.html", html.toUtf8()}});
    const QStringList got = static_check(d_);
    ASSERT_EQ(got.size(), 12);
    EXPECT_EQ(got[0], "index.html: <!DOCTYPE html> missing");
    EXPECT_EQ(got[11], "index.html links 'm7.js' but that file does not exist");
}

TEST_F(Check, SyntaxWithRealNode) {
    write_files(d_, {{"index.html", good_html().toUtf8()}, {"style.css", good_css()},
                     {"script.js", "function (\n"}, {"ok.js", "let a = 1;\n"}});
    const QStringList got = static_check(d_);
    ASSERT_EQ(got.size(), 1) << got.join("\n").toStdString();
    EXPECT_TRUE(got[0].startsWith("script.js: JavaScript syntax error — ")) << got[0].toStdString();
    EXPECT_TRUE(got[0].contains("script.js:1 | function (")) << got[0].toStdString();
    EXPECT_EQ(got[0].count(" | "), 2);
}

TEST_F(Check, SyntaxStepWithoutNodeOrWhenItFails) {
    write_files(d_, {{"index.html", good_html().toUtf8()}, {"style.css", good_css()},
                     {"script.js", "getElementById('nope') (("}});
    const QString rest = "script.js uses getElementById('nope') but index.html has no id=\"nope\"";

    set_node_program(home().file("no/such/node"));
    EXPECT_EQ(static_check(d_), QStringList{rest});

    set_node_program(fake_node("echo '  first ' >&2; echo >&2; echo '   ' >&2; echo second >&2; echo third >&2; echo fourth >&2; exit 3\n"));
    EXPECT_EQ(static_check(d_), QStringList({"script.js: JavaScript syntax error —   first  | second | third", rest}));

    set_node_program(fake_node("exit 1\n"));
    EXPECT_EQ(static_check(d_), QStringList({"script.js: JavaScript syntax error — ", rest}));

    set_node_program(fake_node("[ \"$1\" = --check ] && [ -f \"$2\" ] && exit 0; exit 9\n"));
    EXPECT_EQ(static_check(d_), QStringList{rest});

    set_node_timeout_ms(200);
    set_node_program(fake_node("exec sleep 5\n"));
    EXPECT_EQ(static_check(d_), QStringList{rest});
}
