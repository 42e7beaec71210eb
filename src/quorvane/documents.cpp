// New Office documents written by our code: an empty workbook, the salary workbook, a blank
// Word document and a whole presentation.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <xlsxwriter.h>

#include "documents.h"
#include "ooxml.h"
#include "quorvane.h"
#include "xlsx.h"
#include "zuvo/clock.h"
#include "zuvo/output_file.h"
#include "zuvo/text.h"

namespace quorvane {

using zuvo::qs;
using zuvo::u8;

namespace {

// "%Y-%m-%d".
std::optional<QDate> parse_iso_date(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Showing the new file is a courtesy: the answer is the save's, and a file nothing could open
// adds one line to it.
QString shown_note(const QString& path) {
    if (open_with_default(path)) return QString();
    return QStringLiteral("\n⚠️ File apne aap khul nahi saki (koi program nahi mila) — upar ke path se kholo");
}

QString last_component(const QString& name) {
    const int cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    QString last = cut >= 0 ? name.mid(cut + 1) : name;
    if (last.size() >= 2 && last[1] == ':' && last[0].isLetter()) last = last.mid(2);  // "C:name"
    return last;
}

bool climbs_or_absolute(const QString& name) {
    if (name.startsWith('/') || name.startsWith('\\') || (name.size() >= 2 && name[1] == ':')) return true;
    for (const QString& part : name.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (part == QLatin1String("..")) return true;
    return false;
}

// 0, or the system's reason why `dir` (and the folders above it) could not be made.
int make_folder(const QString& dir) {
    if (QFileInfo(dir).isDir()) return 0;
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir)
        if (const int e = make_folder(parent)) return e;
    return ::mkdir(QFile::encodeName(dir).constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

// A tool's workbook: written into the part of `out`, then put in place.
lxw_workbook* new_workbook(zuvo::OutputFile& out) {
    if (!out.open()) throw ToolError(u8(out.error()));
    lxw_workbook* wb = workbook_new(QFile::encodeName(out.part_path()).constData());
    if (!wb) throw ToolError("the workbook could not be made");
    return wb;
}

void close_workbook(lxw_workbook* wb, zuvo::OutputFile& out) {
    try {
        xlsx::close_into(wb, out);
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
}

// ---- salary values ------------------------------------------------------------------------

long long to_whole(const Json& v, const char* key) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) throw ToolError(std::string("cannot convert float infinity to integer (") + key + ")");
        return static_cast<long long>(std::trunc(d));
    }
    if (v.is_string()) {
        static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+(_\\d+)*\\s*$"));
        const QString s = qs(v.get<std::string>());
        if (re.match(s).hasMatch()) return QString(s).remove('_').trimmed().toLongLong();
        throw ToolError("invalid literal for int() with base 10: '" + v.get<std::string>() + "'");
    }
    throw ToolError(std::string("int() argument must be a string or a number, not '") + v.type_name() + "'");
}

double to_float(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = qs(v.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return d;
        throw ToolError("could not convert string to float: '" + v.get<std::string>() + "'");
    }
    throw ToolError(std::string("float() argument must be a string or a real number, not '") + v.type_name() + "'");
}

double round2(double v) { return std::stod(zuvo::format_fixed(v, 2)); }

QString col_letter(int col) { return QString(QChar('A' + col)); }  // up to N here

void write_value(lxw_worksheet* ws, int row, int col, const Json& v, lxw_format* f) {
    if (v.is_string()) worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), v.get<std::string>().c_str(), f);
    else if (v.is_boolean()) worksheet_write_boolean(ws, lxw_row_t(row), lxw_col_t(col), v.get<bool>(), f);
    else if (v.is_number()) worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), v.get<double>(), f);
    else if (v.is_null()) worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), f);
    else worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), v.dump().c_str(), f);
}

}  // namespace

// ---- excel_create_file ------------------------------------------------------------------

