#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "calvast/store.h"
#include "studio_fixture.h"
#include "zuvo/user_data.h"
#include "zuvo_test/log_capture.h"

using namespace calvast;
using namespace calvast::test;

namespace {

struct UtcZone {
    UtcZone() {
        qputenv("TZ", "UTC");
        tzset();
    }
} utc_zone;

QStringList store_names(const QStringList& paths, const QString& base) {
    QStringList out;
    for (const QString& p : paths) out << QDir(base).relativeFilePath(p);
    return out;
}

}  // namespace

using Store = StudioTest;

TEST(StoreSlug, Table) {
    const struct {
        const char* brief;
        const char* slug;
    } cases[] = {
        {"A dark futuristic landing page for an AI robotics start-up with a hero, three features and a pricing table",
         "a-dark-futuristic-landing"},
        {"A bold fitness gym website with class timetable, trainers and membership plans", "a-bold-fitness-gym-website"},
        {"", "site"},
        {"   \t ", "site"},
        {"\xe0\xa4\xae\xe0\xa5\x87\xe0\xa4\xb0\xe0\xa5\x80 \xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\x95\xe0\xa4\xbe\xe0\xa4\xa8", "site"},
        {"Caf\xc3\xa9 cr\xc3\xa8me", "caf-cr-me"},
        {"--Hello__World--", "hello-world"},
    };
    for (const auto& c : cases) EXPECT_EQ(_slug(QString::fromUtf8(c.brief)), c.slug) << c.brief;
}

TEST_F(Store, NewProjectFolderAndRecordBytes) {
    clock_.step = 0.5;
    const QString brief = QString::fromUtf8("Caf\xc3\xa9 \xf0\x9f\x98\x80 \"site\"\\ with a\ttab");
    const QString d = new_project_dir(brief);
    EXPECT_EQ(d, root() + "/caf-site-with-a-tab-1215-001512");
    EXPECT_TRUE(QFileInfo(d).isDir());
    EXPECT_EQ(read_bytes(d + "/.zuvo-site.json"),
              QByteArray("{\"prompt\": \"Caf\\u00e9 \\ud83d\\ude00 \\\"site\\\"\\\\ with a\\ttab\", "
                         "\"created\": 1765757712.25, \"updated\": 1765757712.75, \"edits\": []}"));

    // Same brief in the same second: the folder is reused and the record replaced.
    clock_.now = 1765757712.5;
    clock_.step = 0;
    EXPECT_EQ(new_project_dir(brief), d);
    EXPECT_TRUE(read_bytes(d + "/.zuvo-site.json").contains("\"created\": 1765757712.5,"));

    // Whole seconds keep their fraction; long briefs are cut to 600 characters.
    clock_.now = 1765757800.0;
    const QString d2 = new_project_dir(QString(1000, 'x'));
    EXPECT_EQ(read_bytes(d2 + "/.zuvo-site.json"),
              "{\"prompt\": \"" + QByteArray(600, 'x') + "\", \"created\": 1765757800.0, \"updated\": 1765757800.0, \"edits\": []}");
}

// The sites are the user's own: in the user's data folder, owner-only; a "Projects/Studio"
// beside the program from an older build, owned by this user, is moved in once, whole.
TEST_F(Store, TheRootIsTheUsersOwnAndAnOldOneBesideTheProgramMovesIn) {
    set_studio_dir(QString());
    const QString program = home().file("program");
    set_program_dir(program);
    const QString old = program + "/Projects/Studio";
    write_files(old + "/old-site-0101-101010", {{".zuvo-site.json", "{\"prompt\": \"old one\", \"updated\": 5.0}"},
                                                {"index.html", "<title>Old</title>"},
                                                {"css/style.css", "p{}"}});
    zuvo::test::LogCapture log;
    const QString want = zuvo::user_data_dir() + "/Studio";
    ASSERT_EQ(studio_dir(), want);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(log.contains(QStringLiteral("[STUDIO] moved %1 to %2").arg(old, want)))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(read_bytes(want + "/old-site-0101-101010/css/style.css"), "p{}");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(want).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(list_projects().size(), 1u);
    EXPECT_EQ(list_projects()[0].title, "Old");
    const QString d = new_project_dir("A new site");
    EXPECT_TRUE(d.startsWith(want + "/a-new-site-")) << d.toStdString();
    EXPECT_TRUE(QDir(program + "/Projects").isEmpty());

    // Once per process: asking again moves nothing and keeps the user's sites whole.
    write_files(old + "/again", {{"index.html", "x"}});
    EXPECT_EQ(studio_dir(), want);
    EXPECT_TRUE(QFileInfo::exists(old + "/again/index.html"));
    EXPECT_EQ(list_projects().size(), 2u);

    // Another user of the same installation has a studio of their own.
    zuvo::test::TempHome other;
    EXPECT_NE(studio_dir(), want);
    EXPECT_TRUE(studio_dir().startsWith(zuvo::user_data_dir()));
}

