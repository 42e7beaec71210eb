#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "sitekeeper/sitekeeper.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using sitekeeper::Sitekeeper;

namespace {

class Folders : public zuvo::test::HomeTest {
protected:
    QString root() { return home().file(QStringLiteral("Hexaloom/projects")); }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

}  // namespace

TEST_F(Folders, WriteFilesMakesTheLayoutAndLogsEachFile) {
    zuvo::test::LogCapture log;
    const Sitekeeper pm(root());
    const QString dir = pm.write_files(QStringLiteral("neon-chai"), {{"index.html", "<h1>Café</h1>\n"},
                                                                     {"css/style.css", "a{}"},
                                                                     {"js/script.js", "x()"},
                                                                     {"README.md", "# Neon\nline"}});
    EXPECT_EQ(dir, root() + QStringLiteral("/neon-chai"));
    for (const char* sub : {"css", "js", "assets"}) EXPECT_TRUE(QFileInfo(dir + "/" + sub).isDir()) << sub;
    EXPECT_TRUE(QDir(dir + "/assets").isEmpty());
    EXPECT_EQ(read(dir + "/index.html"), QByteArray("<h1>Caf\xc3\xa9</h1>\n"));
    EXPECT_EQ(read(dir + "/README.md"), QByteArray("# Neon\nline"));
    EXPECT_EQ(log.lines(), QStringList({"[Sitekeeper] Wrote: " + QDir::toNativeSeparators(dir + "/index.html"),
                                        "[Sitekeeper] Wrote: " + QDir::toNativeSeparators(dir + "/css/style.css"),
                                        "[Sitekeeper] Wrote: " + QDir::toNativeSeparators(dir + "/js/script.js"),
                                        "[Sitekeeper] Wrote: " + QDir::toNativeSeparators(dir + "/README.md")}));

    // Writing again replaces what is named and leaves the rest; new sub-folders are made.
    pm.write_files(QStringLiteral("neon-chai"), {{"index.html", "v2"}, {"img/deep/logo.svg", "<svg/>"}});
    EXPECT_EQ(read(dir + "/index.html"), QByteArray("v2"));
    EXPECT_EQ(read(dir + "/img/deep/logo.svg"), QByteArray("<svg/>"));
    EXPECT_EQ(read(dir + "/css/style.css"), QByteArray("a{}"));
}

TEST_F(Folders, ExistsOnlyWithIndexAndNothingMadeByLookingUp) {
    zuvo::test::LogCapture log;
    const Sitekeeper pm(root());
    const QString ghost = pm.get_project_dir(QStringLiteral("ghost"));
    EXPECT_EQ(ghost, root() + QStringLiteral("/ghost"));
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_FALSE(pm.project_exists(QStringLiteral("ghost")));
    EXPECT_TRUE(pm.list_all_files(QStringLiteral("ghost")).isEmpty());

    pm.write_files(QStringLiteral("bare"), {});
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(QFileInfo(root() + "/bare/assets").isDir());
    EXPECT_FALSE(pm.project_exists(QStringLiteral("bare")));
    EXPECT_TRUE(pm.list_all_files(QStringLiteral("bare")).isEmpty());
    pm.write_files(QStringLiteral("bare"), {{"index.html", "x"}});
    EXPECT_TRUE(pm.project_exists(QStringLiteral("bare")));
}

TEST_F(Folders, ListsEveryFileAsFullPaths) {
    const Sitekeeper pm(root());
    const QString dir = pm.write_files(QStringLiteral("site"), {{"index.html", "x"},
                                                                 {"css/style.css", "y"},
                                                                 {".well-known/security.txt", "z"},
                                                                 {"js/lib/a.js", "w"}});
    QStringList files = pm.list_all_files(QStringLiteral("site"));
    files.sort();
    EXPECT_EQ(files, QStringList({dir + "/.well-known/security.txt", dir + "/css/style.css", dir + "/index.html",
                                  dir + "/js/lib/a.js"}));
}

TEST_F(Folders, FailuresReachTheCaller) {
    const Sitekeeper pm(root());
    pm.create_project(QStringLiteral("site"));
    QDir().mkpath(root() + "/site/index.html");  // a folder where the page should go
    EXPECT_THROW(pm.write_files(QStringLiteral("site"), {{"index.html", "x"}}), std::runtime_error);
    home().write(QStringLiteral("blocked"), "a file, not a folder");
    EXPECT_THROW(Sitekeeper(home().file(QStringLiteral("blocked"))).create_project(QStringLiteral("x")), std::runtime_error);
}