QString excel_create_file(const QString& filename, const QString& sheet_name) {
    const QString stamp = stamp_text(local_now());
    QString name = filename.isEmpty() ? QStringLiteral("KESMAR_Excel_") + stamp + QStringLiteral(".xlsx") : filename;
    if (!name.endsWith(QLatin1String(".xlsx"))) name += QStringLiteral(".xlsx");
    if (climbs_or_absolute(name)) name = last_component(name);
    const QString base = join_path(frame().EXCEL_DIR, name.left(name.size() - 5));
    // The first of "name.xlsx", "name (2).xlsx", ... where nothing stands: the workbook never
    // replaces a file, also one made under the name while it was written.
    auto name_for = [&base](int n) { return n <= 1 ? base + QStringLiteral(".xlsx") : base + QStringLiteral(" (%1).xlsx").arg(n); };
    int first = 1;
    while (QFileInfo::exists(name_for(first)) || QFileInfo(name_for(first)).isSymLink()) ++first;
    const QString wanted = name_for(first);

    if (const int e = make_folder(frame().EXCEL_DIR)) throw ToolError(u8(zuvo::errno_text(e, wanted)));
    zuvo::OutputFile out(wanted, zuvo::OutputFile::Existing::Keep);
    lxw_workbook* wb = new_workbook(out);
    const QByteArray title = sheet_name.toUtf8();
    const lxw_error bad = workbook_validate_sheet_name(wb, title.constData());
    if (bad != LXW_NO_ERROR) {
        const std::string why = lxw_strerror(bad);
        workbook_close(wb);
        throw ToolError("invalid worksheet title '" + title.toStdString() + "': " + why);
    }
    workbook_add_worksheet(wb, title.constData());
    close_workbook(wb, out);
    if (!out.commit_free(name_for, first)) throw ToolError(u8(out.error()));
    const QString path = out.path();
    location_set("active_file", u8(path));
    return QStringLiteral("✅ Excel file bani: ") + path + shown_note(path);
}

// ---- excel_create_salary_sheet ------------------------------------------------------------

