// File operations with their mends, the trash, and the folder listing text.
#include <QDateTime>
#include <QUrl>

#include <sys/stat.h>

#include "fixture.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;

class Files : public OfficeTest {};

QDateTime mtime(const QString& p) { return QFileInfo(p).lastModified(); }

void set_old_times(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1500000000);
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    ASSERT_TRUE(f.setFileTime(t.addSecs(60), QFileDevice::FileAccessTime));
}

TEST_F(Files, CopyKeepsTimesAndModeAndNeverReplacesWithoutOverwrite) {
    const QString src = write(work("notes.txt"), "hello");
    set_old_times(src);
    ::chmod(QFile::encodeName(src).constData(), 0444);
    QDir().mkpath(work("Backup"));
    EXPECT_EQ(text("file_copy", {{"source", "notes.txt"}, {"destination", zuvo::u8(work("Backup"))}}),
              "✅ File copy ho gayi:\n  From: " + src + "\n  To:   " + work("Backup/notes.txt"));
    EXPECT_EQ(mtime(work("Backup/notes.txt")), mtime(src));
    EXPECT_FALSE(QFileInfo(work("Backup/notes.txt")).permissions() & QFileDevice::WriteOwner) << "read-only kept";

    // overwrite false never replaces a file; true does.
    write(work("other.txt"), "keep me");
    EXPECT_TRUE(text("file_copy", {{"source", "notes.txt"}, {"destination", "other.txt"}, {"overwrite", false}}).startsWith("❌ Error: "));
    EXPECT_EQ(read(work("other.txt")), QByteArray("keep me"));
    EXPECT_TRUE(text("file_copy", {{"source", "notes.txt"}, {"destination", "other.txt"}}).startsWith("✅ File copy ho gayi:"));
    EXPECT_EQ(read(work("other.txt")), QByteArray("hello"));

    // A new path: missing folders are made. Empty destination and source.
    EXPECT_TRUE(text("file_copy", {{"source", "notes.txt"}, {"destination", "D/2025/notes.txt"}}).startsWith("✅"));
    EXPECT_EQ(read(work("D/2025/notes.txt")), QByteArray("hello"));
    EXPECT_TRUE(text("file_copy", {{"source", "notes.txt"}, {"destination", ""}}).startsWith("❌ Error: "));
    EXPECT_EQ(text("file_copy", {{"source", ""}, {"destination", "x"}}), QStringLiteral("❌ Source nahi mila: "));
    EXPECT_TRUE(text("file_copy", {{"source", "notes.txt"}, {"destination", "notes.txt"}}).startsWith("❌ Error: ")) << "onto itself";
}

TEST_F(Files, DestinationFoundBeyondTheWorkingFolderCountsOnlyAsAFolder) {
    write(work("a.txt"), "new");
    write(home().file("Desktop/report.txt"), "desktop file");
    QDir().mkpath(home().file("Downloads/inbox"));
    EXPECT_TRUE(text("file_copy", {{"source", "a.txt"}, {"destination", "report.txt"}}).startsWith("✅"));
    EXPECT_EQ(read(home().file("Desktop/report.txt")), QByteArray("desktop file"));
    EXPECT_EQ(read(work("report.txt")), QByteArray("new"));
    EXPECT_TRUE(text("file_move", {{"source", "a.txt"}, {"destination", "inbox"}}).contains(home().file("Downloads/inbox/a.txt")));
}

TEST_F(Files, FolderCopyMergesOnlyWithOverwrite) {
    write(work("A/one.txt"), "1");
    write(work("A/sub/two.txt"), "2");
    QDir().mkpath(work("B"));
    EXPECT_EQ(text("file_copy", {{"source", "A"}, {"destination", "B"}}), "✅ Folder copy ho gaya: " + work("B/A"));
    write(work("B/A/extra.txt"), "x");
    write(work("A/one.txt"), "1 again");
    EXPECT_EQ(text("file_copy", {{"source", "A"}, {"destination", "B"}}), "✅ Folder copy ho gaya: " + work("B/A"));
    EXPECT_EQ(read(work("B/A/one.txt")), QByteArray("1 again"));
    EXPECT_TRUE(QFile::exists(work("B/A/extra.txt")));
    write(work("A/three.txt"), "3");
    EXPECT_TRUE(text("file_copy", {{"source", "A"}, {"destination", "B"}, {"overwrite", false}}).startsWith("❌ Error: "));
    EXPECT_FALSE(QFile::exists(work("B/A/three.txt")));
}

TEST_F(Files, MoveRefusesANameAlreadyThereAndMakesNewFolders) {
    write(work("f.txt"), "moving");
    write(work("box/f.txt"), "resident");
    EXPECT_TRUE(text("file_move", {{"source", "f.txt"}, {"destination", "box"}}).startsWith("❌ Error: "));
    EXPECT_EQ(read(work("f.txt")), QByteArray("moving"));
    EXPECT_EQ(text("file_move", {{"source", "f.txt"}, {"destination", "new/place/g.txt"}}),
              "✅ Move ho gaya:\n  From: " + work("f.txt") + "\n  To:   new/place/g.txt");
    EXPECT_EQ(read(work("new/place/g.txt")), QByteArray("moving"));
    EXPECT_FALSE(QFile::exists(work("f.txt")));
    write(work("tree/x.txt"), "x");
    EXPECT_TRUE(text("file_move", {{"source", "tree"}, {"destination", "tree/inner"}}).startsWith("❌ Error: "));
}

