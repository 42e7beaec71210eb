// Location context texts, the one watcher on a manual clock, and path resolution order.
#include "fixture.h"
#include "zuvo_test/manual_clock.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;

class Location : public OfficeTest {};

QString field(const char* name) {
    const Json v = quorvane::location_get(name);
    return v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
}

TEST_F(Location, ForegroundExcelWithItsOpenWorkbook) {
    const auto id = windows.add("Budget.xlsx - Excel", QRect(0, 0, 800, 600), "excel", 42);
    windows.active_id = id;
    procs.exes[42] = "/opt/office/EXCEL.EXE";
    procs.files[42] = {"/var/log/office.log", "/data/Work/Budget.xlsx", "/data/Work/Other.docx"};
    excel.open_workbook("Sheet1");
    excel.activate("B3");
    office.locations = QStringList{"file:///elsewhere"};
    const QString answer = text("get_current_location");
    EXPECT_EQ(answer, QStringLiteral("📍 Current Location:\n"
                                     "  🪟 Active Window: Budget.xlsx - Excel\n"
                                     "  💻 Application:   excel.exe\n"
                                     "  📄 File:          /data/Work/Budget.xlsx\n"
                                     "  📁 Folder:        /data/Work\n"
                                     "  📊 Excel Cell:    Sheet1!B3"));
    const QStringList values = {"Budget.xlsx - Excel", "excel.exe", "/data/Work/Budget.xlsx", "/data/Work", "Sheet1!B3"};
    const QStringList lines = answer.split('\n');
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < values.size(); ++i) EXPECT_EQ(zuvo::len_chars(lines[i + 1]) - zuvo::len_chars(values[i]), 19) << i;
    EXPECT_EQ(field("excel_cell"), "Sheet1!B3");
    EXPECT_EQ(field("excel_sheet"), "Sheet1");
    EXPECT_EQ(field("active_app"), "excel.exe");
    EXPECT_EQ(field("active_folder"), "/data/Work");
}

TEST_F(Location, TitleSuffixesAndShellFolders) {
    facilities.procinfo = false;
    reload();
    office.locations = QStringList{"https://example.invalid/page", "file://server/share/x", "file:///data/My%20Files"};
    struct Case {
        const char* title;
        const char* file;
    };
    for (const Case& c : {Case{"notes - Word - Microsoft Excel", "notes - Word"}, Case{"list.txt - Notepad++", "list.txt"},
                          Case{" - Word", ""}, Case{"Microsoft Word - Word", ""}, Case{"Budget.xlsx - Excel", "Budget.xlsx"}}) {
        windows.active_id = windows.add(c.title);
        text("get_current_location");
        EXPECT_EQ(field("active_file"), QString::fromUtf8(c.file)) << c.title;
        EXPECT_EQ(field("active_app"), "");
        EXPECT_EQ(field("active_folder"), "/data/My Files");
    }
    // A title naming Excel asks Excel; without a running one the stored cell answers.
    const QString answer = text("get_current_location");
    EXPECT_TRUE(answer.endsWith(QStringLiteral("\n  📊 Excel Cell:    A1"))) << answer.toStdString();
}

TEST_F(Location, NothingFoundGivesTheInformationLine) {
    zuvo::test::ClockGuard clock;
    facilities.windows = false;
    reload();
    quorvane::location_set("active_file", "/old/thing.pdf");
    EXPECT_EQ(text("get_current_location"), QStringLiteral("📍 Current Location:\n  ℹ️  Koi active file/folder nahi mila"));
    EXPECT_EQ(field("active_file"), "");
    EXPECT_DOUBLE_EQ(quorvane::location_get("last_update").get<double>(), 1700000000.0);
}

