#include "fennick/task_manager_dialog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "fennick/bindings.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace fennick {

namespace {

QString load_problem(const QString& error) {
    return QStringLiteral("❌ Tasks load nahi ho paaye (") + zuvo::scrub_secrets(error) +
           QStringLiteral(") — file theek hone tak koi badlav save nahi hoga.");
}

QString save_problem(const QString& error) {
    return QStringLiteral("❌ Task save nahi hua: ") + zuvo::scrub_secrets(error);
}

const QString MODULE_MISSING =
    QStringLiteral("❌ Task module (ovix_modules) available nahi hai — task save nahi ho sakta.");

// Holds the store's writer lock, when it has one, from a load to its save.
struct StoreGuard {
    std::unique_lock<zuvo::StoreMutex> locker;
    StoreGuard() {
        if (zuvo::StoreMutex* m = _tm_tasks_lock()) locker = std::unique_lock<zuvo::StoreMutex>(*m);
    }
};

}  // namespace

TaskManagerDialog::TaskManagerDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ZUVO — Task Manager"));
    setMinimumSize(480, 440);
    setStyleSheet(QStringLiteral(
        "QDialog { background: #050810; }"
        "QLabel { color: #e8eaf6; background: transparent; }"
        "QLineEdit { background: #0d1525; color: #e8eaf6; "
        "border: 1px solid #2244BB; border-radius: 5px; padding: 6px; }"
        "QPushButton { background: #2244BB; color: white; border: none; "
        "border-radius: 5px; padding: 8px 14px; font-weight: bold; }"
        "QPushButton:hover { background: #3355DD; }"
        "QListWidget { background: #0a0f1e; color: #CCDDF0; border: 1px solid #1a2440; "
        "border-radius: 6px; padding: 4px; }"
        "QListWidget::item { padding: 6px; border-bottom: 1px solid #101830; }"
        "QListWidget::item:selected { background: #1a2c66; }"));
    _setup_ui();
    _reload();
}

