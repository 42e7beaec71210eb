// The Excel tools against the fake Excel grid (and the Linux backend, which reaches none):
// navigation and its key, position, cell writing, headers, data rows, formulas, calculations,
// reading, selection, column fit and charts.
#include <atomic>
#include <chrono>
#include <thread>

#include "automation_excel.h"
#include "fixture.h"
#include "zuvo/synthetic_input.h"
#include "zuvo_test/fake_office_excel.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/x_server.h"

namespace {

namespace p = zuvo::platform;
using qtest::Json;
using qtest::OfficeTest;
using V = p::ExcelValue;

QString shown(const V& v) { return quorvane::excel_value_text({{v}}); }

QString field(const char* name) {
    const Json v = quorvane::location_get(name);
    return v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
}

class Excel : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        keys.windows = &windows;
        // Excel takes the keys that reach its window.
        keys.on_call = [this](const p::FakeSyntheticInput::Call& c) {
            if (c.op == "press" && c.target == excel_window && excel_takes_keys) excel.key(c.keys);
        };
        p::set_synthetic_input(&keys);
    }
    void TearDown() override {
        p::set_synthetic_input(nullptr);
        OfficeTest::TearDown();
    }
    // A running Excel in front with one workbook of one empty sheet.
    p::FakeExcelAutomation::Sheet& open(const QString& sheet = "Sheet1") {
        excel.workbooks.clear();
        excel.clear_log();
        auto& s = excel.open_workbook(sheet);
        if (!excel_window) excel_window = windows.add("Book1 - Excel", QRect(0, 0, 1200, 800), "XLMAIN");
        excel.window = excel_window;
        windows.active_id = excel_window;
        return s;
    }
    int saves() { return excel.workbook().saves; }
    V at(const QString& cell) { return excel.get(cell); }

    p::FakeSyntheticInput keys;
    p::WindowId excel_window = 0;
    bool excel_takes_keys = true;
};

TEST_F(Excel, LinuxBackendGivesEveryRoadItsText) {
    const std::vector<std::pair<const char*, Json>> roads = {
        {"excel_navigate", {{"cell", "B5"}}},
        {"excel_navigate", Json::object()},
        {"excel_navigate", {{"direction", "up"}}},
        {"excel_write_cell", {{"value", "x"}}},
        {"excel_add_headers", {{"headers", {"a"}}}},
        {"excel_add_data_row", {{"data", {1}}}},
        {"excel_formula", {{"cell", "A1"}, {"formula", "=1"}}},
        {"excel_calculate", {{"operation", "sum"}, {"range_addr", "A1:A2"}}},
        {"excel_read_cell", Json::object()},
        {"excel_select_range", {{"start_cell", "A1"}, {"end_cell", "B2"}}},
        {"excel_auto_fit", Json::object()},
        {"excel_add_chart", Json::object()}};
    auto every_road = [&](const char* how) {
        for (const auto& [tool, args] : roads) EXPECT_EQ(text(tool, args), QStringLiteral("❌ Excel open nahi hai")) << how << " " << tool;
        EXPECT_EQ(text("excel_get_position"), QStringLiteral("📊 Last known: A1")) << how;
    };
    // The system backend reaches no Excel, also with the automation flags on.
    p::set_excel_automation(nullptr);
    EXPECT_FALSE(p::excel_automation().available());
    every_road("system backend");
    // Without COM the binding asks nothing at all.
    p::set_excel_automation(&excel);
    open().cells[{1, 1}].value = 1.0;
    facilities.office_automation = false;
    reload();
    every_road("no COM");
    EXPECT_EQ(excel.attaches(), 0);
    EXPECT_EQ(excel.starts(), 0);
    EXPECT_TRUE(keys.calls().empty());
    // A stored cell is the last known one.
    quorvane::location_set("excel_cell", "b5");
    EXPECT_EQ(text("excel_get_position"), QStringLiteral("📊 Last known: b5"));
}