QString excel_create_salary_sheet(const Json& workers, const QString& month, const QString& company_name) {
    const QDateTime now = local_now();
    const QDate today = now.date();
    const QString month_text = month.isEmpty() ? month_year_text(today) : month;
    const QString stamp = stamp_text(now);
    const QString file = QStringLiteral("Salary_") + safe_name_part(company_name) + '_' +
                         safe_name_part(month_text).replace(' ', '_') + '_' + stamp + QStringLiteral(".xlsx");
    const QString path = frame().EXCEL_DIR + '/' + file;
    if (!workers.is_array()) throw ToolError("workers must be a list");

    // Everything is read before anything is written.
    struct Row {
        Json name, join;
        long long months = 1, leaves = 0, present = 0;
        double basic = 0, per_day = 0, deduction = 0, hra = 0, bonus = 0, net = 0;
    };
    const int working = salary_working_days(month_text);
    std::vector<Row> rows;
    for (size_t i = 0; i < workers.size(); ++i) {
        const Json& w = workers[i];
        if (!w.is_object()) throw ToolError(std::string("'") + w.type_name() + "' object has no attribute 'get'");
        Row r;
        r.name = w.contains("name") ? w["name"] : Json("Employee " + std::to_string(i + 1));
        r.join = w.contains("join_date") ? w["join_date"] : Json("");
        r.leaves = w.contains("leaves") ? to_whole(w["leaves"], "leaves") : 0;
        r.basic = w.contains("basic") ? to_float(w["basic"]) : 0.0;
        const double hra_pct = w.contains("hra_pct") ? to_float(w["hra_pct"]) : 0.2;
        r.bonus = w.contains("bonus") ? to_float(w["bonus"]) : 0.0;
        if (r.join.is_string() && !r.join.get<std::string>().empty()) {
            if (const auto d = parse_iso_date(qs(r.join.get<std::string>()))) {
                const long long m = (today.year() - d->year()) * 12LL + (today.month() - d->month()) + 1;
                r.months = m < 1 ? 1 : m;
            }
        }
        r.present = std::max<long long>(working - r.leaves, 0);
        r.per_day = working != 0 ? r.basic / working : 0.0;
        r.deduction = r.per_day * double(r.leaves);
        r.hra = r.basic * hra_pct;
        r.net = r.basic - r.deduction + r.hra + r.bonus;
        rows.push_back(r);
    }

    QString sheet = QStringLiteral("Salary ") + month_text;
    // Worksheet names forbid these and stop at 31 characters.
    sheet.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
    sheet = zuvo::cut_chars(sheet, 31);

    if (const int e = make_folder(frame().EXCEL_DIR)) throw ToolError(u8(zuvo::errno_text(e, path)));
    zuvo::OutputFile out(path);
    lxw_workbook* wb = new_workbook(out);
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.toUtf8().constData());
    if (!ws) {
        workbook_close(wb);
        throw ToolError("invalid worksheet title '" + u8(sheet) + "'");
    }

    auto centred = [](lxw_format* f) {
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        return f;
    };
    auto fill = [](lxw_format* f, lxw_color_t c) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, c);
        format_set_fg_color(f, c);
    };
    lxw_format* title_f = centred(workbook_add_format(wb));
    format_set_bold(title_f);
    format_set_font_size(title_f, 14);
    format_set_font_color(title_f, 0x1F4E79);
    lxw_format* sub_f = centred(workbook_add_format(wb));
    format_set_bold(sub_f);
    format_set_font_size(sub_f, 11);
    format_set_font_color(sub_f, 0x2E75B6);
    lxw_format* head_f = centred(workbook_add_format(wb));
    format_set_bold(head_f);
    format_set_font_color(head_f, 0xFFFFFF);
    format_set_font_size(head_f, 11);
    fill(head_f, 0x1F4E79);
    format_set_border(head_f, LXW_BORDER_THIN);
    // Worker cells: [light][money]
    lxw_format* cell_f[2][2];
    for (int light = 0; light < 2; ++light)
        for (int money = 0; money < 2; ++money) {
            lxw_format* f = centred(workbook_add_format(wb));
            format_set_border(f, LXW_BORDER_THIN);
            fill(f, light ? 0xEBF3FB : 0xFFFFFF);
            if (money) format_set_num_format(f, "#,##0.00");
            cell_f[light][money] = f;
        }
    lxw_format* total_f[2];  // [sum cell]
    for (int sum = 0; sum < 2; ++sum) {
        lxw_format* f = centred(workbook_add_format(wb));
        format_set_border(f, LXW_BORDER_THIN);
        fill(f, 0xBDD7EE);
        format_set_bold(f);
        if (sum) format_set_num_format(f, "#,##0.00");
        total_f[sum] = f;
    }
    lxw_format* total_plain = centred(workbook_add_format(wb));
    format_set_border(total_plain, LXW_BORDER_THIN);
    fill(total_plain, 0xBDD7EE);
    lxw_format* bold_f = workbook_add_format(wb);
    format_set_bold(bold_f);
    lxw_format* summary_f = workbook_add_format(wb);
    format_set_bold(summary_f);
    format_set_font_size(summary_f, 12);
    format_set_font_color(summary_f, 0x1F4E79);
    lxw_format* footer_f = workbook_add_format(wb);
    format_set_italic(footer_f);
    format_set_font_color(footer_f, 0x888888);

    const QString title = company_name + QStringLiteral(" — Monthly Salary Sheet");
    worksheet_merge_range(ws, 0, 0, 0, 11, title.toUtf8().constData(), title_f);
    worksheet_merge_range(ws, 1, 0, 1, 11, (QStringLiteral("Month: ") + month_text).toUtf8().constData(), sub_f);
    worksheet_set_row(ws, 0, 30, nullptr);
    worksheet_set_row(ws, 1, 20, nullptr);

    static const struct { const char* head; double width; } COLS[] = {
        {"S.No", 6}, {"Employee Name", 20}, {"Joining Date", 14}, {"Months Worked", 14}, {"Working Days", 13},
        {"Leaves Taken", 13}, {"Present Days", 13}, {"Absent Days", 13}, {"Basic Salary (Rs)", 17},
        {"Per Day Salary (Rs)", 17}, {"Leave Deduction (Rs)", 18}, {"HRA (Rs)", 12}, {"Bonus (Rs)", 12}, {"Net Salary (Rs)", 15}};
    for (int c = 0; c < 14; ++c) {
        worksheet_write_string(ws, 2, lxw_col_t(c), COLS[c].head, head_f);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), COLS[c].width, nullptr);
    }
    worksheet_set_row(ws, 2, 25, nullptr);

    double sums[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const int light = (i + 1) % 2 == 0 ? 1 : 0;
        const lxw_row_t row = lxw_row_t(i + 3);
        lxw_format* plain = cell_f[light][0];
        worksheet_write_number(ws, row, 0, double(i + 1), plain);
        write_value(ws, int(row), 1, r.name, plain);
        write_value(ws, int(row), 2, r.join, plain);
        worksheet_write_number(ws, row, 3, double(r.months), plain);
        worksheet_write_number(ws, row, 4, double(working), plain);
        worksheet_write_number(ws, row, 5, double(r.leaves), plain);
        worksheet_write_number(ws, row, 6, double(r.present), plain);
        worksheet_write_number(ws, row, 7, double(r.leaves), plain);
        const double money[6] = {r.basic, r.per_day, r.deduction, r.hra, r.bonus, r.net};
        for (int k = 0; k < 6; ++k) {
            const double v = round2(money[k]);
            sums[k] += v;
            worksheet_write_number(ws, row, lxw_col_t(8 + k), v, cell_f[light][1]);
        }
    }

    const int n = int(rows.size());
    const lxw_row_t T = lxw_row_t(n + 3);  // 0-based row of the TOTAL row (row n + 4)
    worksheet_write_string(ws, T, 0, "TOTAL", total_f[0]);
    worksheet_write_string(ws, T, 1, "", total_f[0]);
    for (int c = 2; c < 8; ++c) worksheet_write_blank(ws, T, lxw_col_t(c), total_plain);
    for (int k = 0; k < 6; ++k) {
        const int c = 8 + k;
        if (n == 0) {
            // Nothing to add up: a plain 0.00 rather than a sum over the header and itself.
            worksheet_write_number(ws, T, lxw_col_t(c), 0.0, total_f[1]);
            continue;
        }
        const QString f = QStringLiteral("=SUM(%1%2:%1%3)").arg(col_letter(c)).arg(4).arg(n + 3);
        worksheet_write_formula_num(ws, T, lxw_col_t(c), f.toUtf8().constData(), total_f[1], round2(sums[k]));
    }

    worksheet_write_string(ws, T + 2, 0, "Summary", summary_f);
    worksheet_write_string(ws, T + 3, 0, "Total Employees:", bold_f);
    worksheet_write_number(ws, T + 3, 1, double(n), nullptr);
    worksheet_write_string(ws, T + 4, 0, "Month:", bold_f);
    worksheet_write_string(ws, T + 4, 1, month_text.toUtf8().constData(), nullptr);
    worksheet_write_string(ws, T + 5, 0, "Working Days:", bold_f);
    worksheet_write_number(ws, T + 5, 1, double(working), nullptr);
    worksheet_write_string(ws, T + 6, 0, "Generated by KESMAR", footer_f);
    worksheet_freeze_panes(ws, 3, 0);
    close_workbook(wb, out);
    if (out.commit() != zuvo::OutputFile::Put::Done) throw ToolError(u8(out.error()));

    location_set("active_file", u8(path));
    return QStringLiteral("✅ Salary sheet bani: ") + path + QStringLiteral("\n📊 ") + QString::number(n) +
           QStringLiteral(" employees | ") + QString::number(working) + QStringLiteral(" working days") + shown_note(path);
}

