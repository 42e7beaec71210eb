// The automation page: tasks in the shared task store (real store in a temp home), reminders
// (fake scheduler), a damaged or missing store, and the one-click routines.
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTest>

#include "desk_recorder.h"
#include "fennick/bindings.h"
#include "fixture.h"
#include "lumbrel/automation_page.h"
#include "zuvo/clock.h"
#include "zuvo/reminders.h"
#include "zuvo_test/fake_reminders.h"
#include "zuvo_test/wait.h"

using lumbrel::AutomationPage;
using lumbrel_test::DeskRecorder;
using lumbrel_test::Json;
using zuvo::test::wait_until;
using lumbrel_test::find_button;
using lumbrel_test::first_args;

namespace {

const char* TASKS = "Documents/KESMAR_Data/tasks/tasks.json";

class AutomationClock : public zuvo::Clock {
public:
    double now = 1765000000.25;
    double wall() const override { return now; }
};

}  // namespace

class AutomationPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        zuvo::set_clock(&clock);
        zuvo::platform::set_reminders(&reminders);
        fennick::bind_task_ops(fennick::dernwick_task_ops());
        desk = std::make_unique<DeskRecorder>();
        win = std::make_unique<lumbrel_test::FakeWindow>();
        page = std::make_unique<AutomationPage>(&win->bus);
    }
    void TearDown() override {
        page.reset();
        win.reset();
        desk.reset();
        fennick::bind_task_ops(fennick::dernwick_task_ops());
        zuvo::platform::set_reminders(nullptr);
        zuvo::set_clock(nullptr);
        PageTest::TearDown();
    }
    Json stored() {
        Json j;
        EXPECT_TRUE(zuvo::json_parse(home().read(QString::fromLatin1(TASKS)).toStdString(), j));
        return j;
    }
    void add(const QString& title, const QString& due = QString()) {
        page->t_title->setText(title);
        page->t_due->setText(due);
        find_button(*page, QStringLiteral("Add"))->click();
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < page->list->count(); ++i) out << page->list->item(i)->text();
        return out;
    }
    QStringList toasts() const { return first_args(win->rec.of(QStringLiteral("toast"))); }
    void select(int row) { page->list->setCurrentRow(row); }

    AutomationClock clock;
    zuvo::platform::FakeReminderScheduler reminders;
    std::unique_ptr<DeskRecorder> desk;
    std::unique_ptr<lumbrel_test::FakeWindow> win;
    std::unique_ptr<AutomationPage> page;
};

TEST_F(AutomationPageTest, AddingWithoutDueStoresTheRecordAndSaysSo) {
    page->on_show();
    EXPECT_EQ(page->list->count(), 0);
    add(QStringLiteral("  Buy milk \t"));
    const Json tasks = stored();
    ASSERT_EQ(tasks.size(), 1u);
    const QByteArray id =
        QCryptographicHash::hash("Buy milk1765000000.25", QCryptographicHash::Md5).toHex().left(8);
    const QString created = QDateTime::fromSecsSinceEpoch(1765000000, Qt::LocalTime).toString("yyyy-MM-dd'T'HH:mm:ss") +
                            QStringLiteral(".250000");
    Json want = Json::object();
    want["id"] = id.toStdString();
    want["title"] = "Buy milk";
    want["description"] = "";
    want["due"] = "";
    want["priority"] = "normal";
    want["status"] = "pending";
    want["platform"] = "local";
    want["created_at"] = zuvo::u8(created);
    EXPECT_EQ(zuvo::json_dumps(tasks[0]), zuvo::json_dumps(want));  // member order too
    EXPECT_EQ(rows(), QStringList{"⏳  Buy milk"});
    EXPECT_EQ(page->list->item(0)->data(Qt::UserRole).toString(), QString::fromLatin1(id));
    EXPECT_EQ(toasts(), QStringList{"✓ Task add hua"});
    EXPECT_TRUE(reminders.scheduled().empty());
    EXPECT_TRUE(page->t_title->text().isEmpty());
}

