#include <QCryptographicHash>

#include "dernwick/tasks.h"
#include "zuvo/log.h"
#include "zuvo/reminders.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

QString md5_prefix(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
}

// The wall time as written; the ISO forms with or without seconds, fraction or zone.
QDateTime read_iso(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) throw std::invalid_argument(zuvo::u8("Invalid isoformat string: '" + text + "'"));
    return QDateTime(t.date(), t.time(), Qt::LocalTime);
}

}  // namespace

bool set_reminder_checked(const QString& title, const QString& due_iso, QString* error) {
    QString why;
    try {
        zuvo::platform::ToastReminder r;
        r.at = read_iso(due_iso);
        r.name = QStringLiteral("KESMAR_") + md5_prefix(title);
        r.message = QStringLiteral("KESMAR Reminder: ") + zuvo::cut_chars(title, 60);
        r.app_id = QStringLiteral("KESMAR");
        zuvo::platform::reminders().schedule_toast(r);
        return true;
    } catch (const std::exception& e) {
        why = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
    } catch (...) {
        why = QStringLiteral("unknown error");
    }
    zuvo::log_line(QStringLiteral("[Reminder]"), why);
    if (error) *error = why;
    return false;
}

void _set_reminder(const QString& title, const QString& due_iso) { set_reminder_checked(title, due_iso); }

}  // namespace dernwick
