#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

#include "dernwick/task_tools.h"
#include "dernwick/tasks.h"
#include "fixture.h"
#include "zuvo/text.h"
#include "zuvo_test/log_capture.h"

using namespace dernwick;

namespace {

class TaskTools : public dernwick_test::TaskTest {
protected:
    // A stored record with the given members (the rest as the tools write them).
    static Json record(const char* id, const char* title, const char* due = "", const char* status = "pending",
                       const char* priority = "normal", const char* description = "") {
        return Json{{"id", id},         {"title", title},   {"description", description},
                    {"due", due},       {"priority", priority}, {"status", status},
                    {"platform", "local"}, {"created_at", "2026-12-01T10:00:00"}};
    }
    QString local_iso(qint64 secs) const {
        return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    }
};

TEST_F(TaskTools, CreateStoresTheRecordInOrderAndAnswersThreeLines) {
    clock_.now = 1797240600.25;
    EXPECT_EQ(task_create(QStringLiteral("दवाई लो 💊")),
              QStringLiteral("✅ Task created: दवाई लो 💊\n   ID: 0427207b\n   Priority: normal"));
    const QByteArray expected = (QStringLiteral(
        "[\n"
        "  {\n"
        "    \"id\": \"0427207b\",\n"
        "    \"title\": \"दवाई लो 💊\",\n"
        "    \"description\": \"\",\n"
        "    \"due\": \"\",\n"
        "    \"priority\": \"normal\",\n"
        "    \"status\": \"pending\",\n"
        "    \"platform\": \"local\",\n"
        "    \"created_at\": \"%1.250000\"\n"
        "  }\n"
        "]").arg(local_iso(1797240600))).toUtf8();
    EXPECT_EQ(task_bytes(), expected);
    EXPECT_TRUE(reminders_.scheduled().empty());

    // A second task goes to the end; an unparseable due gives no deadline and no reminder.
    task_create(QStringLiteral("second"), QStringLiteral("d"), QStringLiteral("25 baje"), QStringLiteral("low"));
    const Json tasks = _tasks_load();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1]["title"], "second");
    EXPECT_EQ(tasks[1]["due"], "");
    EXPECT_EQ(tasks[1]["priority"], "low");
    EXPECT_TRUE(reminders_.scheduled().empty());
}

