// File search over a temporary HOME and drive letters mapped to folders.
#include <QDateTime>
#include <QFileInfo>

#include "fixture.h"
#include "zuvo_test/fake_drives.h"

namespace pelloway::test {
namespace {

using Search = PellowayTest;

QStringList search_names(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QFileInfo(p).fileName();
    return out;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

void set_time(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST_F(Search, TypeFiltersMatchBothWaysAndFallBackToTheWordAsExtension) {
    for (const char* n : {"a.pdf", "b.docx", "c.odt", "d.xlsx", "e.jpg", "f.exe", "g.svg", "h", "I.PDF", "j.", "k.docs"})
        file(QStringLiteral("Documents/") + n);
    const auto p = make();
    const struct {
        const char* type;
        QStringList found;
    } cases[] = {
        {"pdf", {"I.PDF", "a.pdf"}},
        {"  .PDF ", {"I.PDF", "a.pdf"}},
        {"photos", {"e.jpg"}},                                  // "photo" occurs inside it
        {"doc", {"I.PDF", "a.pdf", "b.docx", "d.xlsx"}},        // it occurs inside "document"
        {"word document", {"I.PDF", "a.pdf", "b.docx", "c.odt", "d.xlsx"}},
        {"exe", {"f.exe"}},                                     // not sendable, asked for by name
        {"docs", {"k.docs"}},
        {"", {"I.PDF", "a.pdf", "b.docx", "c.odt", "d.xlsx", "e.jpg", "g.svg"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(search_names(p->_find_files("", "Documents", c.type))), c.found) << "type '" << c.type << "'";
}

TEST_F(Search, NameFragmentsMatchTheBareNameInAnyCase) {
    file("Documents/Annual Report 2023.docx");
    file("Documents/old_report.pdf");
    file("Documents/report.pdf");
    file("Documents/reports/summary.pdf");
    const auto p = make();
    EXPECT_EQ(sorted(search_names(p->_find_files(" REPORT "))), QStringList({"Annual Report 2023.docx", "old_report.pdf", "report.pdf"}));
    EXPECT_EQ(sorted(search_names(p->_find_files("report.pdf"))), QStringList({"old_report.pdf", "report.pdf"}));
}

TEST_F(Search, RootsForEachKindOfFolderInput) {
    for (const char* f : {"Desktop", "Documents", "Downloads", "Pictures", "OneDrive/Documents", "OneDrive/Downloads",
                          "OneDrive - Personal/Downloads", "OneDrive - Business/Downloads"})
        folder(f);
    const QString user = QFileInfo(home().path()).fileName();
    const QString c = drive('C'), d = drive('D');
    QDir().mkpath(c + "/Users/" + user + "/Projects");
    for (const char* f : {"Projects", "MyProjects2", "Other"}) QDir().mkpath(d + "/" + f);
    const QString h = home().path();
    const auto p = make();
    const struct {
        QString folder;
        QStringList roots;
    } cases[] = {
        {"", {h + "/Desktop", h + "/Documents", h + "/Downloads", h + "/Pictures", h + "/OneDrive",
              h + "/OneDrive - Personal", h + "/OneDrive - Business", h, d, c}},
        {"D drive", {d}},
        {"d", {d}},
        {"D:", {d}},
        {"d:/", {d}},
        {" c drive ", {c}},
        {h + "/Desktop", {h + "/Desktop"}},
        {"Downloads", {h + "/Downloads", h + "/OneDrive/Downloads", h + "/OneDrive - Personal/Downloads"}},
        {"my downloads", {h + "/Downloads", h + "/OneDrive/Downloads", h + "/OneDrive - Personal/Downloads"}},
        {"photos", {h + "/Pictures"}},
        {"onedrive documents", {h + "/Documents", h + "/OneDrive/Documents", h + "/OneDrive", h + "/OneDrive - Personal",
                                h + "/OneDrive - Business"}},
        // A one-letter word whose drive is missing matches every folder word holding the letter.
        {"m", {h + "/Documents", h + "/OneDrive/Documents"}},
        // Drive scan: the folder at each root, under Users/<user>, and top-level names holding it.
        {"Projects", {c + "/Users/" + user + "/Projects", d + "/Projects", d + "/MyProjects2", d + "/Projects"}},
        {"x drive", {h}},
    };
    for (const auto& c : cases) EXPECT_EQ(p->_get_search_roots(c.folder), c.roots) << "folder '" << c.folder.toStdString() << "'";
}

TEST_F(Search, WithoutDrivesTheDefaultRootsEndAtHome) {
    folder("Music");
    const auto p = make();
    EXPECT_TRUE(p->_get_all_drives().empty());
    EXPECT_EQ(p->_get_search_roots(), QStringList({home().path() + "/Music", home().path()}));
    EXPECT_EQ(p->_get_search_roots("Projects"), QStringList({home().path()}));
}

TEST_F(Search, DrivesAreTheLettersThatExistAndCanBeListed) {
    drive('E');
    drive('C');
    drives.map('F', drives_dir.path() + "/missing");
    drives.map('G', put(drives_dir.path() + "/not_a_folder"));  // there, but no listing
    const auto p = make();
    QStringList texts, paths;
    for (const Drive& d : p->_get_all_drives()) texts << d.text, paths << d.path;
    EXPECT_EQ(texts, QStringList({"C:\\", "E:\\"}));
    EXPECT_EQ(paths, QStringList({drives_dir.path() + "/drive_C", drives_dir.path() + "/drive_E"}));
}

TEST_F(Search, PrunedFoldersHiddenFilesAndLinksAreNeverWalked) {
    for (const char* f : {"Documents/.hidden/a.pdf", "Documents/AppData/b.pdf", "Documents/NODE_MODULES/c.pdf",
                          "Documents/.d.pdf", "Documents/ok/e.pdf", "Documents/Program Files (x86)/g.pdf",
                          "Documents/ok/$Recycle.Bin/h.pdf"})
        file(f);
    const QString outside = put(drives_dir.path() + "/elsewhere/f.pdf");
    QFile::link(QFileInfo(outside).absolutePath(), home().file("Documents/link"));
    const auto p = make();
    EXPECT_EQ(search_names(p->_find_files("", "Documents")), QStringList({"e.pdf"}));
}

TEST_F(Search, TheWalkStopsAtAHundredAndReturnsTwentyOrTheNewest) {
    // Names sort in walk order; the newest file overall lies past the hundredth.
    for (int i = 0; i < 150; ++i) file(QStringLiteral("Documents/f%1.pdf").arg(i, 3, 10, QLatin1Char('0')), 10, 1000 + i);
    file("Documents/f050.pdf", 10, 5);
    file("Documents/f120.pdf", 10, 1);
    const auto p = make();
    const QStringList twenty = p->_find_files("", "Documents", "pdf");
    ASSERT_EQ(twenty.size(), 20);
    EXPECT_EQ(search_names(twenty).mid(0, 3), QStringList({"f050.pdf", "f000.pdf", "f001.pdf"}));
    EXPECT_EQ(search_names(p->_find_files("", "Documents", "pdf", true)), QStringList({"f050.pdf"}));

    const QString reply = p->find_file("", "Documents", "pdf");
    EXPECT_TRUE(reply.startsWith("📁 20 file(s) mili:\n\n  1. f050.pdf (0KB, ")) << reply.toStdString();
    EXPECT_EQ(reply.count("📍"), 10);
    EXPECT_TRUE(reply.endsWith("\n     📍 " + twenty[9] + "\n\n  ...aur 10 files")) << reply.toStdString();
    EXPECT_TRUE(p->find_file("", "Documents", "pdf", true).startsWith("📁 1 file(s) mili:\n\n  1. f050.pdf"));
}

TEST_F(Search, NewestFirstWithTiesInTheOrderFound) {
    const QString x = file("Desktop/x.pdf", 10, 0);
    const QString y = file("Documents/y.pdf", 10, 0);
    const QString z = file("Downloads/z.pdf", 10, 100);
    const QString w = file("Desktop/w.pdf", 10, 50);
    const QString v = file("v.pdf", 10, 0);  // in HOME itself, walked after the standard folders
    const auto p = make();
    // The Desktop files are listed once, although HOME holds them too.
    EXPECT_EQ(p->_find_files(), QStringList({x, y, v, w, z}));
}

TEST_F(Search, FindFileListsSizesAndDates) {
    const struct {
        const char* name;
        qint64 bytes;
        const char* size;
    } files[] = {
        {"empty.pdf", 0, "0KB"},           {"half.pdf", 1536, "2KB"},        {"tie.pdf", 2560, "2KB"},
        {"under.pdf", 1048575, "1024KB"},  {"one.pdf", 1048576, "1.0MB"},    {"even.pdf", 1310720, "1.2MB"},
        {"up.pdf", 1835008, "1.8MB"},
    };
    QString expected = "📁 7 file(s) mili:\n";
    int hour = 20;
    for (const auto& f : files) {
        const QString path = file(QStringLiteral("Documents/") + f.name, f.bytes);
        set_time(path, QDateTime(QDate(2025, 3, 7), QTime(hour--, 0)));
        expected += QStringLiteral("\n  %1. %2 (%3, 07-03-2025)\n     📍 %4").arg(20 - hour).arg(f.name, f.size, path);
    }
    const auto p = make();
    EXPECT_EQ(p->find_file("", "Documents"), expected);
}

TEST_F(Search, FindFileSaysWhatWasLookedForAndWhichDrivesExist) {
    drive('D');
    drive('C');
    const auto p = make();
    EXPECT_EQ(p->find_file(), "❌ File nahi mili: koi bhi\n   Searched drives: C:\\, D:\\\n   Sahi naam ya folder batao");
    EXPECT_EQ(p->find_file("report ", "Downloads", "pdf"),
              "❌ File nahi mili: 'report ', folder 'Downloads', type 'pdf'\n   Searched drives: C:\\, D:\\\n"
              "   Sahi naam ya folder batao");
    zuvo::platform::FakeDrives none;
    zuvo::platform::set_drives(&none);
    EXPECT_EQ(p->find_file("x"), "❌ File nahi mili: 'x'\n   Searched drives: \n   Sahi naam ya folder batao");
    zuvo::platform::set_drives(&drives);
}

}  // namespace
}  // namespace pelloway::test
