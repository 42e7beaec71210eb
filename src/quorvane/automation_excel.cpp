// Tools of a running Excel. Each call reaches Excel afresh through _excel_app on its own worker
// thread, works on the sheet and workbook active at that moment and keeps nothing.
#include "automation_excel.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "quorvane.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace quorvane {

namespace p = zuvo::platform;
using zuvo::qs;
using zuvo::u8;

namespace {

QString not_open() { return QStringLiteral("❌ Excel open nahi hai"); }
QString no_form() { return QStringLiteral("❌ cell/row+col/direction mein se koi ek do"); }

// The active sheet, cell or workbook is absent when Excel has no workbook open.
template <class T>
std::shared_ptr<T> need(std::shared_ptr<T> object) {
    if (!object) throw std::runtime_error("Excel mein koi workbook open nahi hai");
    return object;
}

QString bare(const QString& address) { return QString(address).remove(QLatin1Char('$')); }

// Numbers beyond Excel's reach stay beyond it, so Excel refuses them.
long fit(long long n) { return long(std::clamp<long long>(n, LONG_MIN, LONG_MAX)); }

QString value_form(const p::ExcelValue& v, bool in_list) {
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? QStringLiteral("True") : QStringLiteral("False");
    if (std::holds_alternative<double>(v)) return qs(zuvo::py_float(std::get<double>(v)));
    if (std::holds_alternative<QString>(v)) return in_list ? zuvo::py_repr(std::get<QString>(v)) : std::get<QString>(v);
    return QStringLiteral("None");
}

// A value of the model's list as it goes into a cell.
p::ExcelValue cell_value(const Json& v) {
    if (v.is_string()) return qs(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>();
    if (v.is_null()) return std::monostate();
    throw std::runtime_error("a list or map cannot go into one cell");
}

// Python str() of a value: a text unchanged, anything else in list display form.
QString text_form(const Json& v) { return v.is_string() ? qs(v.get<std::string>()) : list_display(v); }

QString type_name(const Json& v) {
    if (v.is_boolean()) return QStringLiteral("bool");
    if (v.is_number_float()) return QStringLiteral("float");
    if (v.is_number()) return QStringLiteral("int");
    if (v.is_null()) return QStringLiteral("NoneType");
    if (v.is_array()) return QStringLiteral("list");
    return QStringLiteral("dict");
}

// Python int(text, 16): blanks around, a sign, "0x", underscores between digits.
long long hex_colour(const QString& text) {
    const QString t = zuvo::strip(text);
    auto refuse = [&]() -> long long { throw std::runtime_error(u8(QStringLiteral("bg_color hexadecimal nahi hai: ") + zuvo::py_repr(text))); };
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) negative = t[i++] == QLatin1Char('-');
    if (i + 1 < t.size() && t[i] == QLatin1Char('0') && (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'))) {
        i += 2;
        if (i < t.size() && t[i] == QLatin1Char('_')) ++i;
    }
    if (i >= t.size()) return refuse();
    unsigned long long n = 0;
    bool digit_before = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('_') && digit_before && i + 1 < t.size() && t[i + 1] != QLatin1Char('_')) {
            digit_before = false;
            continue;
        }
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) ? c.toLower().unicode() - 'a' + 10
                                                                                             : -1;
        if (d < 0) return refuse();
        if (n > (ULLONG_MAX >> 4)) throw std::runtime_error("bg_color is too large for a colour");
        n = n * 16 + unsigned(d);
        digit_before = true;
    }
    if (!digit_before) return refuse();
    if (n > (unsigned long long)LLONG_MAX) throw std::runtime_error("bg_color is too large for a colour");
    return negative ? -(long long)n : (long long)n;
}

const std::vector<std::pair<const char*, const char*>>& functions() {
    static const std::vector<std::pair<const char*, const char*>> f = {{"sum", "SUM"}, {"average", "AVERAGE"}, {"avg", "AVERAGE"},
                                                                      {"count", "COUNT"}, {"max", "MAX"},         {"min", "MIN"}};
    return f;
}

const std::vector<std::pair<const char*, long>>& chart_types() {
    static const std::vector<std::pair<const char*, long>> t = {{"bar", -4100}, {"column", 51}, {"line", 4},
                                                               {"pie", 5},      {"area", 1},    {"scatter", 74}};
    return t;
}

const char* const DIRECTIONS[] = {"up", "down", "left", "right", "home", "end"};

