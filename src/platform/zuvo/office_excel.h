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

// "B5" (any case, "$" allowed) to (row, column); none when it is no single cell.
std::optional<std::pair<long, long>> excel_cell_position(const QString& reference);
// 2 -> "B", 28 -> "AB".
QString excel_column_letters(long column);

ExcelAutomation& excel_automation();
void set_excel_automation(ExcelAutomation* automation);  // nullptr restores the system one

}  // namespace zuvo::platform
