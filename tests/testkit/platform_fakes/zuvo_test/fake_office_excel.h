#pragma once
#include "zuvo/office_excel.h"

namespace zuvo::platform {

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

}  // namespace zuvo::platform
