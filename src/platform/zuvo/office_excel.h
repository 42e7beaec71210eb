#pragma once
// A running Excel through its automation object model (COM on Windows): the application, its
// active workbook and sheet, ranges of cells and chart objects, only the members the office
// tools use. This machine has no Excel: the system backend reaches none, and a fake keeps a
// grid of cells that behaves as Excel does for those members.
//
// Every call may throw ExcelError with the description Excel (or the automation layer) gives.
// Objects belong to the thread and the tool call that obtained them.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "zuvo/window_system.h"

namespace zuvo::platform {

class ExcelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One cell's value as Excel hands it over: empty, a truth value, a number (always a double)
// or a text.
using ExcelValue = std::variant<std::monostate, bool, double, QString>;
// The values of a range, row by row; one row of one value for a single cell.
using ExcelValues = std::vector<std::vector<ExcelValue>>;

class ExcelRange {
public:
    virtual ~ExcelRange() = default;
    // Excel's own form: "$B$5", "$A$1:$C$5".
    virtual QString address() = 0;
    virtual long row() = 0;      // first row
    virtual long column() = 0;   // first column (1 is A)
    virtual long rows_count() = 0;     // Rows.Count
    virtual long columns_count() = 0;  // Columns.Count
    virtual ExcelValues value() = 0;
    // A text is read as typed input ("45" becomes a number, "=A1" a formula).
    virtual void set_value(const ExcelValue& value) = 0;
    virtual void set_formula(const QString& formula) = 0;
    virtual void select() = 0;
    virtual std::shared_ptr<ExcelRange> offset(long rows, long columns) = 0;
    virtual void set_font_bold(bool bold) = 0;
    virtual void set_font_color(long long color) = 0;
    virtual void set_interior_color(long long color) = 0;
    virtual void set_column_width(double width) = 0;
    virtual void set_horizontal_alignment(long alignment) = 0;
};

class ExcelChart {
public:
    virtual ~ExcelChart() = default;
    virtual void set_source_data(ExcelRange& source) = 0;
    virtual void set_chart_type(long type) = 0;
    virtual void set_has_title(bool has_title) = 0;
    virtual void set_title_text(const QString& text) = 0;  // ChartTitle.Text
};

class ExcelSheet {
public:
    virtual ~ExcelSheet() = default;
    virtual QString name() = 0;
    // A cell, a range "A1:C5" or a defined name.
    virtual std::shared_ptr<ExcelRange> range(const QString& reference) = 0;
    virtual std::shared_ptr<ExcelRange> cells(long row, long column) = 0;
    virtual std::shared_ptr<ExcelRange> used_range() = 0;
    virtual void autofit_columns() = 0;  // Columns.AutoFit()
    virtual void autofit_rows() = 0;     // Rows.AutoFit()
    // ChartObjects.Add(left, top, width, height).Chart, in points from A1's top-left corner.
    virtual std::shared_ptr<ExcelChart> add_chart(double left, double top, double width, double height) = 0;
};

class ExcelWorkbook {
public:
    virtual ~ExcelWorkbook() = default;
    virtual void save() = 0;
};

class ExcelApplication {
public:
    virtual ~ExcelApplication() = default;
    virtual bool visible() = 0;
    virtual void set_visible(bool visible) = 0;
    // None when no workbook is open.
    virtual std::shared_ptr<ExcelSheet> active_sheet() = 0;
    virtual std::shared_ptr<ExcelRange> active_cell() = 0;
    virtual std::shared_ptr<ExcelWorkbook> active_workbook() = 0;
    // Excel's main window (Application.Hwnd); 0 when it has none.
    virtual WindowId window() = 0;
};

class ExcelAutomation {
public:
    virtual ~ExcelAutomation() = default;
    virtual bool available() = 0;
    virtual QString backend_name() const = 0;
    // The Excel that already runs, untouched; none when there is none or no way to ask.
    virtual std::shared_ptr<ExcelApplication> attach() = 0;
    // A new Excel (hidden, no workbook); none when it cannot be started.
    virtual std::shared_ptr<ExcelApplication> start() = 0;
};

// Where no Excel automation exists: nothing to attach to, nothing to start.
class NoExcelAutomation : public ExcelAutomation {
public:
    bool available() override { return false; }
    QString backend_name() const override { return QStringLiteral("Excel COM automation (pywin32)"); }
    std::shared_ptr<ExcelApplication> attach() override { return nullptr; }
    std::shared_ptr<ExcelApplication> start() override { return nullptr; }
};

// An Excel in memory. Sheets keep cells (values, formulas, fonts, fills, alignment), column
// widths, charts and the selection; the used range is counted as Excel counts it (the
// rectangle around every cell with a value, formula or format; A1 on an empty sheet).
// Formulas =SUM/AVERAGE/COUNT/MAX/MIN/MEDIAN(range), =number and =cell are computed; any other
// takes its value from `results` (else "#NAME?"). Every member used is logged
// ("B5.Value = 'x'", "Save()"); a member named in `failing` throws its description.
class FakeExcelAutomation : public ExcelAutomation {
public:
    struct Cell {
        ExcelValue value;
        QString formula;  // "=…"; its value is computed when read
        bool bold = false;
        long long font_color = 0;
        std::optional<long long> interior;  // fill colour; none: no fill
        long alignment = 1;                 // xlGeneral
        bool formatted = false;             // a format was set (counts for the used range)
    };
    struct Chart {
        double left = 0, top = 0, width = 0, height = 0;
        QString source;     // "A1:B6"
        long type = 51;     // xlColumnClustered until set
        bool has_title = false;
        QString title;
    };
    struct Rect {
        long r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    };
    struct Sheet {
        QString name;
        std::map<std::pair<long, long>, Cell> cells;  // (row, column)
        std::map<long, double> column_widths;
        std::map<QString, QString> names;  // defined names (upper case) to references
        std::vector<Chart> charts;
        Rect selection;
        long active_row = 1, active_column = 1;
        int column_fits = 0, row_fits = 0;
    };
    struct Workbook {
        QString name;
        std::vector<Sheet> sheets;
        int active_sheet = 0;
        int saves = 0;
    };