void TaskManagerDialog::_setup_ui() {
    auto* lay = new QVBoxLayout(this);

    auto* heading = new QLabel(QStringLiteral("🔧 Task Manager"));
    heading->setStyleSheet(QStringLiteral("color: #e8eaf6; font-size: 16px; font-weight: bold; background: transparent;"));
    lay->addWidget(heading);

    auto* inputs = new QHBoxLayout;
    title_input_ = new QLineEdit;
    title_input_->setPlaceholderText(QStringLiteral("Task title..."));
    due_input_ = new QLineEdit;
    due_input_->setPlaceholderText(QStringLiteral("Due — optional (e.g. 'kal 5 baje')"));
    add_btn_ = new QPushButton(QStringLiteral("+ Add"));
    inputs->addWidget(title_input_, 2);
    inputs->addWidget(due_input_, 1);
    inputs->addWidget(add_btn_);
    lay->addLayout(inputs);

    list_ = new QListWidget;
    lay->addWidget(list_, 1);

    notice_ = new QLabel;
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("color:#FF6666;font-size:11px;background:transparent;"));
    notice_->hide();
    lay->addWidget(notice_);

    auto* buttons = new QHBoxLayout;
    done_btn_ = new QPushButton(QStringLiteral("✓ Mark Done"));
    del_btn_ = new QPushButton(QStringLiteral("🗑 Delete"));
    del_btn_->setStyleSheet(QStringLiteral("QPushButton{background:#992222;} QPushButton:hover{background:#BB3333;}"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(done_btn_);
    buttons->addWidget(del_btn_);
    buttons->addStretch();
    buttons->addWidget(close);
    lay->addLayout(buttons);

    if (!HAS_TASK_MANAGER()) {
        missing_ = new QLabel(QStringLiteral("⚠ ovix_modules not available — tasks won't persist reminders."));
        missing_->setStyleSheet(QStringLiteral("color:#FFAA55;font-size:11px;background:transparent;"));
        lay->addWidget(missing_);
    }

    connect(add_btn_, &QPushButton::clicked, this, [this] { _add_task(); });
    connect(title_input_, &QLineEdit::returnPressed, this, [this] { _add_task(); });
    connect(done_btn_, &QPushButton::clicked, this, [this] { _mark_done(); });
    connect(del_btn_, &QPushButton::clicked, this, [this] { _delete_task(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TaskManagerDialog::show_notice(const QString& text) {
    notice_->setText(text);
    notice_->show();
}

void TaskManagerDialog::clear_notice() {
    notice_->clear();
    notice_->hide();
}

QString TaskManagerDialog::task_id(const QString& title, double epoch_seconds) {
    const QByteArray data = (title + zuvo::qs(zuvo::py_float(epoch_seconds))).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().left(8));
}

QString TaskManagerDialog::iso_micro(double epoch_seconds) {
    return zuvo::iso_local_micro(epoch_seconds);
}

QString TaskManagerDialog::row_text(const Json& record) {
    const QString mark = task_text(record, "status") == QLatin1String("done") ? QStringLiteral("✅") : QStringLiteral("⏳");
    const QString due = task_text(record, "due");
    QString suffix;
    if (!due.isEmpty())
        suffix = QStringLiteral("  (due: ") + zuvo::cut_chars(due, 16).replace(QLatin1Char('T'), QLatin1Char(' ')) +
                 QStringLiteral(")");
    return mark + QLatin1Char(' ') + task_text(record, "title") + suffix;
}

void TaskManagerDialog::_reload() {
    list_->clear();
    const TaskListLoad loaded = _tm_tasks_load_checked();
    if (!loaded.ok) {
        show_notice(load_problem(loaded.error));
        return;
    }
    for (const Json& record : loaded.tasks) {
        auto* item = new QListWidgetItem(row_text(record));
        if (record.is_object() && record.contains("id") && record["id"].is_string())
            item->setData(Qt::UserRole, zuvo::qs(record["id"].get<std::string>()));
        list_->addItem(item);
    }
}

bool TaskManagerDialog::change_tasks(const std::function<void(Json&)>& change) {
    StoreGuard guard;
    TaskListLoad loaded = _tm_tasks_load_checked();
    if (!loaded.ok) {
        // Saving now would replace tasks that are still in the file.
        show_notice(load_problem(loaded.error));
        return false;
    }
    change(loaded.tasks);
    try {
        _tm_tasks_save(loaded.tasks);
    } catch (const std::exception& e) {
        show_notice(save_problem(QString::fromUtf8(e.what())));
        return false;
    } catch (...) {
        show_notice(save_problem(QStringLiteral("unknown error")));
        return false;
    }
    clear_notice();
    return true;
}

void TaskManagerDialog::_add_task() {
    const QString title = title_input_->text().trimmed();
    if (title.isEmpty()) return;
    if (!HAS_TASK_MANAGER()) {
        // Nothing would be kept: say so and leave the typed text where it is.
        show_notice(MODULE_MISSING);
        return;
    }
    const QString due_text = due_input_->text().trimmed();
    const QString due = due_text.isEmpty() ? QString() : _tm_parse_due(due_text);

    const double now = zuvo::clock().wall();
    Json record = Json::object();
    record["id"] = zuvo::u8(task_id(title, now));
    record["title"] = zuvo::u8(title);
    record["description"] = "";
    record["due"] = zuvo::u8(due);
    record["priority"] = "normal";
    record["status"] = "pending";
    record["platform"] = "local";
    record["created_at"] = zuvo::u8(iso_micro(zuvo::clock().wall()));

    if (!change_tasks([&](Json& tasks) { tasks.push_back(record); })) return;
    if (!due.isEmpty()) _tm_set_reminder(title, due);
    title_input_->clear();
    due_input_->clear();
    _reload();
}

std::optional<QString> TaskManagerDialog::_selected_task_id() const {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return std::nullopt;
    const QVariant v = item->data(Qt::UserRole);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void TaskManagerDialog::_mark_done() {
    const auto id = _selected_task_id();
    if (!id || id->isEmpty()) return;
    if (!change_tasks([&](Json& tasks) {
            for (Json& record : tasks)
                if (task_has_id(record, *id)) record["status"] = "done";
        }))
        return;
    _reload();
}

void TaskManagerDialog::_delete_task() {
    const auto id = _selected_task_id();
    if (!id || id->isEmpty()) return;
    if (!change_tasks([&](Json& tasks) {
            Json kept = Json::array();
            for (const Json& record : tasks)
                if (!task_has_id(record, *id)) kept.push_back(record);
            tasks = std::move(kept);
        }))
        return;
    _reload();
}

}  // namespace fennick
#include "fennick/moc_task_manager_dialog.cpp"
