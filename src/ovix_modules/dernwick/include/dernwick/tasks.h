#pragma once
// The task store: the user's tasks in ~/Documents/KESMAR_Data/tasks/tasks.json, the spoken
// due-date parser and one-shot reminders. Shared by the task tools, the task manager dialog
// and the automation page.
#include <QDateTime>
#include <QString>
#include <stdexcept>

#include "zuvo/json.h"
#include "zuvo/store_lock.h"

namespace dernwick {

using zuvo::Json;

// Data folders; "~" is the current HOME, read at every call.
QString BASE_DIR();
QString MEMORY_DIR();
QString TASKS_DIR();
QString DEBUG_DIR();
QString MEMORY_DB();
QString TASKS_FILE();
// Creates the four data folders (with missing parents); returns false when one cannot be made.
bool ensure_data_dirs();

class TaskStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TaskFileState {
    Ok,          // a list of tasks was read
    Missing,     // no file, or an empty one: the store is empty
    Damaged,     // the file is not valid JSON or not a list
    Unreadable,  // the file exists but cannot be read
};

struct TaskLoad {
    TaskFileState state = TaskFileState::Missing;
    Json tasks = Json::array();  // the records in stored order; empty unless ok()
    QString error;               // why the file could not be used
    bool ok() const { return state == TaskFileState::Ok || state == TaskFileState::Missing; }
};

// Reads the task file and tells an empty store from one that cannot be read. Callers that
// change the list should refuse to when !ok().
TaskLoad tasks_load_checked();

// The list of task records; an empty list when the file is missing, unreadable or damaged.
Json _tasks_load();

// Replaces the task file with the whole list, atomically, as UTF-8 JSON indented by two blanks
// with non-ASCII kept. A file on disk that does not hold a task list is renamed aside
// ("tasks.json.bad") before it is replaced; one that cannot be read is never replaced.
// Throws TaskStoreError on any failure, leaving the old file as it was.
void _tasks_save(const Json& tasks);
// The same, reporting failure by its result.
bool tasks_save_checked(const Json& tasks, QString* error = nullptr);

// The written form of a list (no line break at the end; "[]" when empty).
std::string tasks_written_form(const Json& tasks);

// Held by every writer from its load to its save, so that writers on different threads, and
// in other processes of the user (the task file's store lock), do not undo each other's
// changes. Recursive on one thread.
zuvo::StoreMutex& _tasks_lock();

// Turns a spoken due phrase (Hinglish or English, "kal shaam 7 baje", "friday 10:30") into a
// local "YYYY-MM-DDTHH:MM:SS", or "" for an empty text or an impossible time.
QString _parse_due(const QString& text);
QString _parse_due(const QString& text, const QDateTime& now);

// Registers a one-shot toast "KESMAR Reminder: <title>" at `due_iso` (to the minute) under
// the task name "KESMAR_" + the first 8 hex digits of the title's MD5. Never throws: a
// failure becomes one "[Reminder] ..." console line.
void _set_reminder(const QString& title, const QString& due_iso);
// The same, telling whether the reminder was registered (and why not, in `error`).
bool set_reminder_checked(const QString& title, const QString& due_iso, QString* error = nullptr);

// Local time now, from the clock seam.
QDateTime local_now();
// Local time in ISO form with microseconds ("2026-12-14T15:30:00.123456"), the fraction left
// out when it is zero. With no argument: now.
QString iso_now_micro();
QString iso_micro(double epoch_seconds);
// A new task id: the first 8 hex digits of MD5(title + the time in seconds, shortest form).
QString make_task_id(const QString& title, double epoch_seconds);

}  // namespace dernwick
