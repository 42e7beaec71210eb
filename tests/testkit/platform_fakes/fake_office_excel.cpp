#include "zuvo_test/fake_office_excel.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "zuvo/text.h"

namespace zuvo::platform {

namespace {

constexpr long MAX_ROW = 1048576;
constexpr long MAX_COLUMN = 16384;

using Fake = FakeExcelAutomation;
using Rect = Fake::Rect;

QString shown(const ExcelValue& v) {
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? QStringLiteral("True") : QStringLiteral("False");
    if (std::holds_alternative<double>(v)) return qs(py_float(std::get<double>(v)));
    if (std::holds_alternative<QString>(v)) return py_repr(std::get<QString>(v));
    return QStringLiteral("None");
}

QString plain_address(const Rect& r) {
    const QString a = excel_column_letters(r.c1) + QString::number(r.r1);
    if (r.r1 == r.r2 && r.c1 == r.c2) return a;
    return a + QLatin1Char(':') + excel_column_letters(r.c2) + QString::number(r.r2);
}

bool inside(const Rect& r) { return r.r1 >= 1 && r.c1 >= 1 && r.r2 <= MAX_ROW && r.c2 <= MAX_COLUMN && r.r1 <= r.r2 && r.c1 <= r.c2; }

// "A1", "$B$5", "A1:C5" or a defined name of the sheet.
std::optional<Rect> parse_reference(const Fake::Sheet& sheet, const QString& reference, int depth = 0) {
    const QString ref = reference.trimmed();
    const auto named = sheet.names.find(ref.toUpper());
    if (named != sheet.names.end() && depth < 4) return parse_reference(sheet, named->second, depth + 1);
    const QStringList parts = ref.split(QLatin1Char(':'));
    if (parts.size() > 2) return std::nullopt;
    const auto a = excel_cell_position(parts[0]);
    if (!a) return std::nullopt;
    const auto b = parts.size() == 2 ? excel_cell_position(parts[1]) : a;
    if (!b) return std::nullopt;
    return Rect{std::min(a->first, b->first), std::min(a->second, b->second), std::max(a->first, b->first), std::max(a->second, b->second)};
}

void write_value(Fake::Sheet& sheet, long row, long column, const ExcelValue& v) {
    Fake::Cell& c = sheet.cells[{row, column}];
    c.formula.clear();
    c.value = std::monostate();
    if (!std::holds_alternative<QString>(v)) {
        c.value = v;
        return;
    }
    // Excel reads an assigned text as typed input.
    const QString t = std::get<QString>(v);
    if (t.isEmpty()) return;
    if (t.startsWith(QLatin1Char('=')) && t.size() > 1) {
        c.formula = t;
        return;
    }
    if (t.startsWith(QLatin1Char('\''))) {
        c.value = t.mid(1);
        return;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d)) {
        c.value = d;
        return;
    }
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        c.value = t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        return;
    }
    c.value = t;
}

bool has_content(const Fake::Cell& c) { return !std::holds_alternative<std::monostate>(c.value) || !c.formula.isEmpty() || c.formatted; }

