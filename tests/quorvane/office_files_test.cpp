// New workbooks, documents and decks written by our code, read back by openpyxl, python-docx,
// the packages' own XML and LibreOffice.
#include <QColor>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <functional>

#include "automation.h"
#include "documents.h"
#include "fixture.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/file_limits.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;

class FixedClock : public zuvo::Clock {
public:
    double wall() const override { return now; }
    double now = 0;
};

double local_epoch(int y, int mo, int d, int h, int mi, int s) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch());
}

QString py(const QString& script, const QStringList& args) {
    QProcess pr;
    pr.start("/usr/bin/python3", QStringList{"-c", script} + args);
    pr.waitForFinished(60000);
    return QString::fromUtf8(pr.readAllStandardOutput() + pr.readAllStandardError());
}

QByteArray member(const QString& zip_path, const char* name) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name, 0);
        out.resize(int(st.size));
        if (f) {
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

class OfficeFiles : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        zuvo::set_clock(&clock);
        clock.now = local_epoch(2025, 3, 3, 14, 25, 9);
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        OfficeTest::TearDown();
    }
    QString excel(const QString& name) const { return quorvane::frame().EXCEL_DIR + "/" + name; }
    FixedClock clock;
    qtest::OpenRecorder& opener = shell;
};

TEST_F(OfficeFiles, ExcelCreateFileNamesAndTheEmptySheetOpenpyxlReads) {
    const std::vector<std::pair<Json, QString>> cases = {
        {Json::object(), "KESMAR_Excel_20250303_142509.xlsx"},
        {{{"filename", "budget"}}, "budget.xlsx"},
        {{{"filename", "budget.XLSX"}}, "budget.XLSX.xlsx"},
        {{{"filename", "budget.XLSX"}}, "budget.XLSX (2).xlsx"},
        {{{"filename", "budget.XLSX.xlsx"}}, "budget.XLSX (3).xlsx"},
        {{{"filename", "old.xls"}}, "old.xls.xlsx"},
        {{{"filename", "/tmp/elsewhere/abs"}}, "abs.xlsx"},
        {{{"filename", "../../climb.xlsx"}}, "climb.xlsx"},
        {{{"filename", "Q1/../up"}}, "up.xlsx"},
    };
    for (const auto& [args, name] : cases) {
        EXPECT_EQ(text("excel_create_file", args), QStringLiteral("✅ Excel file bani: ") + excel(name)) << args.dump();
        EXPECT_EQ(opener.opened.value(opener.opened.size() - 1), excel(name));
        EXPECT_EQ(quorvane::location_get("active_file"), zuvo::u8(excel(name)));
    }
    EXPECT_EQ(py("import openpyxl, sys\n"
                 "wb = openpyxl.load_workbook(sys.argv[1])\n"
                 "ws = wb.active\n"
                 "print(wb.sheetnames, ws.max_row, ws.max_column, ws['A1'].value)\n",
                 {excel("budget.XLSX.xlsx")}),
              "['Sheet1'] 1 1 None\n");
    // A subfolder name lands in that subfolder, which must exist; a refused title fails too.
    EXPECT_TRUE(call("excel_create_file", {{"filename", "Q1/budget"}}).failed);
    EXPECT_FALSE(QFileInfo::exists(excel("Q1/budget.xlsx")));
    QDir().mkpath(excel("Q1"));
    EXPECT_EQ(text("excel_create_file", {{"filename", "Q1/budget"}, {"sheet_name", "Plan"}}),
              QStringLiteral("✅ Excel file bani: ") + excel("Q1/budget.xlsx"));
    EXPECT_EQ(py("import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1]).sheetnames)\n", {excel("Q1/budget.xlsx")}), "['Plan']\n");
    const int before = opener.opened.size();
    EXPECT_TRUE(call("excel_create_file", {{"filename", "bad"}, {"sheet_name", "a/b"}}).failed);
    EXPECT_FALSE(QFileInfo::exists(excel("bad.xlsx")));
    EXPECT_EQ(opener.opened.size(), before);
}

