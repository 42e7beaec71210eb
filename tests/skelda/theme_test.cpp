#include <QApplication>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include "skelda/style.h"
#include "skelda/theme.h"

using namespace skelda;

TEST(Palette, KeysInOrderWithQtReadableColours) {
    const QStringList keys = {"bg", "bg_side", "panel", "panel2", "line", "line_red", "red", "red_deep",
                              "red_soft", "text", "muted", "dim", "green", "cyan", "blue"};
    QStringList got;
    for (const auto& kv : T.items()) got << kv.first;
    EXPECT_EQ(got, keys);
    EXPECT_EQ(T["red"], "#FF2E43");
    EXPECT_EQ(T["line"], "rgba(255,255,255,0.08)");
    EXPECT_THROW(T["nope"], std::out_of_range);
    // Every colour is either six-digit hex or rgba() with a fractional alpha, never #RRGGBBAA.
    for (const auto& kv : T.items()) {
        const QString& c = *kv.second;
        EXPECT_TRUE((c.startsWith('#') && c.size() == 7) || c.startsWith("rgba(")) << c.toStdString();
    }
}

TEST(Font, SizesRoundHalfToEvenWithFloorNine) {
    struct Case { double weight, size; int px, wt; };
    const Case cases[] = {
        {600, 13, 12, 600}, {700, 25, 24, 700}, {700, 75, 70, 700}, {500, 8, 9, 500},  {500, 0, 9, 500},
        {500, -4, 9, 500},  {600.9, 14.0, 13, 600}, {400, 11, 10, 400}, {400, 26, 24, 400}, {400, 40, 38, 400},
        {400, 16, 15, 400}, {800, 30, 28, 800}, {400, 10, 9, 400},
    };
    for (const Case& c : cases) {
        const QString expect = QString("font-family:'Poppins','Segoe UI',Arial,sans-serif;font-size:%1px;font-weight:%2;")
                                   .arg(c.px)
                                   .arg(c.wt);
        EXPECT_EQ(F(c.weight, c.size), expect) << c.weight << " " << c.size;
    }
    const QString f = F(500, 12);
    EXPECT_EQ(f.count(' '), 1);
    EXPECT_TRUE(f.endsWith(';'));
    EXPECT_TRUE(FONT.contains("Segoe UI Variable"));
    EXPECT_FALSE(f.contains("Variable"));
    EXPECT_EQ(F(500, std::nan("")), F(500, 0));  // a size that is not a number writes the floor
}

TEST(Assets, AbsoluteAndShipsFontsAndPictures) {
    EXPECT_TRUE(QFileInfo(ASSETS).isAbsolute());
    EXPECT_TRUE(HAS_SYSINFO);  // /proc is there on Linux
    EXPECT_TRUE(QFileInfo(ASSETS + "/fonts/Poppins_400Regular.ttf").exists());
    EXPECT_TRUE(QFileInfo(ASSETS + "/fonts/OFL.txt").exists());
    EXPECT_TRUE(QFileInfo(ASSETS + "/zuvo_logo.png").exists());
    EXPECT_TRUE(QFileInfo(girl_file()).exists());
}

// The folder is ovix_modules/assets beside the library that holds the kit, wherever that is
// loaded from; the build puts its copy there.
TEST(Assets, BesideTheKitLibraryOnly) {
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&girl_file), &info) && info.dli_fname);
    void* kit = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(kit) << "the kit is not in a shared library";
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(kit, RTLD_DI_LINKMAP, &map), 0);
    const QString lib = QFileInfo(QString::fromLocal8Bit(map->l_name)).canonicalFilePath();
    dlclose(kit);
    ASSERT_FALSE(lib.isEmpty());
    EXPECT_EQ(ASSETS, QFileInfo(lib).absolutePath() + "/ovix_modules/assets");
    EXPECT_TRUE(QFileInfo(ASSETS + "/fonts").isDir());
}

