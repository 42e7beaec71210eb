#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "dernwick/tasks.h"
#include "fennick/bindings.h"
#include "fennick/task_manager_dialog.h"
#include "zuvo/clock.h"
#include "zuvo/reminders.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_reminders.h"
#include "zuvo_test/temp_home.h"

using fennick::Json;
using fennick::TaskManagerDialog;

namespace {

const char* TASKS = "Documents/KESMAR_Data/tasks/tasks.json";

class FixedClock : public zuvo::Clock {
public:
    double now = 1765000000.25;
    double wall() const override { return now; }
};

class TaskStoreTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::set_clock(&clock);
        zuvo::platform::set_reminders(&reminders);
        fennick::bind_task_ops(fennick::dernwick_task_ops());
    }
    void TearDown() override {
        fennick::bind_task_ops(fennick::dernwick_task_ops());
        zuvo::platform::set_reminders(nullptr);
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }
    Json stored() {
        Json j;
        EXPECT_TRUE(zuvo::json_parse(home().read(TASKS).toStdString(), j));
        return j;
    }
    void add(TaskManagerDialog& d, const QString& title, const QString& due = QString()) {
        d.title_input()->setText(title);
        d.due_input()->setText(due);
        QTest::mouseClick(d.add_button(), Qt::LeftButton);
    }
    QStringList rows(TaskManagerDialog& d) {
        QStringList out;
        for (int i = 0; i < d.list()->count(); ++i) out << d.list()->item(i)->text();
        return out;
    }
    FixedClock clock;
    zuvo::platform::FakeReminderScheduler reminders;
};

QString local_iso(double secs, const char* frac) {
    return QDateTime::fromSecsSinceEpoch(qint64(secs), Qt::LocalTime).toString("yyyy-MM-dd'T'HH:mm:ss") + frac;
}

}  // namespace

TEST_F(TaskStoreTest, AddWritesTheRecordInItsExactFormAndUtf8) {
    TaskManagerDialog d;
    EXPECT_EQ(d.windowTitle(), "ZUVO — Task Manager");
    EXPECT_EQ(d.missing_warning(), nullptr);
    add(d, "  दूध लाना ☕  ");
    const QByteArray want = QString(
        "[\n"
        "  {\n"
        "    \"id\": \"774dd740\",\n"
        "    \"title\": \"दूध लाना ☕\",\n"
        "    \"description\": \"\",\n"
        "    \"due\": \"\",\n"
        "    \"priority\": \"normal\",\n"
        "    \"status\": \"pending\",\n"
        "    \"platform\": \"local\",\n"
        "    \"created_at\": \"%1\"\n"
        "  }\n"
        "]").arg(local_iso(clock.now, ".250000")).toUtf8();
    EXPECT_EQ(home().read(TASKS), want);
    EXPECT_EQ(rows(d), (QStringList{"⏳ दूध लाना ☕"}));
    EXPECT_EQ(d.list()->item(0)->data(Qt::UserRole).toString(), "774dd740");
    EXPECT_TRUE(d.title_input()->text().isEmpty());
    EXPECT_TRUE(reminders.scheduled().empty());
    EXPECT_TRUE(d.notice()->isHidden());

    // A whole second keeps ".0" in the hashed text and drops the fraction from created_at.
    clock.now = 1765000100.0;
    add(d, "x");
    const Json j = stored();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(zuvo::qs(j[1]["id"].get<std::string>()), TaskManagerDialog::task_id("x", 1765000100.0));
    EXPECT_EQ(TaskManagerDialog::task_id("x", 1765000100.0),
              QString(QCryptographicHash::hash("x1765000100.0", QCryptographicHash::Md5).toHex().left(8)));
    EXPECT_EQ(zuvo::qs(j[1]["created_at"].get<std::string>()), local_iso(clock.now, ""));
}