class FakeRange : public ExcelRange {
public:
    FakeRange(Fake* x, int sheet, Rect r) : x_(x), sheet_(sheet), r_(r) {}
    QString address() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("Address"));
        const QString a = QLatin1Char('$') + excel_column_letters(r_.c1) + QLatin1Char('$') + QString::number(r_.r1);
        if (r_.r1 == r_.r2 && r_.c1 == r_.c2) return a;
        return a + QLatin1String(":$") + excel_column_letters(r_.c2) + QLatin1Char('$') + QString::number(r_.r2);
    }
    long row() override { return r_.r1; }
    long column() override { return r_.c1; }
    long rows_count() override { return r_.r2 - r_.r1 + 1; }
    long columns_count() override { return r_.c2 - r_.c1 + 1; }
    ExcelValues value() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("Value"));
        Fake::Sheet& s = sheet();
        ExcelValues out;
        for (long r = r_.r1; r <= r_.r2; ++r) {
            out.emplace_back();
            for (long c = r_.c1; c <= r_.c2; ++c) out.back().push_back(x_->compute(s, r, c));
        }
        return out;
    }
    void set_value(const ExcelValue& v) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(plain_address(r_) + QStringLiteral(".Value = ") + shown(v));
        x_->check(QStringLiteral("Value"));
        each([&](long r, long c) { write_value(sheet(), r, c, v); });
    }
    void set_formula(const QString& f) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(plain_address(r_) + QStringLiteral(".Formula = ") + py_repr(f));
        x_->check(QStringLiteral("Formula"));
        each([&](long r, long c) { write_value(sheet(), r, c, f); });
    }
    void select() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(plain_address(r_) + QStringLiteral(".Select()"));
        x_->check(QStringLiteral("Select"));
        if (x_->workbooks.empty() || x_->workbook().active_sheet != sheet_) throw ExcelError("Select method of Range class failed");
        Fake::Sheet& s = sheet();
        s.selection = r_;
        s.active_row = r_.r1;
        s.active_column = r_.c1;
    }
    std::shared_ptr<ExcelRange> offset(long rows, long columns) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("Offset"));
        const Rect o{r_.r1 + rows, r_.c1 + columns, r_.r2 + rows, r_.c2 + columns};
        if (!inside(o)) throw ExcelError("Application-defined or object-defined error");
        return std::make_shared<FakeRange>(x_, sheet_, o);
    }
    void set_font_bold(bool bold) override {
        format(QStringLiteral("Font.Bold"), bold ? QStringLiteral("True") : QStringLiteral("False"), [&](Fake::Cell& c) { c.bold = bold; });
    }
    void set_font_color(long long color) override {
        if (color < 0 || color > 0xFFFFFF) throw ExcelError("Unable to set the Color property of the Font class");
        format(QStringLiteral("Font.Color"), QString::number(color), [&](Fake::Cell& c) { c.font_color = color; });
    }
    void set_interior_color(long long color) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        if (color < 0 || color > 0xFFFFFF) {
            x_->note(plain_address(r_) + QStringLiteral(".Interior.Color = ") + QString::number(color));
            throw ExcelError("Unable to set the Color property of the Interior class");
        }
        format(QStringLiteral("Interior.Color"), QString::number(color), [&](Fake::Cell& c) { c.interior = color; });
    }
    void set_column_width(double width) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(plain_address(r_) + QStringLiteral(".ColumnWidth = ") + qs(py_float(width)));
        x_->check(QStringLiteral("ColumnWidth"));
        if (!(width >= 0 && width <= 255)) throw ExcelError("Unable to set the ColumnWidth property of the Range class");
        for (long c = r_.c1; c <= r_.c2; ++c) sheet().column_widths[c] = width;
    }
    void set_horizontal_alignment(long alignment) override {
        format(QStringLiteral("HorizontalAlignment"), QString::number(alignment), [&](Fake::Cell& c) { c.alignment = alignment; });
    }

private:
    Fake::Sheet& sheet() {
        if (x_->workbooks.empty() || sheet_ >= int(x_->workbook().sheets.size())) throw ExcelError("Object required");
        return x_->workbook().sheets[size_t(sheet_)];
    }
    template <class F>
    void each(F f) {
        for (long r = r_.r1; r <= r_.r2; ++r)
            for (long c = r_.c1; c <= r_.c2; ++c) f(r, c);
    }
    template <class F>
    void format(const QString& member, const QString& shown_value, F set) {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(plain_address(r_) + QLatin1Char('.') + member + QStringLiteral(" = ") + shown_value);
        x_->check(member);
        each([&](long r, long c) {
            Fake::Cell& cell = sheet().cells[{r, c}];
            set(cell);
            cell.formatted = true;
        });
    }
    Fake* x_;
    int sheet_;
    Rect r_;
};