// A folder that takes no file, a tool folder that cannot be made again, a disk that fills up
// while the workbook is written: the failure gives the system's reason and no file stays.
// Permissions do not bind root, so there read-only and small file systems are mounted instead
// (a case that can be made neither way is left out).
TEST_F(OfficeFiles, ExcelCreateFileThatCannotBeWrittenLeavesNothing) {
    const QString docs = home().file("Documents"), dir = quorvane::frame().EXCEL_DIR;
    const bool root = ::geteuid() == 0;
    auto mount_at = [](const QString& at, unsigned long flags, const char* size) {
        return ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", flags | MS_NOSUID | MS_NODEV, size) == 0;
    };
    struct Case {
        const char* name;
        std::function<bool()> spoil;
        QStringList reasons;  // one of them
    };
    const std::vector<Case> cases = {
        {"read-only folder",
         [&] { return root ? mount_at(dir, MS_RDONLY, "size=64k") : ::chmod(QFile::encodeName(dir).constData(), 0555) == 0; },
         {"[Errno 13] Permission denied", "[Errno 30] Read-only file system"}},
        {"its folder gone under a read-only Documents",
         [&] {
             QDir(dir).removeRecursively();
             return root ? mount_at(docs, MS_RDONLY, "size=64k") : ::chmod(QFile::encodeName(docs).constData(), 0555) == 0;
         },
         {"[Errno 13] Permission denied", "[Errno 30] Read-only file system"}},
        {"full disk", [&] { return root && mount_at(dir, 0, "size=4k"); }, {"[Errno 28] No space left on device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(dir);
        if (!c.spoil()) continue;
        const qtest::Outcome o = call("excel_create_file", {{"filename", "budget"}});
        EXPECT_TRUE(o.failed) << o.text.toStdString();
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const QString& r) { return o.text.startsWith(r); }))
            << o.text.toStdString();
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList()) << "nothing left";
        for (const QString& at : {dir, docs}) {
            ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
            ::chmod(QFile::encodeName(at).constData(), 0755);
        }
    }
    QDir().mkpath(dir);
    EXPECT_EQ(text("excel_create_file", {{"filename", "budget"}}), QStringLiteral("✅ Excel file bani: ") + excel("budget.xlsx"));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"budget.xlsx"});
}

TEST_F(OfficeFiles, ExcelCreateFileWithoutTheLibraryTouchesNothing) {
    facilities.xlsx = false;
    reload();
    QDir(quorvane::frame().EXCEL_DIR).removeRecursively();
    EXPECT_EQ(text("excel_create_file"), quorvane::xlsx_missing_text());
    EXPECT_EQ(text("excel_create_salary_sheet", {{"workers", Json::array()}}), quorvane::xlsx_missing_text());
    EXPECT_FALSE(QFileInfo::exists(quorvane::frame().EXCEL_DIR));
}

// Workbooks, documents and a copy at the longest name the file system takes (255 bytes): made,
// read back by openpyxl and python-docx, and nothing else left in the folder.
TEST_F(OfficeFiles, FilesAtTheLongestNameTheFileSystemTakes) {
    const QString book = zuvo::test::name_of_bytes(255, ".xlsx");
    ASSERT_EQ(book.toUtf8().size(), 255);
    EXPECT_EQ(text("excel_create_file", {{"filename", zuvo::u8(book)}}), QStringLiteral("✅ Excel file bani: ") + excel(book));
    EXPECT_EQ(py("import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1]).sheetnames)\n", {excel(book)}), "['Sheet1']\n");

    // "Salary_" + company + "_March_2025_" + stamp + ".xlsx" of 255 bytes.
    const QString tail = "_March_2025_20250303_142509.xlsx";
    QString company = QStringLiteral("Äcme");
    while (QString("Salary_" + company + tail).toUtf8().size() < 255) company += QLatin1Char('c');
    const QString salary = "Salary_" + company + tail;
    ASSERT_EQ(salary.toUtf8().size(), 255);
    EXPECT_TRUE(text("excel_create_salary_sheet", {{"workers", Json::array({{{"name", "Asha"}, {"basic", 100}}})},
                                                   {"month", "March 2025"}, {"company_name", zuvo::u8(company)}})
                    .startsWith(QStringLiteral("✅ Salary sheet bani: ") + excel(salary) + "\n"));
    EXPECT_EQ(py("import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1]).active['B4'].value)\n", {excel(salary)}), "Asha\n");
    EXPECT_EQ(zuvo::test::every_entry(quorvane::frame().EXCEL_DIR), (QStringList{salary, book}));

    const QString doc = zuvo::test::name_of_bytes(255, ".docx");
    const QString word = quorvane::frame().WORD_DIR + "/" + doc;
    EXPECT_EQ(text("word_create_file", {{"filename", zuvo::u8(doc)}}), QStringLiteral("✅ Word document bana: ") + word);
    EXPECT_EQ(py("import docx, sys\nprint(docx.Document(sys.argv[1]).styles['Normal'].font.name)\n", {word}), "Calibri\n");
    EXPECT_EQ(zuvo::test::every_entry(quorvane::frame().WORD_DIR), QStringList{doc});

    // A copy replacing a file of that name.
    const QString copy = zuvo::test::name_of_bytes(255, ".txt");
    write(work(copy), "old");
    write(work("src.txt"), "new text");
    EXPECT_TRUE(text("file_copy", {{"source", "src.txt"}, {"destination", zuvo::u8(work(copy))}}).startsWith("✅ File copy ho gayi:"));
    EXPECT_EQ(read(work(copy)), QByteArray("new text"));
    EXPECT_EQ(zuvo::test::every_entry(work()), (QStringList{"src.txt", copy}));
}