// Raises Excel's window, presses `key` there only, and reads the active cell once Excel took
// the key (waits at most EXCEL_KEY_WAIT when the key should move the cell).
QString press_in_excel(p::ExcelApplication& app, const QString& key) {
    const auto before = need(app.active_cell());
    const QString from = bare(before->address());
    const long row = before->row(), col = before->column();
    const p::WindowId excel = app.window();
    if (!excel) throw std::runtime_error("Excel ki window nahi mili");
    auto& windows = p::window_system();
    auto front = windows.active();
    if (!front || front->id != excel) {
        const p::WindowOutcome raised = windows.activate(excel);
        front = windows.active();
        if (!front || front->id != excel)
            throw std::runtime_error(u8(QStringLiteral("Excel ki window aage nahi aayi") + (raised.error.isEmpty() ? QString() : QStringLiteral(": ") + raised.error)));
    }
    const p::InputOutcome pressed = p::synthetic_input().press(key);
    if (!pressed.ok) throw std::runtime_error(u8(pressed.error));
    const bool moves = (key == QLatin1String("up") && row > 1) || (key == QLatin1String("down") && row < 1048576) ||
                       (key == QLatin1String("left") && col > 1) || (key == QLatin1String("right") && col < 16384) ||
                       (key == QLatin1String("home") && col > 1);
    QString now = bare(need(app.active_cell())->address());
    if (moves) {
        const double deadline = zuvo::clock().monotonic() + EXCEL_KEY_WAIT;
        while (now == from && zuvo::clock().monotonic() < deadline) {
            zuvo::clock().sleep(0.02);
            now = bare(need(app.active_cell())->address());
        }
    }
    return now;
}

}  // namespace

QString excel_value_text(const p::ExcelValues& values) {
    if (values.size() == 1 && values.front().size() == 1) return value_form(values.front().front(), false);
    QStringList rows;
    for (const auto& r : values) {
        QStringList cells;
        for (const auto& v : r) cells << value_form(v, true);
        rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + (cells.size() == 1 ? QStringLiteral(",)") : QStringLiteral(")"));
    }
    return QLatin1Char('(') + rows.join(QStringLiteral(", ")) + (rows.size() == 1 ? QStringLiteral(",)") : QStringLiteral(")"));
}