class FakeChart : public ExcelChart {
public:
    FakeChart(Fake* x, int sheet, size_t index) : x_(x), sheet_(sheet), index_(index) {}
    void set_source_data(ExcelRange& source) override {
        const QString a = QString(source.address()).remove(QLatin1Char('$'));
        change(QStringLiteral("SetSourceData"), QStringLiteral("Chart.SetSourceData(") + a + QLatin1Char(')'), [&](Fake::Chart& c) { c.source = a; });
    }
    void set_chart_type(long type) override {
        change(QStringLiteral("ChartType"), QStringLiteral("Chart.ChartType = ") + QString::number(type), [&](Fake::Chart& c) { c.type = type; });
    }
    void set_has_title(bool has) override {
        change(QStringLiteral("HasTitle"), QStringLiteral("Chart.HasTitle = ") + (has ? QStringLiteral("True") : QStringLiteral("False")),
               [&](Fake::Chart& c) { c.has_title = has; });
    }
    void set_title_text(const QString& text) override {
        change(QStringLiteral("ChartTitle.Text"), QStringLiteral("Chart.ChartTitle.Text = ") + py_repr(text), [&](Fake::Chart& c) {
            if (!c.has_title) throw ExcelError("Object required");
            c.title = text;
        });
    }

private:
    template <class F>
    void change(const QString& member, const QString& entry, F f) {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(entry);
        x_->check(member);
        if (x_->workbooks.empty() || sheet_ >= int(x_->workbook().sheets.size())) throw ExcelError("Object required");
        auto& charts = x_->workbook().sheets[size_t(sheet_)].charts;
        if (index_ >= charts.size()) throw ExcelError("Object required");
        f(charts[index_]);
    }
    Fake* x_;
    int sheet_;
    size_t index_;
};

class FakeSheet : public ExcelSheet {
public:
    FakeSheet(Fake* x, int sheet) : x_(x), sheet_(sheet) {}
    QString name() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("Name"));
        return sheet().name;
    }
    std::shared_ptr<ExcelRange> range(const QString& reference) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("Range"));
        const auto r = parse_reference(sheet(), reference);
        if (!r || !inside(*r)) throw ExcelError("Method 'Range' of object '_Worksheet' failed");
        return std::make_shared<FakeRange>(x_, sheet_, *r);
    }
    std::shared_ptr<ExcelRange> cells(long row, long column) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("Cells"));
        const Rect r{row, column, row, column};
        if (!inside(r)) throw ExcelError("Application-defined or object-defined error");
        return std::make_shared<FakeRange>(x_, sheet_, r);
    }
    std::shared_ptr<ExcelRange> used_range() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->check(QStringLiteral("UsedRange"));
        bool any = false;
        Rect u;
        for (const auto& [at, c] : sheet().cells) {
            if (!has_content(c)) continue;
            if (!any) {
                u = Rect{at.first, at.second, at.first, at.second};
                any = true;
                continue;
            }
            u.r1 = std::min(u.r1, at.first);
            u.r2 = std::max(u.r2, at.first);
            u.c1 = std::min(u.c1, at.second);
            u.c2 = std::max(u.c2, at.second);
        }
        return std::make_shared<FakeRange>(x_, sheet_, u);
    }
    void autofit_columns() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(QStringLiteral("Columns.AutoFit()"));
        x_->check(QStringLiteral("AutoFit"));
        ++sheet().column_fits;
    }
    void autofit_rows() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(QStringLiteral("Rows.AutoFit()"));
        x_->check(QStringLiteral("AutoFit"));
        ++sheet().row_fits;
    }
    std::shared_ptr<ExcelChart> add_chart(double left, double top, double width, double height) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(QStringLiteral("ChartObjects.Add(%1, %2, %3, %4)").arg(left).arg(top).arg(width).arg(height));
        x_->check(QStringLiteral("ChartObjects.Add"));
        Fake::Chart c;
        c.left = left;
        c.top = top;
        c.width = width;
        c.height = height;
        sheet().charts.push_back(c);
        return std::make_shared<FakeChart>(x_, sheet_, sheet().charts.size() - 1);
    }

private:
    Fake::Sheet& sheet() {
        if (x_->workbooks.empty() || sheet_ >= int(x_->workbook().sheets.size())) throw ExcelError("Object required");
        return x_->workbook().sheets[size_t(sheet_)];
    }
    Fake* x_;
    int sheet_;
};

class FakeWorkbook : public ExcelWorkbook {
public:
    explicit FakeWorkbook(Fake* x) : x_(x) {}
    void save() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(QStringLiteral("Save()"));
        x_->check(QStringLiteral("Save"));
        if (x_->workbooks.empty()) throw ExcelError("Object required");
        ++x_->workbook().saves;
    }

private:
    Fake* x_;
};

