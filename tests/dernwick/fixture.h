#pragma once
// A temporary home with a fixed clock and a recording reminder scheduler; ModuleTest also runs
// the module's load set-up there (folders, session id, memory database).
#include <QDateTime>
#include <QFile>

#include "dernwick/module.h"
#include "dernwick/tasks.h"
#include "zuvo/clock.h"
#include "zuvo/program_runner.h"
#include "zuvo/reminders.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_reminders.h"
#include "zuvo_test/temp_home.h"

namespace dernwick_test {

class FixedClock : public zuvo::Clock {
public:
    double wall() const override { return now; }
    double now = 0;
};

// Epoch seconds of a local date and time.
inline double local_epoch(int y, int mo, int d, int h, int mi, int s = 0) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch());
}

class TaskTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        clock_.now = local_epoch(2026, 12, 14, 15, 30) + 0.25;  // a Monday
        zuvo::set_clock(&clock_);
        zuvo::platform::set_reminders(&reminders_);
        for (const char* v : {"NOTION_TOKEN", "NOTION_DB_ID", "TRELLO_API_KEY", "TRELLO_TOKEN", "TRELLO_LIST_ID"})
            qunsetenv(v);
        dernwick::ensure_data_dirs();
    }
    void TearDown() override {
        zuvo::platform::set_reminders(nullptr);
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }
    QByteArray task_bytes() const {
        QFile f(dernwick::TASKS_FILE());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write_tasks(const QByteArray& bytes) const {
        QFile f(dernwick::TASKS_FILE());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    FixedClock clock_;
    zuvo::platform::FakeReminderScheduler reminders_;
};

// The load set-up runs with a fake runner on which no OCR engine is installed.
class ModuleTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        qunsetenv("LOCALAPPDATA");
        qunsetenv("USERPROFILE");
        zuvo::platform::set_program_runner(&runner_);
        dernwick::load_setup();
    }
    void TearDown() override {
        zuvo::platform::set_program_runner(nullptr);
        TaskTest::TearDown();
    }
    zuvo::platform::FakeProgramRunner runner_;
    // Moves the clock on, so that every write has a later time stamp than the one before.
    void tick(double seconds = 1) { clock_.now += seconds; }
};

}  // namespace dernwick_test