TEST_F(Files, DeleteUsesTheTrashOrFailsAndDeletesForGoodOnlyWhenAsked) {
    write(work("t.txt"), "t");
    EXPECT_EQ(text("file_delete", {{"path", "t.txt"}}), "✅ Recycle Bin mein bheja: " + work("t.txt"));
    EXPECT_TRUE(QFile::exists(home().file(".fake-trash/t.txt")));
    EXPECT_FALSE(QFile::exists(work("t.txt")));

    write(work("u.txt"), "u");
    trash.refuse = true;
    EXPECT_TRUE(text("file_delete", {{"path", "u.txt"}}).startsWith("❌ Error: "));
    EXPECT_TRUE(QFile::exists(work("u.txt")));
    facilities.trash = false;
    reload();
    EXPECT_TRUE(text("file_delete", {{"path", "u.txt"}, {"to_recycle", 1}}).startsWith("❌ Error: "));
    EXPECT_TRUE(QFile::exists(work("u.txt"))) << "a recycle request never deletes for good";

    EXPECT_EQ(text("file_delete", {{"path", "u.txt"}, {"to_recycle", false}}), "✅ File delete ho gayi: " + work("u.txt"));
    write(work("dir/in/deep.txt"), "d");
    EXPECT_EQ(text("file_delete", {{"path", "dir"}, {"to_recycle", false}}), "✅ Folder delete ho gaya: " + work("dir"));
    EXPECT_FALSE(QFileInfo::exists(work("dir")));
    EXPECT_EQ(text("file_delete", {{"path", "nowhere"}}), QStringLiteral("❌ File nahi mili: nowhere"));
}

TEST_F(Files, RenameTakesAPlainNameOnly) {
    write(work("report.docx"), "r");
    write(work("taken.txt"), "t");
    EXPECT_EQ(text("file_rename", {{"path", "report.docx"}, {"new_name", "summary"}}), QStringLiteral("✅ Rename ho gaya: report.docx → summary"));
    EXPECT_TRUE(QFile::exists(work("summary")));
    EXPECT_TRUE(text("file_rename", {{"path", "summary"}, {"new_name", "taken.txt"}}).startsWith("❌ Error: "));
    EXPECT_EQ(read(work("taken.txt")), QByteArray("t"));
    for (const char* bad : {"../up", "sub/x", "/tmp/abs", ".", "..", ""}) {
        EXPECT_TRUE(text("file_rename", {{"path", "summary"}, {"new_name", bad}}).startsWith("❌ Error: ")) << bad;
        EXPECT_TRUE(QFile::exists(work("summary"))) << bad;
    }
    EXPECT_EQ(text("file_rename", {{"path", "none"}, {"new_name", "x"}}), QStringLiteral("❌ File nahi mili: none"));
}

class Folder : public OfficeTest {};

TEST_F(Folder, ListingText) {
    const QString d = work("list");
    write(d + "/Banana", QByteArray(0, 'x'));
    write(d + "/apple", QByteArray(1024, 'x'));
    write(d + "/Cherry", QByteArray(1025, 'x'));
    write(d + "/Report.PDF", QByteArray(1536, 'x'));
    write(d + "/photo.JPG", "j");
    write(d + "/photo.jpeg", "j");
    write(d + "/archive.tar.gz", "g");
    write(d + "/.env", "e");
    QDir().mkpath(d + "/Docs");
    QDir().mkpath(d + "/.git");
    const QString want = "📁 " + d + "\n   1 folders, 7 files\n\n  📂 Docs/\n"
                         "  📄 Banana  (0 B)\n  📄 Cherry  (1.0 KB)\n  📕 Report.PDF  (1.5 KB)\n  📄 apple  (1024 B)\n"
                         "  📄 archive.tar.gz  (1 B)\n  🖼 photo.JPG  (1 B)\n  📄 photo.jpeg  (1 B)";
    EXPECT_EQ(text("folder_read", {{"folder_path", zuvo::u8(d)}}), want);
    const QString hidden = text("folder_read", {{"folder_path", zuvo::u8(d)}, {"show_hidden", true}});
    EXPECT_TRUE(hidden.contains("\n  📄 .env  (1 B)")) << hidden.toStdString();
    EXPECT_TRUE(hidden.contains("   2 folders, 8 files\n")) << hidden.toStdString();
    EXPECT_EQ(text("folder_read", {{"folder_path", zuvo::u8(d)}, {"file_type", "pdf"}}),
              "📁 " + d + "\n   0 folders, 1 files\n\n  📕 Report.PDF  (1.5 KB)");
}

TEST_F(Folder, LimitsEmptyMissingAndFallbacks) {
    const QString d = work("many");
    for (int i = 0; i < 25; ++i) QDir().mkpath(d + QString("/f%1").arg(i, 2, 10, QChar('0')));
    for (int i = 0; i < 40; ++i) write(d + QString("/file%1.txt").arg(i, 2, 10, QChar('0')), "x");
    const QStringList lines = text("folder_read", {{"folder_path", zuvo::u8(d)}}).split('\n');
    ASSERT_EQ(lines.size(), 3 + 20 + 30 + 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("  ... aur 5 folders"));
    EXPECT_EQ(lines.last(), QStringLiteral("  ... aur 10 files"));

    QDir().mkpath(work("empty"));
    EXPECT_EQ(text("folder_read", {{"folder_path", zuvo::u8(work("empty"))}}), "📁 " + work("empty") + "\n   0 folders, 0 files\n");
    // A name found nowhere lists the working folder; a vanished active folder is reported.
    EXPECT_TRUE(text("folder_read", {{"folder_path", "no-such-folder"}}).startsWith("📁 " + QDir::currentPath() + "\n"));
    quorvane::location_set("active_folder", "/gone/away");
    EXPECT_EQ(text("folder_read"), QStringLiteral("❌ Folder nahi mila: /gone/away"));
    write(work("plain.txt"), "x");
    EXPECT_TRUE(call("folder_read", {{"folder_path", "plain.txt"}}).failed) << "a file fails the call";
}

}  // namespace
