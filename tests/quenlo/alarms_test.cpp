// Alarms, the alarm pass and its thread, pomodoro timers and the stopwatch.
#include <QDirIterator>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "fixture.h"
#include "zuvo_test/wait.h"

namespace quenlo::test {
namespace {

class QuenloAlarms : public QuickTest {
protected:
    void at(int y, int mo, int d, int h, int mi, int s = 5) { clock.set(local_epoch(y, mo, d, h, mi, s)); }
};

int threads_named(const QString& name) {
    int n = 0;
    QDirIterator it("/proc/self/task", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile comm(it.next() + "/comm");
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name) ++n;
    }
    return n;
}

TEST_F(QuenloAlarms, AddStoresTheRecordAndReplies) {
    EXPECT_EQ(ask("alarm 7:30 am uthna"), "⏰ Alarm set: 07:30 — uthna");
    EXPECT_EQ(doc("alarms"),
              "[\n  {\n    \"h\": 7,\n    \"m\": 30,\n    \"what\": \"uthna\",\n    \"daily\": false,\n    \"last\": \"\"\n  }\n]");
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"alarm 7 pm", "⏰ Alarm set: 19:00 — Alarm"},
        {"alarm 12 am", "⏰ Alarm set: 00:00 — Alarm"},
        {"alarm 12 pm", "⏰ Alarm set: 12:00 — Alarm"},
        {"alarm 15 pm", "⏰ Alarm set: 15:00 — Alarm"},
        {"alarm shaam 6 baje gym", "⏰ Alarm set: 18:00 — gym"},
        {"alarm shaam 12 baje", "⏰ Alarm set: 12:00 — Alarm"},
        {"alarm subah 7 baje", "⏰ Alarm set: 07:00 — Alarm"},
        {"alarm 8 baje night walk", "⏰ Alarm set: 20:00 — night walk"},
        {"alarm roz 9 baje medicine", "⏰ Alarm set: 09:00 — medicine (roz)"},
        {"alarm 6 am roz", "⏰ Alarm set: 06:00 — roz (roz)"},
        {"alarm 5:05 am Chai Banao.", "⏰ Alarm set: 05:05 — Chai Banao"},
        {"7 baje ka alarm laga do", "⏰ Alarm set: 07:00 — Alarm"},
        {"raat 10 baje alarm", "⏰ Alarm set: 22:00 — Alarm"},
        {"alarm ७:३० am uthna", "⏰ Alarm set: 07:30 — uthna"},
        {"alarm 25", "Time galat hai. Aise bolo: alarm 7:30 am."},
        {"alarm 7:75", "Time galat hai. Aise bolo: alarm 7:30 am."},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ask(QString::fromUtf8(text)), QString::fromUtf8(want)) << text;
    const zuvo::Json stored = json("alarms");
    EXPECT_EQ(stored.size(), 15u) << "invalid times store nothing";
    EXPECT_EQ(stored[9]["daily"], true);
    EXPECT_EQ(stored[9]["what"], "medicine");
}

TEST_F(QuenloAlarms, ListAndClear) {
    EXPECT_EQ(ask("alarms dikhao"), "Koi alarm set nahi hai.");
    ask("alarm 7:30 am uthna");
    ask("alarm roz 9 baje medicine");
    ask("alarm 10 pm so jao");
    EXPECT_EQ(ask("my alarms"), "⏰ Alarms:\n1. 07:30 — uthna\n2. 09:00 — medicine (roz)\n3. 22:00 — so jao");
    EXPECT_EQ(ask("delete alarm 2"), "🗑️ Alarm hata diya: 09:00");
    EXPECT_EQ(ask("delete alarm 0"), "Itna bada alarm number nahi hai.");
    EXPECT_EQ(ask("remove alarm 3"), "Itna bada alarm number nahi hai.");
    EXPECT_EQ(ask("alarms list"), "⏰ Alarms:\n1. 07:30 — uthna\n2. 22:00 — so jao");
    EXPECT_EQ(ask("alarm band"), "🗑️ Saare alarms clear.");
    EXPECT_EQ(doc("alarms"), "[]");
    EXPECT_EQ(ask("clear all alarms"), "🗑️ Saare alarms clear.");
}