// ---- word_create_file ---------------------------------------------------------------------

QString word_create_file(const QString& filename) {
    const QString stamp = stamp_text(local_now());
    QString name = filename.isEmpty() ? QStringLiteral("KESMAR_Doc_") + stamp + QStringLiteral(".docx") : filename;
    if (!name.endsWith(QLatin1String(".docx"))) name += QStringLiteral(".docx");
    name = last_component(name);
    const QString path = frame().WORD_DIR + '/' + name;
    try {
        ooxml::write_package(path, ooxml::blank_docx());
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
    location_set("active_file", u8(path));
    return QStringLiteral("✅ Word document bana: ") + path + shown_note(path);
}

// ---- ppt_create_presentation ---------------------------------------------------------------

namespace {

QString entry_text(const Json& entry, const char* key, const QString& fallback) {
    if (!entry.contains(key)) return fallback;
    return value_text(entry[key]);
}

}  // namespace

QString ppt_create_presentation(const QString& topic, const Json& slides_content, long long num_slides) {
    const QDateTime now = local_now();
    const QString path = frame().PPT_DIR + '/' + ppt_file_name(topic, stamp_text(now));
    const Json list = slides_content.is_array() && !slides_content.empty() ? slides_content : _auto_generate_slides(topic, num_slides);

    std::vector<ooxml::Slide> slides;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        if (!e.is_object()) throw ToolError(std::string("'") + e.type_name() + "' object has no attribute 'get'");
        ooxml::Slide s;
        if (i == 0) {
            s.title_layout = true;
            s.background = QStringLiteral("1F4E79");
            s.title.align = QStringLiteral("ctr");
            s.title.runs.push_back({entry_text(e, "title", topic), 44, 1, QStringLiteral("FFFFFF")});
            ooxml::Paragraph sub;
            sub.align = QStringLiteral("ctr");
            sub.runs.push_back({entry_text(e, "content", QStringLiteral("Presented by KESMAR\n") + now.date().toString(Qt::ISODate)), 20, -1,
                                QStringLiteral("BDD7EE")});
            s.body.push_back(sub);
        } else {
            s.background = QStringLiteral("0D1B2A");
            s.title.runs.push_back({entry_text(e, "title", QStringLiteral("Slide %1").arg(i + 1)), 32, 1, QStringLiteral("5B9BD5")});
            QStringList bullets;
            const Json none = Json::array();
            const Json& b = e.contains("bullets") && !e["bullets"].is_null() ? e["bullets"] : none;
            if (!b.is_array() && !b.is_string() && !b.is_object()) throw ToolError(std::string("'") + b.type_name() + "' object is not iterable");
            const QString content = entry_text(e, "content", QString());
            const bool b_empty = b.empty() || (b.is_string() && b.get<std::string>().empty());
            if (!content.isEmpty() && b_empty) {
                for (const QString& line : content.split('\n'))
                    if (!line.trimmed().isEmpty()) bullets << line.trimmed();
            } else if (b.is_array()) {
                for (const Json& x : b) bullets << value_text(x);
            } else if (b.is_string()) {
                for (const uint cp : qs(b.get<std::string>()).toUcs4()) bullets << QString::fromUcs4(&cp, 1);
            } else {
                for (auto it = b.begin(); it != b.end(); ++it) bullets << qs(it.key());
            }
            for (int j = 0; j < bullets.size() && j < 8; ++j) {
                ooxml::Paragraph p;
                p.level0 = true;
                p.runs.push_back({QStringLiteral("• ") + bullets[j], 18, j == 0 ? 1 : 0, QStringLiteral("E0E8F0")});
                s.body.push_back(p);
            }
            s.number_box = true;
            s.number.align = QStringLiteral("r");
            s.number.runs.push_back({QString::number(i + 1), 12, -1, QStringLiteral("808080")});
        }
        slides.push_back(s);
    }
    try {
        ooxml::write_package(path, ooxml::deck(slides));
    } catch (const std::runtime_error& e) {
        throw ToolError(e.what());
    }
    location_set("active_file", u8(path));
    return QStringLiteral("✅ PPT bani: ") + path + QStringLiteral("\n📊 ") + QString::number(slides.size()) +
           QStringLiteral(" slides | Topic: ") + topic + shown_note(path);
}

}  // namespace quorvane
