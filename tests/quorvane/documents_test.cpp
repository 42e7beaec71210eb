// Merging texts, PDFs and workbooks; reading PDFs made with libharu.
#include <QDateTime>
#include <QRegularExpression>

#include <hpdf.h>
#include <xlsxwriter.h>

#include "fixture.h"
#include "zuvo_test/file_limits.h"
#include "zuvo_test/maps.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;

void hpdf_error(HPDF_STATUS, HPDF_STATUS, void*) {}

// A PDF with one page per text (an empty text leaves a page without text).
void make_pdf(const QString& path, const QStringList& pages, const char* title = nullptr, const char* author = nullptr,
              const char* subject = nullptr) {
    HPDF_Doc pdf = HPDF_New(hpdf_error, nullptr);
    ASSERT_TRUE(pdf);
    HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", nullptr);
    if (title) HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, title);
    if (author) HPDF_SetInfoAttr(pdf, HPDF_INFO_AUTHOR, author);
    if (subject) HPDF_SetInfoAttr(pdf, HPDF_INFO_SUBJECT, subject);
    for (const QString& text : pages) {
        HPDF_Page page = HPDF_AddPage(pdf);
        if (text.isEmpty()) continue;
        HPDF_Page_SetFontAndSize(page, font, 8);
        HPDF_Page_BeginText(page);
        HPDF_Page_MoveTextPos(page, 20, 800);
        int row = 0;
        for (const QString& line : text.split('\n')) {
            HPDF_Page_ShowText(page, line.toLatin1().constData());
            HPDF_Page_MoveTextPos(page, 0, -10);
            if (++row > 70) break;
        }
        HPDF_Page_EndText(page);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(HPDF_SaveToFile(pdf, QFile::encodeName(path).constData()), HPDF_OK);
    HPDF_Free(pdf);
}

QStringList numbered(const char* word, int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QString("%1 %2").arg(word).arg(i);
    return out;
}

class Merge : public OfficeTest {};

TEST_F(Merge, TextBytesWithWindowsLineBreaks) {
    write(work("a.txt"), "one\ntwo");
    write(work("b.txt"), QByteArray("x\r\ny\rz\xff!", 8));
    QDir().mkpath(work("folder"));
    EXPECT_EQ(text("file_merge", {{"files", {"a.txt", "folder", "b.txt"}}, {"output_path", "out.txt"}}),
              QStringLiteral("✅ 3 files merge ho gayi: out.txt"));
    const QByteArray rule(50, '=');
    const QByteArray want = "\r\n" + rule + "\r\na.txt\r\n" + rule + "\r\none\r\ntwo" + "\r\n" + rule + "\r\nfolder\r\n" + rule + "\r\n" +
                            "\r\n" + rule + "\r\nb.txt\r\n" + rule + "\r\nx\r\ny\r\nz!";
    EXPECT_EQ(read(work("out.txt")).toHex().toStdString(), want.toHex().toStdString());
    // The output may be one of the inputs: every input is read first.
    EXPECT_TRUE(text("file_merge", {{"files", {"a.txt", "b.txt"}}, {"output_path", "a.txt"}}).startsWith("✅ 2 files"));
    EXPECT_TRUE(read(work("a.txt")).contains("one\r\ntwo"));

    EXPECT_EQ(text("file_merge", {{"files", {"a.txt", "nope.txt"}}, {"output_path", "x.txt"}, {"merge_type", "bogus"}}),
              QStringLiteral("❌ Files nahi mili: nope.txt"));
    EXPECT_FALSE(QFile::exists(work("x.txt")));
    EXPECT_EQ(text("file_merge", {{"files", Json::array()}, {"output_path", "empty.txt"}}), QStringLiteral("✅ 0 files merge ho gayi: empty.txt"));
    EXPECT_EQ(read(work("empty.txt")), QByteArray());
}

