// The journal (journal.json), the daily briefing and web bookmarks (bookmarks.json).
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include "internal.h"
#include "zuvo/log.h"
#include "zuvo/system_query.h"

namespace quenlo {

void default_open_url(const QUrl& url) {
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QGuiApplication*>(app)) {
        // The desktop opener belongs to the application's thread.
        if (QThread::currentThread() == app->thread()) QDesktopServices::openUrl(url);
        else QMetaObject::invokeMethod(app, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
        return;
    }
#ifdef Q_OS_WIN
    QProcess::startDetached(QStringLiteral("explorer.exe"), {url.toString(QUrl::FullyEncoded)});
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
#endif
}

QString Quick::f_journal_add(const Match& m) {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    Json journal = _load(QStringLiteral("journal"), Json::array());
    Json rec = Json::object();
    rec["t"] = zuvo::u8(local_now().toString(QStringLiteral("dd-MM-yyyy HH:mm")));
    rec["text"] = js(zuvo::strip(m.group(QStringLiteral("body")).value_or(QString())));
    as_list(journal, "journal").push_back(std::move(rec));
    if (!_save(QStringLiteral("journal"), journal)) return save_failed(QStringLiteral("journal"));
    return QStringLiteral("📔 Journal mein likh diya.");
}

QString Quick::f_journal_list(const Match&) {
    const Json journal = _load(QStringLiteral("journal"), Json::array());
    if (!zuvo::truthy(journal)) return QStringLiteral("Journal abhi khaali hai.");
    const Json& list = as_list(journal, "journal");
    QStringList lines{QStringLiteral("📔 Journal (last 5):")};
    const size_t from = list.size() > 5 ? list.size() - 5 : 0;
    for (size_t i = from; i < list.size(); ++i) {
        const QString t = shown(member(list[i], "t"));
        lines << QLatin1Char('[') + t + QStringLiteral("] ") + shown(member(list[i], "text"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_briefing(const Match&) {
    const QDateTime now = local_now();
    const QDate date = now.date();
    const QTime time = now.time();
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    QStringList lines;
    lines << QStringLiteral("🌅 %1, %2 %3 %4 — %5:%6 %7")
                 .arg(weekday_name(date.dayOfWeek()), two(date.day()), month_name(date.month()),
                      QString::number(date.year()), two(h12), two(time.minute()),
                      time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    try {
        const auto battery = zuvo::platform::system_query().battery();
        if (battery) {
            const bool plugged = battery->plugged.value_or(false);
            lines << QStringLiteral("🔋 Battery ") + QString::fromStdString(zuvo::format_fixed(battery->percent, 0)) +
                         QStringLiteral("% ") + (plugged ? QStringLiteral("(charging)") : QString());
        }
    } catch (...) {
        // No battery facts: the line is left out.
    }
    const QString today = _today();

    const Json alarms = _load(QStringLiteral("alarms"), Json::array());
    if (zuvo::truthy(alarms)) {
        QStringList parts;
        const Json& list = as_list(alarms, "alarms");
        for (size_t i = 0; i < list.size() && i < 4; ++i) {
            const QString h = two(whole(member(list[i], "h")));
            const QString m = two(whole(member(list[i], "m")));
            parts << h + QLatin1Char(':') + m + QLatin1Char(' ') + shown(member(list[i], "what"));
        }
        lines << QStringLiteral("⏰ Alarms: ") + parts.join(QStringLiteral(", "));
    }

    QStringList soon;
    for (const Upcoming& e : _events_sorted()) {
        if (e.days > 7) continue;
        if (soon.size() < 4)
            soon << (e.days == 0 ? e.name + QStringLiteral(" (aaj)") : e.name + QStringLiteral(" (%1 din)").arg(e.days));
    }
    if (!soon.isEmpty()) lines << QStringLiteral("📅 ") + soon.join(QStringLiteral(", "));

    const Json habits = _load(QStringLiteral("habits"), Json::object());
    QStringList pending;
    for (const auto& [k, v] : as_object(habits, "habits").items()) {
        bool done = false;
        for (const Json& d : as_list(v, "habit"))
            if (d.is_string() && text(d) == today) done = true;
        if (!done && pending.size() < 5) pending << zuvo::qs(k);
    }
    if (!pending.isEmpty()) lines << QStringLiteral("🌱 Aaj ki habits baaki: ") + pending.join(QStringLiteral(", "));

    const Json water = _load(QStringLiteral("water"), Json::object());
    const Json& w = as_object(water, "water");
    const std::string t = zuvo::u8(today);
    lines << QStringLiteral("💧 Paani: ") + (w.contains(t) ? shown(w[t]) : QStringLiteral("0")) + QStringLiteral("/8");

    const double spent = day_total(_load(QStringLiteral("expenses"), Json::array()), today);
    if (spent != 0) lines << QStringLiteral("💸 Aaj ka kharcha: ₹") + _fmt(spent);
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_bm_add(const Match& m) {
    const QString name = zuvo::strip(m.group(QStringLiteral("name")).value_or(QString()));
    const QString url = zuvo::strip(m.group(QStringLiteral("url")).value_or(QString()));
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    Json marks = _load(QStringLiteral("bookmarks"), Json::object());
    as_object(marks, "bookmarks")[zuvo::u8(name.toLower())] = zuvo::u8(url);
    if (!_save(QStringLiteral("bookmarks"), marks)) return save_failed(QStringLiteral("bookmarks"));
    return QStringLiteral("🔖 Bookmark saved: ") + name;
}

QString Quick::f_bm_list(const Match&) {
    const Json marks = _load(QStringLiteral("bookmarks"), Json::object());
    if (!zuvo::truthy(marks)) return QStringLiteral("Koi bookmark nahi hai.");
    QStringList lines{QStringLiteral("🔖 Bookmarks:")};
    for (const auto& [k, v] : as_object(marks, "bookmarks").items())
        lines << QStringLiteral("• ") + zuvo::qs(k) + QStringLiteral(" → ") + shown(v);
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_bm_open(const Match& m) {
    const QString key = zuvo::strip(m.group(QStringLiteral("name")).value_or(QString())).toLower();
    const Json marks = _load(QStringLiteral("bookmarks"), Json::object());
    const Json& b = as_object(marks, "bookmarks");
    const auto it = b.find(zuvo::u8(key));
    if (it == b.end()) return QStringLiteral("'%1' naam ka bookmark nahi mila.").arg(key);
    QString url = text(*it);
    if (!url.startsWith(QLatin1String("http"))) url = QStringLiteral("https://") + url;
    fac().open_url(QUrl(url));
    return QStringLiteral("🌐 Khol diya: ") + url;
}

}  // namespace quenlo
