#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dernwick/tasks.h"
#include "fixture.h"
#include "zuvo/files.h"
#include "zuvo_test/log_capture.h"

using namespace dernwick;

namespace {

class TaskStore : public dernwick_test::TaskTest {};

TEST_F(TaskStore, LivesUnderDocumentsOfTheCurrentHome) {
    EXPECT_EQ(TASKS_FILE(), home().file("Documents/KESMAR_Data/tasks/tasks.json"));
    EXPECT_EQ(MEMORY_DB(), home().file("Documents/KESMAR_Data/memory/KESMAR_memory.db"));
    for (const char* d : {"memory", "tasks", "debug"})
        EXPECT_TRUE(QFileInfo(home().file(QStringLiteral("Documents/KESMAR_Data/") + d)).isDir()) << d;
    EXPECT_TRUE(ensure_data_dirs());  // existing folders are no error
}

TEST_F(TaskStore, WritesTheExactFormUnescapedAndReadsItBack) {
    Json tasks = Json::array();
    Json t = Json::object();
    t["id"] = "0a1b2c3d";
    t["title"] = "दवाई लो 💊 \"now\"";
    t["description"] = "";
    t["due"] = "2026-12-15T19:00:00";
    t["priority"] = "high";
    t["status"] = "pending";
    t["platform"] = "local";
    t["created_at"] = "2026-12-14T15:30:00.250000";
    t["extra"] = {{"n", 1.5}, {"list", Json::array()}, {"none", nullptr}};
    tasks.push_back(t);
    _tasks_save(tasks);

    const QByteArray expected = QStringLiteral(
        "[\n"
        "  {\n"
        "    \"id\": \"0a1b2c3d\",\n"
        "    \"title\": \"दवाई लो 💊 \\\"now\\\"\",\n"
        "    \"description\": \"\",\n"
        "    \"due\": \"2026-12-15T19:00:00\",\n"
        "    \"priority\": \"high\",\n"
        "    \"status\": \"pending\",\n"
        "    \"platform\": \"local\",\n"
        "    \"created_at\": \"2026-12-14T15:30:00.250000\",\n"
        "    \"extra\": {\n"
        "      \"n\": 1.5,\n"
        "      \"list\": [],\n"
        "      \"none\": null\n"
        "    }\n"
        "  }\n"
        "]").toUtf8();
    EXPECT_EQ(task_bytes(), expected);

    const TaskLoad load = tasks_load_checked();
    EXPECT_EQ(load.state, TaskFileState::Ok);
    EXPECT_EQ(load.tasks, tasks);
    EXPECT_EQ(zuvo::json_dumps(_tasks_load()), zuvo::json_dumps(tasks));  // member order kept

    _tasks_save(Json::array());
    EXPECT_EQ(task_bytes(), QByteArray("[]"));
    // Only the task file is left in the folder: the write went through a temporary file.
    EXPECT_EQ(QDir(TASKS_DIR()).entryList(QDir::Files), QStringList{QStringLiteral("tasks.json")});
}

TEST_F(TaskStore, EmptyAndMissingFilesAreAnEmptyStore) {
    EXPECT_EQ(tasks_load_checked().state, TaskFileState::Missing);
    EXPECT_EQ(_tasks_load(), Json::array());
    write_tasks(" \n");
    EXPECT_TRUE(tasks_load_checked().ok());
    EXPECT_EQ(_tasks_load(), Json::array());
}

// A list being saved over is read as the old list or the new one, never as no list at all.
TEST_F(TaskStore, AListBeingReplacedIsNeverReadAsMissing) {
    const QByteArray one = "[{\"id\": \"a\"}]", two = "[{\"id\": \"b\"}, {\"id\": \"c\"}]";
    write_tasks(one);
    constexpr int WRITES = 1000;
    std::atomic<int> written{0};
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        for (int i = 0; i < WRITES && !failed; ++i, ++written)
            failed = !zuvo::write_file_atomic(TASKS_FILE(), i % 2 ? one : two);
    });
    int reads = 0, wrong = 0;
    while (written < WRITES && !failed) {
        const TaskLoad load = tasks_load_checked();
        ++reads;
        if (!load.ok() || load.state != TaskFileState::Ok || (load.tasks.size() != 1 && load.tasks.size() != 2))
            ++wrong;
    }
    writer.join();
    ASSERT_FALSE(failed);
    EXPECT_EQ(wrong, 0) << wrong << " of " << reads << " reads while the list was saved " << WRITES << " times";
}

