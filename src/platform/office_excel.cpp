#include "zuvo/office_excel.h"

#include <QRegularExpression>
#include <atomic>

namespace zuvo::platform {

namespace {

constexpr long MAX_ROW = 1048576;
constexpr long MAX_COLUMN = 16384;

std::atomic<ExcelAutomation*> installed_excel{nullptr};

}  // namespace

std::optional<std::pair<long, long>> excel_cell_position(const QString& reference) {
    static const QRegularExpression cell(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const auto m = cell.match(reference.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    long column = 0;
    for (const QChar ch : m.captured(1).toUpper()) column = column * 26 + (ch.unicode() - 'A' + 1);
    const long row = m.captured(2).toLong();
    if (row < 1 || row > MAX_ROW || column > MAX_COLUMN) return std::nullopt;
    return std::make_pair(row, column);
}

QString excel_column_letters(long column) {
    QString out;
    while (column > 0) {
        const long d = (column - 1) % 26;
        out.prepend(QChar(char16_t('A' + d)));
        column = (column - 1) / 26;
    }
    return out;
}

ExcelAutomation& excel_automation() {
    static NoExcelAutomation none;
    ExcelAutomation* a = installed_excel.load();
    return a ? *a : none;
}

void set_excel_automation(ExcelAutomation* automation) { installed_excel.store(automation); }

}  // namespace zuvo::platform