TEST_F(Location, OneWatcherWithPassesOnTheClock) {
    zuvo::test::ClockGuard clock;
    auto& w = quorvane::LocationWatcher::instance();
    const auto first = windows.add("First window");
    windows.active_id = first;
    auto passes_become = [&](int n) {
        w.wake();
        return zuvo::test::wait_until([&] { return w.passes() == n; }, 10000);
    };
    auto passes_stay = [&](int n) {
        w.wake();
        zuvo::test::wait_until([] { return false; }, 150);
        return w.passes() == n;
    };
    w.start(3);  // as the main window does
    ASSERT_TRUE(passes_become(1));
    EXPECT_EQ(field("active_window"), "First window");
    {
        std::lock_guard<std::recursive_mutex> lock(windows.lock());
        windows.active_id = windows.add("Second window");
    }
    clock.clock.advance(2);
    EXPECT_TRUE(passes_stay(1));
    clock.clock.advance(1);
    ASSERT_TRUE(passes_become(2));
    EXPECT_EQ(field("active_window"), "Second window");

    // The tool restarts the same watcher with its interval; passes stay a second apart.
    EXPECT_EQ(text("watch_location_realtime", {{"interval_seconds", 10}}), QStringLiteral("✅ Location tracking shuru hua — har 10s mein update"));
    EXPECT_TRUE(passes_stay(2));
    clock.clock.advance(1);
    ASSERT_TRUE(passes_become(3));
    clock.clock.advance(9.5);
    EXPECT_TRUE(passes_stay(3));
    clock.clock.advance(0.5);
    ASSERT_TRUE(passes_become(4));
    // An interval of 0 still leaves a second between passes.
    text("watch_location_realtime", {{"interval_seconds", 0}});
    clock.clock.advance(0.5);
    EXPECT_TRUE(passes_stay(4));
    clock.clock.advance(0.5);
    ASSERT_TRUE(passes_become(5));
    EXPECT_TRUE(w.running());
}

// The main window's run: one pass on the calling thread, with the Excel query when Excel is in
// front, and no watcher left to wake later.
TEST_F(Location, TheWindowsRunRefreshesOnceAndLeavesNothingRunning) {
    zuvo::test::ClockGuard clock;
    auto& w = quorvane::LocationWatcher::instance();
    const auto id = windows.add("Budget.xlsx - Excel", QRect(0, 0, 800, 600), "excel", 42);
    windows.active_id = id;
    procs.exes[42] = "/opt/office/EXCEL.EXE";
    procs.files[42] = {"/data/Work/Budget.xlsx"};
    excel.open_workbook("Sheet1");
    excel.activate("C7");
    quorvane::location_refresh_once();
    EXPECT_EQ(field("active_window"), "Budget.xlsx - Excel");
    EXPECT_EQ(field("active_folder"), "/data/Work");
    EXPECT_EQ(field("excel_cell"), "C7");
    EXPECT_EQ(field("excel_sheet"), "Sheet1");
    EXPECT_FALSE(w.running());
    {
        std::lock_guard<std::recursive_mutex> lock(windows.lock());
        windows.active_id = windows.add("Second window");
    }
    clock.clock.advance(30);
    zuvo::test::wait_until([] { return false; }, 150);
    EXPECT_EQ(field("active_window"), "Budget.xlsx - Excel");
    EXPECT_EQ(w.passes(), 0);
}

class Resolve : public OfficeTest {};

TEST_F(Resolve, Order) {
    const QString h = home().path();
    write(h + "/Desktop/both.txt", "d");
    write(h + "/Downloads/both.txt", "w");
    write(h + "/Music/tune.txt", "m");
    write(h + "/Documents/KESMAR_Excel/tune.txt", "e");
    write(h + "/Documents/KESMAR_Excel/sales.xlsx", "x");
    write(h + "/active/only.txt", "a");
    write(work("here.txt"), "c");
    write(h + "/Desktop/here.txt", "d");
    QDir().mkpath(h + "/~");
    using quorvane::_resolve_path;
    EXPECT_EQ(_resolve_path(""), "");
    EXPECT_EQ(_resolve_path("here.txt"), QDir::cleanPath(QDir::current().absoluteFilePath("here.txt"))) << "the working folder wins";
    EXPECT_EQ(_resolve_path("./here.txt"), _resolve_path("here.txt")) << "normalised";
    EXPECT_EQ(_resolve_path("Desktop"), h + "/Desktop");
    EXPECT_EQ(_resolve_path("Documents/KESMAR_Excel/sales.xlsx"), h + "/Documents/KESMAR_Excel/sales.xlsx");
    EXPECT_EQ(_resolve_path("both.txt"), h + "/Desktop/both.txt");
    EXPECT_EQ(_resolve_path("tune.txt"), h + "/Music/tune.txt");
    EXPECT_EQ(_resolve_path("sales.xlsx"), h + "/Documents/KESMAR_Excel/sales.xlsx");
    EXPECT_EQ(_resolve_path("only.txt"), "");
    quorvane::location_set("active_folder", zuvo::u8(h + "/active"));
    EXPECT_EQ(_resolve_path("only.txt"), h + "/active/only.txt");
    EXPECT_EQ(_resolve_path("new-file.txt"), "");
    EXPECT_EQ(_resolve_path("/no/such/path"), "");
    EXPECT_EQ(_resolve_path("~/both.txt"), "") << "no tilde expansion";
}

}  // namespace
