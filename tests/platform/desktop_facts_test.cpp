// Process program files and open files from /proc, and the freedesktop home trash.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "zuvo/office_automation.h"
#include "zuvo/system_query.h"
#include "zuvo/trash.h"
#include "zuvo_test/fake_office_automation.h"
#include "zuvo_test/fake_system_query.h"

namespace {

using namespace zuvo::platform;

TEST(ProcessFacts, ProgramFileAndOpenFilesOfThisProcess) {
    LinuxSystemQuery q;
    const qint64 me = QCoreApplication::applicationPid();
    EXPECT_EQ(q.process_exe(me), QFile::symLinkTarget("/proc/self/exe"));
    QTemporaryDir dir;
    QFile held(dir.filePath("Budget.xlsx"));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    const auto files = q.open_files(me);
    EXPECT_NE(std::find(files.begin(), files.end(), QFileInfo(held.fileName()).canonicalFilePath()), files.end());
    for (const QString& f : files) EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    EXPECT_THROW(q.process_exe(0), SystemQueryError);
    EXPECT_THROW(q.open_files(999999999), SystemQueryError);

    FakeSystemQuery fake;
    fake.exes[7] = "/usr/bin/soffice";
    EXPECT_EQ(fake.process_exe(7), "/usr/bin/soffice");
    EXPECT_THROW(fake.process_exe(8), SystemQueryError);
    fake.failing.insert("open_files");
    EXPECT_THROW(fake.open_files(7), SystemQueryError);
}

TEST(HomeTrash, MakesItsFoldersAndKeepsBothItemsOfOneName) {
    QTemporaryDir root;
    HomeTrash t(root.filePath("fresh/.local/share"));
    ASSERT_TRUE(t.available());
    auto put = [&](const QByteArray& data) {
        QFile f(root.filePath("doc.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        return t.move_to_trash(f.fileName());
    };
    ASSERT_TRUE(put("first").ok);
    ASSERT_TRUE(put("second").ok);
    const QString dir = root.filePath("fresh/.local/share/Trash");
    QFile a(dir + "/files/doc.txt"), b(dir + "/files/doc.2.txt"), info(dir + "/info/doc.2.txt.trashinfo");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && info.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "first");
    EXPECT_EQ(b.readAll(), "second");
    const QByteArray text = info.readAll();
    EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(root.filePath("doc.txt"), "/") + "\nDeletionDate="))
        << text.toStdString();
    EXPECT_FALSE(QFile::exists(root.filePath("doc.txt")));
    EXPECT_FALSE(QFile::exists(root.filePath("files")));
    const TrashOutcome gone = t.move_to_trash(root.filePath("gone.txt"));
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(gone.error.isEmpty());
}

TEST(OfficeAutomation, AbsentHereAndScriptedByTheFake) {
    EXPECT_FALSE(office_automation().available());
    EXPECT_TRUE(office_automation().shell_window_locations().isEmpty());
    FakeOfficeAutomation fake;
    fake.locations = QStringList{"file:///C:/My%20Files"};
    set_office_automation(&fake);
    EXPECT_EQ(office_automation().shell_window_locations(), fake.locations);
    set_office_automation(nullptr);
    EXPECT_FALSE(office_automation().available());
}

}  // namespace
