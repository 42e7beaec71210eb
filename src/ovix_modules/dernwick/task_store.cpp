#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "dernwick/tasks.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace dernwick {

namespace {
const QString TAG = QStringLiteral("[KESMARFeatures v2]");

QString join_path(const QString& dir, const QString& name) { return dir + QLatin1Char('/') + name; }
}  // namespace

QString BASE_DIR() { return join_path(QDir::homePath(), QStringLiteral("Documents/KESMAR_Data")); }
QString MEMORY_DIR() { return join_path(BASE_DIR(), QStringLiteral("memory")); }
QString TASKS_DIR() { return join_path(BASE_DIR(), QStringLiteral("tasks")); }
QString DEBUG_DIR() { return join_path(BASE_DIR(), QStringLiteral("debug")); }
QString MEMORY_DB() { return join_path(MEMORY_DIR(), QStringLiteral("KESMAR_memory.db")); }
QString TASKS_FILE() { return join_path(TASKS_DIR(), QStringLiteral("tasks.json")); }

bool ensure_data_dirs() {
    bool ok = true;
    // Owner-only: messages, facts, tasks and screen captures are the user's alone.
    for (const QString& d : {BASE_DIR(), MEMORY_DIR(), TASKS_DIR(), DEBUG_DIR()}) ok = zuvo::make_private_folder(d, TAG) && ok;
    return ok;
}

zuvo::StoreMutex& _tasks_lock() {
    // The folder is made first, so the first two writers take turns too.
    static zuvo::StoreMutex lock([] {
        zuvo::make_private_folder(TASKS_DIR(), TAG);
        return TASKS_FILE();
    });
    return lock;
}

TaskLoad tasks_load_checked() {
    TaskLoad result;
    const QString path = TASKS_FILE();
    QFile file(path);
    // Opened before asking whether it is there: while a save renames the new list into place, a
    // look by name can find the old file already nameless and call it gone.
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) return result;
        result.state = TaskFileState::Unreadable;
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.state = TaskFileState::Unreadable;
        result.error = file.errorString();
        return result;
    }
    if (bytes.trimmed().isEmpty()) return result;
    Json doc;
    if (!zuvo::json_parse(std::string(bytes.constData(), size_t(bytes.size())), doc)) {
        result.state = TaskFileState::Damaged;
        result.error = QStringLiteral("not valid JSON");
        return result;
    }
    if (!doc.is_array()) {
        result.state = TaskFileState::Damaged;
        result.error = QStringLiteral("not a list of tasks");
        return result;
    }
    result.state = TaskFileState::Ok;
    result.tasks = std::move(doc);
    return result;
}

Json _tasks_load() { return tasks_load_checked().tasks; }

std::string tasks_written_form(const Json& tasks) { return zuvo::json_dumps_indented(tasks, 2, false); }

void _tasks_save(const Json& tasks) {
    std::lock_guard<zuvo::StoreMutex> guard(_tasks_lock());
    if (!tasks.is_array()) throw TaskStoreError("cannot save tasks: the task list is not a list");
    std::string text;
    try {
        text = tasks_written_form(tasks);
    } catch (const std::exception& e) {
        throw TaskStoreError(std::string("cannot save tasks: ") + e.what());
    }
    const QString path = TASKS_FILE();
    zuvo::make_private_folder(TASKS_DIR(), TAG);

    // Never replace content that could not be read as a task list without keeping it.
    const TaskLoad current = tasks_load_checked();
    if (current.state == TaskFileState::Unreadable)
        throw TaskStoreError(zuvo::u8("cannot save tasks: " + path + " cannot be read (" + current.error + ")"));
    if (current.state == TaskFileState::Damaged && !zuvo::keep_file_aside(path, TAG))
        throw TaskStoreError(zuvo::u8("cannot save tasks: damaged " + path + " could not be kept aside"));

    QString error;
    if (!zuvo::write_file_atomic(path, QByteArray(text.data(), int(text.size())), &error))
        throw TaskStoreError(zuvo::u8("cannot save tasks to " + path + ": " + error));
}

bool tasks_save_checked(const Json& tasks, QString* error) {
    try {
        _tasks_save(tasks);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

QDateTime local_now() {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(zuvo::clock().wall() * 1000.0)), Qt::LocalTime);
}

QString iso_micro(double epoch_seconds) {
    return zuvo::iso_local_micro(epoch_seconds);
}

QString iso_now_micro() { return iso_micro(zuvo::clock().wall()); }

QString make_task_id(const QString& title, double epoch_seconds) {
    const QByteArray data = (title + zuvo::qs(zuvo::py_float(epoch_seconds))).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().left(8));
}

}  // namespace dernwick