class FakeApplication : public ExcelApplication {
public:
    explicit FakeApplication(Fake* x) : x_(x) {}
    bool visible() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        return x_->visible;
    }
    void set_visible(bool v) override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->note(QStringLiteral("Visible = ") + (v ? QStringLiteral("True") : QStringLiteral("False")));
        x_->check(QStringLiteral("Visible"));
        x_->visible = v;
    }
    std::shared_ptr<ExcelSheet> active_sheet() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        if (x_->workbooks.empty()) return nullptr;
        return std::make_shared<FakeSheet>(x_, x_->workbook().active_sheet);
    }
    std::shared_ptr<ExcelRange> active_cell() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        x_->apply_keys_due();
        if (x_->workbooks.empty()) return nullptr;
        const Fake::Sheet& s = x_->sheet();
        return std::make_shared<FakeRange>(x_, x_->workbook().active_sheet, Rect{s.active_row, s.active_column, s.active_row, s.active_column});
    }
    std::shared_ptr<ExcelWorkbook> active_workbook() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        if (x_->workbooks.empty()) return nullptr;
        return std::make_shared<FakeWorkbook>(x_);
    }
    WindowId window() override {
        std::lock_guard<std::recursive_mutex> l(x_->lock());
        return x_->window;
    }

private:
    Fake* x_;
};

double number_or(const ExcelValue& v, bool* is_number) {
    *is_number = std::holds_alternative<double>(v);
    return *is_number ? std::get<double>(v) : 0.0;
}

}  // namespace

bool FakeExcelAutomation::available() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    return is_available;
}

std::shared_ptr<ExcelApplication> FakeExcelAutomation::attach() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    ++attaches_;
    note(QStringLiteral("attach"));
    if (!is_available || !running) return nullptr;
    return std::make_shared<FakeApplication>(this);
}

std::shared_ptr<ExcelApplication> FakeExcelAutomation::start() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    ++starts_;
    note(QStringLiteral("start"));
    if (!is_available || !startable) return nullptr;
    if (!running) {
        running = true;
        visible = false;
        workbooks.clear();
    }
    return std::make_shared<FakeApplication>(this);
}

FakeExcelAutomation::Sheet& FakeExcelAutomation::open_workbook(const QString& sheet_name, const QString& book) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    running = true;
    Workbook w;
    w.name = book;
    Sheet s;
    s.name = sheet_name;
    w.sheets.push_back(s);
    workbooks.insert(workbooks.begin(), w);
    return workbooks.front().sheets.front();
}

FakeExcelAutomation::Workbook& FakeExcelAutomation::workbook() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    if (workbooks.empty()) throw ExcelError("no workbook is open");
    return workbooks.front();
}

FakeExcelAutomation::Sheet& FakeExcelAutomation::sheet() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    Workbook& w = workbook();
    return w.sheets.at(size_t(w.active_sheet));
}

void FakeExcelAutomation::put(const QString& at, const ExcelValue& value) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const auto p = excel_cell_position(at);
    if (!p) throw ExcelError("no such cell");
    write_value(sheet(), p->first, p->second, value);
}

ExcelValue FakeExcelAutomation::get(const QString& at) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const auto p = excel_cell_position(at);
    if (!p) throw ExcelError("no such cell");
    return compute(sheet(), p->first, p->second);
}

const FakeExcelAutomation::Cell* FakeExcelAutomation::cell(const QString& at) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const auto p = excel_cell_position(at);
    if (!p) return nullptr;
    const auto it = sheet().cells.find(*p);
    return it == sheet().cells.end() ? nullptr : &it->second;
}

void FakeExcelAutomation::activate(const QString& at) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const auto p = excel_cell_position(at);
    if (!p) throw ExcelError("no such cell");
    Sheet& s = sheet();
    s.active_row = p->first;
    s.active_column = p->second;
    s.selection = Rect{p->first, p->second, p->first, p->second};
}

QString FakeExcelAutomation::active_address() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const Sheet& s = sheet();
    return excel_column_letters(s.active_column) + QString::number(s.active_row);
}

void FakeExcelAutomation::key(const QString& name) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    if (key_lag_reads > 0)
        pending_keys_.emplace_back(name, key_lag_reads);
    else
        take_key(name);
}

