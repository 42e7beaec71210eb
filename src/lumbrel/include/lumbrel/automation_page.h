#pragma once
// The automation page: the user's tasks with due moments and reminders, kept in the shared
// task store, and six one-click routines that hand the assistant a sentence (three of them
// also set volume and brightness on pellhand's pool).
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "lumbrel/desk_actions.h"
#include "skelda/page_base.h"
#include "zuvo/json.h"

namespace lumbrel {

class Bus;

class AutomationPage : public skelda::PageBase {
    Q_OBJECT
public:
    explicit AutomationPage(Bus* bus, QWidget* parent = nullptr);

    void on_show() override;  // reload()

    // Rebuilds the list from the store, in stored order.
    void reload();
    void _add();
    // The id of the current row; none without one.
    std::optional<QString> _sel() const;
    void _done();
    void _del();
    using LocalAction = std::function<std::pair<ActionResult, ActionResult>()>;
    // `local` runs on pellhand's pool; the toast and the sentence go out without waiting.
    void _routine(const QString& name, const QString& prompt, LocalAction local);

    // The text of a task's row.
    static QString row_text(const zuvo::Json& record);

    Bus* bus;
    QLineEdit* t_title;
    QLineEdit* t_due;
    QListWidget* list;
    QLabel* notice;    // why the store cannot be used right now; hidden when it can
    QLabel* missing = nullptr;  // shown for good when the task module is absent

private:
    // Loads, changes and saves the list under the store's lock. Refuses (with a toast) when
    // the file cannot be used, so a damaged file is never replaced by a change.
    bool change_tasks(const std::function<void(zuvo::Json&)>& change);
};

}  // namespace lumbrel
