#include <mutex>
#include <algorithm>
#include <vector>

#include "dernwick/task_tools.h"
#include "dernwick/tasks.h"
#include "text_forms.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

using zuvo::qs;
using zuvo::u8;

// A text member, or `def` when the record lacks it or holds something else.
QString text_of(const Json& record, const char* key, const QString& def = QString()) {
    if (!record.is_object()) return def;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return def;
    return qs(it->get<std::string>());
}

bool matches(const Json& record, const QString& task_id) {
    if (!record.is_object()) return false;
    if (text_of(record, "id") == task_id) return true;
    return text_of(record, "title").toLower().contains(task_id.toLower());
}

QString no_match(const QString& task_id) { return QStringLiteral("❌ Task nahi mila: ") + task_id; }

QString load_failed(const TaskLoad& load) {
    return QStringLiteral("❌ Tasks load nahi ho paaye (%1): %2").arg(load.error, TASKS_FILE());
}

QString save_failed(const std::exception& e) {
    return QStringLiteral("❌ Task save nahi hua: ") + QString::fromUtf8(e.what());
}

QString short_due(const QString& due) { return zuvo::cut_chars(due, 16).replace(QLatin1Char('T'), QLatin1Char(' ')); }

QString priority_icon(const QString& priority) {
    if (priority == QLatin1String("urgent")) return QStringLiteral("🔥");
    if (priority == QLatin1String("high")) return QStringLiteral("⬆️");
    if (priority == QLatin1String("low")) return QStringLiteral("⬇️");
    return QStringLiteral("▶️");
}

}  // namespace

QString task_create(const QString& title, const QString& description, const QString& due,
                    const QString& priority, const QString& platform) {
    const QString due_iso = _parse_due(due);
    const double now = zuvo::clock().wall();
    Json record = Json::object();
    record["id"] = u8(make_task_id(title, now));
    record["title"] = u8(title);
    record["description"] = u8(description);
    record["due"] = u8(due_iso);
    record["priority"] = u8(priority);
    record["status"] = "pending";
    record["platform"] = u8(platform);
    record["created_at"] = u8(iso_now_micro());

    {
        std::lock_guard<zuvo::StoreMutex> guard(_tasks_lock());
        TaskLoad load = tasks_load_checked();
        if (!load.ok()) return load_failed(load);
        load.tasks.push_back(record);
        try {
            _tasks_save(load.tasks);
        } catch (const std::exception& e) {
            return save_failed(e);
        }
    }

    QStringList lines{QStringLiteral("✅ Task created: ") + title,
                      QStringLiteral("   ID: ") + qs(record["id"].get<std::string>()),
                      QStringLiteral("   Priority: ") + priority};
    if (!due_iso.isEmpty()) {
        lines << QStringLiteral("   Due: ") + short_due(due_iso);
        lines << (set_reminder_checked(title, due_iso) ? QStringLiteral("   ⏰ Reminder set!")
                                                        : QStringLiteral("   ⚠️ Reminder set nahi hua"));
    }
    if (platform == QLatin1String("notion"))
        lines << _notion_add(record);
    else if (platform == QLatin1String("trello"))
        lines << _trello_add(record);
    return lines.join(QLatin1Char('\n'));
}

QString task_list(const QString& status, const QString& priority) {
    const TaskLoad load = tasks_load_checked();
    if (!load.ok()) return load_failed(load);
    const std::string now = u8(iso_now_micro());

    std::vector<const Json*> kept;
    for (const Json& t : load.tasks) {
        if (!t.is_object()) continue;
        if (text_of(t, "status", QStringLiteral("pending")) != status) continue;
        if (!priority.isEmpty() && text_of(t, "priority", QString()) != priority) continue;
        kept.push_back(&t);
    }
    auto key = [](const Json* t) {
        const std::string due = u8(text_of(*t, "due"));
        return due.empty() ? std::string("9999") : due;
    };
    std::stable_sort(kept.begin(), kept.end(), [&](const Json* a, const Json* b) { return key(a) < key(b); });

    if (kept.empty()) return QStringLiteral("📋 Koi ") + status + QStringLiteral(" tasks nahi");

    QStringList lines{QStringLiteral("📋 ") + capitalize(status) + QStringLiteral(" Tasks (") +
                      QString::number(kept.size()) + QStringLiteral("):\n")};
    for (const Json* t : kept) {
        const QString due = text_of(*t, "due");
        const bool overdue = !due.isEmpty() && u8(due) < now;
        lines << (overdue ? QStringLiteral("🔴 ") : QString()) +
                     priority_icon(text_of(*t, "priority", QStringLiteral("normal"))) + QStringLiteral(" [") +
                     text_of(*t, "id") + QStringLiteral("] ") + text_of(*t, "title");
        const QString description = text_of(*t, "description");
        if (!description.isEmpty()) lines << QStringLiteral("    ") + zuvo::cut_chars(description, 80);
        lines << QStringLiteral("    📅 ") + (due.isEmpty() ? QStringLiteral("No deadline") : short_due(due));
    }
    return lines.join(QLatin1Char('\n'));
}

QString task_done(const QString& task_id) {
    // An empty id would match every title.
    if (zuvo::strip(task_id).isEmpty()) return no_match(task_id);
    std::lock_guard<zuvo::StoreMutex> guard(_tasks_lock());
    TaskLoad load = tasks_load_checked();
    if (!load.ok()) return load_failed(load);
    for (Json& t : load.tasks) {
        if (!matches(t, task_id)) continue;
        t["status"] = "done";
        t["completed_at"] = u8(iso_now_micro());
        try {
            _tasks_save(load.tasks);
        } catch (const std::exception& e) {
            return save_failed(e);
        }
        return QStringLiteral("✅ Done: ") + text_of(t, "title");
    }
    return no_match(task_id);
}

QString task_delete(const QString& task_id) {
    if (zuvo::strip(task_id).isEmpty()) return no_match(task_id);
    std::lock_guard<zuvo::StoreMutex> guard(_tasks_lock());
    const TaskLoad load = tasks_load_checked();
    if (!load.ok()) return load_failed(load);
    Json remaining = Json::array();
    for (const Json& t : load.tasks)
        if (!matches(t, task_id)) remaining.push_back(t);
    if (remaining.size() == load.tasks.size()) return no_match(task_id);
    try {
        _tasks_save(remaining);
    } catch (const std::exception& e) {
        return save_failed(e);
    }
    return QStringLiteral("🗑️ Deleted: ") + task_id;
}

QString task_edit(const QString& task_id, const QString& title, const QString& description,
                  const QString& due, const QString& priority) {
    if (zuvo::strip(task_id).isEmpty()) return no_match(task_id);
    std::lock_guard<zuvo::StoreMutex> guard(_tasks_lock());
    TaskLoad load = tasks_load_checked();
    if (!load.ok()) return load_failed(load);
    for (Json& t : load.tasks) {
        if (!matches(t, task_id)) continue;
        if (!title.isEmpty()) t["title"] = u8(title);
        if (!description.isEmpty()) t["description"] = u8(description);
        if (!due.isEmpty()) t["due"] = u8(_parse_due(due));
        if (!priority.isEmpty()) t["priority"] = u8(priority);
        try {
            _tasks_save(load.tasks);
        } catch (const std::exception& e) {
            return save_failed(e);
        }
        return QStringLiteral("✅ Updated: ") + text_of(t, "title");
    }
    return no_match(task_id);
}

}  // namespace dernwick
