#pragma once
// The task-store operations that fennick offers to its task dialog and to the automation
// page: the productivity tools' own when that module is there, do-nothing fallbacks when not.
// Real operations and fallbacks are never mixed.
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

#include "zuvo/json.h"
#include "zuvo/store_lock.h"

namespace fennick {

using zuvo::Json;

// What a load found: a list (possibly empty), or a file that exists but cannot be used.
struct TaskListLoad {
    bool ok = true;
    Json tasks = Json::array();
    QString error;  // why not, when !ok
};

struct TaskOps {
    std::function<Json()> tasks_load;
    std::function<void(const Json&)> tasks_save;  // throws on failure
    std::function<QString(const QString&)> parse_due;
    std::function<void(const QString&, const QString&)> set_reminder;
    // Tells an empty store from one that cannot be read.
    std::function<TaskListLoad()> tasks_load_checked;
    // Held by every writer from its load to its save; none for the fallbacks.
    std::function<zuvo::StoreMutex*()> lock;

    bool complete() const {
        return tasks_load && tasks_save && parse_due && set_reminder && tasks_load_checked && lock;
    }
};

// The productivity tools' operations.
TaskOps dernwick_task_ops();
// Empty list, discarded saves, "" for every due text, no reminders.
TaskOps fallback_task_ops();

// Binds `candidate` (what the task module offers; none when it is absent). A candidate that
// lacks any operation gives the fallbacks for all of them.
void bind_task_ops(const std::optional<TaskOps>& candidate);

// True when the operations below are the productivity tools' own.
bool HAS_TASK_MANAGER();

Json _tm_tasks_load();
void _tm_tasks_save(const Json& tasks);
QString _tm_parse_due(const QString& text);
void _tm_set_reminder(const QString& title, const QString& due_iso);
TaskListLoad _tm_tasks_load_checked();
zuvo::StoreMutex* _tm_tasks_lock();

// A task record's text field ("" when missing or not text), and whether its id is `id`.
QString task_text(const Json& record, const char* key);
bool task_has_id(const Json& record, const QString& id);

// Stand-in for the screen-share component's button when that component is absent.
class ScreenShareButton : public QPushButton {
    Q_OBJECT
public:
    explicit ScreenShareButton(QWidget* p = nullptr);
    void set_sharing(bool on);
};

}  // namespace fennick
