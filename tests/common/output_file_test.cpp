// Files the tools make: whole or not at all, under short part names, never over a file that
// appeared meanwhile, and a part left by a killed write taken over by the next one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zuvo/output_file.h"
#include "zuvo_test/file_limits.h"
#include "zuvo_test/temp_home.h"

using namespace zuvo;

namespace {

class OutputFiles : public test::HomeTest {
protected:
    QStringList entries() { return test::every_entry(home().path()); }
};

}  // namespace

TEST_F(OutputFiles, PartNamesAreShortAndTheLongestNameIsWritten) {
    for (const QString& name : {QStringLiteral("a"), test::name_of_bytes(200, ".xlsx"), test::name_of_bytes(255, ".xlsx"),
                                QString(300, QChar(0x0928))}) {  // न: three bytes each, cut on a character
        for (int slot : {0, OutputFile::PART_SLOTS - 1}) {
            const QString part = output_part_name(name, slot);
            EXPECT_TRUE(part.startsWith(".~")) << part.toStdString();
            EXPECT_LE(part.toUtf8().size(), 59) << part.toStdString();
            EXPECT_TRUE(QString::fromUtf8(part.toUtf8()) == part) << "whole characters only";
        }
    }
    EXPECT_NE(output_part_name(test::name_of_bytes(255, ".xlsx")), output_part_name(test::name_of_bytes(255, ".xlsm")));

    const QString longest = test::name_of_bytes(255, ".txt");
    ASSERT_EQ(longest.toUtf8().size(), 255);
    QString error;
    ASSERT_TRUE(write_output_file(home().file(longest), "first", &error)) << error.toStdString();
    ASSERT_TRUE(write_output_file(home().file(longest), "second", &error)) << error.toStdString();
    EXPECT_EQ(home().read(longest), QByteArray("second"));
    EXPECT_EQ(entries(), QStringList{longest}) << "no part left";
}

// Whatever stops a write (a full disk here; a library giving up or an exception alike drop
// the OutputFile unput) leaves the old bytes and no part.
TEST_F(OutputFiles, AFailedWriteKeepsTheOldFileAndLeavesNoPart) {
    home().write("report.pdf", "old bytes");
    QString error;
    bool ok;
    {
        test::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.ok());
        ok = write_output_file(home().file("report.pdf"), QByteArray(100, 'x'), &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.startsWith("[Errno 27] File too large: '")) << error.toStdString();
    EXPECT_EQ(home().read("report.pdf"), QByteArray("old bytes"));
    {
        OutputFile dropped(home().file("report.pdf"));
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("half"));
    }
    EXPECT_EQ(home().read("report.pdf"), QByteArray("old bytes"));
    EXPECT_EQ(entries(), QStringList{"report.pdf"});
    // A folder that is not there: the system's reason, nothing made.
    EXPECT_FALSE(write_output_file(home().file("gone/x.txt"), "x", &error));
    EXPECT_TRUE(error.startsWith("[Errno 2] No such file or directory: '")) << error.toStdString();
}

// Writers killed half way leave their parts; the next write of the name takes one over and
// removes the others, and a write of another name leaves them alone.
TEST_F(OutputFiles, APartLeftByAKilledWriteIsTakenOverByTheNextWriteOfThatName) {
    const QString path = home().file("merged.txt");
    home().write("merged.txt", "before");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile out(path), second(path);  // two writes at once: a part each
        if (out.open() && out.write(QByteArray(1000, 'h')) && second.open() && second.write("s")) (void)!::write(ready[1], "1", 1);
        ::pause();
        ::_exit(0);
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    const QString part = output_part_name("merged.txt"), part1 = output_part_name("merged.txt", 1);
    ASSERT_EQ(entries(), (QStringList{part1, part, "merged.txt"}));
    EXPECT_EQ(home().read("merged.txt"), QByteArray("before"));

    ASSERT_TRUE(write_output_file(home().file("other.txt"), "o"));
    EXPECT_TRUE(QFileInfo::exists(home().file(part))) << "another name's part stays";
    QString error;
    ASSERT_TRUE(write_output_file(path, "after", &error)) << error.toStdString();
    EXPECT_EQ(home().read("merged.txt"), QByteArray("after"));
    EXPECT_EQ(entries(), (QStringList{"merged.txt", "other.txt"}));
}

// Two writers of one name at once: the second is told, the first's file stands whole.
// Writers of the same name at once each write a part of their own: neither is refused or sees
// the other's bytes, the last one put in place stands, and with Keep the later one finds the
// name taken.
TEST_F(OutputFiles, WritersOfTheSameNameAtOnceEachWriteAPartOfTheirOwn) {
    OutputFile first(home().file("deck.pptx"));
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.write("one"));
    OutputFile second(home().file("deck.pptx"));
    ASSERT_TRUE(second.open()) << second.error().toStdString();
    EXPECT_NE(first.part_path(), second.part_path());
    ASSERT_TRUE(second.write("two"));
    EXPECT_EQ(second.commit(), OutputFile::Put::Done);
    EXPECT_EQ(home().read("deck.pptx"), QByteArray("two"));
    EXPECT_EQ(first.commit(), OutputFile::Put::Done);
    EXPECT_EQ(home().read("deck.pptx"), QByteArray("one"));
    EXPECT_EQ(entries(), QStringList{"deck.pptx"});

    OutputFile a(home().file("photo.jpg"), OutputFile::Existing::Keep), b(home().file("photo.jpg"), OutputFile::Existing::Keep);
    ASSERT_TRUE(a.open() && a.write("a") && b.open() && b.write("b"));
    EXPECT_EQ(a.commit(), OutputFile::Put::Done);
    EXPECT_EQ(b.commit(), OutputFile::Put::Exists);
    EXPECT_EQ(home().read("photo.jpg"), QByteArray("a"));
    ASSERT_TRUE(b.commit_free([this](int n) { return home().file(QStringLiteral("photo_%1.jpg").arg(n)); }, 2));
    EXPECT_EQ(home().read("photo_2.jpg"), QByteArray("b"));
}

// Keep: a file made under the chosen name while the new one was written is never replaced;
// the new one takes the next free name.
TEST_F(OutputFiles, KeepNeverReplacesAFileMadeMeanwhile) {
    auto name = [this](int n) { return home().file(n == 0 ? QStringLiteral("x.xlsx") : QStringLiteral("x (%1).xlsx").arg(n + 1)); };
    OutputFile out(name(0), OutputFile::Existing::Keep);
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write("new"));
    home().write("x.xlsx", "made meanwhile");
    EXPECT_EQ(out.commit(), OutputFile::Put::Exists);
    EXPECT_EQ(home().read("x.xlsx"), QByteArray("made meanwhile"));
    home().write("x (2).xlsx", "also there");
    ASSERT_TRUE(out.commit_free(name));
    EXPECT_EQ(out.path(), home().file("x (3).xlsx"));
    EXPECT_EQ(home().read("x (3).xlsx"), QByteArray("new"));
    EXPECT_EQ(home().read("x (2).xlsx"), QByteArray("also there"));
    EXPECT_EQ(entries(), (QStringList{"x (2).xlsx", "x (3).xlsx", "x.xlsx"}));
}

// A replaced file keeps its mode; a new one gets what the creation mask allows.
TEST_F(OutputFiles, ModesOfReplacedAndNewFiles) {
    home().write("notes.txt", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(home().file("notes.txt")).constData(), 0600), 0);
    ASSERT_TRUE(write_output_file(home().file("notes.txt"), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home().file("notes.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(write_output_file(home().file("fresh.txt"), "new"));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(home().file("fresh.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}
