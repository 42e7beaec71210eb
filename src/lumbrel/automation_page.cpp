#include "lumbrel/automation_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <mutex>

#include "dernwick/tasks.h"
#include "fennick/bindings.h"
#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "lumbrel/run_async.h"
#include "skelda/style.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace lumbrel {

using skelda::make_card;
using skelda::pill;
using zuvo::Json;

namespace {

struct Routine {
    const char* name;
    const char* icon;
    const char* sentence;
    std::optional<std::pair<int, int>> local;  // (volume, brightness)
};
const Routine ROUTINES[] = {
    {"Good Morning", "sun", "Aaj ki date, mausam aur mere pending tasks batao. Warm good-morning ke saath.", std::nullopt},
    {"Focus Mode", "shield", "Focus mode on — mujhe disturb mat karna, short replies.", std::pair{20, 70}},
    {"Meeting Mode", "mic", "Meeting mode on — main meeting mein hoon.", std::pair{0, 50}},
    {"Night Mode", "clock", "Night mode on — dheere, shaant awaaz mein baat karo.", std::pair{15, 20}},
    {"Daily Summary", "news", "Aaj mene kya kya kiya uska short summary do aur kal ke liye suggestions.", std::nullopt},
    {"Clean Up", "trash", "Mere Downloads folder ko organize karne ke tips do.", std::nullopt},
};

QString load_problem(const QString& error) {
    return QStringLiteral("Tasks load nahi ho paaye (") + zuvo::scrub_secrets(error) +
           QStringLiteral(") — file theek hone tak koi badlav save nahi hoga.");
}

// Holds the store's writer lock, when it has one, from a load to its save.
struct StoreGuard {
    std::unique_lock<zuvo::StoreMutex> locker;
    StoreGuard() {
        if (zuvo::StoreMutex* m = fennick::_tm_tasks_lock()) locker = std::unique_lock<zuvo::StoreMutex>(*m);
    }
};

}  // namespace

AutomationPage::AutomationPage(Bus* bus_, QWidget* parent)
    : skelda::PageBase(QStringLiteral("Automation"), QStringLiteral("Tasks, reminders aur one-click routines"),
                       QStringLiteral("automation")),
      bus(bus_) {
    if (parent) setParent(parent);
    // Tasks & Reminders
    {
        auto [card, lay] = make_card(QStringLiteral("Tasks & Reminders"), QStringLiteral("calendar"));
        auto* row = new QHBoxLayout;
        t_title = new QLineEdit;
        t_title->setPlaceholderText(QStringLiteral("Task / reminder…"));
        t_title->setStyleSheet(INPUT_CSS);
        t_due = new QLineEdit;
        t_due->setPlaceholderText(QStringLiteral("Kab? (kal 5pm, friday 10:00…)"));
        t_due->setStyleSheet(INPUT_CSS);
        t_due->setMaximumWidth(220);
        QPushButton* add = pill(QStringLiteral("Add"), QStringLiteral("plus"), QStringLiteral("primary"));
        row->addWidget(t_title, 1);
        row->addWidget(t_due);
        row->addWidget(add);
        lay->addLayout(row);
        connect(add, &QPushButton::clicked, this, [this] { guarded(bus, "add task", [this] { _add(); }); });
        connect(t_title, &QLineEdit::returnPressed, this, [this] { guarded(bus, "add task", [this] { _add(); }); });

        list = new QListWidget;
        list->setStyleSheet(LIST_CSS);
        list->setMinimumHeight(230);
        lay->addWidget(list);

        notice = _label(QString(), QStringLiteral("#FF6666"), 12);
        notice->setTextFormat(Qt::PlainText);
        notice->hide();
        lay->addWidget(notice);

        auto* buttons = new QHBoxLayout;
        QPushButton* done = pill(QStringLiteral("Done"), QStringLiteral("check"), QStringLiteral("ghost"), 36);
        QPushButton* del = pill(QStringLiteral("Delete"), QStringLiteral("trash"), QStringLiteral("danger"), 36);
        QPushButton* refresh = pill(QStringLiteral("Refresh"), QStringLiteral("refresh"), QStringLiteral("ghost"), 36);
        connect(done, &QPushButton::clicked, this, [this] { guarded(bus, "task done", [this] { _done(); }); });
        connect(del, &QPushButton::clicked, this, [this] { guarded(bus, "delete task", [this] { _del(); }); });
        connect(refresh, &QPushButton::clicked, this, [this] { guarded(bus, "reload tasks", [this] { reload(); }); });
        buttons->addWidget(done);
        buttons->addWidget(del);
        buttons->addWidget(refresh);
        buttons->addStretch();
        lay->addLayout(buttons);

        if (!fennick::HAS_TASK_MANAGER()) {
            missing = _label(QStringLiteral("⚠ ovix_modules.dernwick nahi mila — reminders persist nahi honge."),
                             QStringLiteral("#FFAA55"), 12);
            lay->addWidget(missing);
        }
        body->addWidget(card);
    }
    // Routines
    {
        auto [card, lay] = make_card(QStringLiteral("Routines (one-click)"), QStringLiteral("bolt"));
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        int i = 0;
        for (const Routine& r : ROUTINES) {
            QPushButton* b = pill(QString::fromUtf8(r.name), QString::fromLatin1(r.icon));
            const QString name = QString::fromUtf8(r.name);
            const QString sentence = QString::fromUtf8(r.sentence);
            LocalAction local;
            if (r.local) {
                const auto [vol, br] = *r.local;
                local = [vol = vol, br = br] {
                    const ActionResult v = act().set_volume(vol);
                    return std::pair{v, act().set_brightness(br)};
                };
            }
            connect(b, &QPushButton::clicked, this, [this, name, sentence, local] {
                guarded(bus, "routine", [&] { _routine(name, sentence, local); });
            });
            grid->addWidget(b, i / 2, i % 2);
            ++i;
        }
        lay->addLayout(grid);
        lay->addWidget(_label(QStringLiteral("Focus/Meeting/Night routines volume + brightness bhi badalte hain."), QString(), 12));
        body->addWidget(card);
    }
    body->addStretch(1);
}