TEST_F(QuenloAlarms, PassRingsDueAlarmsOnce) {
    at(2026, 3, 10, 7, 30);
    put("alarms", R"([{"h": 7, "m": 30, "what": "uthna", "daily": false, "last": ""},
                      {"h": 7, "m": 30, "what": "gym", "daily": true, "last": ""},
                      {"h": 7, "m": 29, "what": "missed", "daily": false, "last": ""},
                      {"h": 8, "m": 0, "what": "later", "daily": false}])");
    Pushed pushed;
    q->handle_quick("uptime", pushed.callback());
    q->alarm_pass();
    EXPECT_EQ(pushed.texts(), QStringList({"⏰ Alarm! uthna (07:30)", "⏰ Alarm! gym (07:30)"})) << "in list order";
    EXPECT_EQ(doc("alarms"),
              "[\n  {\n    \"h\": 7,\n    \"m\": 30,\n    \"what\": \"gym\",\n    \"daily\": true,\n    \"last\": \"2026-03-10\"\n  },\n"
              "  {\n    \"h\": 7,\n    \"m\": 29,\n    \"what\": \"missed\",\n    \"daily\": false,\n    \"last\": \"\"\n  },\n"
              "  {\n    \"h\": 8,\n    \"m\": 0,\n    \"what\": \"later\",\n    \"daily\": false\n  }\n]");
    const QByteArray after = doc("alarms");
    clock.advance(20);
    q->alarm_pass();
    EXPECT_EQ(pushed.texts().size(), 2) << "a second pass in the same minute rings nothing";
    EXPECT_EQ(doc("alarms"), after) << "and writes nothing";

    at(2026, 3, 11, 7, 29);
    q->alarm_pass();
    EXPECT_EQ(pushed.texts().last(), "⏰ Alarm! missed (07:29)") << "a missed minute rings the next day";
    at(2026, 3, 11, 7, 30);
    q->alarm_pass();
    EXPECT_EQ(pushed.texts().last(), "⏰ Alarm! gym (07:30)") << "a daily alarm rings again the next day";
    EXPECT_EQ(pushed.texts().size(), 4);
}

TEST_F(QuenloAlarms, MalformedRecordIsKeptAndTheOthersStillRecorded) {
    at(2026, 3, 10, 7, 30);
    put("alarms", R"([{"h": 7, "m": 30, "what": "a", "daily": false, "last": ""},
                      {"h": 7, "what": "no minute"},
                      "junk",
                      {"h": 7, "m": 30, "daily": true, "last": ""},
                      {"h": 7, "m": 30, "what": "b", "daily": true, "last": ""}])");
    Pushed pushed;
    q->handle_quick("uptime", pushed.callback());
    zuvo::test::LogCapture log;
    q->alarm_pass();
    EXPECT_EQ(pushed.texts(), QStringList({"⏰ Alarm! a (07:30)", "⏰ Alarm! b (07:30)"}));
    const zuvo::Json left = json("alarms");
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0], zuvo::Json::parse(R"({"h": 7, "what": "no minute"})"));
    EXPECT_EQ(left[1], "junk");
    EXPECT_FALSE(left[2].contains("what"));
    EXPECT_EQ(left[3]["last"], "2026-03-10");
    EXPECT_TRUE(log.lines().contains("[QUICK] alarm loop: 'm'")) << log.lines().join('\n').toStdString();
    const int logged = log.lines().size();
    q->alarm_pass();
    EXPECT_EQ(pushed.texts().size(), 2) << "nothing rings twice";
    EXPECT_EQ(log.lines().size(), logged) << "the same fault is not told on every pass";
}

TEST_F(QuenloAlarms, FailedSaveDoesNotRingAgain) {
    at(2026, 3, 10, 7, 30);
    put("alarms", R"([{"h": 7, "m": 30, "what": "uthna", "daily": false, "last": ""}])");
    const QByteArray before = doc("alarms");
    Pushed pushed;
    q->handle_quick("uptime", pushed.callback());
    // Writes past a few bytes fail, for root too.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    zuvo::test::LogCapture log;
    q->alarm_pass();
    q->alarm_pass();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(pushed.texts(), QStringList({"⏰ Alarm! uthna (07:30)"}));
    EXPECT_EQ(doc("alarms"), before) << "the old content stays whole";
    bool told = false;
    for (const QString& l : log.lines()) told = told || l.startsWith("[QUICK] save alarms: ");
    EXPECT_TRUE(told);
    q->alarm_pass();
    EXPECT_EQ(doc("alarms"), "[]") << "the next pass records it without ringing";
    EXPECT_EQ(pushed.texts().size(), 1);
}