TEST_F(Merge, PdfPagesCountedByPdfinfo) {
    make_pdf(work("report.PDF"), numbered("report", 2));
    write(work("notes.docx"), "not a pdf");
    make_pdf(work("plan.pdf"), numbered("plan", 3));
    EXPECT_EQ(text("file_merge", {{"files", {"report.PDF", "notes.docx", "plan.pdf"}}, {"output_path", "all.pdf"}, {"merge_type", "pdf"}}),
              QStringLiteral("✅ 2 PDFs merge ho gayi: all.pdf"));
    const QString info = QString::fromUtf8(run("pdfinfo", {work("all.pdf")}));
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+5\\n"))) << info.toStdString();
    write(work("broken.pdf"), "%PDF-1.4 garbage");
    EXPECT_TRUE(text("file_merge", {{"files", {"broken.pdf"}}, {"output_path", "b.pdf"}, {"merge_type", "pdf"}}).startsWith("❌ Error: "));
}

// A workbook with a title cell, a number, a formula and a truth value on each sheet.
void make_book(const QString& path, const std::vector<std::pair<const char*, double>>& sheets) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    for (const auto& [title, n] : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, title);
        worksheet_write_string(ws, 0, 0, title, nullptr);
        worksheet_write_number(ws, 1, 1, n, nullptr);
        worksheet_write_formula_num(ws, 2, 1, "=B2*2", nullptr, n * 2);
        worksheet_write_boolean(ws, 3, 2, 1, nullptr);
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// The sheet titles and first cells openpyxl reads, one line per sheet ("" when it cannot).
QString openpyxl_sheets(const QString& path) {
    QProcess pr;
    pr.start("/usr/bin/python3", {"-c",
                                  "import openpyxl, sys\n"
                                  "wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))  # also a name without .xlsx\n"
                                  "for ws in wb.worksheets:\n"
                                  "    print(ws.title, ws['A1'].value, ws['B2'].value)\n",
                                  path});
    pr.waitForFinished(60000);
    return pr.exitCode() == 0 ? QString::fromUtf8(pr.readAllStandardOutput()) : QString();
}

TEST_F(Merge, ExcelSheetsReadByOpenpyxl) {
    auto book = [&](const QString& name, const std::vector<std::pair<const char*, double>>& sheets) { make_book(work(name), sheets); };
    book("Sales.xlsx", {{"Jan", 10}, {"Feb", 20}});
    book("Costs.xlsx", {{"Sheet1", 5}});
    book("Quarterly Sales Report 2024.xlsx", {{"Summary", 1}});
    EXPECT_EQ(text("file_merge", {{"files", {"Sales.xlsx", "Costs.xlsx", "Quarterly Sales Report 2024.xlsx"}}, {"output_path", "m.xlsx"},
                                  {"merge_type", "excel"}}),
              QStringLiteral("✅ 3 Excel files merge ho gayi: m.xlsx"));
    const QByteArray out = run("/usr/bin/python3", {"-c",
                                           "import openpyxl, sys\n"
                                           "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                           "for ws in wb.worksheets:\n"
                                           "    print(ws.title, ws['A1'].value, ws['B2'].value, ws['B3'].value, ws['C4'].value)\n",
                                           work("m.xlsx")});
    EXPECT_EQ(QString::fromUtf8(out),
              QStringLiteral("Sales_Jan Jan 10 20 True\nSales_Feb Feb 20 40 True\nCosts_Sheet1 Sheet1 5 10 True\n"
                             "Quarterly Sales Report 2024_Sum Summary 1 2 True\n"));
    write(work("fake.xlsx"), "not a zip");
    EXPECT_TRUE(text("file_merge", {{"files", {"fake.xlsx"}}, {"output_path", "n.xlsx"}, {"merge_type", "excel"}}).startsWith("❌ Error: "));
}

