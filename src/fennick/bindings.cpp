#include "fennick/bindings.h"


#include "dernwick/tasks.h"
#include "zuvo/text.h"

namespace fennick {

namespace {

struct Bound {
    TaskOps ops;
    bool real = false;
};

Bound& bound() {
    // Made on first use from the linked task module.
    static Bound b = [] {
        Bound init;
        TaskOps d = dernwick_task_ops();
        if (d.complete()) {
            init.ops = std::move(d);
            init.real = true;
        } else {
            init.ops = fallback_task_ops();
        }
        return init;
    }();
    return b;
}

}  // namespace

TaskOps dernwick_task_ops() {
    TaskOps ops;
    ops.tasks_load = [] { return dernwick::_tasks_load(); };
    ops.tasks_save = [](const Json& tasks) { dernwick::_tasks_save(tasks); };
    ops.parse_due = [](const QString& text) { return dernwick::_parse_due(text); };
    ops.set_reminder = [](const QString& title, const QString& due) { dernwick::_set_reminder(title, due); };
    ops.tasks_load_checked = [] {
        const dernwick::TaskLoad l = dernwick::tasks_load_checked();
        TaskListLoad out;
        out.ok = l.ok();
        out.tasks = l.tasks;
        out.error = l.error;
        return out;
    };
    ops.lock = [] { return &dernwick::_tasks_lock(); };
    return ops;
}

TaskOps fallback_task_ops() {
    TaskOps ops;
    ops.tasks_load = [] { return Json::array(); };
    ops.tasks_save = [](const Json&) {};
    ops.parse_due = [](const QString&) { return QString(); };
    ops.set_reminder = [](const QString&, const QString&) {};
    ops.tasks_load_checked = [] { return TaskListLoad{}; };
    ops.lock = []() -> zuvo::StoreMutex* { return nullptr; };
    return ops;
}

void bind_task_ops(const std::optional<TaskOps>& candidate) {
    Bound& b = bound();
    if (candidate && candidate->complete()) {
        b.ops = *candidate;
        b.real = true;
    } else {
        b.ops = fallback_task_ops();
        b.real = false;
    }
}

bool HAS_TASK_MANAGER() { return bound().real; }

QString task_text(const Json& record, const char* key) {
    if (!record.is_object()) return QString();
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return QString();
    return zuvo::qs(it->get<std::string>());
}

bool task_has_id(const Json& record, const QString& id) {
    if (!record.is_object()) return false;
    auto it = record.find("id");
    return it != record.end() && it->is_string() && zuvo::qs(it->get<std::string>()) == id;
}

Json _tm_tasks_load() { return bound().ops.tasks_load(); }
void _tm_tasks_save(const Json& tasks) { bound().ops.tasks_save(tasks); }
QString _tm_parse_due(const QString& text) { return bound().ops.parse_due(text); }
void _tm_set_reminder(const QString& title, const QString& due_iso) { bound().ops.set_reminder(title, due_iso); }
TaskListLoad _tm_tasks_load_checked() { return bound().ops.tasks_load_checked(); }
zuvo::StoreMutex* _tm_tasks_lock() { return bound().ops.lock(); }

ScreenShareButton::ScreenShareButton(QWidget* p) : QPushButton(p) {
    setText(QStringLiteral("🖥️  N/A"));
    setFixedSize(112, 36);
}

void ScreenShareButton::set_sharing(bool) {}

}  // namespace fennick
#include "fennick/moc_bindings.cpp"