TEST_F(QuenloAlarms, ThreadStartsOnceAndUsesTheNewestCallback) {
    at(2026, 3, 10, 7, 29, 50);
    Pushed first, second;
    q->start_background(first.callback());
    ASSERT_TRUE(clock.wait_sleeps(1)) << "the first pass runs at once";
    q->start_background(second.callback());
    EXPECT_EQ(threads_named("Quick-Alarms"), 1);
    ask("alarm 7:30 am uthna");
    clock.advance(20);
    ASSERT_TRUE(second.wait(1));
    EXPECT_EQ(second.texts(), QStringList({"⏰ Alarm! uthna (07:30)"}));
    EXPECT_TRUE(first.texts().isEmpty());
    ASSERT_TRUE(clock.wait_sleeps(2));
    EXPECT_EQ(doc("alarms"), "[]");
}

TEST_F(QuenloAlarms, NotifyKeepsTheLastGivenCallbackAndSurvivesItsErrors) {
    zuvo::test::LogCapture log;
    q->_push("alone");
    EXPECT_EQ(log.lines(), QStringList({"[QUICK] alone"}));
    Pushed first;
    q->handle_quick("uptime", first.callback());
    q->handle_quick("uptime");
    q->_push("x");
    EXPECT_EQ(first.texts(), QStringList({"x"}));
    q->handle_quick("uptime", [](const QString&) { throw std::runtime_error("window gone"); });
    q->_push("y");
    EXPECT_TRUE(log.lines().contains("[QUICK] notify: window gone"));
}

TEST_F(QuenloAlarms, PomodoroFiresAfterItsTimeUnlessStopped) {
    Pushed pushed;
    EXPECT_EQ(q->handle_quick("pomodoro start", pushed.callback()),
              Opt("🍅 Pomodoro start: 25 min focus. Khatam hone par bataungi."));
    ASSERT_TRUE(clock.wait_sleeps(1));
    clock.advance(1499);
    clock.advance(1);
    ASSERT_TRUE(pushed.wait(1));
    EXPECT_EQ(pushed.texts(), QStringList({"🍅 Pomodoro khatam — 5 min ka break lo!"}));
    EXPECT_EQ(ask("pomodoro stop"), "🛑 0 pomodoro band kiya.") << "a fired timer is not pending";

    ask("pomodoro");
    ask("pomodoro");
    ASSERT_TRUE(clock.wait_sleeps(3));
    EXPECT_EQ(ask("pomodoro band"), "🛑 2 pomodoro band kiya.");
    EXPECT_EQ(ask("pomodoro cancel"), "🛑 0 pomodoro band kiya.");
    clock.advance(1500);
    q.reset();  // waits for the timer threads
    EXPECT_EQ(pushed.texts().size(), 1) << "stopped timers never fire";
}

// On the system clock the shutdown ends the alarm thread's and a timer's sleeps: a Quick that
// goes (a reload, the program's exit) waits neither its poll nor the timer's 25 minutes.
TEST_F(QuenloAlarms, OnTheSystemClockAQuickEndsWithoutWaitingForItsSleepingThreads) {
    zuvo::set_clock(nullptr);
    make([](Options& o) { o.timing.alarm_poll_s = 3600; });
    Pushed pushed;
    q->start_background(pushed.callback());
    ask("pomodoro start");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return threads_named("Quick-Alarms") == 1 && threads_named("Quick-Pomodoro") == 1; }));
    EXPECT_TRUE(ends_within([held = std::shared_ptr<Quick>(std::move(q))]() mutable { held.reset(); }, 30000));
    EXPECT_TRUE(pushed.texts().isEmpty()) << "the stopped timer stays silent";
}

TEST_F(QuenloAlarms, Stopwatch) {
    EXPECT_EQ(ask("stopwatch lap"), "Stopwatch chal hi nahi raha. Bolo: stopwatch start.");
    EXPECT_EQ(ask("stopwatch start"), "⏱️ Stopwatch start!");
    clock.advance(12.34);
    EXPECT_EQ(ask("stopwatch lap"), "⏱️ Lap 1: 12.3s");
    clock.advance(2);
    EXPECT_EQ(ask("lap the stopwatch"), "⏱️ Lap 2: 14.3s") << "laps count from the start";
    EXPECT_EQ(ask("Start Stopwatch"), "⏱️ Stopwatch start!");
    clock.advance(5);
    EXPECT_EQ(ask("stop watch lap"), "⏱️ Lap 1: 5.0s") << "a new start discards the laps";
    clock.advance(3700.06);
    EXPECT_EQ(ask("stopwatch band"), "⏱️ Stopped: 1h 1m 45s (3705.1s)");
    EXPECT_EQ(ask("stop stopwatch"), "Stopwatch chal hi nahi raha. Bolo: stopwatch start.");
}

}  // namespace
}  // namespace quenlo::test