// A merge that fails half way (a sheet title taken twice, a damaged PDF) answers the error and
// leaves the file that stood under the output's name byte for byte, and no part beside it.
TEST_F(Merge, AFailedMergeKeepsTheFileThatWasThere) {
    make_book(work("jan.xlsx"), {{"Jan", 1}});
    make_book(work("other/jan.xlsx"), {{"Jan", 2}});
    make_book(work("keep.xlsx"), {{"Keep", 7}});
    const QByteArray book = read(work("keep.xlsx"));
    const QString answer = text("file_merge", {{"files", {"jan.xlsx", "other/jan.xlsx"}}, {"output_path", "keep.xlsx"}, {"merge_type", "excel"}});
    EXPECT_TRUE(answer.startsWith("❌ Error: ")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("jan_Jan")) << answer.toStdString();
    EXPECT_EQ(read(work("keep.xlsx")), book);
    EXPECT_EQ(openpyxl_sheets(work("keep.xlsx")), "Keep Keep 7\n");

    make_pdf(work("keep.pdf"), numbered("kept", 2));
    const QByteArray pdf = read(work("keep.pdf"));
    make_pdf(work("good.pdf"), numbered("good", 1));
    write(work("broken.pdf"), "%PDF-1.4 garbage");
    EXPECT_TRUE(text("file_merge", {{"files", {"good.pdf", "broken.pdf"}}, {"output_path", "keep.pdf"}, {"merge_type", "pdf"}})
                    .startsWith("❌ Error: "));
    EXPECT_EQ(read(work("keep.pdf")), pdf);
    EXPECT_TRUE(QString::fromUtf8(run("pdfinfo", {work("keep.pdf")})).contains(QRegularExpression("Pages:\\s+2\\n")));
    EXPECT_EQ(zuvo::test::every_entry(work()), (QStringList{"broken.pdf", "good.pdf", "jan.xlsx", "keep.pdf", "keep.xlsx", "other"}));
}

