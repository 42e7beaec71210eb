#pragma once
// The tools that drive a running Excel through the platform's Excel automation: navigation and
// position, cell writing, header and data rows, formulas and calculations, reading, selection,
// column fit and charts. Each runs on the calling (worker) thread and answers one text.
#include <QString>
#include <memory>

#include "zuvo/json.h"
#include "zuvo/office_excel.h"

namespace quorvane {

// The running Excel, or a new visible one; none when Excel cannot be reached.
std::shared_ptr<zuvo::platform::ExcelApplication> _excel_app();

QString excel_navigate(const QString& cell, long long row, long long col, const QString& direction);
QString excel_get_position();
QString excel_write_cell(const QString& value, const QString& cell, long long row, long long col, bool next_row);
QString excel_add_headers(const zuvo::Json& headers, long long row, long long start_col, bool bold, const QString& bg_color);
QString excel_add_data_row(const zuvo::Json& data, long long row);
QString excel_formula(const QString& cell, const QString& formula);
QString excel_calculate(const QString& operation, const QString& range_addr, const QString& result_cell);
QString excel_read_cell(const QString& cell);
QString excel_select_range(const QString& start_cell, const QString& end_cell);
QString excel_auto_fit();
QString excel_add_chart(const QString& chart_type, const QString& data_range, const QString& title);

// A value read back from Excel as the answers show it: 45.0, 1e+16, None, True, a text
// unchanged; several cells as rows of values in parentheses.
QString excel_value_text(const zuvo::platform::ExcelValues& values);
// A list of values as the answers show it: ['Pen', 25, True, None].
QString list_display(const zuvo::Json& value);
// How long excel_navigate waits for Excel to take its key, in seconds.
constexpr double EXCEL_KEY_WAIT = 1.5;

}  // namespace quorvane