TEST_F(TaskStoreTest, DueTextGivesSuffixAndReminderImpossibleTimeGivesNeither) {
    TaskManagerDialog d;
    add(d, "Call maa", "kal 5 baje");
    const QString due = dernwick::_parse_due("kal 5 baje");
    ASSERT_FALSE(due.isEmpty());
    EXPECT_EQ(zuvo::qs(stored()[0]["due"].get<std::string>()), due);
    EXPECT_EQ(rows(d).at(0), "⏳ Call maa  (due: " + due.left(16).replace('T', ' ') + ")");
    ASSERT_EQ(reminders.scheduled().size(), 1u);
    EXPECT_EQ(reminders.scheduled()[0].message, "KESMAR Reminder: Call maa");

    clock.now += 1;
    add(d, "Gym", "25:00");
    EXPECT_EQ(stored()[1]["due"], "");
    EXPECT_EQ(rows(d).at(1), "⏳ Gym");
    EXPECT_EQ(reminders.scheduled().size(), 1u);

    // A blank title stores nothing and keeps both inputs.
    add(d, "   ", "kal");
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(d.title_input()->text(), "   ");
    EXPECT_EQ(d.due_input()->text(), "kal");
}

TEST_F(TaskStoreTest, MarkDoneAndDeleteActOnEveryRecordWithTheIdAndKeepOtherFields) {
    home().write(TASKS, R"([
  {"id": "aaaa0001", "title": "one", "status": "pending", "due": "2026-12-20T18:30:00", "extra": {"k": [1, 2]}},
  {"id": "bbbb0002", "title": "twin", "status": "pending"},
  {"id": "bbbb0002", "title": "twin again", "status": "pending"},
  {"title": "no id", "due": "tomorrowTnoon, free text"}
])");
    TaskManagerDialog d;
    EXPECT_EQ(rows(d), (QStringList{"⏳ one  (due: 2026-12-20 18:30)", "⏳ twin", "⏳ twin again",
                                    "⏳ no id  (due: tomorrow noon, f)"}));
    d.list()->setCurrentRow(1);
    QTest::mouseClick(d.done_button(), Qt::LeftButton);
    Json j = stored();
    EXPECT_EQ(j[1]["status"], "done");
    EXPECT_EQ(j[2]["status"], "done");
    EXPECT_FALSE(j[1].contains("completed_at"));
    EXPECT_EQ(j[0]["extra"], Json::parse(R"({"k": [1, 2]})"));
    EXPECT_EQ(rows(d).at(2), "✅ twin again");
    EXPECT_EQ(d.list()->currentItem(), nullptr);

    // Rows without an id, or no current row: nothing happens.
    const QByteArray before = home().read(TASKS);
    QTest::mouseClick(d.delete_button(), Qt::LeftButton);
    d.list()->setCurrentRow(3);
    QTest::mouseClick(d.delete_button(), Qt::LeftButton);
    EXPECT_EQ(home().read(TASKS), before);

    d.list()->setCurrentRow(2);
    QTest::mouseClick(d.delete_button(), Qt::LeftButton);
    j = stored();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["id"], "aaaa0001");
    EXPECT_EQ(j[1]["title"], "no id");
    EXPECT_EQ(rows(d).size(), 2);
}

TEST_F(TaskStoreTest, UnreadableOrDamagedFileIsToldAndNeverReplaced) {
    struct Case {
        const char* name;
        bool as_folder;
        QByteArray bytes;
    };
    for (const Case& c : {Case{"folder", true, {}}, Case{"damaged", false, "[{\"id\": \"aaaa0001\", \"title\": "}}) {
        SCOPED_TRACE(c.name);
        QDir(home().file(TASKS)).removeRecursively();
        QFile::remove(home().file(TASKS));
        if (c.as_folder)
            QDir().mkpath(home().file(TASKS));
        else
            home().write(TASKS, c.bytes);
        TaskManagerDialog d;
        EXPECT_EQ(d.list()->count(), 0);
        EXPECT_FALSE(d.notice()->isHidden());
        EXPECT_TRUE(d.notice()->text().startsWith("❌ Tasks load nahi ho paaye"));
        add(d, "new task");
        EXPECT_EQ(d.title_input()->text(), "new task");  // kept for a later try
        if (c.as_folder)
            EXPECT_TRUE(QFileInfo(home().file(TASKS)).isDir());
        else
            EXPECT_EQ(home().read(TASKS), c.bytes);
        EXPECT_FALSE(QFile::exists(home().file(TASKS) + ".bad"));
    }
}

