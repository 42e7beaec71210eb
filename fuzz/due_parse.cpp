// The task tools' due-date parser over any text, on any day. Rules beyond a crash: the answer
// is empty or a local time "yyyy-MM-ddTHH:mm:00" with the hour in 00–23 and the minute in
// 00–59, on the day the text asks for: today up to a week ahead.
// The first four bytes pick the day and time it is now (any day from 1970 to 2149).
#include <QDateTime>
#include <QRegularExpression>
#include <cstring>

#include "dernwick/tasks.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    if (size < 4) return 0;
    uint32_t pick = 0;
    std::memcpy(&pick, data, 4);
    const QDateTime now(QDate(1970, 1, 1).addDays(qint64(pick % 65536)), QTime(0, 0).addSecs(int((pick >> 16) % 86400)));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), int(size - 4));

    const QString due = dernwick::_parse_due(text, now);
    if (due.isEmpty()) return 0;
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})T([01]\\d|2[0-3]):([0-5]\\d):00$"));
    const QRegularExpressionMatch m = form.match(due);
    if (!m.hasMatch()) fuzz::violation("the due time is not a time of day (00:00-23:59)", text + QStringLiteral(" -> ") + due);
    const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || day < now.date() || day > now.date().addDays(7))
        fuzz::violation("the due day is not today or within the next week",
                        text + QStringLiteral(" on ") + now.toString(Qt::ISODate) + QStringLiteral(" -> ") + due);
    return 0;
}
