#pragma once
// Modal list of the task store's tasks: add with a typed due text, mark done, delete.
// Every list and every change reads the store afresh; a store file that exists but cannot
// be read is never replaced, and failures are shown in the dialog.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "zuvo/json.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace fennick {

class TaskManagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TaskManagerDialog(QWidget* parent = nullptr);

    QLineEdit* title_input() const { return title_input_; }
    QLineEdit* due_input() const { return due_input_; }
    QListWidget* list() const { return list_; }
    QPushButton* add_button() const { return add_btn_; }
    QPushButton* done_button() const { return done_btn_; }
    QPushButton* delete_button() const { return del_btn_; }
    // The problem line (hidden while there is nothing to tell).
    QLabel* notice() const { return notice_; }
    // The missing-module warning at the bottom, or null when the store is there.
    QLabel* missing_warning() const { return missing_; }

    // Record fields a new task gets, for the dialog and its tests.
    static QString task_id(const QString& title, double epoch_seconds);
    static QString iso_micro(double epoch_seconds);
    static QString row_text(const zuvo::Json& record);

private:
    void _setup_ui();
    void _reload();
    void _add_task();
    std::optional<QString> _selected_task_id() const;
    void _mark_done();
    void _delete_task();

    // Loads, changes and saves the whole list under the store's lock; false (and the
    // reason shown) when the list could not be read or saved.
    bool change_tasks(const std::function<void(zuvo::Json&)>& change);
    void show_notice(const QString& text);
    void clear_notice();

    QLineEdit* title_input_ = nullptr;
    QLineEdit* due_input_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QPushButton* done_btn_ = nullptr;
    QPushButton* del_btn_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* missing_ = nullptr;
};

}  // namespace fennick