TEST_F(AutomationPageTest, ADueMomentRegistersAReminderAndOnlyASuccessIsCalledSet) {
    const QString tomorrow = QDateTime::fromSecsSinceEpoch(1765000000, Qt::LocalTime).date().addDays(1).toString(Qt::ISODate);
    add(QStringLiteral("Call mom"), QStringLiteral("kal 5pm"));
    EXPECT_EQ(stored()[0]["due"], zuvo::u8(tomorrow + QStringLiteral("T17:00:00")));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("⏳  Call mom    ·  ") + tomorrow + QStringLiteral(" 17:00")});
    ASSERT_EQ(reminders.scheduled().size(), 1u);
    EXPECT_EQ(reminders.scheduled()[0].message, QStringLiteral("KESMAR Reminder: Call mom"));
    EXPECT_EQ(toasts(), QStringList{"✓ Task add hua + reminder set"});

    reminders.fail = true;
    add(QStringLiteral("Pay bill"), QStringLiteral("kal 9am"));
    EXPECT_EQ(stored().size(), 2u);
    ASSERT_EQ(toasts().size(), 2);
    EXPECT_TRUE(toasts()[1].startsWith(QStringLiteral("✓ Task add hua — reminder set nahi ho paaya"))) << toasts()[1].toStdString();

    // A due text that names no valid moment stores no due and registers nothing.
    reminders.fail = false;
    add(QStringLiteral("Odd"), QStringLiteral("kal 25:00"));
    EXPECT_EQ(stored()[2]["due"], "");
    EXPECT_EQ(reminders.scheduled().size(), 1u);
    EXPECT_EQ(toasts().last(), QStringLiteral("✓ Task add hua"));
}

TEST_F(AutomationPageTest, EnterAddsFromTheTitleFieldOnly) {
    page->t_title->setText(QStringLiteral("From enter"));
    QTest::keyClick(page->t_due, Qt::Key_Return);
    EXPECT_FALSE(QFile::exists(home().file(QString::fromLatin1(TASKS))));
    QTest::keyClick(page->t_title, Qt::Key_Return);
    EXPECT_EQ(rows(), QStringList{"⏳  From enter"});

    // A blank title does nothing and keeps both fields.
    win->rec.clear();
    page->t_title->setText(QStringLiteral("   "));
    page->t_due->setText(QStringLiteral("kal"));
    find_button(*page, QStringLiteral("Add"))->click();
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(page->t_due->text(), QStringLiteral("kal"));
    EXPECT_EQ(win->rec.total(), 0);
}

TEST_F(AutomationPageTest, RowsDoneAndDeleteActOnEveryRecordOfTheId) {
    home().write(QString::fromLatin1(TASKS), R"([
 {"id": "aaaa0001", "title": "Twice", "status": "pending", "custom": [1, 2]},
 {"title": "No id", "due": "2026-12-20T08:30:00"},
 {"id": "aaaa0001", "title": "Twice again", "status": "pending"},
 {"id": "bbbb0002", "status": "done", "due": "2026-12-21T19:00:00", "completed_at": "x"},
 {"id": "", "title": "Empty id"},
 {"id": "cccc0003", "title": 42, "due": ""}
])");
    find_button(*page, QStringLiteral("Refresh"))->click();
    EXPECT_EQ(rows(), (QStringList{"⏳  Twice", "⏳  No id    ·  2026-12-20 08:30", "⏳  Twice again",
                                   "✅      ·  2026-12-21 19:00", "⏳  Empty id", "⏳  42"}));

    // No current row, a row without id and one with an empty id: nothing changes.
    const QByteArray before = home().read(QString::fromLatin1(TASKS));
    find_button(*page, QStringLiteral("Done"))->click();
    for (int r : {1, 4}) {
        select(r);
        find_button(*page, QStringLiteral("Done"))->click();
        select(r);
        find_button(*page, QStringLiteral("Delete"))->click();
    }
    EXPECT_EQ(home().read(QString::fromLatin1(TASKS)), before);

    select(2);
    find_button(*page, QStringLiteral("Done"))->click();
    Json tasks = stored();
    EXPECT_EQ(tasks[0]["status"], "done");
    EXPECT_EQ(tasks[2]["status"], "done");
    EXPECT_EQ(tasks[0]["custom"], Json::array({1, 2}));  // other fields kept
    EXPECT_FALSE(tasks[0].contains("completed_at"));
    EXPECT_EQ(tasks[3]["completed_at"], "x");
    EXPECT_EQ(rows()[0], QStringLiteral("✅  Twice"));

    select(0);
    find_button(*page, QStringLiteral("Delete"))->click();
    tasks = stored();
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0]["title"], "No id");
    EXPECT_EQ(tasks[1]["id"], "bbbb0002");
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(win->rec.total(), 0);  // Done and Delete say nothing when they work
}

