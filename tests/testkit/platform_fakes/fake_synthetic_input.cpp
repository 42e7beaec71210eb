#include "zuvo_test/fake_synthetic_input.h"

#include "zuvo/clock.h"
#include "zuvo/window_system.h"

namespace zuvo::platform {

static InputOutcome check_keys(const QStringList& names) {
    for (const QString& n : names)
        if (!SyntheticInput::known_key(n)) return {false, QStringLiteral("unknown key: ") + n};
    if (names.isEmpty()) return {false, QStringLiteral("no key given")};
    return {true, QString()};
}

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
