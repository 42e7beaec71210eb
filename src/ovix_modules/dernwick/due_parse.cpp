#include <QRegularExpression>

#include "dernwick/tasks.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

struct Weekday {
    const char* name;
    int number;  // Monday = 0
};

// Searched in this order: full English names, short ones, then Hindi.
const Weekday WEEKDAYS[] = {
    {"monday", 0},   {"tuesday", 1},   {"wednesday", 2}, {"thursday", 3}, {"friday", 4},
    {"saturday", 5}, {"sunday", 6},    {"mon", 0},       {"tue", 1},      {"wed", 2},
    {"thu", 3},      {"fri", 4},       {"sat", 5},       {"sun", 6},      {"somvar", 0},
    {"mangalvar", 1}, {"budhvar", 2},  {"guruvar", 3},   {"shukravar", 4}, {"shanivar", 5},
    {"ravivar", 6},
};

bool has_any(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.contains(QLatin1String(w))) return true;
    return false;
}

// The decimal value of a run of Unicode decimal digits, read per code point (a digit beyond
// the BMP is two UTF-16 units); -1 when one is not a digit.
int digits_value(const QString& digits) {
    int value = 0;
    for (const uint cp : digits.toUcs4()) {
        const int d = QChar::digitValue(cp);
        if (d < 0) return -1;
        value = value * 10 + d;
    }
    return value;
}

const QRegularExpression& clock_re() {
    static const QRegularExpression re(QStringLiteral("(\\d{1,2}):(\\d{2})"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& hour_re() {
    static const QRegularExpression re(QStringLiteral("(\\d{1,2})\\s*(?:baje|am|pm)?"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

}  // namespace

QString _parse_due(const QString& text) {
    if (text.isEmpty()) return QString();
    return _parse_due(text, local_now());
}

QString _parse_due(const QString& raw, const QDateTime& now) {
    if (raw.isEmpty()) return QString();
    const QString text = zuvo::strip(raw.toLower());
    const QDate today = now.date();
    QDate day = today;

    if (has_any(text, {"kal", "tomorrow", "tmrw"}))
        day = today.addDays(1);
    else if (has_any(text, {"parso", "day after"}))
        day = today.addDays(2);

    const int today_number = today.dayOfWeek() - 1;
    for (const Weekday& w : WEEKDAYS) {
        if (!text.contains(QLatin1String(w.name))) continue;
        int offset = ((w.number - today_number) % 7 + 7) % 7;
        if (offset == 0) offset = 7;
        day = today.addDays(offset);
        break;
    }

    int hour = 9;
    int minute = 0;
    const bool evening = has_any(text, {"pm", "shaam", "evening", "raat", "night", "dopahar", "afternoon"});
    const bool morning = has_any(text, {"am", "subah", "morning", "sawere"});

    const QRegularExpressionMatch clock = clock_re().match(text);
    if (clock.hasMatch()) {
        hour = digits_value(clock.captured(1));
        minute = digits_value(clock.captured(2));
    } else {
        const QRegularExpressionMatch h = hour_re().match(text);
        if (h.hasMatch()) hour = digits_value(h.captured(1));
    }

    if (hour < 0 || minute < 0) return QString();
    if (evening && hour < 12)
        hour += 12;
    else if (morning && hour == 12)
        hour = 0;

    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !day.isValid()) return QString();
    // Naive local time: formatted field by field, so no zone rule can move it.
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           QTime(hour, minute, 0).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace dernwick
