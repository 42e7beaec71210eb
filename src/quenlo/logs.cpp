// The expense log (expenses.json) and the water count (water.json).
#include <algorithm>

#include "internal.h"

namespace quenlo {

namespace {
constexpr int WATER_GOAL = 8;
}  // namespace

// Whether an entry's date is `day` (a date that is not a text is simply another day).
bool on_day(const Json& e, const QString& day) {
    const Json& d = member(e, "d");
    return d.is_string() && text(d) == day;
}

double day_total(const Json& expenses, const QString& day) {
    double total = 0;
    for (const Json& e : as_list(expenses, "expenses"))
        if (on_day(e, day)) total += number(member(e, "amt"));
    return total;
}

namespace {
// A count as it reads in a reply: whole numbers plainly, others in their float form.
QString count_text(const Json& v) { return shown(v); }
}  // namespace

QString Quick::f_expense_add(const Match& m) {
    const double amount = _num(m.group(QStringLiteral("amt")).value_or(QString()));
    const Opt what_group = m.group(QStringLiteral("what"));
    QString item = zuvo::strip(what_group && !what_group->isEmpty() ? *what_group : QStringLiteral("misc"));
    if (item.isEmpty()) item = QStringLiteral("misc");
    const QString today = _today();
    double total = 0;
    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        Json expenses = _load(QStringLiteral("expenses"), Json::array());
        Json entry = Json::object();
        entry["d"] = zuvo::u8(today);
        entry["amt"] = amount;
        entry["what"] = js(item);
        as_list(expenses, "expenses").push_back(std::move(entry));
        if (!_save(QStringLiteral("expenses"), expenses)) return save_failed(QStringLiteral("expenses"));
        total = day_total(expenses, today);
    }
    return QStringLiteral("💸 ₹") + _fmt(amount) + QStringLiteral(" (") + item + QStringLiteral(") add. Aaj ka total: ₹") +
           _fmt(total);
}

QString Quick::f_expense_total(const Match& m) {
    const Json expenses = _load(QStringLiteral("expenses"), Json::array());
    if (!zuvo::truthy(expenses)) return QStringLiteral("Abhi koi kharcha record nahi hai.");
    const QString said = m.string().toLower();
    const QString today = _today();
    enum { Day, Month, All } period = All;
    QString label = QStringLiteral("Total");
    if (said.contains(QLatin1String("aaj")) || said.contains(QLatin1String("today"))) {
        period = Day;
        label = QStringLiteral("Aaj");
    } else if (said.contains(QLatin1String("mahin")) || said.contains(QLatin1String("month"))) {
        period = Month;
        label = QStringLiteral("Is mahine");
    }
    std::vector<const Json*> rows;
    for (const Json& e : as_list(expenses, "expenses")) {
        if (period == All) {
            rows.push_back(&e);
            continue;
        }
        if (period == Day ? on_day(e, today) : zuvo::cut_chars(text(member(e, "d")), 7) == zuvo::cut_chars(today, 7))
            rows.push_back(&e);
    }
    std::vector<std::pair<QString, double>> items;  // first-seen order
    double total = 0;
    for (const Json* r : rows) {
        const QString what = text(member(*r, "what"));
        const double amt = number(member(*r, "amt"));
        auto it = std::find_if(items.begin(), items.end(), [&](const auto& p) { return p.first == what; });
        if (it == items.end()) items.emplace_back(what, amt);
        else it->second += amt;
    }
    for (const Json* r : rows) total += number(member(*r, "amt"));
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (items.size() > 5) items.resize(5);
    QString reply = QStringLiteral("💰 %1 kharcha: ₹%2 (%3 entries)").arg(label, _fmt(total), QString::number(rows.size()));
    if (!items.empty()) {
        QStringList parts;
        for (const auto& [what, sum] : items) parts << what + QStringLiteral(": ₹") + _fmt(sum);
        reply += QLatin1Char('\n') + parts.join(QStringLiteral(", "));
    }
    return reply;
}

QString Quick::f_expense_clear(const Match&) {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    if (!_save(QStringLiteral("expenses"), Json::array())) return save_failed(QStringLiteral("expenses"));
    return QStringLiteral("🗑️ Kharcha history clear.");
}

QString Quick::f_water_add(const Match&) {
    const std::string today = zuvo::u8(_today());
    Json n;
    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        Json water = _load(QStringLiteral("water"), Json::object());
        Json& w = as_object(water, "water");
        const Json before = w.contains(today) ? w[today] : Json(0);
        if (before.is_number_integer()) n = before.get<long long>() + 1;
        else if (before.is_number_float()) n = before.get<double>() + 1.0;
        else throw RecordError(std::string("unsupported operand type(s) for +: '") + before.type_name() + "' and 'int'");
        w[today] = n;
        if (!_save(QStringLiteral("water"), water)) return save_failed(QStringLiteral("water"));
    }
    const double count = n.get<double>();
    return QStringLiteral("💧 Aaj %1 glass paani (goal %2). ").arg(count_text(n)).arg(WATER_GOAL) +
           (count >= WATER_GOAL ? QStringLiteral("🎯 Goal complete!")
                                : QStringLiteral("%1 aur baaki.").arg(shown(n.is_number_float() ? Json(WATER_GOAL - count)
                                                                                                 : Json(WATER_GOAL - n.get<long long>()))));
}

QString Quick::f_water_status(const Match&) {
    const Json water = _load(QStringLiteral("water"), Json::object());
    const Json& w = as_object(water, "water");
    const std::string today = zuvo::u8(_today());
    const QString n = w.contains(today) ? shown(w[today]) : QStringLiteral("0");
    return QStringLiteral("💧 Aaj %1/%2 glass paani piya.").arg(n).arg(WATER_GOAL);
}

}  // namespace quenlo
