#include "zuvo_test/fake_window_system.h"

#include <algorithm>

#include "zuvo/clock.h"

namespace zuvo::platform {

WindowOutcome FakeWindowSystem::request_keyboard_layout(WindowId id, quint32 layout) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Call c{clock().monotonic(), QStringLiteral("keyboard_layout"), id, QRect()};
    c.layout = layout;
    calls_.push_back(c);
    if (!is_available) return {false, QStringLiteral("no display")};
    return {true, QString()};
}

WindowId FakeWindowSystem::add(const QString& title, const QRect& rect, const QString& class_name, qint64 pid,
                               WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowInfo w;
    w.id = id ? id : next_id_++;
    w.title = title;
    w.rect = rect;
    w.class_name = class_name;
    w.pid = pid;
    w.visible = true;
    windows.insert(windows.begin(), w);
    return w.id;
}

std::vector<FakeWindowSystem::Call> FakeWindowSystem::calls() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return calls_;
}

QStringList FakeWindowSystem::ops(bool actions_only) const {
    static const QStringList queries = {QStringLiteral("list"), QStringLiteral("window"), QStringLiteral("active"),
                                        QStringLiteral("screen_size")};
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    QStringList out;
    for (const Call& c : calls_)
        if (!actions_only || !queries.contains(c.op)) out << c.op;
    return out;
}

void FakeWindowSystem::clear_calls() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.clear();
}

WindowInfo* FakeWindowSystem::find(WindowId id) {
    for (WindowInfo& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

bool FakeWindowSystem::available() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available;
}

QString FakeWindowSystem::backend_name() const { return QStringLiteral("fake windows"); }

bool FakeWindowSystem::has_window_manager() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return window_manager;
}

std::vector<WindowInfo> FakeWindowSystem::list() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.push_back({clock().monotonic(), QStringLiteral("list"), 0, QRect()});
    if (!is_available || failing.count(QStringLiteral("list"))) return {};
    return windows;
}

std::optional<WindowInfo> FakeWindowSystem::window(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.push_back({clock().monotonic(), QStringLiteral("window"), id, QRect()});
    if (!is_available) return std::nullopt;
    const WindowInfo* w = find(id);
    return w ? std::optional<WindowInfo>(*w) : std::nullopt;
}

std::optional<WindowInfo> FakeWindowSystem::active() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.push_back({clock().monotonic(), QStringLiteral("active"), 0, QRect()});
    if (!is_available || failing.count(QStringLiteral("active"))) return std::nullopt;
    const WindowInfo* w = find(active_id);
    return w ? std::optional<WindowInfo>(*w) : std::nullopt;
}

QSize FakeWindowSystem::screen_size() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.push_back({clock().monotonic(), QStringLiteral("screen_size"), 0, QRect()});
    return is_available ? screen : QSize();
}

WindowOutcome FakeWindowSystem::act(const char* op_name, WindowId id, const QRect& rect) {
    const QString op = QString::fromLatin1(op_name);
    calls_.push_back({clock().monotonic(), op, id, rect});
    if (!is_available) return {false, QStringLiteral("no display")};
    if (failing.count(op)) return {false, QStringLiteral("scripted failure")};
    if (!find(id)) return {false, QStringLiteral("no window with id %1").arg(id)};
    return {true, QString()};
}

WindowOutcome FakeWindowSystem::activate(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("activate", id);
    if (!o.ok) return o;
    if (activate_refused) return {false, QStringLiteral("the window did not come to the front")};
    auto it = std::find_if(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; });
    WindowInfo w = *it;
    w.visible = true;
    w.minimized = false;
    windows.erase(it);
    windows.insert(windows.begin(), w);
    active_id = id;
    return o;
}

WindowOutcome FakeWindowSystem::show(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("show", id);
    if (o.ok) {
        find(id)->visible = true;
        find(id)->minimized = false;
    }
    return o;
}

WindowOutcome FakeWindowSystem::restore(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("restore", id);
    if (o.ok) {
        WindowInfo* w = find(id);
        w->visible = true;
        w->minimized = false;
        w->maximized = false;
    }
    return o;
}

WindowOutcome FakeWindowSystem::minimize(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("minimize", id);
    if (o.ok) {
        find(id)->minimized = true;
        if (active_id == id) active_id = 0;
    }
    return o;
}

WindowOutcome FakeWindowSystem::maximize(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("maximize", id);
    if (o.ok) {
        WindowInfo* w = find(id);
        w->visible = true;
        w->minimized = false;
        w->maximized = true;
        w->rect = QRect(QPoint(0, 0), screen);
    }
    return o;
}

WindowOutcome FakeWindowSystem::move_resize(WindowId id, const QRect& rect) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("move_resize", id, rect);
    if (o.ok) find(id)->rect = rect;
    return o;
}

WindowOutcome FakeWindowSystem::close(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    WindowOutcome o = act("close", id);
    if (o.ok && close_removes) {
        windows.erase(std::remove_if(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; }),
                      windows.end());
        if (active_id == id) active_id = 0;
    }
    return o;
}

}  // namespace zuvo::platform