    bool available() override;
    QString backend_name() const override { return QStringLiteral("fake Excel automation"); }
    std::shared_ptr<ExcelApplication> attach() override;
    std::shared_ptr<ExcelApplication> start() override;

    // Script; guard changes with lock() while another thread calls.
    std::recursive_mutex& lock() { return mutex_; }
    bool is_available = true;
    bool running = false;    // an Excel runs: attach() finds it
    bool startable = false;  // start() makes one when none runs
    bool visible = true;
    WindowId window = 0;     // Application.Hwnd
    std::vector<Workbook> workbooks;  // the first is the active one; empty: no workbook open
    std::map<QString, QString> failing;          // member ("Save", "Value", "Select", …) -> description
    std::map<QString, ExcelValue> results;       // formula text -> the value it computes
    // Keys Excel takes wait until the active cell has been read this many times.
    int key_lag_reads = 0;

    // A running Excel with one workbook of one empty sheet.
    Sheet& open_workbook(const QString& sheet_name = QStringLiteral("Sheet1"), const QString& book = QStringLiteral("Book1"));
    Sheet& sheet();        // the active sheet (there must be one)
    Workbook& workbook();  // the active workbook (there must be one)
    // Puts a value as typed input ("42", "=SUM(A1:A3)", "text") into a cell named "B5".
    void put(const QString& cell, const ExcelValue& value);
    // The value of a cell named "B5", formulas computed.
    ExcelValue get(const QString& cell);
    const Cell* cell(const QString& cell);
    // Moves the active cell, as a click would.
    void activate(const QString& cell);
    QString active_address();  // "C3"
    // Excel takes one key (up, down, left, right, home, end; others do nothing).
    void key(const QString& name);

    QStringList log() const;
    void clear_log();
    int attaches() const;
    int starts() const;

    // Shared by the fake's objects.
    void note(const QString& entry);
    void check(const QString& member);  // throws when `member` fails
    ExcelValue compute(const Sheet& sheet, long row, long column, int depth = 0);
    void apply_keys_due();

private:
    void take_key(const QString& name);
    mutable std::recursive_mutex mutex_;
    QStringList log_;
    int attaches_ = 0, starts_ = 0;
    std::vector<std::pair<QString, int>> pending_keys_;
};

// "B5" (any case, "$" allowed) to (row, column); none when it is no single cell.
std::optional<std::pair<long, long>> excel_cell_position(const QString& reference);
// 2 -> "B", 28 -> "AB".
QString excel_column_letters(long column);

ExcelAutomation& excel_automation();
void set_excel_automation(ExcelAutomation* automation);  // nullptr restores the system one

}  // namespace zuvo::platform
