// Habits (habits.json) with their streaks, and dated events (events.json).
#include <algorithm>
#include <set>

#include "internal.h"

namespace quenlo {

namespace {

QDate today_date() { return local_now().date(); }

QDate make_date(long long year, long long month, long long day) {
    if (year < 1 || year > 9999) throw InvalidDate("year " + std::to_string(year) + " is out of range");
    if (month < 1 || month > 12) throw InvalidDate("month must be in 1..12");
    const QDate d(int(year), int(month), int(day > 0 && day < 100 ? day : 0));
    if (!d.isValid()) throw InvalidDate("day is out of range for month");
    return d;
}

// Python's date arithmetic across a possibly missing year: the year tried, nothing later.
QDate next_occurrence(long long day, long long month, std::optional<long long> year) {
    if (year && *year != 0) return make_date(*year, month, day);
    const QDate today = today_date();
    const QDate d = make_date(today.year(), month, day);
    if (d >= today) return d;
    return make_date(today.year() + 1, month, day);
}

std::vector<QString> habit_dates(const Json& v) {
    std::vector<QString> out;
    for (const Json& d : as_list(v, "habit"))
        if (d.is_string()) out.push_back(text(d));
    return out;
}

bool has(const std::vector<QString>& v, const QString& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

QString habit_name(const Match& m) { return zuvo::strip(m.group(QStringLiteral("name")).value_or(QString())).toLower(); }

}  // namespace

int Quick::_streak(const std::vector<QString>& dates) {
    const std::set<QString> set(dates.begin(), dates.end());
    QDate d = today_date();
    auto key = [](const QDate& x) { return x.toString(QStringLiteral("yyyy-MM-dd")); };
    if (!set.count(key(d))) d = d.addDays(-1);
    int n = 0;
    while (set.count(key(d))) {
        ++n;
        d = d.addDays(-1);
    }
    return n;
}

std::vector<Quick::Upcoming> Quick::_events_sorted() const {
    const Json events = _load(QStringLiteral("events"), Json::array());
    const QDate today = today_date();
    std::vector<Upcoming> out;
    for (const Json& e : as_list(events, "events")) {
        const long long d = whole(member(e, "d"));
        const long long mo = whole(member(e, "m"));
        const Json y = member_or_null(e, "y");
        QDate next;
        try {
            next = next_occurrence(d, mo, y.is_null() ? std::nullopt : std::optional<long long>(whole(y)));
        } catch (const InvalidDate&) {
            continue;  // a date that does not exist stays in the file, unlisted
        }
        const long long days = today.daysTo(next);
        if (days >= 0) out.push_back({days, shown(member(e, "name")), next});
    }
    std::stable_sort(out.begin(), out.end(), [](const Upcoming& a, const Upcoming& b) {
        if (a.days != b.days) return a.days < b.days;
        const std::string an = zuvo::u8(a.name), bn = zuvo::u8(b.name);  // code-point order
        if (an != bn) return an < bn;
        return a.date < b.date;
    });
    return out;
}

QString Quick::f_habit_add(const Match& m) {
    const QString name = habit_name(m);
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    Json habits = _load(QStringLiteral("habits"), Json::object());
    Json& h = as_object(habits, "habits");
    if (!h.contains(zuvo::u8(name))) h[zuvo::u8(name)] = Json::array();
    if (!_save(QStringLiteral("habits"), habits)) return save_failed(QStringLiteral("habits"));
    return QStringLiteral("🌱 Habit add: ") + name;
}

QString Quick::f_habit_done(const Match& m) {
    const QString name = habit_name(m);
    const std::string key = zuvo::u8(name);
    const QString today = _today();
    std::vector<QString> dates;
    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        Json habits = _load(QStringLiteral("habits"), Json::object());
        Json& h = as_object(habits, "habits");
        if (!h.contains(key)) h[key] = Json::array();
        Json& list = as_list(h[key], "habit");
        dates = habit_dates(list);
        if (!has(dates, today)) {
            list.push_back(zuvo::u8(today));
            dates.push_back(today);
        }
        if (!_save(QStringLiteral("habits"), habits)) return save_failed(QStringLiteral("habits"));
    }
    return QStringLiteral("✅ %1 done! 🔥 Streak: %2 din").arg(name, QString::number(_streak(dates)));
}

QString Quick::f_habit_list(const Match&) {
    const Json habits = _load(QStringLiteral("habits"), Json::object());
    if (!zuvo::truthy(habits)) return QStringLiteral("Koi habit track nahi ho rahi. Bolo: habit add gym.");
    const QString today = _today();
    QStringList lines{QStringLiteral("🌱 Habits:")};
    for (const auto& [k, v] : as_object(habits, "habits").items()) {
        const std::vector<QString> dates = habit_dates(v);
        lines << QStringLiteral("• %1: %2 | 🔥 %3 din")
                     .arg(zuvo::qs(k), has(dates, today) ? QStringLiteral("✅ aaj done") : QStringLiteral("⬜ baaki"),
                          QString::number(_streak(dates)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_habit_remove(const Match& m) {
    const QString name = habit_name(m);
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    Json habits = _load(QStringLiteral("habits"), Json::object());
    Json& h = as_object(habits, "habits");
    if (!h.contains(zuvo::u8(name))) return QStringLiteral("'%1' habit nahi mili.").arg(name);
    h.erase(zuvo::u8(name));
    if (!_save(QStringLiteral("habits"), habits)) return save_failed(QStringLiteral("habits"));
    return QStringLiteral("🗑️ Habit hata di: ") + name;
}

QString Quick::f_event_add(const Match& m) {
    const QString name = zuvo::strip(m.group(QStringLiteral("name")).value_or(QString()));
    const long long day = py_int(m.group(QStringLiteral("d")).value_or(QString()));
    const long long month = py_int(m.group(QStringLiteral("mo")).value_or(QString()));
    const Opt y = m.group(QStringLiteral("y"));
    const std::optional<long long> year = y && !y->isEmpty() ? std::optional<long long>(py_int(*y)) : std::nullopt;
    try {
        next_occurrence(day, month, year);
    } catch (const InvalidDate&) {
        return QStringLiteral("Date galat hai. Aise bolo: event add birthday 15-08.");
    }
    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        Json events = _load(QStringLiteral("events"), Json::array());
        Json rec = Json::object();
        rec["name"] = js(name);
        rec["d"] = day;
        rec["m"] = month;
        rec["y"] = year ? Json(*year) : Json();
        as_list(events, "events").push_back(std::move(rec));
        if (!_save(QStringLiteral("events"), events)) return save_failed(QStringLiteral("events"));
    }
    return QStringLiteral("📅 Event save: %1 (%2-%3)").arg(name, two(day), two(month));
}

QString Quick::f_event_list(const Match&) {
    const std::vector<Upcoming> up = _events_sorted();
    if (up.empty()) return QStringLiteral("Koi upcoming event nahi hai.");
    QStringList lines{QStringLiteral("📅 Upcoming:")};
    for (size_t i = 0; i < up.size() && i < 10; ++i) {
        const Upcoming& e = up[i];
        lines << QStringLiteral("• %1 — %2 %3 (%4)")
                     .arg(e.name, two(e.date.day()), month_abbr(e.date.month()),
                          e.days == 0 ? QStringLiteral("aaj!") : QStringLiteral("%1 din baaki").arg(e.days));
    }
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_event_remove(const Match& m) {
    const QString name = habit_name(m);
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    const Json events = _load(QStringLiteral("events"), Json::array());
    Json keep = Json::array();
    for (const Json& e : as_list(events, "events"))
        if (text(member(e, "name")).toLower() != name) keep.push_back(e);
    if (keep.size() == events.size()) return QStringLiteral("'%1' event nahi mila.").arg(name);
    if (!_save(QStringLiteral("events"), keep)) return save_failed(QStringLiteral("events"));
    return QStringLiteral("🗑️ Event hata diya: ") + name;
}

}  // namespace quenlo