void AutomationPage::on_show() { reload(); }

QString AutomationPage::row_text(const Json& record) {
    const QString mark = fennick::task_text(record, "status") == QLatin1String("done") ? QStringLiteral("✅") : QStringLiteral("⏳");
    QString title;
    if (record.is_object() && record.contains("title")) title = display_text(record["title"]);
    QString text = mark + QStringLiteral("  ") + title;
    const QString due = fennick::task_text(record, "due");
    if (!due.isEmpty())
        text += QStringLiteral("    ·  ") + zuvo::cut_chars(due, 16).replace(QLatin1Char('T'), QLatin1Char(' '));
    return text;
}

void AutomationPage::reload() {
    list->clear();
    const fennick::TaskListLoad loaded = fennick::_tm_tasks_load_checked();
    if (!loaded.ok) {
        notice->setText(QStringLiteral("⚠ ") + load_problem(loaded.error));
        notice->show();
        return;
    }
    notice->clear();
    notice->hide();
    for (const Json& record : loaded.tasks) {
        auto* item = new QListWidgetItem(row_text(record));
        const QString id = fennick::task_text(record, "id");
        if (!id.isNull()) item->setData(Qt::UserRole, id);
        list->addItem(item);
    }
}

bool AutomationPage::change_tasks(const std::function<void(Json&)>& change) {
    StoreGuard guard;
    fennick::TaskListLoad loaded = fennick::_tm_tasks_load_checked();
    if (!loaded.ok) {
        emit bus->toast(QStringLiteral("✗ ") + load_problem(loaded.error));
        return false;
    }
    change(loaded.tasks);
    try {
        fennick::_tm_tasks_save(loaded.tasks);
    } catch (...) {
        const QString why = zuvo::describe_exception(std::current_exception());
        zuvo::log_line(QStringLiteral("[Tasks]"), QStringLiteral("save failed: ") + why);
        emit bus->toast(QStringLiteral("✗ Task save nahi hua: ") + why);
        return false;
    }
    return true;
}

void AutomationPage::_add() {
    const QString title = t_title->text().trimmed();
    if (title.isEmpty()) return;
    if (!fennick::HAS_TASK_MANAGER()) {
        // Nothing would be kept: say so and leave the typed text where it is.
        emit bus->toast(QStringLiteral("✗ Task module nahi mila — task save nahi hua"));
        return;
    }
    const QString due_text = t_due->text().trimmed();
    const QString due = due_text.isEmpty() ? QString() : fennick::_tm_parse_due(due_text);

    const double now = zuvo::clock().wall();
    Json record = Json::object();
    record["id"] = zuvo::u8(dernwick::make_task_id(title, now));
    record["title"] = zuvo::u8(title);
    record["description"] = "";
    record["due"] = zuvo::u8(due);
    record["priority"] = "normal";
    record["status"] = "pending";
    record["platform"] = "local";
    record["created_at"] = zuvo::u8(dernwick::iso_micro(now));
    if (!change_tasks([&](Json& tasks) { tasks.push_back(record); })) return;

    QString reminder_error;
    const bool reminder = !due.isEmpty() && dernwick::set_reminder_checked(title, due, &reminder_error);
    t_title->clear();
    t_due->clear();
    reload();
    if (due.isEmpty())
        emit bus->toast(QStringLiteral("✓ Task add hua"));
    else if (reminder)
        emit bus->toast(QStringLiteral("✓ Task add hua + reminder set"));
    else
        emit bus->toast(QStringLiteral("✓ Task add hua — reminder set nahi ho paaya: ") + reminder_error);
}

std::optional<QString> AutomationPage::_sel() const {
    QListWidgetItem* item = list->currentItem();
    if (!item) return std::nullopt;
    const QVariant v = item->data(Qt::UserRole);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void AutomationPage::_done() {
    const std::optional<QString> tid = _sel();
    if (!tid || tid->isEmpty()) return;
    change_tasks([&](Json& tasks) {
        for (Json& record : tasks)
            if (fennick::task_has_id(record, *tid)) record["status"] = "done";
    });
    reload();
}

void AutomationPage::_del() {
    const std::optional<QString> tid = _sel();
    if (!tid || tid->isEmpty()) return;
    change_tasks([&](Json& tasks) {
        Json kept = Json::array();
        for (const Json& record : tasks)
            if (!fennick::task_has_id(record, *tid)) kept.push_back(record);
        tasks = std::move(kept);
    });
    reload();
}

void AutomationPage::_routine(const QString& name, const QString& prompt, LocalAction local) {
    if (local) run_async(std::move(local), [](const auto&) {}, this);
    emit bus->toast(QStringLiteral("✓ Routine: ") + name);
    emit bus->prompt(prompt);
}

}  // namespace lumbrel
#include "lumbrel/moc_automation_page.cpp"