TEST_F(AutomationPageTest, ADamagedTaskFileIsNeverReplacedByAChange) {
    const QByteArray damaged = R"([{"id": "aaaa0001", "title": "kept"}, oops)";
    home().write(QString::fromLatin1(TASKS), damaged);
    page->on_show();
    EXPECT_EQ(page->list->count(), 0);
    EXPECT_FALSE(page->notice->isHidden());
    EXPECT_TRUE(page->notice->text().contains(QStringLiteral("Tasks load nahi ho paaye"))) << page->notice->text().toStdString();

    add(QStringLiteral("New one"), QStringLiteral("kal 5pm"));
    EXPECT_EQ(home().read(QString::fromLatin1(TASKS)), damaged);
    EXPECT_FALSE(QFile::exists(home().file(QString::fromLatin1(TASKS)) + ".bad"));
    EXPECT_TRUE(reminders.scheduled().empty());
    EXPECT_EQ(page->t_title->text(), QStringLiteral("New one"));  // kept for a later try
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts()[0].startsWith(QStringLiteral("✗ Tasks load nahi ho paaye"))) << toasts()[0].toStdString();

    // Once the file is good again the notice goes and changes are saved.
    home().write(QString::fromLatin1(TASKS), R"([{"id": "aaaa0001", "title": "kept"}])");
    find_button(*page, QStringLiteral("Refresh"))->click();
    EXPECT_TRUE(page->notice->isHidden());
    select(0);
    find_button(*page, QStringLiteral("Done"))->click();
    EXPECT_EQ(stored()[0]["status"], "done");
}

TEST_F(AutomationPageTest, AFailedSaveIsNeverCalledAdded) {
    fennick::TaskOps ops = fennick::dernwick_task_ops();
    ops.tasks_save = [](const Json&) { throw std::runtime_error("disk full"); };
    fennick::bind_task_ops(ops);
    add(QStringLiteral("Pay bill"), QStringLiteral("kal 5pm"));
    EXPECT_EQ(toasts(), QStringList{"✗ Task save nahi hua: disk full"});
    EXPECT_TRUE(reminders.scheduled().empty());
    EXPECT_EQ(page->t_title->text(), QStringLiteral("Pay bill"));
    EXPECT_FALSE(QFile::exists(home().file(QString::fromLatin1(TASKS))));
}

TEST_F(AutomationPageTest, WithoutTheTaskModuleTheWarningShowsAndNothingIsCalledAdded) {
    EXPECT_EQ(page->missing, nullptr);
    fennick::bind_task_ops(std::nullopt);
    AutomationPage bare(&win->bus);
    ASSERT_NE(bare.missing, nullptr);
    EXPECT_EQ(bare.missing->text(), QStringLiteral("⚠ ovix_modules.dernwick nahi mila — reminders persist nahi honge."));
    bare.t_title->setText(QStringLiteral("Milk"));
    find_button(bare, QStringLiteral("Add"))->click();
    EXPECT_EQ(bare.list->count(), 0);
    EXPECT_EQ(toasts(), QStringList{"✗ Task module nahi mila — task save nahi hua"});
    EXPECT_FALSE(QFile::exists(home().file(QString::fromLatin1(TASKS))));
}

TEST_F(AutomationPageTest, RoutinesToastSendTheirSentenceAndSetTheScene) {
    struct Case {
        const char* name;
        const char* sentence;
        QStringList calls;
    };
    const Case cases[] = {
        {"Good Morning", "Aaj ki date, mausam aur mere pending tasks batao. Warm good-morning ke saath.", {}},
        {"Focus Mode", "Focus mode on — mujhe disturb mat karna, short replies.", {"set_volume(20)", "set_brightness(70)"}},
        {"Meeting Mode", "Meeting mode on — main meeting mein hoon.", {"set_volume(0)", "set_brightness(50)"}},
        {"Night Mode", "Night mode on — dheere, shaant awaaz mein baat karo.", {"set_volume(15)", "set_brightness(20)"}},
        {"Daily Summary", "Aaj mene kya kya kiya uska short summary do aur kal ke liye suggestions.", {}},
        {"Clean Up", "Mere Downloads folder ko organize karne ke tips do.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk->clear();
        win->rec.clear();
        find_button(*page, QString::fromUtf8(c.name))->click();
        // Both go out at once, without waiting for the job.
        EXPECT_EQ(toasts(), QStringList{QStringLiteral("✓ Routine: ") + QString::fromUtf8(c.name)});
        EXPECT_EQ(first_args(win->rec.of(QStringLiteral("prompt"))), QStringList{QString::fromUtf8(c.sentence)});
        pellhand::EXEC().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(desk->calls(), c.calls);
        EXPECT_EQ(win->rec.total(), 2);  // the job's result is dropped
    }
}
