#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <zip.h>

#include "calvast/export.h"
#include "studio_fixture.h"

using namespace calvast;
using namespace calvast::test;

namespace {

// Entry names and the compression of each, or nullopt when the archive does not open.
std::optional<std::map<QString, int>> entries(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) return std::nullopt;
    std::map<QString, int> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        out[QString::fromUtf8(st.name)] = st.comp_method;
    }
    zip_close(z);
    return out;
}

}  // namespace

using Export = StudioTest;

TEST_F(Export, ArchiveHoldsTheSiteFilesOnly) {
    const QString d = root() + "/site";
    write_files(d, {{"index.html", good_html().toUtf8()}, {".zuvo-site.json", "{}"}, {".zuvo-coder/state.json", "{}"},
                    {"assets/logo.png", "png"}, {"node_modules/a/b.js", "b"}, {".cache/keep.txt", "k"}});
    write_files(home().path(), {{"private/secret.txt", "secret"}});
    ASSERT_TRUE(QFile::link(home().file("private"), d + "/outside"));
    ASSERT_TRUE(QFile::link(home().file("private/secret.txt"), d + "/secret.txt"));
    const QString target = home().file("Desktop/site.zip");
    QDir().mkpath(home().file("Desktop"));
    write_files(home().path(), {{"Desktop/site.zip", "an older file"}});
    QString error;
    ASSERT_TRUE(export_site(d, target, &error)) << error.toStdString();
    const auto got = entries(target);
    ASSERT_TRUE(got.has_value());
    std::map<QString, int> want = {{"index.html", ZIP_CM_DEFLATE}, {"assets/logo.png", ZIP_CM_DEFLATE},
                                   {"node_modules/a/b.js", ZIP_CM_DEFLATE}, {".cache/keep.txt", ZIP_CM_DEFLATE}};
    EXPECT_EQ(*got, want);
    EXPECT_EQ(QDir(home().file("Desktop")).entryList(QDir::Files | QDir::Hidden), QStringList{"site.zip"});
}

TEST_F(Export, EmptyOrMissingFolderGivesAnEmptyArchive) {
    const QString target = home().file("gone.zip");
    ASSERT_TRUE(export_site(root() + "/none", target));
    const auto got = entries(target);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->empty());
}

TEST_F(Export, FailureLeavesWhatWasThere) {
    const QString d = root() + "/site";
    write_files(d, {{"index.html", "x"}});
    QString error;
    EXPECT_FALSE(export_site(d, home().file("no/such/dir/site.zip"), &error));
    EXPECT_FALSE(error.isEmpty());

    // The target is a folder: the rename fails and the folder and its content stay.
    write_files(home().path(), {{"Desktop/site.zip/inner.txt", "keep"}});
    error.clear();
    EXPECT_FALSE(export_site(d, home().file("Desktop/site.zip"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read_bytes(home().file("Desktop/site.zip/inner.txt")), "keep");
    EXPECT_EQ(QDir(home().file("Desktop")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"site.zip"});
}
