#include <QHash>
#include <atomic>

#include "input_keys.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/window_system.h"

namespace zuvo::platform {

namespace keys {

unsigned long keysym_of_char(uint cp) {
    if (cp == '\n' || cp == '\r') return 0xff0d;  // Return
    if (cp == '\t') return 0xff09;                // Tab
    if (cp == '\b') return 0xff08;                // BackSpace
    if ((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff)) return cp;
    return 0x01000000UL | cp;
}

std::optional<unsigned long> keysym(const QString& name) {
    static const QHash<QString, unsigned long> table = [] {
        QHash<QString, unsigned long> t;
        auto add = [&t](std::initializer_list<const char*> names, unsigned long ks) {
            for (const char* n : names) t.insert(QString::fromLatin1(n), ks);
        };
        add({"enter", "return"}, 0xff0d);
        add({"tab"}, 0xff09);
        add({"space"}, 0x20);
        add({"backspace"}, 0xff08);
        add({"delete", "del"}, 0xffff);
        add({"esc", "escape"}, 0xff1b);
        add({"up"}, 0xff52);
        add({"down"}, 0xff54);
        add({"left"}, 0xff51);
        add({"right"}, 0xff53);
        add({"home"}, 0xff50);
        add({"end"}, 0xff57);
        add({"pageup", "pgup"}, 0xff55);
        add({"pagedown", "pgdn"}, 0xff56);
        add({"insert"}, 0xff63);
        add({"ctrl", "ctrlleft", "control"}, 0xffe3);
        add({"ctrlright"}, 0xffe4);
        add({"shift", "shiftleft"}, 0xffe1);
        add({"shiftright"}, 0xffe2);
        add({"alt", "altleft", "option", "optionleft"}, 0xffe9);
        add({"altright", "optionright"}, 0xffea);
        add({"win", "winleft", "super", "command"}, 0xffeb);
        add({"winright"}, 0xffec);
        add({"capslock"}, 0xffe5);
        add({"numlock"}, 0xff7f);
        add({"scrolllock"}, 0xff14);
        add({"printscreen", "prtsc", "prntscrn", "prtscr", "print"}, 0xff61);
        add({"pause"}, 0xff13);
        add({"menu", "apps"}, 0xff67);
        add({"volumeup"}, 0x1008ff13);
        add({"volumedown"}, 0x1008ff11);
        add({"volumemute"}, 0x1008ff12);
        add({"playpause"}, 0x1008ff14);
        add({"stop"}, 0x1008ff15);
        add({"prevtrack"}, 0x1008ff16);
        add({"nexttrack"}, 0x1008ff17);
        add({"plus"}, '+');
        add({"add"}, 0xffab);
        add({"subtract"}, 0xffad);
        add({"multiply"}, 0xffaa);
        add({"divide"}, 0xffaf);
        add({"decimal"}, 0xffae);
        for (int i = 1; i <= 24; ++i) t.insert(QStringLiteral("f%1").arg(i), 0xffbe + unsigned(i - 1));
        for (int i = 0; i <= 9; ++i) t.insert(QStringLiteral("num%1").arg(i), 0xffb0 + unsigned(i));
        return t;
    }();
    const QVector<uint> cps = name.toUcs4();
    if (cps.size() == 1) return keysym_of_char(cps[0]);
    const auto it = table.find(name.toLower());
    if (it == table.end()) return std::nullopt;
    return *it;
}

}  // namespace keys

QStringList SyntheticInput::split_combo(const QString& combo) {
    // Split at "+"; a run of empty parts is the "+" key itself ("ctrl++", "+").
    QStringList out;
    if (combo.trimmed().isEmpty()) return out;
    bool in_gap = false;
    for (const QString& raw : combo.split(QLatin1Char('+'))) {
        const QString part = raw.trimmed();
        if (part.isEmpty()) {
            if (!in_gap) out << QStringLiteral("+");
            in_gap = true;
        } else {
            out << part;
            in_gap = false;
        }
    }
    return out;
}

bool SyntheticInput::known_key(const QString& name) { return keys::keysym(name).has_value(); }

namespace {
std::atomic<SyntheticInput*> installed_input{nullptr};
}  // namespace

SyntheticInput& synthetic_input() {
    static XTestInput system;
    SyntheticInput* s = installed_input.load();
    return s ? *s : system;
}

void set_synthetic_input(SyntheticInput* input) { installed_input.store(input); }

// ---- fake ----

bool FakeSyntheticInput::available() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available;
}

QString FakeSyntheticInput::backend_name() const { return QStringLiteral("fake input"); }