TEST_F(TaskTools, CreateWithDueSetsAReminderAndSaysWhenItFailed) {
    clock_.now = 1797240600.25;
    const QString answer = task_create(QStringLiteral("Doctor appointment"), QString(), QStringLiteral("kal shaam 7 baje"),
                                       QStringLiteral("urgent"));
    const QDate tomorrow = QDateTime::fromSecsSinceEpoch(1797240600, Qt::LocalTime).date().addDays(1);
    const QString due = tomorrow.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T19:00:00");
    EXPECT_EQ(answer, QStringLiteral("✅ Task created: Doctor appointment\n   ID: b6d2699e\n   Priority: urgent\n"
                                     "   Due: %1 19:00\n   ⏰ Reminder set!").arg(tomorrow.toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_EQ(_tasks_load()[0]["due"], zuvo::u8(due));
    ASSERT_EQ(reminders_.scheduled().size(), 1u);
    const auto r = reminders_.scheduled()[0];
    EXPECT_EQ(r.name, QStringLiteral("KESMAR_cd112bae"));
    EXPECT_EQ(r.at, QDateTime(tomorrow, QTime(19, 0)));
    EXPECT_EQ(r.message, QStringLiteral("KESMAR Reminder: Doctor appointment"));
    EXPECT_EQ(r.app_id, QStringLiteral("KESMAR"));

    reminders_.fail = true;
    zuvo::test::LogCapture log;
    const QString failed = task_create(QStringLiteral("x"), QString(), QStringLiteral("kal"));
    EXPECT_TRUE(failed.endsWith(QStringLiteral("\n   ⚠️ Reminder set nahi hua"))) << failed.toStdString();
    EXPECT_FALSE(failed.contains(QStringLiteral("⏰")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Reminder] reminder scheduler refused the task")));
    EXPECT_EQ(_tasks_load().size(), 2u) << "the task is stored all the same";
}

TEST_F(TaskTools, CreateExportsOnlyForExactPlatformNames) {
    EXPECT_EQ(task_create(QStringLiteral("a"), {}, {}, QStringLiteral("normal"), QStringLiteral("Notion")).count('\n'), 2);
    EXPECT_TRUE(task_create(QStringLiteral("b"), {}, {}, QStringLiteral("normal"), QStringLiteral("notion"))
                    .endsWith(QStringLiteral("\n⚠️ Set NOTION_TOKEN + NOTION_DB_ID")));
    EXPECT_TRUE(task_create(QStringLiteral("c"), {}, {}, QStringLiteral("normal"), QStringLiteral("trello"))
                    .endsWith(QStringLiteral("\n⚠️ Set TRELLO_API_KEY + TRELLO_TOKEN + TRELLO_LIST_ID")));
    EXPECT_EQ(_tasks_load().size(), 3u);  // stored whatever the export says
    EXPECT_EQ(_tasks_load()[1]["platform"], "notion");
}

TEST_F(TaskTools, ListSortsByDueMarksOverdueAndFilters) {
    Json tasks = Json::array();
    tasks.push_back(record("aaaa0001", "no deadline", "", "pending", "low",
                           "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"));
    tasks.push_back(record("aaaa0002", "later", "2026-12-20T09:00:00", "pending", "high"));
    tasks.push_back(record("aaaa0003", "yesterday", "2026-12-13T18:00:00", "pending", "urgent"));
    tasks.push_back(record("aaaa0004", "finished", "2026-12-10T09:00:00", "done"));
    Json bare = {{"id", "aaaa0005"}, {"title", "bare"}};  // no status, priority or due
    tasks.push_back(bare);
    tasks.push_back(record("aaaa0006", "odd priority", "2026-12-20T09:00:00", "pending", "whenever"));
    _tasks_save(tasks);

    EXPECT_EQ(task_list(),
              QStringLiteral("📋 Pending Tasks (5):\n\n"
                             "🔴 🔥 [aaaa0003] yesterday\n    📅 2026-12-13 18:00\n"
                             "⬆️ [aaaa0002] later\n    📅 2026-12-20 09:00\n"
                             "▶️ [aaaa0006] odd priority\n    📅 2026-12-20 09:00\n"
                             "⬇️ [aaaa0001] no deadline\n"
                             "    01234567890123456789012345678901234567890123456789012345678901234567890123456789\n"
                             "    📅 No deadline\n"
                             "▶️ [aaaa0005] bare\n    📅 No deadline"));
    EXPECT_EQ(task_list(QStringLiteral("done")), QStringLiteral("📋 Done Tasks (1):\n\n🔴 ▶️ [aaaa0004] finished\n    📅 2026-12-10 09:00"));
    EXPECT_EQ(task_list(QStringLiteral("overdue")), QStringLiteral("📋 Koi overdue tasks nahi"));
    // A priority filter drops records without the member.
    EXPECT_EQ(task_list(QStringLiteral("pending"), QStringLiteral("normal")), QStringLiteral("📋 Koi pending tasks nahi"));
    EXPECT_TRUE(task_list(QStringLiteral("PENDING")).startsWith(QStringLiteral("📋 Koi PENDING")));
}

TEST_F(TaskTools, DoneMatchesIdOrTitlePartInFileOrder) {
    _tasks_save(Json::array({record("aaaa0001", "Call Mom", "", "done"), record("aaaa0002", "call mom again"),
                             record("aaaa0003", "Buy milk")}));
    clock_.now = 1797240600.0;
    EXPECT_EQ(task_done(QStringLiteral("MOM")), QStringLiteral("✅ Done: Call Mom"));  // even if already done
    Json tasks = _tasks_load();
    EXPECT_EQ(tasks[0]["status"], "done");
    EXPECT_EQ(tasks[0].items().begin().key(), "id");
    EXPECT_EQ((--tasks[0].end()).key(), "completed_at");  // a new member goes last
    EXPECT_EQ(tasks[0]["completed_at"], zuvo::u8(local_iso(1797240600)));
    EXPECT_EQ(tasks[1]["status"], "pending");

    EXPECT_EQ(task_done(QStringLiteral("aaaa0003")), QStringLiteral("✅ Done: Buy milk"));
    const QByteArray before = task_bytes();
    EXPECT_EQ(task_done(QStringLiteral("bread")), QStringLiteral("❌ Task nahi mila: bread"));
    EXPECT_EQ(task_done(QStringLiteral("  ")), QStringLiteral("❌ Task nahi mila:   "));  // would match every title
    EXPECT_EQ(task_bytes(), before);
}

TEST_F(TaskTools, DeleteRemovesEveryMatchAndAnswersWithTheGivenId) {
    _tasks_save(Json::array({record("aaaa0001", "Gym jaana"), record("aaaa0002", "Buy milk"),
                             record("aaaa0003", "GYM shoes"), Json(42)}));
    EXPECT_EQ(task_delete(QStringLiteral("gym")), QStringLiteral("🗑️ Deleted: gym"));
    const Json tasks = _tasks_load();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]["id"], "aaaa0002");
    EXPECT_EQ(tasks[1], Json(42));  // records the tools do not understand are kept
    EXPECT_EQ(task_delete(QStringLiteral("gym")), QStringLiteral("❌ Task nahi mila: gym"));
    EXPECT_EQ(task_delete(QString()), QStringLiteral("❌ Task nahi mila: "));
    EXPECT_EQ(_tasks_load().size(), 2u);
}

TEST_F(TaskTools, EditChangesOnlyGivenMembers) {
    _tasks_save(Json::array({record("aaaa0001", "Report", "2026-12-20T09:00:00", "pending", "normal", "q4")}));
    EXPECT_EQ(task_edit(QStringLiteral("report"), {}, {}, QStringLiteral("kal 5 pm")), QStringLiteral("✅ Updated: Report"));
    Json t = _tasks_load()[0];
    EXPECT_EQ(t, [] {
        Json e = record("aaaa0001", "Report", "2026-12-15T17:00:00", "pending", "normal", "q4");
        return e;
    }());
    EXPECT_TRUE(reminders_.scheduled().empty());  // editing moves no reminder

    EXPECT_EQ(task_edit(QStringLiteral("aaaa0001"), QStringLiteral("रिपोर्ट"), QStringLiteral("final"),
                        QStringLiteral("99 baje"), QStringLiteral("high")),
              QStringLiteral("✅ Updated: रिपोर्ट"));
    t = _tasks_load()[0];
    EXPECT_EQ(t["title"], "रिपोर्ट");
    EXPECT_EQ(t["description"], "final");
    EXPECT_EQ(t["due"], "");  // a phrase that does not parse clears the deadline
    EXPECT_EQ(t["priority"], "high");
    EXPECT_EQ(task_edit(QStringLiteral("nothing")), QStringLiteral("❌ Task nahi mila: nothing"));
}

TEST_F(TaskTools, DamagedFileIsNeitherListedAsEmptyNorReplaced) {
    const QByteArray damaged = "[{\"id\": \"aaaa0001\", \"title\": \"half";
    write_tasks(damaged);
    for (const QString& answer : {task_create(QStringLiteral("new"), {}, QStringLiteral("kal")), task_list(),
                                  task_done(QStringLiteral("half")), task_delete(QStringLiteral("half")),
                                  task_edit(QStringLiteral("half"), QStringLiteral("x"))}) {
        EXPECT_TRUE(answer.startsWith(QStringLiteral("❌ Tasks load nahi ho paaye (not valid JSON): "))) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(TASKS_FILE()));
    }
    EXPECT_EQ(task_bytes(), damaged);
    EXPECT_TRUE(reminders_.scheduled().empty());
}

TEST_F(TaskTools, FailedSaveIsReportedAndNothingFollowsIt) {
    QDir(TASKS_DIR()).removeRecursively();
    QFile blocker(TASKS_DIR());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString answer = task_create(QStringLiteral("lost"), {}, QStringLiteral("kal"), QStringLiteral("normal"),
                                       QStringLiteral("notion"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("❌ Task save nahi hua: cannot save tasks"))) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("created")));
    EXPECT_TRUE(reminders_.scheduled().empty());
}

}  // namespace

namespace {

TEST_F(TaskTools, WritersOnTwoThreadsKeepEveryTask) {
    auto add = [](const char* prefix) {
        for (int i = 0; i < 15; ++i) task_create(QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i));
    };
    std::thread a(add, "left");
    std::thread b(add, "right");
    a.join();
    b.join();
    EXPECT_EQ(_tasks_load().size(), 30u);
}

}  // namespace