// An output whose name says another kind than the merge makes is refused, naming both, before
// anything is written; a name of the merge's own kind, or one that names no kind, is written.
TEST_F(Merge, AnOutputNamedAsAnotherKindIsRefusedBeforeAnythingIsWritten) {
    write(work("a.txt"), "alpha");
    make_pdf(work("p.pdf"), numbered("page", 1));
    make_book(work("b.xlsx"), {{"S", 1}});
    struct Case {
        const char* type;  // nullptr: the default, "text"
        const char* output;
        const char* says;  // nullptr: written
    };
    const std::vector<Case> cases = {
        {nullptr, "out.xlsx", "❌ output_path 'out.xlsx' Excel workbook ka naam hai, par merge_type 'text' text file banata hai — "
                              "kuch nahi likha. merge_type 'excel' do, ya naam .txt se khatam karo"},
        {nullptr, "out.PDF", "❌ output_path 'out.PDF' PDF ka naam hai, par merge_type 'text' text file banata hai — kuch nahi likha. "
                             "merge_type 'pdf' do, ya naam .txt se khatam karo"},
        {"text", "out.docx", "❌ output_path 'out.docx' Word document ka naam hai, par merge_type 'text' text file banata hai — "
                             "kuch nahi likha. Naam .txt se khatam karo"},
        {"pdf", "out.txt", "❌ output_path 'out.txt' .txt ka naam hai, par merge_type 'pdf' PDF banata hai — kuch nahi likha. "
                           "Naam .pdf se khatam karo"},
        {"pdf", "out.xlsx", "❌ output_path 'out.xlsx' Excel workbook ka naam hai, par merge_type 'pdf' PDF banata hai — kuch nahi "
                            "likha. merge_type 'excel' do, ya naam .pdf se khatam karo"},
        {"excel", "out.pdf", "❌ output_path 'out.pdf' PDF ka naam hai, par merge_type 'excel' Excel workbook (.xlsx) banata hai — "
                             "kuch nahi likha. merge_type 'pdf' do, ya naam .xlsx se khatam karo"},
        {"excel", "out.xls", "❌ output_path 'out.xls' spreadsheet ka naam hai, par merge_type 'excel' Excel workbook (.xlsx) banata "
                             "hai — kuch nahi likha. Naam .xlsx se khatam karo"},
        {nullptr, "merged.txt", nullptr}, {nullptr, "merged", nullptr}, {"text", "merged.md", nullptr},
        {"pdf", "merged.PDF", nullptr},   {"pdf", "merged_pdf", nullptr}, {"excel", "merged.xlsx", nullptr},
        {"excel", "merged_book", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const QString type = c.type ? c.type : "text";
        Json args = {{"files", type == "pdf" ? Json{"p.pdf"} : type == "excel" ? Json{"b.xlsx"} : Json{"a.txt"}}, {"output_path", c.output}};
        if (c.type) args["merge_type"] = c.type;
        const QString answer = text("file_merge", args);
        if (c.says) {
            EXPECT_EQ(answer, QString::fromUtf8(c.says));
            EXPECT_FALSE(QFileInfo::exists(work(c.output)));
            continue;
        }
        EXPECT_TRUE(answer.startsWith("✅ ")) << answer.toStdString();
        if (type == "pdf") EXPECT_TRUE(QString::fromUtf8(run("pdfinfo", {work(c.output)})).contains("Pages:"));
        if (type == "excel") EXPECT_EQ(openpyxl_sheets(work(c.output)), "b_S S 1\n");
        if (type == "text") EXPECT_TRUE(read(work(c.output)).endsWith("alpha"));
    }
    EXPECT_EQ(zuvo::test::every_entry(work()).filter(".~"), QStringList());
}

// Outputs at the longest name the file system takes (255 bytes), read back by outside readers.
TEST_F(Merge, OutputsAtTheLongestNameTheFileSystemTakes) {
    write(work("a.txt"), "alpha");
    make_pdf(work("p.pdf"), numbered("page", 2));
    make_book(work("b.xlsx"), {{"S", 3}});
    const QString txt = zuvo::test::name_of_bytes(255, ".txt"), pdf = zuvo::test::name_of_bytes(255, ".pdf"), xlsx = zuvo::test::name_of_bytes(255, ".xlsx");
    ASSERT_EQ(xlsx.toUtf8().size(), 255);
    EXPECT_EQ(text("file_merge", {{"files", {"a.txt"}}, {"output_path", zuvo::u8(txt)}}), "✅ 1 files merge ho gayi: " + txt);
    EXPECT_TRUE(read(work(txt)).endsWith("alpha"));
    EXPECT_EQ(text("file_merge", {{"files", {"p.pdf"}}, {"output_path", zuvo::u8(pdf)}, {"merge_type", "pdf"}}),
              "✅ 1 PDFs merge ho gayi: " + pdf);
    EXPECT_TRUE(QString::fromUtf8(run("pdfinfo", {work(pdf)})).contains(QRegularExpression("Pages:\\s+2\\n")));
    EXPECT_EQ(text("file_merge", {{"files", {"b.xlsx"}}, {"output_path", zuvo::u8(xlsx)}, {"merge_type", "excel"}}),
              "✅ 1 Excel files merge ho gayi: " + xlsx);
    EXPECT_EQ(openpyxl_sheets(work(xlsx)), "b_S S 3\n");
    EXPECT_EQ(zuvo::test::every_entry(work()).filter(".~"), QStringList());
}

class Pdf : public OfficeTest {};

// The PDF, merging and archive libraries are opened by the first tool that needs them.
TEST_F(Pdf, TheDocumentLibrariesOpenOnTheFirstCall) {
    if (zuvo::test::mapped_here("libquorvane_docs")) GTEST_SKIP() << "opened by an earlier test";
    for (const char* lib : {"libpoppler", "libqpdf", "libarchive"})
        EXPECT_FALSE(zuvo::test::mapped_here(lib)) << lib << " is mapped before any tool needs it";
    make_pdf(work("one.pdf"), {"first call"});
    EXPECT_EQ(text("pdf_read_file", {{"file_path", "one.pdf"}}), QStringLiteral("📄 one.pdf (1 pages):\n\n[Page 1]\nfirst call"));
    for (const char* lib : {"libquorvane_docs", "libpoppler", "libqpdf", "libarchive"})
        EXPECT_TRUE(zuvo::test::mapped_here(lib)) << lib;
}

TEST_F(Pdf, PageSelectionsAndCuts) {
    make_pdf(work("three.pdf"), numbered("page", 3));
    make_pdf(work("twelve.pdf"), numbered("sheet", 12));
    EXPECT_EQ(text("pdf_read_file", {{"file_path", "three.pdf"}, {"pages", "2-5"}}),
              QStringLiteral("📄 three.pdf (3 pages):\n\n[Page 2]\npage 2\n\n[Page 3]\npage 3"));
    const QString all = text("pdf_read_file", {{"file_path", "twelve.pdf"}});
    EXPECT_TRUE(all.startsWith("📄 twelve.pdf (12 pages):\n\n[Page 1]\nsheet 1"));
    EXPECT_TRUE(all.contains("[Page 10]"));
    EXPECT_FALSE(all.contains("[Page 11]"));
    EXPECT_EQ(text("pdf_read_file", {{"file_path", "three.pdf"}, {"pages", "5-2"}}),
              QStringLiteral("📄 three.pdf (3 pages) — Text extract nahi ho saka (scanned PDF ho sakta hai)"));
    for (const char* bad : {"4", "1,3", "ALL", "1-2-3", "x"})
        EXPECT_TRUE(text("pdf_read_file", {{"file_path", "three.pdf"}, {"pages", bad}}).startsWith("❌ Error reading PDF: ")) << bad;
    EXPECT_EQ(text("pdf_read_file", {{"file_path", "three.pdf"}, {"pages", "3"}}), QStringLiteral("📄 three.pdf (3 pages):\n\n[Page 3]\npage 3"));

    QStringList long_pages;
    for (int p = 0; p < 3; ++p) {
        QStringList lines;
        for (int i = 0; i < 40; ++i) lines << QString("line %1 of page %2 with some filler words").arg(i).arg(p);
        long_pages << lines.join('\n');
    }
    make_pdf(work("long.pdf"), long_pages);
    const QString cut = text("pdf_read_file", {{"file_path", "long.pdf"}});
    const QString body = cut.mid(cut.indexOf(":\n\n") + 3);
    EXPECT_EQ(zuvo::len_chars(body), 3003);
    EXPECT_TRUE(body.endsWith("..."));

    make_pdf(work("scan.pdf"), {"", ""});
    EXPECT_EQ(text("pdf_read_file", {{"file_path", "scan.pdf"}}),
              QStringLiteral("📄 scan.pdf (2 pages) — Text extract nahi ho saka (scanned PDF ho sakta hai)"));
}

TEST_F(Pdf, DownloadsFallbackAndInformation) {
    EXPECT_EQ(text("pdf_read_file"), QStringLiteral("❌ Koi PDF nahi mila. Path do ya PDF kholo."));
    make_pdf(home().file("Downloads/older.pdf"), {"older"});
    make_pdf(home().file("Downloads/newer.PDF"), {"newer"});
    QFile f(home().file("Downloads/older.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    f.close();
    quorvane::location_set("active_file", zuvo::u8(home().file("Documents/KESMAR_Excel/Salary.xlsx")));
    EXPECT_TRUE(text("pdf_read_file").startsWith("📄 newer.PDF (1 pages):")) << "not a PDF: the newest download is read";
    // The foreground window's document, resolved by name.
    quorvane::location_set("active_file", "");
    make_pdf(home().file("Desktop/shown.pdf"), {"shown text"});
    windows.active_id = windows.add("shown.pdf - Adobe Acrobat");
    EXPECT_EQ(text("pdf_read_file"), QStringLiteral("📄 shown.pdf (1 pages):\n\n[Page 1]\nshown text"));

    make_pdf(work("meta.pdf"), {"a", "b"}, "Quarterly", "Asha", "");
    const qint64 size = QFileInfo(work("meta.pdf")).size();
    EXPECT_EQ(text("pdf_get_info", {{"file_path", "meta.pdf"}}),
              "📄 meta.pdf\n   Pages:    2\n   Size:     " + quorvane::kb_text(size) + " KB\n   Title:    Quarterly\n   Author:   Asha");
    make_pdf(work("bare.pdf"), {"a"});
    EXPECT_EQ(text("pdf_get_info", {{"file_path", "bare.pdf"}}).count('\n'), 2);
    EXPECT_EQ(text("pdf_get_info"), QStringLiteral("❌ PDF path do"));
    quorvane::location_set("active_file", "/data/sheet.xlsx");
    EXPECT_TRUE(text("pdf_get_info").startsWith("❌ Error: "));
    EXPECT_EQ(quorvane::kb_text(2560), QStringLiteral("2.5"));
}

}  // namespace