// A file made is the answer, whether or not anything could open it: one "✅" line with the
// path, and one more line when it could not be shown. The file is there and reads back.
TEST_F(OfficeFiles, AFileNothingCouldOpenIsStillMadeAndSaidSo) {
    QDesktopServices::setUrlHandler("file", &opener, "no_such_slot");  // every open fails
    const QString shown_not = QStringLiteral("\n⚠️ File apne aap khul nahi saki (koi program nahi mila) — upar ke path se kholo");

    const qtest::Outcome book = call("excel_create_file", {{"filename", "budget"}});
    EXPECT_FALSE(book.failed) << book.text.toStdString();
    EXPECT_EQ(book.text, QStringLiteral("✅ Excel file bani: ") + excel("budget.xlsx") + shown_not);
    EXPECT_EQ(quorvane::location_get("active_file"), zuvo::u8(excel("budget.xlsx")));
    EXPECT_EQ(py("import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1]).sheetnames)\n", {excel("budget.xlsx")}), "['Sheet1']\n");

    const QString salary = excel("Salary_Company_March_2025_20250303_142509.xlsx");
    const qtest::Outcome sheet = call("excel_create_salary_sheet", {{"workers", Json::array({{{"name", "Asha"}}})}, {"month", "March 2025"}});
    EXPECT_FALSE(sheet.failed) << sheet.text.toStdString();
    EXPECT_EQ(sheet.text, QStringLiteral("✅ Salary sheet bani: ") + salary + QStringLiteral("\n📊 1 employees | 23 working days") + shown_not);
    EXPECT_EQ(py("import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1]).active['B4'].value)\n", {salary}), "Asha\n");

    const QString doc = quorvane::frame().WORD_DIR + "/notes.docx";
    const qtest::Outcome word = call("word_create_file", {{"filename", "notes"}});
    EXPECT_FALSE(word.failed) << word.text.toStdString();
    EXPECT_EQ(word.text, QStringLiteral("✅ Word document bana: ") + doc + shown_not);
    EXPECT_EQ(py("import docx, sys\nprint(len(docx.Document(sys.argv[1]).paragraphs))\n", {doc}), "1\n");

    const qtest::Outcome deck = call("ppt_create_presentation", {{"topic", "Solar"}, {"num_slides", 2}});
    EXPECT_FALSE(deck.failed) << deck.text.toStdString();
    const QString pptx = deck.text.section('\n', 0, 0).mid(QStringLiteral("✅ PPT bani: ").size());
    EXPECT_TRUE(deck.text.startsWith(QStringLiteral("✅ PPT bani: ") + quorvane::frame().PPT_DIR + "/KESMAR_PPT_Solar_")) << deck.text.toStdString();
    EXPECT_TRUE(deck.text.endsWith(QStringLiteral("\n📊 2 slides | Topic: Solar") + shown_not)) << deck.text.toStdString();
    int status = -1;
    run("unzip", {"-tq", pptx}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(member(pptx, "ppt/slides/slide2.xml").isEmpty());

    // Asked again, the same name gives the next free one: nothing made is ever replaced.
    EXPECT_EQ(text("excel_create_file", {{"filename", "budget"}}), QStringLiteral("✅ Excel file bani: ") + excel("budget (2).xlsx") + shown_not);
    QDesktopServices::setUrlHandler("file", &opener, "open");
    EXPECT_EQ(text("excel_create_file", {{"filename", "budget"}}), QStringLiteral("✅ Excel file bani: ") + excel("budget (3).xlsx"));
}

TEST(SalaryDays, WorkingDaysOfTheMonthText) {
    for (const auto& [month, days] : std::vector<std::pair<const char*, int>>{
             {"February 2024", 21}, {"February 2025", 20}, {"April 2025", 22}, {"March 2025", 23}, {"december 2025", 23},
             {"2025-03", 26}, {"Mar 2025", 26}, {"", 26}})
        EXPECT_EQ(quorvane::salary_working_days(month), days) << month;
}

TEST_F(OfficeFiles, SalarySheetValuesStylesAndFormulasOpenpyxlReads) {
    clock.now = local_epoch(2026, 12, 10, 9, 8, 7);
    const Json workers = Json::array({
        {{"name", "Asha"}, {"basic", 30000}, {"leaves", 2}, {"join_date", "2024-01-15"}},
        {{"basic", "25000"}, {"leaves", "1"}, {"hra_pct", 0.1}, {"bonus", 500}, {"join_date", "15/01/2024"}, {"extra", 1}},
        {{"name", ""}, {"leaves", 30.9}, {"basic", 1000}, {"join_date", "2027-01-01"}},
    });
    const QString name = "Salary_Acme Corp_March_2025_20261210_090807.xlsx";
    EXPECT_EQ(text("excel_create_salary_sheet", {{"workers", workers}, {"month", "March 2025"}, {"company_name", "Acme Corp"}}),
              QStringLiteral("✅ Salary sheet bani: ") + excel(name) + QStringLiteral("\n📊 3 employees | 23 working days"));
    EXPECT_EQ(quorvane::location_get("active_file"), zuvo::u8(excel(name)));
    EXPECT_EQ(opener.opened, QStringList{excel(name)});
    const QString out = py(
        "import openpyxl, sys\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.active\n"
        "print(wb.sheetnames, ws.freeze_panes, sorted(str(m) for m in ws.merged_cells.ranges))\n"
        "print(ws['A1'].value, '|', ws['A2'].value, ws['A1'].font.b, ws['A1'].font.sz, ws['A1'].font.color.rgb)\n"
        "print([c.value for c in ws[3]])\n"
        "print(ws['A3'].fill.fgColor.rgb, ws['A3'].font.color.rgb, ws['A3'].border.left.style, ws.column_dimensions['B'].width,"
        "      ws.row_dimensions[1].height, ws.row_dimensions[3].height)\n"
        "for r in (4, 5, 6): print([c.value for c in ws[r]])\n"
        "print(ws['A4'].fill.fgColor.rgb, ws['A5'].fill.fgColor.rgb, ws['A6'].fill.fgColor.rgb, ws['I4'].number_format, ws['B4'].font.b)\n"
        "print([c.value for c in ws[7]], ws['I7'].font.b, ws['C7'].fill.fgColor.rgb)\n"
        "print([ws.cell(r, 1).value for r in range(9, 14)], [ws.cell(r, 2).value for r in range(10, 13)], ws['A13'].font.i)\n"
        "ws2 = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
        "print([c.value for c in ws2[7]][8:])\n",
        {excel(name)});
    EXPECT_EQ(out,
              "['Salary March 2025'] A4 ['A1:L1', 'A2:L2']\n"
              "Acme Corp — Monthly Salary Sheet | Month: March 2025 True 14.0 FF1F4E79\n"
              "['S.No', 'Employee Name', 'Joining Date', 'Months Worked', 'Working Days', 'Leaves Taken', 'Present Days', 'Absent Days', "
              "'Basic Salary (Rs)', 'Per Day Salary (Rs)', 'Leave Deduction (Rs)', 'HRA (Rs)', 'Bonus (Rs)', 'Net Salary (Rs)']\n"
              "FF1F4E79 FFFFFFFF thin 20.7109375 30.0 25.0\n"
              "[1, 'Asha', '2024-01-15', 36, 23, 2, 21, 2, 30000, 1304.35, 2608.7, 6000, 0, 33391.3]\n"
              "[2, 'Employee 2', '15/01/2024', 1, 23, 1, 22, 1, 25000, 1086.96, 1086.96, 2500, 500, 26913.04]\n"
              "[3, None, '2027-01-01', 1, 23, 30, 0, 30, 1000, 43.48, 1304.35, 200, 0, -104.35]\n"
              "FFFFFFFF FFEBF3FB FFFFFFFF #,##0.00 False\n"
              "['TOTAL', None, None, None, None, None, None, None, '=SUM(I4:I6)', '=SUM(J4:J6)', '=SUM(K4:K6)', '=SUM(L4:L6)', "
              "'=SUM(M4:M6)', '=SUM(N4:N6)'] True FFBDD7EE\n"
              "['Summary', 'Total Employees:', 'Month:', 'Working Days:', 'Generated by KESMAR'] [3, 'March 2025', 23] True\n"
              "[56000, 2434.79, 5000.01, 8700, 500, 60199.99]\n");
}

TEST_F(OfficeFiles, SalarySheetEdgesEmptyListOddMonthsAndNamesThatClimb) {
    // No workers: 0.00 totals right under the header, no self-referring sum.
    const QString empty = "Salary_Company_February_2024_20250303_142509.xlsx";
    EXPECT_TRUE(text("excel_create_salary_sheet", {{"workers", Json::array()}, {"month", "February 2024"}})
                    .endsWith("\n📊 0 employees | 21 working days"));
    EXPECT_EQ(py("import openpyxl, sys\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                 "print([c.value for c in ws[4]], ws['B7'].value)\n", {excel(empty)}),
              "['TOTAL', None, None, None, None, None, None, None, 0, 0, 0, 0, 0, 0] 0\n");
    // The month text stands unchanged; separators in a name stay inside the folder.
    EXPECT_TRUE(text("excel_create_salary_sheet", {{"workers", Json::array({Json::object()})}, {"month", "2025-03"}, {"company_name", "../x"}})
                    .endsWith("\n📊 1 employees | 26 working days"));
    const QString climbed = excel("Salary_.._x_2025-03_20250303_142509.xlsx");
    ASSERT_TRUE(QFileInfo::exists(climbed));
    EXPECT_EQ(py("import openpyxl, sys\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                 "print(ws.title, '|', ws['A1'].value, '|', ws['A2'].value, ws['B4'].value, ws['N4'].value)\n", {climbed}),
              "Salary 2025-03 | ../x — Monthly Salary Sheet | Month: 2025-03 Employee 1 0\n");
    EXPECT_TRUE(text("excel_create_salary_sheet", {{"workers", Json::array()}, {"month", "a/b\\c"}}).contains(excel("Salary_Company_a_b_c_")));
    // The worksheet name stops at 31 characters; an emoji is one of them.
    const QString long_month = QString(23, QLatin1Char('x')) + QString::fromUtf8("😀tail");
    const QString made = text("excel_create_salary_sheet", {{"workers", Json::array()}, {"month", zuvo::u8(long_month)}});
    const QString made_path = made.section('\n', 0, 0).mid(QStringLiteral("✅ Salary sheet bani: ").size());
    EXPECT_EQ(py("import openpyxl, sys\nprint(ascii(openpyxl.load_workbook(sys.argv[1]).active.title))\n", {made_path}),
              "'Salary xxxxxxxxxxxxxxxxxxxxxxx\\U0001f600'\n");
    // The month of today when none is given.
    EXPECT_TRUE(text("excel_create_salary_sheet", {{"workers", Json::array()}}).endsWith("| 23 working days"));
    EXPECT_TRUE(QFileInfo::exists(excel("Salary_Company_March_2025_20250303_142509.xlsx")));
    // Records that are not maps and values that do not convert fail the call, writing nothing.
    const int files = QDir(quorvane::frame().EXCEL_DIR).entryList(QDir::Files).size();
    for (const Json& bad : {Json::array({1}), Json::array({{{"leaves", "2.5"}}}), Json::array({{{"basic", "lots"}}}),
                            Json::array({{{"leaves", nullptr}}})})
        EXPECT_TRUE(call("excel_create_salary_sheet", {{"workers", bad}}).failed) << bad.dump();
    EXPECT_TRUE(call("excel_create_salary_sheet", {{"workers", "x"}}).failed);
    EXPECT_EQ(QDir(quorvane::frame().EXCEL_DIR).entryList(QDir::Files).size(), files);
}

TEST_F(OfficeFiles, WordCreateFileKeepsTheLastNameAndWritesCalibri11) {
    const QString dir = quorvane::frame().WORD_DIR;
    for (const auto& [args, name] : std::vector<std::pair<Json, QString>>{
             {Json::object(), "KESMAR_Doc_20250303_142509.docx"},
             {{{"filename", "notes"}}, "notes.docx"},
             {{{"filename", "notes.docx"}}, "notes.docx"},
             {{{"filename", "/x/Notes.DOCX"}}, "Notes.DOCX.docx"},
             {{{"filename", "C:\\Users\\me\\Desktop\\plan"}}, "plan.docx"},
             {{{"filename", "../../up.docx"}}, "up.docx"}}) {
        EXPECT_EQ(text("word_create_file", args), QStringLiteral("✅ Word document bana: ") + dir + "/" + name) << args.dump();
        EXPECT_EQ(quorvane::location_get("active_file"), zuvo::u8(dir + "/" + name));
    }
    EXPECT_EQ(opener.opened.size(), 6);
    // The second "notes" replaced the first.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 5);
    EXPECT_EQ(py("import docx, sys\n"
                 "d = docx.Document(sys.argv[1])\n"
                 "n = d.styles['Normal'].font\n"
                 "print(n.name, n.size.pt, [p.text for p in d.paragraphs], d.styles['Heading 2'].name)\n",
                 {dir + "/Notes.DOCX.docx"}),
              "Calibri 11.0 [''] Heading 2\n");
    facilities.docx = false;
    reload();
    EXPECT_EQ(text("word_create_file"), quorvane::docx_missing_text());
}

TEST(SlideOutline, AutoGenerateSlidesSlicesLikeAList) {
    const Json seven = quorvane::_auto_generate_slides("Solar Energy", 7);
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[0]["title"], "Solar Energy");
    EXPECT_EQ(seven[0]["content"].get<std::string>().rfind("A comprehensive presentation on Solar Energy\n\nPrepared by KESMAR AI Assistant\n", 0), 0u);
    EXPECT_EQ(seven[1]["bullets"].size(), 7u);
    EXPECT_EQ(seven[2]["bullets"][0], "Solar Energy ek important concept hai jo aaj ke daur mein bahut relevant hai");
    EXPECT_EQ(seven[6]["title"], "Challenges & Solutions");
    for (const auto& [n, size] : std::vector<std::pair<long long, size_t>>{{8, 8}, {20, 8}, {0, 0}, {-1, 7}, {-8, 0}, {-30, 0}, {3, 3}})
        EXPECT_EQ(quorvane::_auto_generate_slides("x", n).size(), size) << n;
    EXPECT_EQ(quorvane::_auto_generate_slides("x", 8)[7]["title"], "Conclusion & Next Steps");
}

TEST_F(OfficeFiles, DeckEntriesBulletsNamesAndRuns) {
    clock.now = local_epoch(2025, 3, 3, 14, 5, 9);
    const QString dir = quorvane::frame().PPT_DIR;
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QString("  line %1 ").arg(i) << "";
    const Json entries = Json::array({
        {{"title", "Deck"}},
        {{"content", zuvo::u8(ten.join('\n'))}},
        {{"title", "Both"}, {"content", "ignored"}, {"bullets", {"b1", 5, "b3"}}},
    });
    const QString answer = text("ppt_create_presentation", {{"topic", "a/b:c*?"}, {"slides_content", entries}, {"title", "T"},
                                                            {"theme_color", "FF0000"}, {"num_slides", 2.0}});
    const QString path = dir + "/KESMAR_PPT_a_b_c___20250303_140509.pptx";
    EXPECT_EQ(answer, QStringLiteral("✅ PPT bani: ") + path + QStringLiteral("\n📊 3 slides | Topic: a/b:c*?"));
    EXPECT_EQ(quorvane::location_get("active_file"), zuvo::u8(path));
    const QString pres = QString::fromUtf8(member(path, "ppt/presentation.xml"));
    EXPECT_TRUE(pres.contains("<p:sldSz cx=\"12188952\" cy=\"6858000\"/>"));
    const QString s1 = QString::fromUtf8(member(path, "ppt/slides/slide1.xml"));
    EXPECT_TRUE(s1.contains("<a:srgbClr val=\"1F4E79\"/>"));
    EXPECT_TRUE(s1.contains("sz=\"4400\" b=\"1\""));
    EXPECT_TRUE(s1.contains("<a:t>Presented by KESMAR</a:t></a:r><a:br>"));
    EXPECT_TRUE(s1.contains("<a:t>2025-03-03</a:t>"));
    EXPECT_FALSE(s1.contains("TextBox"));
    const QString s2 = QString::fromUtf8(member(path, "ppt/slides/slide2.xml"));
    EXPECT_TRUE(s2.contains("<a:t>Slide 2</a:t>"));
    EXPECT_EQ(s2.count("<a:t>• line "), 8);
    EXPECT_TRUE(s2.contains("<a:t>• line 1</a:t>"));
    EXPECT_FALSE(s2.contains("line 9"));
    EXPECT_EQ(s2.count("sz=\"1800\" b=\"1\""), 1);
    EXPECT_EQ(s2.count("sz=\"1800\" b=\"0\""), 7);
    EXPECT_TRUE(s2.contains("<a:off x=\"11430000\" y=\"6217920\"/><a:ext cx=\"731520\" cy=\"365760\"/>"));
    EXPECT_TRUE(s2.contains("<a:pPr algn=\"r\"/><a:r><a:rPr lang=\"en-US\" sz=\"1200\" dirty=\"0\"><a:solidFill><a:srgbClr val=\"808080\"/>"
                            "</a:solidFill></a:rPr><a:t>2</a:t>"));
    const QString s3 = QString::fromUtf8(member(path, "ppt/slides/slide3.xml"));
    EXPECT_TRUE(s3.contains("<a:t>• 5</a:t>"));
    EXPECT_FALSE(s3.contains("ignored"));
    EXPECT_TRUE(member(path, "ppt/slides/slide4.xml").isEmpty());

    // The outline when no entries are given; num_slides binds as a whole number.
    for (const auto& [n, slides] : std::vector<std::pair<Json, int>>{{0, 0}, {1, 1}, {9.0, 8}})
        EXPECT_TRUE(text("ppt_create_presentation", {{"topic", "Cut"}, {"slides_content", Json::array()}, {"num_slides", n}})
                        .endsWith(QString("\n📊 %1 slides | Topic: Cut").arg(slides))) << n.dump();
    const QString topic40 = "abcdefghij abcdefghij abcdefghij abcdefgh";
    EXPECT_TRUE(text("ppt_create_presentation", {{"topic", zuvo::u8(topic40)}}).endsWith("Topic: " + topic40));
    EXPECT_TRUE(QFileInfo::exists(dir + "/KESMAR_PPT_abcdefghij_abcdefghij_abcdefgh_20250303_140509.pptx"));
    EXPECT_TRUE(call("ppt_create_presentation", {{"topic", "x"}, {"slides_content", {1, 2}}}).failed);
    facilities.pptx = false;
    reload();
    EXPECT_EQ(text("ppt_create_presentation", {{"topic", "x"}}), quorvane::pptx_missing_text());
}

// One LibreOffice run renders a workbook, a document and the Solar Energy deck.
TEST_F(OfficeFiles, LibreOfficeOpensWhatWeWrite) {
    const QString soffice = QFileInfo::exists("/usr/bin/soffice") ? "/usr/bin/soffice" : QString();
    if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    clock.now = local_epoch(2025, 3, 3, 14, 5, 9);
    const QString deck_answer = text("ppt_create_presentation", {{"topic", "Solar Energy"}});
    const QString deck = quorvane::frame().PPT_DIR + "/KESMAR_PPT_Solar_Energy_20250303_140509.pptx";
    EXPECT_EQ(deck_answer, QStringLiteral("✅ PPT bani: ") + deck + QStringLiteral("\n📊 7 slides | Topic: Solar Energy"));
    text("word_create_file", {{"filename", "doc"}});
    text("excel_create_salary_sheet", {{"workers", Json::array({{{"name", "Ravi"}, {"basic", 30000}, {"leaves", 2}}})}, {"month", "March 2025"}});
    const QString doc = quorvane::frame().WORD_DIR + "/doc.docx";
    const QString book = excel("Salary_Company_March_2025_20250303_140509.xlsx");
    const QString out = work("pdf");
    QProcess lo;
    lo.start(soffice, {"-env:UserInstallation=file://" + work("lo-profile"), "--headless", "--norestore", "--convert-to", "pdf",
                       "--outdir", out, deck, doc, book});
    ASSERT_TRUE(lo.waitForFinished(240000));
    const QString deck_pdf = out + "/KESMAR_PPT_Solar_Energy_20250303_140509.pdf";
    ASSERT_TRUE(QFileInfo::exists(deck_pdf)) << lo.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + "/doc.pdf"));
    EXPECT_TRUE(QFileInfo::exists(out + "/Salary_Company_March_2025_20250303_140509.pdf"));
    const QByteArray info = run("/usr/bin/pdfinfo", {deck_pdf});
    EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression("Pages: +7\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("959.754 x 540 pts")) << info.toStdString();  // 13.33 x 7.5 in
    const QString words = QString::fromUtf8(run("/usr/bin/pdftotext", {deck_pdf, "-"}));
    for (const char* t : {"Solar Energy", "Table of Contents", "• 1. Introduction & Overview", "Introduction to Solar Energy",
                          "• Step 1: Planning and preparation", "Challenges & Solutions"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(words.contains("Q&A and open discussion"));
    EXPECT_TRUE(QString::fromUtf8(run("/usr/bin/pdftotext", {out + "/Salary_Company_March_2025_20250303_140509.pdf", "-"})).contains("33,391.30"));
    // Backgrounds: a corner pixel of slides 1 and 2.
    run("/usr/bin/pdftoppm", {"-r", "10", "-f", "1", "-l", "2", deck_pdf, out + "/page"});
    auto corner = [](const QString& ppm) {
        const QByteArray d = read(ppm);
        // P6\n<w> <h>\n255\n then RGB triples
        int at = 0;
        for (int fields = 0; fields < 4 && at < d.size();) {
            while (at < d.size() && QChar(d[at]).isSpace()) ++at;
            while (at < d.size() && !QChar(d[at]).isSpace()) ++at;
            ++fields;
        }
        ++at;
        return at + 2 < d.size() ? QColor(uchar(d[at]), uchar(d[at + 1]), uchar(d[at + 2])) : QColor();
    };
    const QColor one = corner(out + "/page-1.ppm"), two = corner(out + "/page-2.ppm");
    auto near = [](const QColor& c, int r, int g, int b) { return std::abs(c.red() - r) < 12 && std::abs(c.green() - g) < 12 && std::abs(c.blue() - b) < 12; };
    EXPECT_TRUE(near(one, 0x1F, 0x4E, 0x79)) << one.name().toStdString();
    EXPECT_TRUE(near(two, 0x0D, 0x1B, 0x2A)) << two.name().toStdString();
}

}  // namespace


namespace {

namespace p = zuvo::platform;
using qtest::Json;
using qtest::OfficeTest;

// Without Office automation (this machine) every road to a running Office program answers
// its text; keys go only to a Word or Writer window in front.
class OfficeRoads : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        keys.windows = &windows;
        p::set_synthetic_input(&keys);
    }
    void TearDown() override {
        p::set_synthetic_input(nullptr);
        OfficeTest::TearDown();
    }
    QStringList pressed() const {
        QStringList out;
        for (const auto& c : keys.calls()) out << c.op + ":" + c.keys;
        return out;
    }
    p::FakeSyntheticInput keys;
};

TEST_F(OfficeRoads, ExcelAndPowerPointAnswerNotOpen) {
    for (const auto& [tool, args] : std::vector<std::pair<const char*, Json>>{
             {"excel_navigate", {{"cell", "B5"}}}, {"excel_navigate", Json::object()}, {"excel_write_cell", {{"value", "x"}}},
             {"excel_add_headers", {{"headers", {"a"}}}}, {"excel_add_data_row", {{"data", {1}}}},
             {"excel_formula", {{"cell", "A1"}, {"formula", "=1"}}}, {"excel_calculate", {{"operation", "sum"}, {"range_addr", "A1:A2"}}},
             {"excel_read_cell", Json::object()}, {"excel_select_range", {{"start_cell", "A1"}, {"end_cell", "B2"}}},
             {"excel_auto_fit", Json::object()}, {"excel_add_chart", Json::object()}})
        EXPECT_EQ(text(tool, args), QStringLiteral("❌ Excel open nahi hai")) << tool;
    EXPECT_EQ(text("excel_get_position"), QStringLiteral("📊 Last known: A1"));
    quorvane::location_set("excel_cell", "b5");
    EXPECT_EQ(text("excel_get_position"), QStringLiteral("📊 Last known: b5"));
    EXPECT_EQ(text("ppt_add_slide", {{"title", "t"}}), QStringLiteral("❌ PowerPoint open nahi hai"));
    facilities.office_automation = false;
    reload();
    EXPECT_EQ(text("ppt_add_slide", {{"title", "t"}}), quorvane::com_missing_text());
    EXPECT_TRUE(keys.calls().empty());
}

TEST_F(OfficeRoads, WordKeysReachOnlyAWordWindowInFront) {
    EXPECT_EQ(text("word_insert_table", {{"rows", 2}, {"cols", 2}}), QStringLiteral("❌ Word open nahi hai"));
    EXPECT_EQ(text("word_format_text", {{"text_to_find", "x"}}), QStringLiteral("❌ Word open nahi hai"));
    EXPECT_EQ(text("word_get_position"), QStringLiteral("📄 Word position unknown"));
    // Another program in front: no key is sent.
    windows.active_id = windows.add("notes.txt - Mousepad");
    EXPECT_EQ(text("word_type_text", {{"text", "hello"}}), QStringLiteral("❌ Word open nahi hai"));
    EXPECT_EQ(text("word_click_button", {{"button_name", "Bold"}}), QStringLiteral("❌ Word open nahi hai"));
    EXPECT_TRUE(keys.calls().empty());
    // A Writer window in front takes the paste and the chords.
    const auto writer = windows.add("Untitled 1 - LibreOffice Writer");
    windows.active_id = writer;
    EXPECT_EQ(text("word_type_text", {{"text", "hello"}, {"heading_level", 2}}), QStringLiteral("✅ Text type kiya (clipboard method)"));
    EXPECT_EQ(text("word_type_text", {{"text", "x"}, {"new_line", false}}), QStringLiteral("✅ Text type kiya (clipboard method)"));
    EXPECT_EQ(text("word_click_button", {{"button_name", "Bold"}}), QStringLiteral("✅ 'Bold' button click hua"));
    EXPECT_EQ(text("word_click_button", {{"button_name", "font_bigger"}}), QStringLiteral("✅ 'font_bigger' button click hua"));
    EXPECT_EQ(text("word_click_button", {{"button_name", "spell_check"}}), QStringLiteral("✅ 'spell_check' button click hua"));
    EXPECT_EQ(pressed(), QStringList({"chord:ctrl+v", "press:enter", "chord:ctrl+v", "chord:ctrl+b", "chord:ctrl+shift+.", "press:f7"}));
    for (const auto& c : keys.calls()) EXPECT_EQ(c.target, writer);
    // The list buttons need Word's automation.
    EXPECT_EQ(text("word_click_button", {{"button_name", "bullet_list"}}), QStringLiteral("❌ Word open nahi hai"));
    const QStringList names = quorvane::word_button_names();
    ASSERT_EQ(names.size(), 32);
    EXPECT_EQ(text("word_click_button", {{"button_name", " bold"}}),
              QStringLiteral("❌ Unknown button:  bold. Available: ") + names.join(", "));
    EXPECT_TRUE(names.join(", ").startsWith("bold, italic, underline, align_left"));
    EXPECT_TRUE(names.join(", ").endsWith("insert_table, zoom_in, zoom_out"));
    // Without keys and clipboard.
    facilities.keys = false;
    reload();
    EXPECT_EQ(text("word_type_text", {{"text", "hello"}}), QStringLiteral("❌ Word open nahi hai"));
    EXPECT_EQ(text("word_click_button", {{"button_name", "bold"}}), quorvane::keys_missing_text());
    EXPECT_EQ(text("word_click_button", {{"button_name", "nope"}}), quorvane::keys_missing_text());
}

}  // namespace
