// Folder size, biggest, duplicate and recent files on fixture trees.
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "fixture.h"

namespace quenlo::test {
namespace {

class QuenloFinders : public QuickTest {
protected:
    // A file of `size` bytes, all `fill` (sparse when zero).
    void file(const QString& rel, qint64 size, char fill = 0) {
        const QString p = home().file(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (fill == 0) {
            ASSERT_TRUE(f.resize(size));
        } else {
            ASSERT_EQ(f.write(QByteArray(int(size), fill)), size);
        }
    }
    void stamp(const QString& rel, int y, int mo, int d, int h, int mi) {
        QFile f(home().file(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime), QFileDevice::FileModificationTime));
    }
};

TEST_F(QuenloFinders, MissingAndEmptyFolders) {
    EXPECT_EQ(ask("downloads ka size"), "Folder nahi mila.");
    EXPECT_EQ(ask("biggest files in downloads"), "Koi file nahi mili.");
    EXPECT_EQ(ask("recent files downloads"), "Koi file nahi mili.");
    EXPECT_EQ(ask("duplicate files downloads"), "✅ Downloads mein duplicate files nahi mili.");
    EXPECT_EQ(ask("size of nowhere"), "Folder nahi mila.");
    EXPECT_EQ(ask("largest files in nowhere"), "Folder nahi mila.");
    QDir().mkpath(home().file("Downloads"));
    EXPECT_EQ(ask("folder size downloads"), "📁 Downloads: 0 files, 0.0 MB");
}

TEST_F(QuenloFinders, FolderSizeUnits) {
    file("Music/a.bin", 600000000);
    file("Music/sub/b.bin", 400000000);
    file("Music/.hidden/c.bin", 5);
    EXPECT_EQ(ask("music ka folder size"), "📁 Music: 2 files, 1000.0 MB") << "exactly 10^9 bytes stay in MB";
    file("Music/one", 1);
    EXPECT_EQ(ask("music kitni jagah"), "📁 Music: 3 files, 1.00 GB");
}

TEST_F(QuenloFinders, BiggestFilesRoundAndOrder) {
    file("Downloads/a", 499999, 'a');
    file("Downloads/b", 500000, 'b');
    file("Downloads/sub/c", 1500000);
    file("Downloads/sub/d", 2500000);
    file("Downloads/sub/e", 2500000);
    file("Downloads/f", 10);
    file("Downloads/g", 1);
    EXPECT_EQ(ask("biggest files in downloads"),
              "🐘 Downloads ki sabse badi files:\n• 2 MB — e\n• 2 MB — d\n• 2 MB — c\n• 0 MB — b\n• 0 MB — a\n• 0 MB — f")
        << "equal sizes by path, greater first; six at most";
}

TEST_F(QuenloFinders, DuplicatesAreOnlyReported) {
    file("Documents/small1", 1024, 'x');
    file("Documents/small2", 1024, 'x');
    file("Documents/p1", 1025, 'y');
    file("Documents/sub/p2", 1025, 'y');
    file("Documents/q1", 2000, 'q');
    file("Documents/q2", 2000, 'r');
    for (const char* n : {"m1", "m2", "sub/m3", "sub/m4"}) file(QStringLiteral("Documents/") + n, 2000000, 'm');
    const QString reply = ask("duplicate files in documents");
    const QStringList lines = reply.split('\n');
    ASSERT_EQ(lines.size(), 3) << reply.toStdString();
    EXPECT_EQ(lines[0], "♻️ 2 duplicate group mile, ~6 MB waste (sirf report, kuch delete nahi kiya):");
    QStringList p = lines.filter("p1");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0], "• p1 = p2");
    QStringList m = lines.filter("m1");
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].count(" = "), 2) << "three names of the four";
    EXPECT_EQ(QFileInfo(home().file("Documents/sub/m4")).size(), 2000000) << "nothing is deleted";
}

TEST_F(QuenloFinders, DuplicateSizeLimits) {
    file("Videos/big1", 300000000);
    file("Videos/sub/big2", 300000000);
    file("Videos/huge1", 300000001);
    file("Videos/huge2", 300000001);
    EXPECT_EQ(ask("duplicate files videos"),
              "♻️ 1 duplicate group mile, ~300 MB waste (sirf report, kuch delete nahi kiya):\n• big1 = big2");
}

TEST_F(QuenloFinders, ManyGroupsShowSix) {
    for (int g = 0; g < 8; ++g)
        for (int c = 0; c < 2; ++c) file(QStringLiteral("Pictures/g%1_%2").arg(g).arg(c), 1000000 + g, char('a' + g));
    const QStringList lines = ask("duplicate files pictures").split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "♻️ 8 duplicate group mile, ~8 MB waste (sirf report, kuch delete nahi kiya):");
}

TEST_F(QuenloFinders, RecentFilesNewestFirst) {
    file("Desktop/old", 1, 'o');
    file("Desktop/new", 1, 'n');
    file("Desktop/sub/mid", 1, 'm');
    file("Desktop/sub/tie_a", 1, 'a');
    file("Desktop/sub/tie_b", 1, 'b');
    stamp("Desktop/old", 2019, 1, 2, 3, 4);
    stamp("Desktop/new", 2026, 3, 9, 22, 15);
    stamp("Desktop/sub/mid", 2025, 7, 4, 8, 30);
    stamp("Desktop/sub/tie_a", 2024, 12, 25, 0, 0);
    stamp("Desktop/sub/tie_b", 2024, 12, 25, 0, 0);
    EXPECT_EQ(ask("latest files on desktop"), "Folder nahi mila.") << "\"on\" is no place word: it is taken as the folder";
    EXPECT_EQ(ask("latest files in desktop"),
              "🕘 Desktop ki latest files:\n• 09 Mar 22:15 — new\n• 04 Jul 08:30 — mid\n• 25 Dec 00:00 — tie_b\n"
              "• 25 Dec 00:00 — tie_a\n• 02 Jan 03:04 — old");
}

TEST_F(QuenloFinders, FolderGivenByName) {
    file("work/x.bin", 2000000, 'x');
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(home().path());
    EXPECT_EQ(ask("biggest files in work"), "🐘 work ki sabse badi files:\n• 2 MB — x.bin");
    EXPECT_EQ(call("f_foldersize", G("folder", Opt("WORK"))), "📁 work: 1 files, 2.0 MB");
    QDir::setCurrent(cwd);
}

}  // namespace
}  // namespace quenlo::test