TEST_F(Store, AFolderWithNothingButItsRecordIsRemovedOnlyThen) {
    const QString empty = new_project_dir("nothing came");
    QDir().mkpath(empty + "/.zuvo-coder");
    const QString one = new_project_dir("one file came");
    write_files(one, {{"index.html", "<p>"}});
    write_files(home().file("elsewhere"), {{".zuvo-site.json", "{}"}});
    EXPECT_FALSE(remove_if_empty(one));
    EXPECT_FALSE(remove_if_empty(home().file("elsewhere")));  // not a project folder of the studio
    EXPECT_FALSE(remove_if_empty(root() + "/never-made"));
    EXPECT_TRUE(remove_if_empty(empty));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(one + "/index.html"));
    EXPECT_TRUE(QFileInfo::exists(home().file("elsewhere/.zuvo-site.json")));
}

TEST_F(Store, NewProjectFailsWhenRootCannotBeMade) {
    write_files(home().path(), {{"blocked", "a file"}});
    set_studio_dir(home().file("blocked/Studio"));
    EXPECT_THROW(new_project_dir("x"), std::runtime_error);
}

TEST_F(Store, TouchKeepsMembersAndAppendsEdits) {
    const QString d = root() + "/p";
    write_files(d, {{".zuvo-site.json", "{\"prompt\": \"old\", \"updated\": 5, \"extra\": {\"k\": 1}, \"edits\": [\"a\"]}"}});
    clock_.now = 1765757900.5;
    touch_meta(d, QString(500, 'e'));
    EXPECT_EQ(read_bytes(d + "/.zuvo-site.json"),
              "{\"prompt\": \"old\", \"updated\": 1765757900.5, \"extra\": {\"k\": 1}, \"edits\": [\"a\", \"" +
                  QByteArray(300, 'e') + "\"]}");
    touch_meta(d, "");  // only the time
    EXPECT_TRUE(read_bytes(d + "/.zuvo-site.json").endsWith("\"" + QByteArray(300, 'e') + "\"]}"));

    // No `updated` yet: it goes to the end. No `edits`: added when a request comes.
    write_files(d, {{".zuvo-site.json", "{\"prompt\": \"p\"}"}});
    touch_meta(d, "blue");
    EXPECT_EQ(read_bytes(d + "/.zuvo-site.json"),
              QByteArray("{\"prompt\": \"p\", \"updated\": 1765757900.5, \"edits\": [\"blue\"]}"));
}

TEST_F(Store, TouchStartsAfreshOnBadRecordsAndNeverCreatesFolders) {
    const QString d = root() + "/p";
    clock_.now = 1765757900.5;
    for (const QByteArray& bad : {QByteArray("[1, 2]"), QByteArray("{\"prompt\": \"caf\xe9\"}"), QByteArray("{oops")}) {
        write_files(d, {{".zuvo-site.json", bad}});
        touch_meta(d, "make it red");
        EXPECT_EQ(read_bytes(d + "/.zuvo-site.json"),
                  QByteArray("{\"prompt\": \"\", \"created\": 1765757900.5, \"edits\": [\"make it red\"], \"updated\": 1765757900.5}"))
            << bad.constData();
    }
    touch_meta(root() + "/gone", "x");
    EXPECT_FALSE(QFileInfo::exists(root() + "/gone"));
}

TEST_F(Store, ListingOrderTitlesAndCounts) {
    EXPECT_TRUE(list_projects().empty());  // no root yet
    write_files(root() + "/a", {{".zuvo-site.json", "{\"prompt\": \"first brief\", \"updated\": 100.0}"},
                                {"index.html", "<html><TITLE>\n  Bean &amp;\n There </title></html>"},
                                {"style.css", "x"},
                                {"script.js", "x"},
                                {".zuvo-coder/state", "x"}});
    write_files(root() + "/b", {{".zuvo-site.json", "{\"prompt\": \"second\", \"updated\": 300.0}"}});
    write_files(root() + "/c", {{".zuvo-site.json", "[\"not an object\"]"}, {"index.html", "<p>no title</p>"}});
    write_files(root(), {{"loose.txt", "files in the root are not projects"}});
    const auto rows = list_projects();
    ASSERT_EQ(rows.size(), 3u);
    // c has no usable record: the folder's own time, which is now, so it comes first.
    EXPECT_EQ(QFileInfo(rows[0].dir).fileName(), "c");
    EXPECT_EQ(rows[0].title, "c");
    EXPECT_EQ(rows[0].brief, "");
    EXPECT_EQ(rows[0].files, 1);
    EXPECT_EQ(rows[1].title, "b");
    EXPECT_EQ(rows[1].mtime, 300.0);
    EXPECT_EQ(rows[1].files, 0);
    EXPECT_EQ(rows[2].title, "Bean &amp; There");
    EXPECT_EQ(rows[2].brief, "first brief");
    EXPECT_EQ(rows[2].files, 3);

    for (int i = 0; i < 61; ++i)
        write_files(root() + QString("/n%1").arg(i),
                    {{".zuvo-site.json", QString("{\"updated\": %1.5}").arg(1000 + i).toUtf8()}});
    const auto many = list_projects();
    ASSERT_EQ(many.size(), 60u);
    EXPECT_EQ(QFileInfo(many[1].dir).fileName(), "n60");
    EXPECT_EQ(QFileInfo(many[59].dir).fileName(), "n2");
}

