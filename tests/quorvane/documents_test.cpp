// Merging texts, PDFs and workbooks; reading PDFs made with libharu.
#include <QDateTime>
#include <QRegularExpression>

#include <hpdf.h>
#include <xlsxwriter.h>

#include "fixture.h"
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

TEST_F(Merge, ExcelSheetsReadByOpenpyxl) {
    auto book = [&](const QString& name, const std::vector<std::pair<const char*, double>>& sheets) {
        lxw_workbook* wb = workbook_new(QFile::encodeName(work(name)).constData());
        for (const auto& [title, n] : sheets) {
            lxw_worksheet* ws = workbook_add_worksheet(wb, title);
            worksheet_write_string(ws, 0, 0, title, nullptr);
            worksheet_write_number(ws, 1, 1, n, nullptr);
            worksheet_write_formula_num(ws, 2, 1, "=B2*2", nullptr, n * 2);
            worksheet_write_boolean(ws, 3, 2, 1, nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    };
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
