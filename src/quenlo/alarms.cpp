// Alarms in alarms.json and the thread that rings them; pomodoro timers; the stopwatch.
#include <QRegularExpression>
#include <algorithm>

#include "internal.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace quenlo {

namespace {

constexpr auto UNICODE_I = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

void name_thread(const char* name) {
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

QString alarm_line(const Json& a) {
    const QString h = two(whole(member(a, "h")));
    return h + QLatin1Char(':') + two(whole(member(a, "m")));
}

}  // namespace

QString Quick::f_alarm_add(const Match& m) {
    long long h = py_int(m.group(QStringLiteral("h")).value_or(QString()));
    const Opt mi_text = m.group(QStringLiteral("mi"));
    const long long mi = mi_text && !mi_text->isEmpty() ? py_int(*mi_text) : 0;
    const QString ap = m.group(QStringLiteral("ap")).value_or(QString()).toLower();
    const QString low = m.string().toLower();

    static const QRegularExpression later_in_day(QStringLiteral("shaam|sham|raat|evening|night|dopahar"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    if ((ap == QLatin1String("pm") && h < 12) || (ap.isEmpty() && h < 12 && later_in_day.match(low).hasMatch())) h += 12;
    if (ap == QLatin1String("am") && h == 12) h = 0;
    if (!(0 <= h && h <= 23 && 0 <= mi && mi <= 59)) return QStringLiteral("Time galat hai. Aise bolo: alarm 7:30 am.");

    static const QRegularExpression filler(
        QStringLiteral(R"(\b(?:laga\s*(?:do|dena|de)|set\s*(?:kar\s*do)?|kar\s*do|rakh\s*do)\b)"), UNICODE_I);
    QString label = m.group(QStringLiteral("what")).value_or(QString());
    label.remove(filler);
    label = zuvo::strip_chars(label, QStringLiteral(" .,"));
    if (label.isEmpty()) label = QStringLiteral("Alarm");

    static const QRegularExpression repeat(QStringLiteral(R"(\b(daily|roz|har\s*din|everyday|every\s*day)\b)"), UNICODE_I);
    const bool daily = repeat.match(m.string()).hasMatch();

    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        Json alarms = _load(QStringLiteral("alarms"), Json::array());
        Json rec = Json::object();
        rec["h"] = h;
        rec["m"] = mi;
        rec["what"] = js(label);
        rec["daily"] = daily;
        rec["last"] = "";
        as_list(alarms, "alarms").push_back(std::move(rec));
        if (!_save(QStringLiteral("alarms"), alarms)) return save_failed(QStringLiteral("alarms"));
    }
    return QStringLiteral("⏰ Alarm set: ") + two(h) + QLatin1Char(':') + two(mi) + QStringLiteral(" — ") + label +
           (daily ? QStringLiteral(" (roz)") : QString());
}

QString Quick::f_alarm_list(const Match&) {
    const Json alarms = _load(QStringLiteral("alarms"), Json::array());
    if (!zuvo::truthy(alarms)) return QStringLiteral("Koi alarm set nahi hai.");
    QStringList lines{QStringLiteral("⏰ Alarms:")};
    int n = 0;
    for (const Json& a : as_list(alarms, "alarms")) {
        // Fields are read in this order, so a faulty record names its first missing field.
        const QString time = alarm_line(a);
        const QString what = shown(member(a, "what"));
        const bool daily = zuvo::truthy(member(a, "daily"));
        lines << QStringLiteral("%1. ").arg(++n) + time + QStringLiteral(" — ") + what +
                     (daily ? QStringLiteral(" (roz)") : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString Quick::f_alarm_clear(const Match& m) {
    Opt i;
    for (const auto& [name, value] : m.groupdict())
        if (name == QLatin1String("i")) i = value;
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    Json alarms = _load(QStringLiteral("alarms"), Json::array());
    if (i && !i->isEmpty()) {
        Json& list = as_list(alarms, "alarms");
        const long long idx = py_int(*i) - 1;
        if (idx < 0 || idx >= (long long)list.size()) return QStringLiteral("Itna bada alarm number nahi hai.");
        const Json removed = list[size_t(idx)];
        list.erase(list.begin() + idx);
        if (!_save(QStringLiteral("alarms"), alarms)) return save_failed(QStringLiteral("alarms"));
        return QStringLiteral("🗑️ Alarm hata diya: ") + alarm_line(removed);
    }
    if (!_save(QStringLiteral("alarms"), Json::array())) return save_failed(QStringLiteral("alarms"));
    return QStringLiteral("🗑️ Saare alarms clear.");
}

// ---- pomodoro ----

QString Quick::f_pomodoro(const Match&) {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    auto pom = std::make_shared<Pom>();
    const double wait = options_.timing.pomodoro_s;
    pom->thread = std::thread([this, pom, wait] {
        name_thread("Quick-Pomodoro");
        nap_.sleep(wait);
        int pending = Pom::Pending;
        // A cancelled timer stays silent; _fire runs without the module lock.
        if (pom->state.compare_exchange_strong(pending, Pom::Fired))
            _push(QStringLiteral("🍅 Pomodoro khatam — 5 min ka break lo!"));
        pom->done = true;
    });
    poms_.push_back(pom);
    if (stop_) pom->state = Pom::Cancelled;
    return QStringLiteral("🍅 Pomodoro start: 25 min focus. Khatam hone par bataungi.");
}

bool Quick::timers_asleep() const {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    for (const auto& p : poms_)
        if (!p->done) return true;
    return false;
}

QString Quick::f_pomodoro_stop(const Match&) {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    int count = 0;
    for (auto& p : poms_)
        if (p->state == Pom::Pending) ++count;
    for (auto& p : poms_) {
        int pending = Pom::Pending;
        p->state.compare_exchange_strong(pending, Pom::Cancelled);
    }
    return QStringLiteral("🛑 %1 pomodoro band kiya.").arg(count);
}

// ---- stopwatch ----

QString Quick::f_stopwatch(const Match& m) {
    const double now = zuvo::clock().wall();
    const Opt act_text = m.group(QStringLiteral("act"));
    if (!act_text) throw std::runtime_error("'NoneType' object has no attribute 'lower'");
    const QString act = act_text->toLower();
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    if (act == QLatin1String("start") || act == QLatin1String("shuru") || act == QLatin1String("chalu")) {
        sw_.t = now;
        sw_.laps.clear();
        return QStringLiteral("⏱️ Stopwatch start!");
    }
    if (!sw_.t) return QStringLiteral("Stopwatch chal hi nahi raha. Bolo: stopwatch start.");
    const double el = now - *sw_.t;
    if (act == QLatin1String("lap")) {
        sw_.laps.push_back(el);
        return QStringLiteral("⏱️ Lap %1: %2s").arg(sw_.laps.size()).arg(QString::fromStdString(zuvo::format_fixed(el, 1)));
    }
    sw_.t.reset();
    return QStringLiteral("⏱️ Stopped: ") + _dur(el) + QStringLiteral(" (") +
           QString::fromStdString(zuvo::format_fixed(el, 1)) + QStringLiteral("s)");
}

// ---- the alarm thread ----

void Quick::alarm_pass() {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    QStringList errors;
    try {
        const QDateTime now = local_now();
        const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        const int hour = now.time().hour(), minute = now.time().minute();
        const QString this_minute = today + QLatin1Char(' ') + two(hour) + QLatin1Char(':') + two(minute);
        if (rung_minute_ != this_minute) {
            rung_minute_ = this_minute;
            rung_.clear();
        }
        const Json alarms = _load(QStringLiteral("alarms"), Json::array());
        if (!alarms.is_array()) throw RecordError("alarms is not a list");
        Json keep = Json::array();
        bool changed = false;
        size_t index = 0;
        for (const Json& stored : alarms) {
            const size_t at = index++;
            QString message;
            try {
                // Each test only when the earlier ones held, as the record is read.
                const Json& h = member(stored, "h");
                bool due = h.is_number() && number(h) == hour;
                if (due) {
                    const Json& mm = member(stored, "m");
                    due = mm.is_number() && number(mm) == minute;
                }
                if (due) {
                    const Json last = member_or_null(stored, "last");
                    due = !(last.is_string() && text(last) == today);
                }
                if (!due) {
                    keep.push_back(stored);
                    continue;
                }
                const QString what = shown(member(stored, "what"));
                message = QStringLiteral("⏰ Alarm! ") + what + QStringLiteral(" (") + alarm_line(stored) + QLatin1Char(')');
            } catch (const std::exception& e) {
                // A malformed record stays as it is and the others still ring.
                errors << QString::fromUtf8(e.what());
                keep.push_back(stored);
                continue;
            }
            const QString key = QString::number(at) + QLatin1Char(' ') + zuvo::qs(zuvo::json_dumps(stored));
            if (std::find(rung_.begin(), rung_.end(), key) == rung_.end()) {
                _push(message);
                rung_.push_back(key);
            }
            Json fired = stored;
            fired["last"] = zuvo::u8(today);
            changed = true;
            if (zuvo::truthy(member_or_null(fired, "daily"))) keep.push_back(std::move(fired));
        }
        if (changed) _save(QStringLiteral("alarms"), keep);
    } catch (const std::exception& e) {
        errors << QString::fromUtf8(e.what());
    }
    // Each fault is told once, not on every pass.
    const QString joined = errors.join(QLatin1Char('\n'));
    if (joined != last_pass_errors_)
        for (const QString& e : errors) zuvo::log_line(QStringLiteral("[QUICK]"), QStringLiteral("alarm loop: ") + e);
    last_pass_errors_ = joined;
}

void Quick::alarm_loop() {
    name_thread("Quick-Alarms");
    while (!stop_) {
        alarm_pass();
        if (stop_) break;
        nap_.sleep(options_.timing.alarm_poll_s);
    }
}

void Quick::start_background(Notify notify) {
    if (notify) set_notify(std::move(notify));
    std::lock_guard<std::mutex> hold(bg_mutex_);
    if (bg_started_) return;
    bg_started_ = true;
    alarm_thread_ = std::thread([this] { alarm_loop(); });
}

}  // namespace quenlo