TEST_F(Store, ProjectFilesOrderFilterAndLimit) {
    const QString d = root() + "/p";
    write_files(d, {{"script.js", ""}, {"README.md", ""}, {"style.css", ""}, {"index.html", ""},
                    {"assets/a.svg", ""}, {"about.html", ""}, {".zuvo-site.json", ""}, {"data.JSON", ""},
                    {"LICENSE", ""}, {"photo.png", ""}, {".vscode/settings.json", ""},
                    {".zuvo-coder/plan.md", ""}, {"node_modules/x/i.js", ""}, {"my_node_modules.txt", ""}});
    EXPECT_EQ(store_names(project_files(d), d),
              QStringList({"index.html", "style.css", "script.js", "README.md", "assets/a.svg", "about.html",
                           "data.JSON", ".vscode/settings.json"}));

    const QString many = root() + "/many";
    for (int i = 0; i < 30; ++i) write_files(many, {{QString("f%1.txt").arg(i, 2, 10, QChar('0')), ""}});
    const QStringList got = project_files(many);
    ASSERT_EQ(got.size(), 24);
    EXPECT_TRUE(got.last().endsWith("f23.txt"));
    EXPECT_TRUE(project_files(root() + "/none").isEmpty());
}

TEST_F(Store, LinksOutOfTheProjectAreNeverFollowed) {
    const QString outside = home().file("private");
    write_files(outside, {{"secret.txt", "keep me"}, {"index.html", "<title>Private</title>"}});
    const QString d = root() + "/p";
    write_files(d, {{"index.html", "x"}});
    ASSERT_TRUE(QFile::link(outside, d + "/linked"));
    ASSERT_TRUE(QFile::link(outside + "/secret.txt", d + "/notes.txt"));
    ASSERT_TRUE(QFile::link(outside, root() + "/elsewhere"));

    EXPECT_EQ(store_names(project_files(d), d), QStringList({"index.html"}));
    const auto rows = list_projects();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].files, 1);

    EXPECT_FALSE(remove_project(root() + "/elsewhere"));  // a link, not a project
    EXPECT_FALSE(remove_project(outside));                // not under the studio root
    EXPECT_TRUE(remove_project(d));
    EXPECT_FALSE(QFileInfo::exists(d));
    EXPECT_EQ(read_bytes(outside + "/secret.txt"), "keep me");
    EXPECT_TRUE(QFileInfo::exists(root() + "/elsewhere"));
}

TEST_F(Store, ReadDecodesLossilyAndCuts) {
    write_files(home().path(), {{"latin.txt", "caf\xe9\r\nna\xefve\rend"}, {"long.txt", QByteArray(9000, 'a')}});
    EXPECT_EQ(_read(home().file("latin.txt")), QString::fromUtf8("caf\xef\xbf\xbd\nna\xef\xbf\xbdve\nend"));
    EXPECT_EQ(_read(home().file("long.txt"), 8000).size(), 8000);
    EXPECT_EQ(_read(home().file("missing.txt")), "");
    EXPECT_EQ(_read(home().path()), "");
}

TEST_F(Store, AgoTable) {
    const struct {
        double back;
        const char* text;
    } cases[] = {{59, "just now"}, {60, "1 min ago"}, {3599, "59 min ago"}, {3600, "1 h ago"},
                 {86399, "23 h ago"}, {86400, "1 d ago"}, {-300, "just now"}};
    for (const auto& c : cases) EXPECT_EQ(ago(clock_.now - c.back), c.text) << c.back;
    // A record can hold any number: far from now is still an age, and far ahead is now.
    EXPECT_EQ(ago(-1e300), "694444444444 d ago");
    EXPECT_EQ(ago(1e300), "just now");
}

TEST_F(Store, SiteRowText) {
    ProjectEntry e;
    e.title = "Bean There";
    e.brief = QString(70, 'b');
    e.mtime = clock_.now - 120;
    e.files = 1;
    EXPECT_EQ(site_row_text(e), "Bean There\n" + QString(60, 'b') + "\n2 min ago · 1 files");
    e.brief = "two\nlines";
    EXPECT_EQ(site_row_text(e).count('\n'), 3);
}
