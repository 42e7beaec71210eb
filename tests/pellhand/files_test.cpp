// Folder listings, size text, user folders and screenshots.
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

#include "fixture.h"
#include "zuvo_test/wait.h"

using namespace pellhand;
using pellhand_test::PellhandTest;

class Files : public PellhandTest {
protected:
    void touch(const QString& rel, const QByteArray& data, qint64 mtime) {
        home().write(rel, data);
        QFile f(home().file(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(mtime), QFileDevice::FileModificationTime));
    }
};

TEST_F(Files, ListDirPutsFoldersFirstAndHidesDotEntries) {
    touch(QStringLiteral("box/beta.txt"), "12345", 1700000000);
    touch(QStringLiteral("box/Alpha.md"), "", 1700000100);
    touch(QStringLiteral("box/.secret"), "x", 1700000000);
    QDir().mkpath(home().file(QStringLiteral("box/zeta")));
    QDir().mkpath(home().file(QStringLiteral("box/Music")));
    QDir().mkpath(home().file(QStringLiteral("box/.cache")));
    QFile::link(home().file(QStringLiteral("box/zeta")), home().file(QStringLiteral("box/link-to-zeta")));
    QFile::link(home().file(QStringLiteral("box/nowhere")), home().file(QStringLiteral("box/dangling")));

    const std::vector<DirEntry> rows = list_dir(home().file(QStringLiteral("box")));
    QStringList names;
    for (const DirEntry& e : rows) names << e.name;
    EXPECT_EQ(names, (QStringList{"link-to-zeta", "Music", "zeta", "Alpha.md", "beta.txt", "dangling"}));
    EXPECT_TRUE(rows[0].is_dir);
    EXPECT_EQ(rows[0].size, 0);
    const DirEntry& beta = rows[4];
    EXPECT_EQ(beta.path, home().file(QStringLiteral("box/beta.txt")));
    EXPECT_FALSE(beta.is_dir);
    EXPECT_EQ(beta.size, 5);
    EXPECT_DOUBLE_EQ(beta.mtime, 1700000000.0);
    EXPECT_DOUBLE_EQ(rows[3].mtime, 1700000100.0);
    EXPECT_EQ(rows[5].size, 0);

    EXPECT_TRUE(list_dir(home().file(QStringLiteral("box/Music"))).empty());
    EXPECT_THROW(list_dir(home().file(QStringLiteral("missing"))), std::runtime_error);
    EXPECT_THROW(list_dir(home().file(QStringLiteral("box/beta.txt"))), std::runtime_error);
    EXPECT_THROW(list_dir(QString()), std::runtime_error);
}

TEST(HumanSize, ShortTexts) {
    const std::vector<std::pair<qint64, const char*>> cases = {
        {-5, "0 B"},          {0, "0 B"},
        {1023, "1023 B"},     {1024, "1.0 KB"},
        {1536, "1.5 KB"},     {102400, "100 KB"},
        {1048575, "1.0 MB"},  {12897485, "12.3 MB"},
        {5368709120, "5.0 GB"}, {687194767360, "640 GB"},
        {1099511627776, "1.0 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(human_size(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(Files, UserDirsListTheFoldersThatExist) {
    auto labels = [] {
        QStringList out;
        for (const auto& d : user_dirs()) out << d.first;
        return out;
    };
    EXPECT_EQ(labels(), QStringList{"Home"});
    QDir().mkpath(home().file(QStringLiteral("Documents")));
    QDir().mkpath(home().file(QStringLiteral("Desktop")));
    QDir().mkpath(home().file(QStringLiteral("Videos")));
    EXPECT_EQ(labels(), (QStringList{"Home", "Desktop", "Documents", "Videos"}));
    EXPECT_EQ(user_dirs()[2].second, home().file(QStringLiteral("Documents")));
}

namespace {
// Something on the (offscreen) screen to capture: a red window covering it.
std::unique_ptr<QWidget> red_screen() {
    auto w = std::make_unique<QWidget>();
    w->setWindowFlags(Qt::FramelessWindowHint);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    w->setPalette(p);
    w->setGeometry(QGuiApplication::primaryScreen()->geometry());
    w->show();
    zuvo::test::wait_until([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
    QCoreApplication::processEvents();
    return w;
}
}  // namespace

TEST_F(Files, ScreenshotFailsHonestlyWhenNothingCanBeCaptured) {
    // The offscreen screen shows nothing without a window.
    const ActionResult shot = screenshot();
    EXPECT_FALSE(shot.ok);
    EXPECT_EQ(shot.message, QStringLiteral("Screenshot nahi le paya: screen nahi mili"));
    EXPECT_TRUE(list_screenshots(8).empty());
}

TEST_F(Files, ScreenshotsAreSavedAndListedNewestFirst) {
    EXPECT_EQ(SHOT_DIR(), home().file(QStringLiteral("Pictures/ZUVO Screenshots")));
    EXPECT_TRUE(list_screenshots(8).empty()) << "the folder does not exist yet";
    const auto window = red_screen();

    touch(QStringLiteral("Pictures/ZUVO Screenshots/old.png"), "x", 1700000000);
    touch(QStringLiteral("Pictures/ZUVO Screenshots/older.jpg"), "x", 1600000000);
    touch(QStringLiteral("Pictures/ZUVO Screenshots/notes.txt"), "x", 1800000000);

    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const ActionResult shot = screenshot();
    ASSERT_TRUE(shot.ok) << shot.message.toStdString();
    EXPECT_TRUE(shot.message.startsWith(SHOT_DIR() + QStringLiteral("/ZUVO_")));
    EXPECT_TRUE(shot.message.endsWith(QStringLiteral(".png")));
    const QImage saved(shot.message);
    EXPECT_EQ(saved.size(), QGuiApplication::primaryScreen()->geometry().size() *
                                QGuiApplication::primaryScreen()->devicePixelRatio());
    EXPECT_EQ(saved.pixelColor(saved.width() / 2, saved.height() / 2), QColor(255, 0, 0));

    // A second one in the same second gets a name of its own.
    const ActionResult again = screenshot();
    ASSERT_TRUE(again.ok);
    EXPECT_NE(again.message, shot.message);

    const std::vector<QString> listed = list_screenshots(8);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_TRUE(listed[0] == shot.message || listed[0] == again.message);
    EXPECT_EQ(listed[2], home().file(QStringLiteral("Pictures/ZUVO Screenshots/old.png")));
    EXPECT_EQ(listed[3], home().file(QStringLiteral("Pictures/ZUVO Screenshots/older.jpg")));
    EXPECT_EQ(list_screenshots(1).size(), 1u);
    EXPECT_TRUE(list_screenshots(0).empty());
}

TEST_F(Files, ScreenshotFromThePoolGrabsOnTheGuiThread) {
    const auto window = red_screen();
    std::atomic<bool> done{false};
    ActionResult result;
    submit([&] {
        result = screenshot();
        done = true;
    });
    ASSERT_TRUE(zuvo::test::wait_until([&] { return done.load(); }));
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(result.message));
}