TEST_F(TaskStoreTest, FailedSaveIsShownAndNothingAfterItRuns) {
    fennick::TaskOps ops = fennick::dernwick_task_ops();
    ops.tasks_save = [](const Json&) { throw dernwick::TaskStoreError("disk full"); };
    fennick::bind_task_ops(ops);
    ASSERT_TRUE(fennick::HAS_TASK_MANAGER());
    TaskManagerDialog d;
    add(d, "Pay bill", "kal 5 baje");
    EXPECT_EQ(d.notice()->text(), "❌ Task save nahi hua: disk full");
    EXPECT_FALSE(d.notice()->isHidden());
    EXPECT_EQ(d.title_input()->text(), "Pay bill");
    EXPECT_EQ(d.due_input()->text(), "kal 5 baje");
    EXPECT_TRUE(reminders.scheduled().empty());
    EXPECT_FALSE(QFile::exists(home().file(TASKS)));
}

TEST_F(TaskStoreTest, WithoutTheTaskModuleAddSaysSoAndKeepsTheText) {
    fennick::bind_task_ops(std::nullopt);
    TaskManagerDialog d;
    ASSERT_NE(d.missing_warning(), nullptr);
    EXPECT_EQ(d.missing_warning()->text(), "⚠ ovix_modules not available — tasks won't persist reminders.");
    add(d, "Milk", "kal");
    EXPECT_EQ(d.list()->count(), 0);
    EXPECT_TRUE(d.notice()->text().contains("Task module (ovix_modules) available nahi hai"));
    EXPECT_EQ(d.title_input()->text(), "Milk");
    EXPECT_FALSE(QFile::exists(home().file(TASKS)));
}

TEST_F(TaskStoreTest, BindingsAreAllRealOrAllFallbacks) {
    home().write(TASKS, R"([{"id": "aaaa0001", "title": "stored"}])");
    ASSERT_TRUE(fennick::HAS_TASK_MANAGER());
    EXPECT_EQ(fennick::_tm_tasks_load(), dernwick::_tasks_load());
    EXPECT_EQ(fennick::_tm_parse_due("parso shaam 7 baje"), dernwick::_parse_due("parso shaam 7 baje"));
    EXPECT_EQ(fennick::_tm_tasks_lock(), &dernwick::_tasks_lock());

    // A candidate lacking one operation gives the fallbacks for all four.
    fennick::TaskOps partial = fennick::dernwick_task_ops();
    partial.parse_due = nullptr;
    fennick::bind_task_ops(partial);
    EXPECT_FALSE(fennick::HAS_TASK_MANAGER());
    Json first = fennick::_tm_tasks_load();
    EXPECT_EQ(first, Json::array());
    first.push_back(1);
    EXPECT_EQ(fennick::_tm_tasks_load(), Json::array());
    EXPECT_EQ(fennick::_tm_parse_due("kal 5 baje"), "");
    EXPECT_EQ(fennick::_tm_parse_due(""), "");
    fennick::_tm_tasks_save(Json::parse(R"([{"id": "x"}])"));
    fennick::_tm_set_reminder("t", "2026-12-20T18:30:00");
    EXPECT_EQ(fennick::_tm_tasks_lock(), nullptr);
    EXPECT_EQ(home().read(TASKS), QByteArray(R"([{"id": "aaaa0001", "title": "stored"}])"));
    EXPECT_TRUE(reminders.scheduled().empty());
}