// No variable and no other folder stands in for it: a program started with one reads the same.
TEST(Assets, AnEnvironmentFolderIsNotLookedAt) {
    if (qEnvironmentVariableIsSet("ZUVO_ASSETS_DIR")) GTEST_SKIP() << "run by its parent";
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.path() + "/fonts"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZUVO_ASSETS_DIR", other.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Assets.BesideTheKitLibraryOnly"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// The avatar and the logo scaled as the painters scaled the whole picture read as a pixmap, kept
// per height, also when read ahead on a thread of their own; null without a file.
TEST(Assets, ScaledPictureIsTheWholeOneScaledAndKeptPerHeight) {
    struct Case {
        QString file;
        int h;
        bool ahead;
    };
    for (const Case& c : {Case{girl_file(), 600, false}, Case{girl_file(), 437, true}, Case{logo_file(), 54, true},
                          Case{logo_file(), 40, false}}) {
        const QPixmap whole(c.file);
        ASSERT_FALSE(whole.isNull()) << c.file.toStdString();
        if (c.ahead) read_picture_ahead(c.file);
        const QPixmap a = scaled_picture(c.file, c.h);
        EXPECT_EQ(a.toImage(), whole.scaledToHeight(c.h, Qt::SmoothTransformation).toImage()) << c.h;
        EXPECT_EQ(scaled_picture(c.file, c.h).cacheKey(), a.cacheKey()) << c.h;
    }
    EXPECT_TRUE(scaled_picture(ASSETS + "/no-such-picture.png", 600).isNull());
}

namespace {
bool image_format_plugin_loaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && QByteArray(info->dlpi_name).contains("/imageformats/")) *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}
}  // namespace

// The avatar and the logo are PNG files read by Qt's own reader: reading them, ahead or not,
// loads none of the system's image format plugins (which guessing the format would load, each
// asked whether it reads PNG).
TEST(Assets, ScaledPicturesLoadNoImageFormatPlugin) {
    if (image_format_plugin_loaded()) GTEST_SKIP() << "an image format plugin was loaded before this test";
    read_picture_ahead(logo_file());
    EXPECT_FALSE(scaled_picture(logo_file(), 54).isNull());
    EXPECT_FALSE(scaled_picture(girl_file(), 437).isNull());
    EXPECT_FALSE(image_format_plugin_loaded());
}

TEST(Fonts, LoadOnceAndRegisterPoppins) {
    const std::vector<int> first = load_fonts();
    ASSERT_EQ(first.size(), 5u);
    for (int id : first) EXPECT_GE(id, 0);
    EXPECT_TRUE(QFontDatabase().families().contains("Poppins"));
    EXPECT_TRUE(load_fonts().empty());
}

TEST(Fonts, ListsTtfCaseInsensitivelyAndSkipsSubfoldersAndOthers) {
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir().mkpath(d + "/sub");
    QFile::copy(ASSETS + "/fonts/Poppins_500Medium.ttf", d + "/B.ttf");
    QFile::copy(ASSETS + "/fonts/Poppins_600SemiBold.ttf", d + "/a.TTF");
    QFile::copy(ASSETS + "/fonts/Poppins_700Bold.ttf", d + "/c.otf");
    QFile::copy(ASSETS + "/fonts/Poppins_700Bold.ttf", d + "/sub/d.ttf");
    {
        QFile bad(d + "/e.ttf");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a font");
    }
    const QStringList files = _ttf_files(d);
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0].endsWith("/a.TTF"));
    EXPECT_TRUE(files[1].endsWith("/B.ttf"));
    EXPECT_TRUE(files[2].endsWith("/e.ttf"));
    const std::vector<int> ids = _register_fonts_in(d);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_GE(ids[0], 0);
    EXPECT_GE(ids[1], 0);
    EXPECT_EQ(ids[2], -1);  // the damaged file keeps its place
    EXPECT_TRUE(_register_fonts_in(d + "/missing").empty());
}
