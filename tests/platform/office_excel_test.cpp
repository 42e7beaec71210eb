// Excel automation: absent on this machine; the fake grid counts, reads and refuses as Excel.
#include <gtest/gtest.h>

#include "zuvo/office_excel.h"
#include "zuvo_test/fake_office_excel.h"

namespace {

using namespace zuvo::platform;
using V = ExcelValue;

TEST(ExcelAutomation, AbsentHere) {
    EXPECT_FALSE(excel_automation().available());
    EXPECT_EQ(excel_automation().attach(), nullptr);
    EXPECT_EQ(excel_automation().start(), nullptr);
    FakeExcelAutomation fake;
    set_excel_automation(&fake);
    EXPECT_TRUE(excel_automation().available());
    set_excel_automation(nullptr);
    EXPECT_FALSE(excel_automation().available());
}

TEST(ExcelAutomation, ReferencesAndColumns) {
    for (const auto& [n, letters] : std::vector<std::pair<long, QString>>{{1, "A"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}})
        EXPECT_EQ(excel_column_letters(n), letters) << n;
    EXPECT_EQ(excel_cell_position("b5"), std::make_pair(5L, 2L));
    EXPECT_EQ(excel_cell_position("$XFD$1048576"), std::make_pair(1048576L, 16384L));
    for (const char* bad : {"A0", "XFE1", "A1048577", "5B", "", "A1:B2", "Sheet1"}) EXPECT_FALSE(excel_cell_position(bad).has_value()) << bad;
}

TEST(ExcelAutomation, FakeGridCountsTheUsedRangeAndReadsTypedInput) {
    FakeExcelAutomation x;
    EXPECT_EQ(x.attach(), nullptr);
    x.startable = true;
    auto app = x.start();
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->visible());
    EXPECT_EQ(app->active_sheet(), nullptr);  // a started Excel has no workbook
    x.open_workbook("Data");
    auto sheet = app->active_sheet();
    ASSERT_TRUE(sheet);
    auto used = [&] { return sheet->used_range()->address(); };
    EXPECT_EQ(used(), "$A$1");
    EXPECT_EQ(sheet->used_range()->rows_count(), 1);
    sheet->range("d5")->set_value(QString("x"));
    sheet->cells(3, 1)->set_value(1.0);
    EXPECT_EQ(used(), "$A$3:$D$5");
    EXPECT_EQ(sheet->used_range()->rows_count(), 3);
    sheet->cells(7, 2)->set_font_bold(true);  // a format alone counts
    EXPECT_EQ(used(), "$A$3:$D$7");
    sheet->cells(9, 9)->set_column_width(30);  // a width does not
    EXPECT_EQ(used(), "$A$3:$D$7");

    const std::vector<std::pair<QString, V>> typed = {
        {"45", 45.0},       {" 1e3 ", 1000.0},        {"'45", QString("45")},      {"TRUE", true}, {"false", false},
        {"", V()},          {"Pen", QString("Pen")},  {"=SUM(A3:A3)", 1.0},        {"=D5", QString("x")},
        {"=NOPE(A1)", QString("#NAME?")}, {"=AVERAGE(Z1:Z2)", QString("#DIV/0!")}};
    for (const auto& [input, value] : typed) {
        sheet->range("A4")->set_value(input);
        EXPECT_EQ(sheet->range("A4")->value(), ExcelValues({{value}})) << input.toStdString();
    }
    sheet->range("A1:B1")->set_formula("=2");
    EXPECT_EQ(sheet->range("A1:B2")->value(), ExcelValues({{2.0, 2.0}, {V(), V()}}));

    // Refusals and scripted failures, each with its description; the log keeps every change.
    auto refused = [](auto f) {
        try {
            f();
        } catch (const ExcelError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_EQ(refused([&] { sheet->range("A0"); }), "Method 'Range' of object '_Worksheet' failed");
    EXPECT_EQ(refused([&] { sheet->cells(1, 16385); }), "Application-defined or object-defined error");
    EXPECT_EQ(refused([&] { sheet->cells(1, 1)->offset(-1, 0); }), "Application-defined or object-defined error");
    EXPECT_EQ(refused([&] { sheet->cells(1, 1)->set_column_width(256); }), "Unable to set the ColumnWidth property of the Range class");
    EXPECT_EQ(refused([&] { sheet->cells(1, 1)->set_interior_color(0x1000000); }), "Unable to set the Color property of the Interior class");
    x.failing["Save"] = "Document not saved";
    EXPECT_EQ(refused([&] { app->active_workbook()->save(); }), "Document not saved");
    EXPECT_EQ(x.workbook().saves, 0);
    const QStringList log = x.log();
    EXPECT_EQ(log.mid(0, 4), QStringList({"attach", "start", "D5.Value = 'x'", "A3.Value = 1.0"}));
    EXPECT_EQ(log.back(), "Save()");

    // Keys move the active cell; End alone stays; a lagging Excel takes them on later reads.
    x.activate("B2");
    x.key("right");
    x.key("end");
    EXPECT_EQ(app->active_cell()->address(), "$C$2");
    x.key_lag_reads = 2;
    x.key("home");
    EXPECT_EQ(app->active_cell()->address(), "$C$2");
    EXPECT_EQ(app->active_cell()->address(), "$A$2");
}

}  // namespace