TEST_F(Excel, BindingAttachesToTheRunningExcelOrStartsAVisibleOne) {
    // A hidden Excel that already runs is attached and stays hidden.
    open().cells[{3, 3}].value = 42.0;
    excel.visible = false;
    excel.activate("C3");
    EXPECT_EQ(text("excel_read_cell"), QStringLiteral("📊 Current (C3) = 42.0"));
    EXPECT_FALSE(excel.visible);
    EXPECT_EQ(excel.starts(), 0);
    // None runs: a started one is made visible and has no workbook.
    excel.running = false;
    excel.startable = true;
    excel.workbooks.clear();
    excel.clear_log();
    const QString none = QStringLiteral("❌ Error: Excel mein koi workbook open nahi hai");
    EXPECT_EQ(text("excel_navigate", {{"cell", "B5"}}), none);
    EXPECT_EQ(excel.log(), QStringList({"attach", "start", "Visible = True"}));
    EXPECT_TRUE(excel.visible);
    EXPECT_EQ(text("excel_navigate", Json::object()), QStringLiteral("❌ cell/row+col/direction mein se koi ek do"));
    for (const auto& [tool, args] : std::vector<std::pair<const char*, Json>>{
             {"excel_get_position", Json::object()}, {"excel_navigate", {{"direction", "down"}}}, {"excel_write_cell", {{"value", "x"}}},
             {"excel_add_headers", {{"headers", {"a"}}}}, {"excel_add_data_row", {{"data", {1}}}},
             {"excel_formula", {{"cell", "A1"}, {"formula", "=1"}}}, {"excel_calculate", {{"operation", "sum"}, {"range_addr", "A1:A2"}}},
             {"excel_read_cell", Json::object()}, {"excel_select_range", {{"start_cell", "A1"}, {"end_cell", "B2"}}},
             {"excel_auto_fit", Json::object()}, {"excel_add_chart", Json::object()}})
        EXPECT_EQ(text(tool, args), none) << tool;
    EXPECT_TRUE(keys.calls().empty());
    EXPECT_EQ(field("excel_cell"), "A1");
    // Neither attachable nor startable.
    excel.running = false;
    excel.startable = false;
    EXPECT_EQ(text("excel_auto_fit"), QStringLiteral("❌ Excel open nahi hai"));
}