QString list_display(const Json& v) {
    if (v.is_string()) return zuvo::py_repr(qs(v.get<std::string>()));
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_number_integer()) return v.is_number_unsigned() ? QString::number(v.get<unsigned long long>()) : QString::number(v.get<long long>());
    if (v.is_number()) return qs(zuvo::py_float(v.get<double>()));
    if (v.is_null()) return QStringLiteral("None");
    QStringList items;
    if (v.is_array()) {
        for (const Json& x : v) items << list_display(x);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    for (auto it = v.begin(); it != v.end(); ++it) items << zuvo::py_repr(qs(it.key())) + QStringLiteral(": ") + list_display(it.value());
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

std::shared_ptr<p::ExcelApplication> _excel_app() {
    if (!frame().HAS_WIN32) return nullptr;
    try {
        auto& excel = p::excel_automation();
        if (auto running = excel.attach()) return running;
        auto started = excel.start();
        if (!started) return nullptr;
        started->set_visible(true);
        return started;
    } catch (const std::exception&) {
        return nullptr;
    }
}

QString excel_navigate(const QString& cell, long long row, long long col, const QString& direction) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = app->active_sheet();
        if (!cell.isEmpty()) {
            need(sheet)->range(cell)->select();
            location_set("excel_cell", u8(cell));
            return QStringLiteral("✅ Cell ") + cell + QStringLiteral(" pe gaye");
        }
        if (row > 0 && col > 0) {
            const auto target = need(sheet)->cells(fit(row), fit(col));
            target->select();
            const QString address = bare(target->address());
            location_set("excel_cell", u8(address));
            return QStringLiteral("✅ Row %1, Col %2 (").arg(row).arg(col) + address + QStringLiteral(") pe gaye");
        }
        if (direction.isEmpty()) return no_form();
        const QString key = direction.toLower();
        if (std::none_of(std::begin(DIRECTIONS), std::end(DIRECTIONS), [&](const char* d) { return key == QLatin1String(d); })) return no_form();
        if (!frame().has.keys) return keys_missing_text();
        const QString address = press_in_excel(*app, key);
        location_set("excel_cell", u8(address));
        return QStringLiteral("✅ ") + direction + QStringLiteral(" → ") + address;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_get_position() {
    const auto app = _excel_app();
    if (!app) {
        const Json cell = location_get("excel_cell");
        return QStringLiteral("📊 Last known: ") + (cell.is_string() ? qs(cell.get<std::string>()) : QStringLiteral("?"));
    }
    try {
        const auto cell = need(app->active_cell());
        const QString address = bare(cell->address());
        const long row = cell->row(), col = cell->column();
        const auto sheet = need(app->active_sheet());
        const QString name = sheet->name();
        const auto used = sheet->used_range();
        const long rows = used->rows_count(), cols = used->columns_count();
        location_set("excel_cell", u8(address));
        location_set("excel_sheet", u8(name));
        return QStringLiteral("📊 Excel Position:\n  Sheet: ") + name + QStringLiteral("\n  Cell: ") + address +
               QStringLiteral("  (Row %1, Col %2)\n  Used Range: %3 rows × %4 cols").arg(row).arg(col).arg(rows).arg(cols);
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_write_cell(const QString& value, const QString& cell, long long row, long long col, bool next_row) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        QString address;
        if (!cell.isEmpty()) {
            sheet->range(cell)->set_value(value);
            address = cell;
        } else if (row > 0 && col > 0) {
            const auto target = sheet->cells(fit(row), fit(col));
            target->set_value(value);
            address = bare(target->address());
        } else {
            const auto active = need(app->active_cell());
            active->set_value(value);
            address = bare(active->address());
            need(app->active_cell())->offset(next_row ? 1 : 0, next_row ? 0 : 1)->select();
        }
        location_set("excel_cell", u8(address));
        need(app->active_workbook())->save();
        return QStringLiteral("✅ ") + address + QStringLiteral(" = '") + value + QLatin1Char('\'');
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_add_headers(const Json& headers, long long row, long long start_col, bool bold, const QString& bg_color) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        long long k = 0;
        for (const Json& header : headers) {
            const auto c = sheet->cells(fit(row), fit(start_col + k++));
            c->set_value(cell_value(header));
            if (bold) {
                c->set_font_bold(true);
                c->set_font_color(16777215);
                c->set_interior_color(hex_colour(bg_color));
            }
            c->set_column_width(std::max(zuvo::len_chars(text_form(header)) + 4, 15));
            c->set_horizontal_alignment(-4108);
        }
        need(app->active_workbook())->save();
        QStringList names;
        for (size_t i = 0; i < headers.size(); ++i) {
            if (!headers[i].is_string())
                throw std::runtime_error(u8(QStringLiteral("sequence item %1: expected str instance, %2 found").arg(i).arg(type_name(headers[i]))));
            names << qs(headers[i].get<std::string>());
        }
        return QStringLiteral("✅ %1 headers add ho gaye: ").arg(headers.size()) + names.join(QStringLiteral(", "));
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_add_data_row(const Json& data, long long row) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        long long target = row;
        if (row == 0) target = std::max<long long>(sheet->used_range()->rows_count() + 1, 2);
        long long k = 0;
        for (const Json& item : data) sheet->cells(fit(target), fit(1 + k++))->set_value(cell_value(item));
        need(app->active_workbook())->save();
        return QStringLiteral("✅ Row %1 mein data add ho gaya: ").arg(target) + list_display(data);
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_formula(const QString& cell, const QString& formula) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        sheet->range(cell)->set_formula(formula);
        const QString value = excel_value_text(sheet->range(cell)->value());
        need(app->active_workbook())->save();
        return QStringLiteral("✅ ") + cell + QStringLiteral(" = ") + formula + QStringLiteral(" → ") + value;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_calculate(const QString& operation, const QString& range_addr, const QString& result_cell) {
    QString function = operation.toUpper();
    const QString key = operation.toLower();
    for (const auto& [word, name] : functions())
        if (key == QLatin1String(word)) function = QLatin1String(name);
    const QString formula = QLatin1Char('=') + function + QLatin1Char('(') + range_addr + QLatin1Char(')');

    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        if (!result_cell.isEmpty()) {
            sheet->range(result_cell)->set_formula(formula);
            const QString value = excel_value_text(sheet->range(result_cell)->value());
            need(app->active_workbook())->save();
            return QStringLiteral("✅ ") + result_cell + QStringLiteral(" = ") + formula + QStringLiteral(" → ") + value;
        }
        const long long below = sheet->used_range()->rows_count() + 2;
        sheet->cells(fit(below), 1)->set_value(function + QLatin1Char(':'));
        sheet->cells(fit(below), 2)->set_formula(formula);
        const QString value = excel_value_text(sheet->cells(fit(below), 2)->value());
        need(app->active_workbook())->save();
        return QStringLiteral("✅ ") + function + QLatin1Char('(') + range_addr + QStringLiteral(") = ") + value;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_read_cell(const QString& cell) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        if (!cell.isEmpty()) return QStringLiteral("📊 ") + cell + QStringLiteral(" = ") + excel_value_text(sheet->range(cell)->value());
        const auto active = need(app->active_cell());
        const QString address = bare(active->address());
        return QStringLiteral("📊 Current (") + address + QStringLiteral(") = ") + excel_value_text(active->value());
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_select_range(const QString& start_cell, const QString& end_cell) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const QString reference = start_cell + QLatin1Char(':') + end_cell;
        need(app->active_sheet())->range(reference)->select();
        return QStringLiteral("✅ Range ") + reference + QStringLiteral(" selected");
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_auto_fit() {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = need(app->active_sheet());
        sheet->autofit_columns();
        sheet->autofit_rows();
        return QStringLiteral("✅ AutoFit ho gaya");
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString excel_add_chart(const QString& chart_type, const QString& data_range, const QString& title) {
    const auto app = _excel_app();
    if (!app) return not_open();
    try {
        const auto sheet = app->active_sheet();
        const auto workbook = app->active_workbook();
        const auto source = data_range.isEmpty() ? need(sheet)->used_range() : need(sheet)->range(data_range);
        const auto chart = need(sheet)->add_chart(100, 50, 375, 225);
        chart->set_source_data(*source);
        long type = 51;
        const QString key = chart_type.toLower();
        for (const auto& [word, value] : chart_types())
            if (key == QLatin1String(word)) type = value;
        chart->set_chart_type(type);
        chart->set_has_title(true);
        chart->set_title_text(title);
        need(workbook)->save();
        return QStringLiteral("✅ ") + chart_type + QStringLiteral(" chart add ho gaya: '") + title + QLatin1Char('\'');
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

}  // namespace quorvane