void FakeExcelAutomation::apply_keys_due() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    std::vector<QString> due;
    for (auto& k : pending_keys_)
        if (--k.second <= 0) due.push_back(k.first);
    pending_keys_.erase(std::remove_if(pending_keys_.begin(), pending_keys_.end(), [](const auto& k) { return k.second <= 0; }),
                        pending_keys_.end());
    for (const QString& k : due) take_key(k);
}

void FakeExcelAutomation::take_key(const QString& name) {
    note(QStringLiteral("key ") + name);
    if (workbooks.empty()) return;
    Sheet& s = sheet();
    const QString k = name.toLower();
    if (k == QLatin1String("up")) s.active_row = std::max(1L, s.active_row - 1);
    else if (k == QLatin1String("down")) s.active_row = std::min(MAX_ROW, s.active_row + 1);
    else if (k == QLatin1String("left")) s.active_column = std::max(1L, s.active_column - 1);
    else if (k == QLatin1String("right")) s.active_column = std::min(MAX_COLUMN, s.active_column + 1);
    else if (k == QLatin1String("home")) s.active_column = 1;
    // "end" only switches Excel's End mode: the cell stays.
    s.selection = Rect{s.active_row, s.active_column, s.active_row, s.active_column};
}

QStringList FakeExcelAutomation::log() const {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    return log_;
}

void FakeExcelAutomation::clear_log() {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    log_.clear();
}

int FakeExcelAutomation::attaches() const {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    return attaches_;
}

int FakeExcelAutomation::starts() const {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    return starts_;
}

void FakeExcelAutomation::note(const QString& entry) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    log_ << entry;
}

void FakeExcelAutomation::check(const QString& member) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const auto f = failing.find(member);
    if (f != failing.end()) throw ExcelError(u8(f->second));
}

ExcelValue FakeExcelAutomation::compute(const Sheet& s, long row, long column, int depth) {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    const auto it = s.cells.find({row, column});
    if (it == s.cells.end()) return std::monostate();
    const Cell& c = it->second;
    if (c.formula.isEmpty()) return c.value;
    const auto scripted = results.find(c.formula);
    if (scripted != results.end()) return scripted->second;
    if (depth > 32) return QStringLiteral("#REF!");
    const QString body = c.formula.mid(1).trimmed();
    bool ok = false;
    const double d = body.toDouble(&ok);
    if (ok) return d;
    if (const auto at = parse_reference(s, body)) {
        if (at->r1 == at->r2 && at->c1 == at->c2) return compute(s, at->r1, at->c1, depth + 1);
        return QStringLiteral("#VALUE!");
    }
    static const QRegularExpression call(QStringLiteral("^([A-Za-z]+)\\s*\\(\\s*([^()]*)\\)$"));
    const auto m = call.match(body);
    if (!m.hasMatch()) return QStringLiteral("#NAME?");
    const QString fn = m.captured(1).toUpper();
    const auto area = parse_reference(s, m.captured(2));
    if (!area) return QStringLiteral("#NAME?");
    std::vector<double> numbers;
    for (long r = area->r1; r <= area->r2; ++r)
        for (long col = area->c1; col <= area->c2; ++col) {
            bool is_number = false;
            const double v = number_or(compute(s, r, col, depth + 1), &is_number);
            if (is_number) numbers.push_back(v);
        }
    double sum = 0;
    for (double v : numbers) sum += v;
    if (fn == QLatin1String("SUM")) return sum;
    if (fn == QLatin1String("COUNT")) return double(numbers.size());
    if (fn == QLatin1String("AVERAGE")) return numbers.empty() ? ExcelValue(QStringLiteral("#DIV/0!")) : ExcelValue(sum / double(numbers.size()));
    if (fn == QLatin1String("MAX")) return numbers.empty() ? 0.0 : *std::max_element(numbers.begin(), numbers.end());
    if (fn == QLatin1String("MIN")) return numbers.empty() ? 0.0 : *std::min_element(numbers.begin(), numbers.end());
    if (fn == QLatin1String("MEDIAN")) {
        if (numbers.empty()) return QStringLiteral("#NUM!");
        std::sort(numbers.begin(), numbers.end());
        const size_t n = numbers.size();
        return n % 2 ? numbers[n / 2] : (numbers[n / 2 - 1] + numbers[n / 2]) / 2;
    }
    return QStringLiteral("#NAME?");
}

}  // namespace zuvo::platform
