#include "zuvo_test/fake_ui_automation.h"

#include "zuvo_test/fake_synthetic_input.h"

namespace zuvo::platform {

namespace {

constexpr quint32 WM_CHAR = 0x102;

QString folded(FakeUiAutomation::Takes how, const QString& text) {
    switch (how) {
    case FakeUiAutomation::Takes::Echo: return text;
    case FakeUiAutomation::Takes::Ignore: return QString();
    case FakeUiAutomation::Takes::Lower: return text.toLower();
    case FakeUiAutomation::Takes::Upper: return text.toUpper();
    case FakeUiAutomation::Takes::DropFirst: {
        if (text.isEmpty()) return text;
        const int skip = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        return text.mid(skip);
    }
    }
    return text;
}

}  // namespace

bool FakeUiAutomation::available() { return is_available; }

QString FakeUiAutomation::backend_name() const { return QStringLiteral("fake UI Automation"); }

void FakeUiAutomation::enter(const char* op) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ops_ << QString::fromLatin1(op);
    if (!is_available) throw UiAutomationError("UI Automation is system par nahi hai");
    if (failing.count(QString::fromLatin1(op))) throw UiAutomationError(std::string(op) + ": scripted failure");
}

FakeUiAutomation::Control& FakeUiAutomation::get(ElementId id) {
    for (Control& c : controls_)
        if (c.id == id) {
            if (c.fails) throw UiAutomationError("control is not available");
            return c;
        }
    throw UiAutomationError("element not available");
}

bool FakeUiAutomation::init_thread() {
    enter("init_thread");
    return true;
}

void FakeUiAutomation::end_thread() { enter("end_thread"); }

ElementId FakeUiAutomation::window_element(WindowId window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("window_element");
    return window;
}

std::vector<ElementId> FakeUiAutomation::descendants(ElementId root, const QString& control_type) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("descendants");
    std::vector<ElementId> out;
    for (const Control& c : controls_)
        if (c.window == root && (control_type.isEmpty() || c.type == control_type)) out.push_back(c.id);
    return out;
}

bool FakeUiAutomation::is_offscreen(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return get(e).offscreen;
}

QRect FakeUiAutomation::rect(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return get(e).rect;
}

bool FakeUiAutomation::is_enabled(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return get(e).enabled;
}

bool FakeUiAutomation::has_keyboard_focus(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return get(e).focused;
}

std::optional<QString> FakeUiAutomation::window_text(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("window_text");
    return get(e).text;
}

WindowId FakeUiAutomation::native_window(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("native_window");
    return get(e).native;
}

void FakeUiAutomation::set_focus(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("set_focus");
    // A window's own view takes the focus as the window does.
    bool is_control = false;
    for (const Control& c : controls_) is_control = is_control || c.id == e;
    if (!is_control) {
        for (const Control& c : controls_)
            if (c.window == e) return;
    }
    Control& target = get(e);
    for (Control& c : controls_)
        if (c.window == target.window) c.focused = c.id == e;
}

void FakeUiAutomation::set_value(ElementId e, const QString& value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("set_value");
    Control& c = get(e);
    if (!c.value_settable) throw UiAutomationError("Value pattern not supported");
    c.text = folded(c.values, value);
}

void FakeUiAutomation::set_edit_text(ElementId e, const QString& value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("set_edit_text");
    Control& c = get(e);
    if (!c.edit_settable) throw UiAutomationError("edit text cannot be set");
    c.text = folded(c.values, value);
}

qint64 FakeUiAutomation::send_message(WindowId window, quint32 message, quint64 wparam, qint64 lparam) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("send_message");
    messages_.push_back({window, message, wparam, lparam});
    if (message != WM_CHAR) return 0;
    for (Control& c : controls_) {
        if (c.native != window || window == 0) continue;
        const QChar unit(ushort(wparam & 0xFFFF));
        QString piece;
        if (unit.isHighSurrogate()) {
            c.pending_high = unit;
            return 0;
        }
        if (unit.isLowSurrogate() && !c.pending_high.isEmpty()) piece = c.pending_high + unit;
        else if (wparam == 13) piece = QStringLiteral("\r\n");
        else piece = unit;
        c.pending_high.clear();
        receive(c, c.chars, piece);
        return 0;
    }
    return 0;  // no such window: nothing happens, as with a closed window
}

void FakeUiAutomation::receive(Control& c, Takes how, const QString& text) {
    if (!c.text) c.text = QString();
    *c.text += folded(how, text);
}

void FakeUiAutomation::click(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("click");
    ++get(e).clicks;
    acts_.push_back({QStringLiteral("click"), e, -1});
}

void FakeUiAutomation::expand(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("expand");
    get(e).expanded = true;
    acts_.push_back({QStringLiteral("expand"), e, -1});
}

void FakeUiAutomation::collapse(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("collapse");
    get(e).expanded = false;
    acts_.push_back({QStringLiteral("collapse"), e, -1});
}

QStringList FakeUiAutomation::items(ElementId e) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("items");
    return get(e).items;
}

void FakeUiAutomation::select_item(ElementId e, int index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    enter("select_item");
    Control& c = get(e);
    if (index < 0 || index >= c.items.size()) throw UiAutomationError("no such item");
    c.selected = index;
    acts_.push_back({QStringLiteral("select_item"), e, index});
}

std::vector<FakeUiAutomation::Act> FakeUiAutomation::acts() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return acts_;
}

ElementId FakeUiAutomation::add(const Control& c) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Control added = c;
    added.id = next_++;
    controls_.push_back(added);
    return added.id;
}

FakeUiAutomation::Control* FakeUiAutomation::control(ElementId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (Control& c : controls_)
        if (c.id == id) return &c;
    return nullptr;
}

QString FakeUiAutomation::text(ElementId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Control* c = control(id);
    return c && c->text ? *c->text : QString();
}

std::vector<FakeUiAutomation::Message> FakeUiAutomation::messages() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return messages_;
}

QStringList FakeUiAutomation::ops() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ops_;
}

void FakeUiAutomation::attach(FakeSyntheticInput& input) {
    input.on_call = [this](const FakeSyntheticInput::Call& call) { on_input(call.op, call.keys, call.target); };
}

void FakeUiAutomation::on_input(const QString& op, const QString& keys, WindowId target) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Control* focused = nullptr;
    for (Control& c : controls_)
        if (c.focused && (target == 0 || c.window == target)) {
            focused = &c;
            break;
        }
    if (op == QLatin1String("chord") && keys.toLower() == QLatin1String("ctrl+n") &&
        new_document_on_ctrl_n.count(target)) {
        Control doc;
        doc.window = target;
        if (focused) {
            doc = *focused;
            doc.text = QString();
            doc.pending_high.clear();
            focused->focused = false;
        }
        doc.id = next_++;
        doc.focused = true;
        controls_.push_back(doc);
        return;
    }
    if (!focused) return;
    if (op == QLatin1String("type")) {
        QString t = keys;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        receive(*focused, focused->keys, t);
    } else if (op == QLatin1String("press")) {
        const QString k = keys.toLower();
        if (k == QLatin1String("enter") || k == QLatin1String("return")) receive(*focused, focused->keys, QStringLiteral("\r\n"));
        else if (k == QLatin1String("tab")) receive(*focused, focused->keys, QStringLiteral("\t"));
    } else if (op == QLatin1String("chord") && keys.toLower() == QLatin1String("ctrl+v") && clipboard_text) {
        receive(*focused, focused->keys, clipboard_text());
    }
}

}  // namespace zuvo::platform