InputOutcome FakeSyntheticInput::record(Call call) {
    InputOutcome outcome{true, QString()};
    std::function<void(const Call&)> hook;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        call.at = clock().monotonic();
        if (windows) {
            if (const auto w = windows->active()) call.target = w->id;
        }
        const QString op = call.op;
        calls_.push_back(call);
        if (!is_available) return {false, QStringLiteral("no display")};
        if (failing.count(op)) return {false, QStringLiteral("scripted failure")};
        hook = on_call;
    }
    if (hook) hook(call);
    return outcome;
}

static FakeSyntheticInput::Call make_call(const char* op, const QString& keys = QString()) {
    FakeSyntheticInput::Call c;
    c.op = QString::fromLatin1(op);
    c.keys = keys;
    return c;
}

static InputOutcome check_keys(const QStringList& names) {
    for (const QString& n : names)
        if (!SyntheticInput::known_key(n)) return {false, QStringLiteral("unknown key: ") + n};
    if (names.isEmpty()) return {false, QStringLiteral("no key given")};
    return {true, QString()};
}

InputOutcome FakeSyntheticInput::key_down(const QString& name) {
    InputOutcome o = record(make_call("key_down", name));
    return o.ok ? check_keys({name}) : o;
}

InputOutcome FakeSyntheticInput::key_up(const QString& name) {
    InputOutcome o = record(make_call("key_up", name));
    return o.ok ? check_keys({name}) : o;
}

InputOutcome FakeSyntheticInput::press(const QString& name) {
    InputOutcome o = record(make_call("press", name));
    return o.ok ? check_keys({name}) : o;
}

InputOutcome FakeSyntheticInput::chord(const QStringList& names) {
    InputOutcome o = record(make_call("chord", names.join(QLatin1Char('+'))));
    return o.ok ? check_keys(names) : o;
}

InputOutcome FakeSyntheticInput::type_text(const QString& text) { return record(make_call("type", text)); }

InputOutcome FakeSyntheticInput::mouse_move(const QPoint& to) {
    Call c = make_call("move");
    c.point = to;
    InputOutcome o = record(c);
    if (o.ok) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        pointer = to;
    }
    return o;
}

InputOutcome FakeSyntheticInput::mouse_button(MouseButton button, bool down) {
    Call c = make_call("button");
    c.button = button;
    c.down = down;
    return record(c);
}

InputOutcome FakeSyntheticInput::click(std::optional<QPoint> at, MouseButton button, int clicks) {
    Call c = make_call("click");
    c.point = at.value_or(QPoint(-1, -1));
    c.button = button;
    c.count = clicks;
    InputOutcome o = record(c);
    if (o.ok && at) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        pointer = *at;
    }
    return o;
}

InputOutcome FakeSyntheticInput::scroll(int steps) {
    Call c = make_call("scroll");
    c.count = steps;
    return record(c);
}

std::optional<QPoint> FakeSyntheticInput::mouse_position() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!is_available) return std::nullopt;
    return pointer;
}

QSize FakeSyntheticInput::screen_size() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available ? screen : QSize();
}

std::vector<FakeSyntheticInput::Call> FakeSyntheticInput::calls() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calls_;
}

QStringList FakeSyntheticInput::log() const {
    static const char* button_names[] = {"left", "middle", "right"};
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QStringList out;
    for (const Call& c : calls_) {
        if (c.op == QLatin1String("move")) {
            out << QStringLiteral("move %1,%2").arg(c.point.x()).arg(c.point.y());
        } else if (c.op == QLatin1String("click")) {
            QString s = QStringLiteral("click");
            if (c.point != QPoint(-1, -1)) s += QStringLiteral(" %1,%2").arg(c.point.x()).arg(c.point.y());
            if (c.button != MouseButton::Left) s += QLatin1Char(' ') + QLatin1String(button_names[int(c.button)]);
            if (c.count != 1) s += QStringLiteral(" x%1").arg(c.count);
            out << s;
        } else if (c.op == QLatin1String("scroll")) {
            out << QStringLiteral("scroll %1").arg(c.count);
        } else if (c.op == QLatin1String("button")) {
            out << QStringLiteral("button %1 %2")
                       .arg(QLatin1String(button_names[int(c.button)]), c.down ? QStringLiteral("down") : QStringLiteral("up"));
        } else {
            out << c.op + QLatin1Char(' ') + c.keys;
        }
    }
    return out;
}

void FakeSyntheticInput::clear_calls() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.clear();
}

}  // namespace zuvo::platform