TEST_F(Excel, NavigateForms) {
    struct Case {
        Json args;
        QString answer;
        QString active;   // where the selection is afterwards
        QString stored;   // excel_cell afterwards
    };
    const QString none = QStringLiteral("❌ cell/row+col/direction mein se koi ek do");
    const std::vector<Case> cases = {
        {{{"cell", "b5"}, {"row", 3}, {"col", 4}}, "✅ Cell b5 pe gaye", "B5", "b5"},
        {{{"row", 5.7}, {"col", 2}}, "✅ Row 5, Col 2 (B5) pe gaye", "B5", "B5"},
        {{{"row", 2}, {"col", 28}, {"direction", "up"}}, "✅ Row 2, Col 28 (AB2) pe gaye", "AB2", "AB2"},
        {{{"cell", "Total"}}, "✅ Cell Total pe gaye", "D9", "Total"},
        {{{"row", 3}, {"col", 0}}, none, "C3", "A1"},
        {{{"direction", "pageup"}}, none, "C3", "A1"},
        {{{"direction", "Up"}}, "✅ Up → C2", "C2", "C2"},
        {{{"direction", "DOWN"}}, "✅ DOWN → C4", "C4", "C4"},
        {{{"direction", "left"}}, "✅ left → B3", "B3", "B3"},
        {{{"direction", "right"}}, "✅ right → D3", "D3", "D3"},
        {{{"direction", "home"}}, "✅ home → A3", "A3", "A3"},
        {{{"direction", "end"}}, "✅ end → C3", "C3", "C3"},  // End alone only switches End mode
        {{{"cell", "A0"}}, "❌ Error: Method 'Range' of object '_Worksheet' failed", "C3", "A1"},
        {{{"row", 1048577}, {"col", 1}}, "❌ Error: Application-defined or object-defined error", "C3", "A1"},
    };
    for (const Case& c : cases) {
        open().names["TOTAL"] = "D9";
        excel.activate("C3");
        quorvane::location_set("excel_cell", "A1");
        EXPECT_EQ(text("excel_navigate", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(excel.active_address(), c.active) << c.args.dump();
        EXPECT_EQ(field("excel_cell"), c.stored) << c.args.dump();
    }
    // Only the direction form presses keys, one per call, all into Excel.
    EXPECT_EQ(keys.log(), QStringList({"press up", "press down", "press left", "press right", "press home", "press end"}));
    for (const auto& k : keys.calls()) EXPECT_EQ(k.target, excel_window);
    // A key at the sheet's edge does not move the cell.
    open();
    EXPECT_EQ(text("excel_navigate", {{"direction", "up"}}), QStringLiteral("✅ up → A1"));
}

TEST_F(Excel, NavigateRaisesExcelAndWaitsForItToTakeTheKey) {
    zuvo::test::ClockGuard time;
    open();
    excel.activate("C3");
    // Another program in front: Excel is raised first, and the key reaches Excel only.
    const auto notes = windows.add("notes.txt - Mousepad");
    windows.active_id = notes;
    EXPECT_EQ(text("excel_navigate", {{"direction", "down"}}), QStringLiteral("✅ down → C4"));
    EXPECT_EQ(windows.ops(), QStringList({"activate"}));
    ASSERT_EQ(keys.calls().size(), 1u);
    EXPECT_EQ(keys.calls()[0].target, excel_window);
    // A slow Excel: the cell is read again until it moved.
    excel.key_lag_reads = 3;
    EXPECT_EQ(text("excel_navigate", {{"direction", "down"}}), QStringLiteral("✅ down → C5"));
    EXPECT_GT(time.clock.mono_now, 1000.0);
    EXPECT_LT(time.clock.mono_now, 1000.0 + quorvane::EXCEL_KEY_WAIT);
    // An Excel that never takes it: the wait ends on time and the cell is as Excel has it.
    excel.key_lag_reads = 0;
    excel_takes_keys = false;
    const double before = time.clock.mono_now;
    EXPECT_EQ(text("excel_navigate", {{"direction", "down"}}), QStringLiteral("✅ down → C5"));
    EXPECT_GE(time.clock.mono_now - before, quorvane::EXCEL_KEY_WAIT);
    EXPECT_LT(time.clock.mono_now - before, quorvane::EXCEL_KEY_WAIT + 0.1);
    // Excel does not come to the front: no key is pressed.
    excel_takes_keys = true;
    keys.clear_calls();
    windows.active_id = notes;
    windows.activate_refused = true;
    EXPECT_EQ(text("excel_navigate", {{"direction", "down"}}),
              QStringLiteral("❌ Error: Excel ki window aage nahi aayi: the window did not come to the front"));
    EXPECT_TRUE(keys.calls().empty());
    EXPECT_EQ(field("excel_cell"), "C5");
    // An Excel without a window, and a machine without synthetic keys.
    excel.window = 0;
    EXPECT_EQ(text("excel_navigate", {{"direction", "down"}}), QStringLiteral("❌ Error: Excel ki window nahi mili"));
    facilities.keys = false;
    reload();
    EXPECT_EQ(text("excel_navigate", {{"direction", "down"}}), quorvane::keys_missing_text());
    EXPECT_TRUE(keys.calls().empty());
    EXPECT_EQ(excel.active_address(), "C5");
}

TEST_F(Excel, OnXTheKeyReachesOnlyExcelsRaisedWindow) {
    using zuvo::test::TestXWindow;
    ZUVO_PRIVATE_X(x, zuvo::test::PrivateX::Options{true, 1280, 800});
    p::X11WindowSystem x11(x.display());
    p::XTestInput xkeys(x.display());
    TestXWindow::Options e;
    e.title = "Book1 - Excel";
    e.class_name = "XLMAIN";
    e.rect = QRect(50, 50, 500, 400);
    TestXWindow excel_x(x.display(), e);
    TestXWindow::Options n;
    n.title = "notes.txt - Mousepad";
    n.rect = QRect(600, 100, 400, 300);
    TestXWindow notes(x.display(), n);
    ASSERT_TRUE(excel_x.wait_mapped() && notes.wait_mapped());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return x11.activate(notes.id()).ok && x11.active() && x11.active()->id == notes.id(); }, 10000));
    p::set_window_system(&x11);
    p::set_synthetic_input(&xkeys);
    reload();
    open();
    excel.window = excel_x.id();
    excel.activate("C3");
    // Excel takes each key its window gets, when it arrives.
    std::atomic<bool> stop{false};
    std::thread excel_reads([&] {
        int seen = 0;
        while (!stop) {
            const QStringList got = excel_x.keys();
            for (; seen < got.size(); ++seen) excel.key(got[seen].toLower());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(text("excel_navigate", {{"direction", "Down"}}), QStringLiteral("✅ Down → C4"));
    EXPECT_EQ(text("excel_navigate", {{"direction", "left"}}), QStringLiteral("✅ left → B4"));
    stop = true;
    excel_reads.join();
    EXPECT_EQ(excel_x.keys().join(",").toLower(), "down,left");
    EXPECT_TRUE(notes.keys().isEmpty()) << notes.keys().join(",").toStdString();
    p::set_window_system(&windows);
    p::set_synthetic_input(&keys);
}

TEST_F(Excel, PositionReportAndTheCurrentLocation) {
    auto& s = open("Data");
    s.cells[{10, 3}].value = 1.0;
    s.cells[{1, 1}].value = QString("Name");
    excel.activate("C3");
    EXPECT_EQ(text("excel_get_position"), QStringLiteral("📊 Excel Position:\n  Sheet: Data\n  Cell: C3  (Row 3, Col 3)\n  Used Range: 10 rows × 3 cols"));
    EXPECT_EQ(field("excel_cell"), "C3");
    EXPECT_EQ(field("excel_sheet"), "Data");
    // The location context asks the running Excel (and never starts one).
    excel.activate("AB12");
    windows.active_id = windows.add("Budget.xlsx - Excel");
    EXPECT_TRUE(text("get_current_location").endsWith(QStringLiteral("📊 Excel Cell:    Data!AB12")));
    EXPECT_EQ(field("excel_cell"), "Data!AB12");
    excel.running = false;
    excel.startable = true;
    EXPECT_TRUE(text("get_current_location").endsWith(QStringLiteral("📊 Excel Cell:    Data!AB12")));
    EXPECT_EQ(excel.starts(), 0);
}

TEST_F(Excel, WriteCellRules) {
    struct Case {
        Json args;
        QString answer;
        QString written;
        QString active;
    };
    const std::vector<Case> cases = {
        {{{"value", "x"}}, "✅ C3 = 'x'", "C3", "D3"},
        {{{"value", "x"}, {"next_row", true}}, "✅ C3 = 'x'", "C3", "C4"},
        {{{"value", "x"}, {"cell", "b5"}}, "✅ b5 = 'x'", "B5", "C3"},
        {{{"value", "x"}, {"row", 2}, {"col", 3}}, "✅ C2 = 'x'", "C2", "C3"},
        {{{"value", "x"}, {"row", 2}, {"col", 0}}, "✅ C3 = 'x'", "C3", "D3"},
        {{{"value", "x"}, {"cell", "A1"}, {"row", 5}, {"col", 5}}, "✅ A1 = 'x'", "A1", "C3"},
        {{{"value", "x"}, {"row", 2.9}, {"col", 1}}, "✅ A2 = 'x'", "A2", "C3"},
    };
    for (const Case& c : cases) {
        open();
        excel.activate("C3");
        EXPECT_EQ(text("excel_write_cell", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(shown(at(c.written)), "x") << c.args.dump();
        EXPECT_EQ(excel.active_address(), c.active) << c.args.dump();
        EXPECT_EQ(field("excel_cell"), c.answer.mid(2, c.answer.indexOf(' ', 2) - 2)) << c.args.dump();
        EXPECT_EQ(saves(), 1) << c.args.dump();
    }
    // The value goes as typed: Excel makes a number of it, the answer keeps the text.
    open();
    EXPECT_EQ(text("excel_write_cell", {{"value", " 45 "}, {"cell", "B2"}}), QStringLiteral("✅ B2 = ' 45 '"));
    EXPECT_EQ(at("B2"), V(45.0));
    // A failing save: the cell is written and recorded, nothing saved.
    excel.failing["Save"] = "The file is read-only";
    EXPECT_EQ(text("excel_write_cell", {{"value", "y"}, {"cell", "D4"}}), QStringLiteral("❌ Error: The file is read-only"));
    EXPECT_EQ(shown(at("D4")), "y");
    EXPECT_EQ(field("excel_cell"), "D4");
    EXPECT_EQ(saves(), 1);
}

TEST_F(Excel, HeadersStyledWhenBold) {
    open();
    EXPECT_EQ(text("excel_add_headers", {{"headers", {"Name", "Age", "City"}}}), QStringLiteral("✅ 3 headers add ho gaye: Name, Age, City"));
    for (const char* a : {"A1", "B1", "C1"}) {
        const auto* c = excel.cell(a);
        ASSERT_TRUE(c) << a;
        EXPECT_TRUE(c->bold) << a;
        EXPECT_EQ(c->font_color, 16777215) << a;
        EXPECT_EQ(c->interior, 4485828) << a;
        EXPECT_EQ(c->alignment, -4108) << a;
    }
    EXPECT_EQ(shown(at("C1")), "City");
    EXPECT_EQ(excel.sheet().column_widths, (std::map<long, double>{{1, 15}, {2, 15}, {3, 15}}));
    EXPECT_EQ(saves(), 1);
    // Widths follow the code points; no styling when not bold; another row and column.
    open();
    EXPECT_EQ(text("excel_add_headers", {{"headers", {"twenty characters ok", "héllo wörld", "क्रमांक"}}, {"row", 3}, {"start_col", 2}, {"bold", 0}}),
              QStringLiteral("✅ 3 headers add ho gaye: twenty characters ok, héllo wörld, क्रमांक"));
    EXPECT_EQ(excel.sheet().column_widths, (std::map<long, double>{{2, 24}, {3, 15}, {4, 15}}));
    EXPECT_FALSE(excel.cell("B3")->bold);
    EXPECT_FALSE(excel.cell("B3")->interior.has_value());
    EXPECT_EQ(excel.cell("B3")->alignment, -4108);
    // Colours: hexadecimal digits in either case and "0x"; "#" refused after the first header's
    // value, bold and white font, with nothing saved.
    struct Colour {
        const char* text;
        long long fill;
    };
    for (const Colour& c : {Colour{"0x4472c4", 4485828}, Colour{"00FF00", 65280}, Colour{" ff_ff_ff ", 16777215}}) {
        open();
        EXPECT_EQ(text("excel_add_headers", {{"headers", {"a"}}, {"bg_color", c.text}}), QStringLiteral("✅ 1 headers add ho gaye: a")) << c.text;
        EXPECT_EQ(excel.cell("A1")->interior, c.fill) << c.text;
    }
    open();
    EXPECT_EQ(text("excel_add_headers", {{"headers", {"Name", "Age"}}, {"bg_color", "#4472C4"}}),
              QStringLiteral("❌ Error: bg_color hexadecimal nahi hai: '#4472C4'"));
    EXPECT_EQ(excel.log(), QStringList({"attach", "A1.Value = 'Name'", "A1.Font.Bold = True", "A1.Font.Color = 16777215"}));
    EXPECT_FALSE(excel.cell("A1")->interior.has_value());
    EXPECT_EQ(excel.cell("B1"), nullptr);
    EXPECT_EQ(saves(), 0);
    // No headers: saved, nothing after the colon.
    open();
    EXPECT_EQ(text("excel_add_headers", {{"headers", Json::array()}}), QStringLiteral("✅ 0 headers add ho gaye: "));
    EXPECT_EQ(saves(), 1);
    // A header that is no text is written and saved, then the answer is the join's failure.
    open();
    EXPECT_EQ(text("excel_add_headers", {{"headers", {"Name", 5}}}), QStringLiteral("❌ Error: sequence item 1: expected str instance, int found"));
    EXPECT_EQ(at("B1"), V(5.0));
    EXPECT_EQ(saves(), 1);
}

TEST_F(Excel, DataRowsGoToTheNextRow) {
    struct Case {
        std::vector<QString> filled;  // cells holding a value before
        Json args;
        QString answer;
    };
    const std::vector<Case> cases = {
        {{}, {{"data", {"Pen", 25, true, nullptr}}}, "✅ Row 2 mein data add ho gaya: ['Pen', 25, True, None]"},
        {{"A1", "D5"}, {{"data", {1.5}}}, "✅ Row 6 mein data add ho gaya: [1.5]"},
        {{"A3", "D5"}, {{"data", {"it's", 3.0}}}, "✅ Row 4 mein data add ho gaya: [\"it's\", 3.0]"},
        {{"A1", "A7"}, {{"data", {"x"}}, {"row", 7}}, "✅ Row 7 mein data add ho gaya: ['x']"},
        {{"A1"}, {{"data", Json::array()}}, "✅ Row 2 mein data add ho gaya: []"},
    };
    for (const Case& c : cases) {
        open();
        for (const QString& a : c.filled) excel.put(a, QString("old"));
        EXPECT_EQ(text("excel_add_data_row", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(saves(), 1) << c.args.dump();
    }
    // The first case's cells as Excel holds them; a styled header row counts as used.
    open();
    text("excel_add_headers", {{"headers", {"Item", "Qty", "Paid", "Note"}}});
    EXPECT_EQ(text("excel_add_data_row", {{"data", {"Pen", 25, true, nullptr}}}), QStringLiteral("✅ Row 2 mein data add ho gaya: ['Pen', 25, True, None]"));
    EXPECT_EQ(text("excel_add_data_row", {{"data", {"Ink", 2}}}), QStringLiteral("✅ Row 3 mein data add ho gaya: ['Ink', 2]"));
    EXPECT_EQ(at("A2"), V(QString("Pen")));
    EXPECT_EQ(at("B2"), V(25.0));
    EXPECT_EQ(at("C2"), V(true));
    EXPECT_EQ(at("D2"), V());
    // A row Excel refuses, and an item no cell can hold (the items before it stay).
    EXPECT_EQ(text("excel_add_data_row", {{"data", {1}}, {"row", -1}}), QStringLiteral("❌ Error: Application-defined or object-defined error"));
    EXPECT_EQ(text("excel_add_data_row", {{"data", {"a", {1, 2}}}, {"row", 9}}), QStringLiteral("❌ Error: a list or map cannot go into one cell"));
    EXPECT_EQ(shown(at("A9")), "a");
}

TEST_F(Excel, FormulasAndCalculations) {
    auto numbers = [&] {
        auto& s = open();
        for (int r = 2; r <= 10; ++r) s.cells[{r, 2}].value = double(r - 1);
        s.cells[{1, 1}].value = QString("Name");
    };
    numbers();
    EXPECT_EQ(text("excel_formula", {{"cell", "B11"}, {"formula", "=SUM(B2:B10)"}}), QStringLiteral("✅ B11 = =SUM(B2:B10) → 45.0"));
    EXPECT_EQ(excel.cell("B11")->formula, "=SUM(B2:B10)");
    EXPECT_EQ(text("excel_formula", {{"cell", "c1"}, {"formula", "hello"}}), QStringLiteral("✅ c1 = hello → hello"));
    EXPECT_EQ(text("excel_formula", {{"cell", "C2"}, {"formula", "=B3"}}), QStringLiteral("✅ C2 = =B3 → 2.0"));
    EXPECT_EQ(saves(), 3);
    EXPECT_EQ(text("excel_formula", {{"cell", "Z0"}, {"formula", "=1"}}), QStringLiteral("❌ Error: Method 'Range' of object '_Worksheet' failed"));
    EXPECT_EQ(saves(), 3);

    struct Case {
        Json args;
        QString answer;
        QString cell;     // where the formula went
        QString formula;
    };
    const std::vector<Case> cases = {
        {{{"operation", "Avg"}, {"range_addr", "B2:B10"}, {"result_cell", "D1"}}, "✅ D1 = =AVERAGE(B2:B10) → 5.0", "D1", "=AVERAGE(B2:B10)"},
        {{{"operation", "SUM"}, {"range_addr", "B2:B10"}, {"result_cell", "D1"}}, "✅ D1 = =SUM(B2:B10) → 45.0", "D1", "=SUM(B2:B10)"},
        {{{"operation", "Sum"}, {"range_addr", "B2:B10"}}, "✅ SUM(B2:B10) = 45.0", "B12", "=SUM(B2:B10)"},
        {{{"operation", "count"}, {"range_addr", "A1:B10"}}, "✅ COUNT(A1:B10) = 9.0", "B12", "=COUNT(A1:B10)"},
        {{{"operation", "max"}, {"range_addr", "B2:B10"}}, "✅ MAX(B2:B10) = 9.0", "B12", "=MAX(B2:B10)"},
        {{{"operation", "min"}, {"range_addr", "B2:B10"}}, "✅ MIN(B2:B10) = 1.0", "B12", "=MIN(B2:B10)"},
        {{{"operation", "median"}, {"range_addr", "B2:B10"}, {"result_cell", "E5"}}, "✅ E5 = =MEDIAN(B2:B10) → 5.0", "E5", "=MEDIAN(B2:B10)"},
        {{{"operation", "stdev"}, {"range_addr", "B2:B10"}, {"result_cell", "E5"}}, "✅ E5 = =STDEV(B2:B10) → 2.7386127875258306", "E5", "=STDEV(B2:B10)"},
    };
    excel.results[QStringLiteral("=STDEV(B2:B10)")] = 2.7386127875258306;
    for (const Case& c : cases) {
        numbers();
        EXPECT_EQ(text("excel_calculate", c.args), c.answer) << c.args.dump();
        EXPECT_EQ(excel.cell(c.cell)->formula, c.formula) << c.args.dump();
        if (c.cell == "B12") {
            EXPECT_EQ(shown(at("A12")), c.formula.mid(1, c.formula.indexOf(QLatin1Char('(')) - 1) + ":") << c.args.dump();
        }
        EXPECT_EQ(saves(), 1) << c.args.dump();
    }
}

TEST_F(Excel, ValuesAsTheAnswersShowThem) {
    const std::vector<std::pair<V, QString>> cases = {
        {45.0, "45.0"}, {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {1e-05, "1e-05"}, {0.0001, "0.0001"}, {-2.5, "-2.5"},
        {V(), "None"}, {true, "True"}, {false, "False"}, {QString("it's"), "it's"}, {QString("#DIV/0!"), "#DIV/0!"}};
    auto& s = open();
    for (const auto& [v, answer] : cases) {
        s.cells[{2, 2}].value = v;
        EXPECT_EQ(text("excel_read_cell", {{"cell", "b2"}}), QStringLiteral("📊 b2 = ") + answer) << answer.toStdString();
    }
    s.cells[{3, 3}].value = 42.0;
    excel.activate("C3");
    EXPECT_EQ(text("excel_read_cell"), QStringLiteral("📊 Current (C3) = 42.0"));
    // Several cells: rows of values.
    s.cells = {};
    excel.put("A1", 1.0);
    excel.put("B1", QString("'a"));
    excel.put("B2", QString("TRUE"));
    EXPECT_EQ(text("excel_read_cell", {{"cell", "A1:B2"}}), QStringLiteral("📊 A1:B2 = ((1.0, 'a'), (None, True))"));
    EXPECT_EQ(text("excel_read_cell", {{"cell", "A1:A2"}}), QStringLiteral("📊 A1:A2 = ((1.0,), (None,))"));
    EXPECT_EQ(text("excel_read_cell", {{"cell", "A1:B1"}}), QStringLiteral("📊 A1:B1 = ((1.0, 'a'),)"));
    EXPECT_EQ(text("excel_read_cell", {{"cell", "nowhere"}}), QStringLiteral("❌ Error: Method 'Range' of object '_Worksheet' failed"));
    EXPECT_EQ(excel.active_address(), "C3");
    EXPECT_EQ(saves(), 0);
    // The list form of every kind of item.
    EXPECT_EQ(quorvane::list_display(Json::parse(R"(["a\nb", "q\"'", 1e100, -7, 18446744073709551615, [1, [null]], {"k": false}])")),
              QStringLiteral("['a\\nb', 'q\"\\'', 1e+100, -7, 18446744073709551615, [1, [None]], {'k': False}]"));
}

TEST_F(Excel, SelectionColumnFitAndCharts) {
    auto& s = open();
    EXPECT_EQ(text("excel_select_range", {{"start_cell", "A1"}, {"end_cell", "C5"}}), QStringLiteral("✅ Range A1:C5 selected"));
    EXPECT_EQ(s.selection.r2, 5);
    EXPECT_EQ(s.selection.c2, 3);
    EXPECT_EQ(text("excel_select_range", {{"start_cell", "B2"}, {"end_cell", ""}}), QStringLiteral("❌ Error: Method 'Range' of object '_Worksheet' failed"));
    EXPECT_EQ(s.selection.r2, 5);
    EXPECT_EQ(field("excel_cell"), "A1");
    EXPECT_EQ(text("excel_auto_fit"), QStringLiteral("✅ AutoFit ho gaya"));
    EXPECT_EQ(s.column_fits, 1);
    EXPECT_EQ(s.row_fits, 1);
    EXPECT_EQ(saves(), 0);

    struct Case {
        Json args;
        QString answer;
        long type;
        QString source;
        QString title;
    };
    const std::vector<Case> cases = {
        {Json::object(), "✅ bar chart add ho gaya: 'Chart'", -4100, "A1:B6", "Chart"},
        {{{"chart_type", "Pie"}}, "✅ Pie chart add ho gaya: 'Chart'", 5, "A1:B6", "Chart"},
        {{{"chart_type", "doughnut"}, {"title", "Kharcha"}}, "✅ doughnut chart add ho gaya: 'Kharcha'", 51, "A1:B6", "Kharcha"},
        {{{"chart_type", "column"}, {"data_range", "b2:b6"}}, "✅ column chart add ho gaya: 'Chart'", 51, "B2:B6", "Chart"},
        {{{"chart_type", "line"}}, "✅ line chart add ho gaya: 'Chart'", 4, "A1:B6", "Chart"},
        {{{"chart_type", "AREA"}}, "✅ AREA chart add ho gaya: 'Chart'", 1, "A1:B6", "Chart"},
        {{{"chart_type", "scatter"}}, "✅ scatter chart add ho gaya: 'Chart'", 74, "A1:B6", "Chart"},
    };
    for (const Case& c : cases) {
        open();
        for (int r = 1; r <= 6; ++r) excel.put("B" + QString::number(r), double(r));
        excel.put("A1", QString("Month"));
        EXPECT_EQ(text("excel_add_chart", c.args), c.answer) << c.args.dump();
        ASSERT_EQ(excel.sheet().charts.size(), 1u);
        const auto& chart = excel.sheet().charts[0];
        EXPECT_EQ(chart.type, c.type) << c.args.dump();
        EXPECT_EQ(chart.source, c.source) << c.args.dump();
        EXPECT_TRUE(chart.has_title);
        EXPECT_EQ(chart.title, c.title);
        EXPECT_EQ(QRectF(chart.left, chart.top, chart.width, chart.height), QRectF(100, 50, 375, 225));
        EXPECT_EQ(saves(), 1);
    }
    // A second chart covers the first; a failure after the chart object leaves it unsaved.
    text("excel_add_chart");
    EXPECT_EQ(excel.sheet().charts.size(), 2u);
    EXPECT_EQ(excel.sheet().charts[1].left, excel.sheet().charts[0].left);
    excel.failing["SetSourceData"] = "The chart cannot be drawn from this range";
    EXPECT_EQ(text("excel_add_chart"), QStringLiteral("❌ Error: The chart cannot be drawn from this range"));
    EXPECT_EQ(excel.sheet().charts.size(), 3u);
    EXPECT_EQ(saves(), 2);
}

}  // namespace