TEST_F(TaskStore, DamagedFileIsReportedAndKeptAsideBeforeAnySave) {
    struct Damage {
        QByteArray bytes;
        const char* why;
    };
    const Damage cases[] = {
        {"[{\"id\": \"ab\", \"title\": \"cut off", "not valid JSON"},
        {"{\"id\": \"ab\"}", "not a list of tasks"},
        {"[\"\xff\xfe\"]", "not valid JSON"},
    };
    for (const Damage& c : cases) {
        QFile::remove(TASKS_FILE());
        QFile::remove(TASKS_FILE() + ".bad");
        write_tasks(c.bytes);
        const TaskLoad load = tasks_load_checked();
        EXPECT_EQ(load.state, TaskFileState::Damaged) << c.why;
        EXPECT_EQ(load.error, QLatin1String(c.why));
        EXPECT_FALSE(load.ok());
        EXPECT_EQ(_tasks_load(), Json::array());  // the plain load stays silent

        zuvo::test::LogCapture log;
        _tasks_save(Json::array({{{"id", "12345678"}, {"title", "new"}}}));
        QFile aside(TASKS_FILE() + ".bad");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.why;
        EXPECT_EQ(aside.readAll(), c.bytes);
        EXPECT_TRUE(log.contains(QStringLiteral("kept aside")));
        EXPECT_EQ(_tasks_load().size(), 1u);
    }
}

TEST_F(TaskStore, UnreadableFileIsNeverReplaced) {
    ASSERT_TRUE(QDir().mkpath(TASKS_FILE()));  // a folder where the file should be
    const TaskLoad load = tasks_load_checked();
    EXPECT_EQ(load.state, TaskFileState::Unreadable);
    EXPECT_FALSE(load.error.isEmpty());
    EXPECT_THROW(_tasks_save(Json::array()), TaskStoreError);
    EXPECT_TRUE(QFileInfo(TASKS_FILE()).isDir());
}

TEST_F(TaskStore, FailedSaveIsReportedAndLeavesTheOldList) {
    _tasks_save(Json::array({{{"id", "11112222"}, {"title", "keep"}}}));
    const QByteArray before = task_bytes();

    QString error;
    EXPECT_FALSE(tasks_save_checked(Json::object(), &error));  // not a list
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(task_bytes(), before);

    // The folder cannot be made: a file stands in its way.
    QDir(TASKS_DIR()).removeRecursively();
    QFile blocker(TASKS_DIR());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        _tasks_save(Json::array());
        FAIL() << "save did not fail";
    } catch (const TaskStoreError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot save tasks"), std::string::npos);
    }
}

TEST_F(TaskStore, TimesAndIds) {
    EXPECT_EQ(iso_now_micro(), QStringLiteral("2026-12-14T15:30:00.250000"));
    EXPECT_EQ(iso_micro(dernwick_test::local_epoch(2026, 12, 14, 15, 30)), QStringLiteral("2026-12-14T15:30:00"));
    EXPECT_EQ(iso_micro(dernwick_test::local_epoch(2026, 1, 2, 3, 4, 5) + 0.000001),
              QStringLiteral("2026-01-02T03:04:05.000001"));
    // The title followed by the time in its shortest form ("1700000000.0").
    EXPECT_EQ(make_task_id(QStringLiteral("Doctor"), 1700000000.0), QStringLiteral("dd9e2bbb"));
    EXPECT_EQ(make_task_id(QStringLiteral("दवाई"), 1700000000.5), QStringLiteral("2f190879"));
}

}  // namespace
