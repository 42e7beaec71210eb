// The real plugin through the main module's loader, and the quenlo program.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixture.h"
#include "startup/modules.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/thread_wakes.h"
#include "zuvo_test/wait.h"

namespace {

class QuenloPluginLoad : public zuvo::test::HomeTest {
protected:
    std::unique_ptr<ovix::Modules> load() {
        // A modules folder holding only the real quick-features plugin.
        QFile::link(QStringLiteral(QUENLO_PLUGIN_FILE), dir_.filePath("quenlo.so"));
        ovix::LoadOptions o;
        o.modules_dir = dir_.path();
        o.program_dir = dir_.path();
        o.run_load_steps = false;
        zuvo::test::LogCapture log;
        auto m = ovix::Modules::load(o);
        lines = log.lines();
        return m;
    }
    QTemporaryDir dir_;
    QStringList lines;
};

TEST_F(QuenloPluginLoad, LoadsAndAnswers) {
    auto m = load();
    ASSERT_TRUE(m->HAS_QUICK()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("[ZUVO] Quick Features loaded ✅"));
    ASSERT_NE(m->quenlo(), nullptr);
    EXPECT_EQ(m->quenlo()->handle_quick("uppercase: hello"), std::optional<QString>("HELLO"));
    EXPECT_EQ(m->quenlo()->handle_quick("what is the capital of France"), std::nullopt);
    EXPECT_TRUE(QFileInfo(home().file(".vodo_zedi")).isDir());
}

// A second load replaces the handler: the first one goes, and its threads, asleep on the system
// clock (the alarm poll, a 25-minute timer), end at once instead of holding the load.
TEST_F(QuenloPluginLoad, AReloadEndsTheReplacedHandlerWithoutWaitingForItsSleepingThreads) {
    auto m = load();
    ASSERT_TRUE(m->HAS_QUICK()) << lines.join('\n').toStdString();
    quenlo::Module* api = m->quenlo();
    api->start_background({});
    ASSERT_EQ(api->handle_quick("pomodoro start"), std::optional<QString>("🍅 Pomodoro start: 25 min focus. Khatam hone par bataungi."));
    auto sleepers = [] {
        return zuvo::test::threads_named("Quick-Alarms").size() + zuvo::test::threads_named("Quick-Pomodoro").size();
    };
    ASSERT_TRUE(zuvo::test::wait_until([&] { return sleepers() == 2; }));
    EXPECT_TRUE(quenlo::test::ends_within([api] { api->start(); }, 30000));
    // Joined, but a thread's entry in the task list goes a moment after the join returns.
    EXPECT_TRUE(zuvo::test::wait_until([&] { return sleepers() == 0; })) << "the replaced handler's threads have ended";
    EXPECT_EQ(api->handle_quick("uppercase: hi"), std::optional<QString>("HI")) << "the new handler answers";
}

TEST_F(QuenloPluginLoad, UnmakeableDataFolderLeavesItOff) {
    home().write(".vodo_zedi", "a file in the way");
    auto m = load();
    EXPECT_FALSE(m->HAS_QUICK());
    EXPECT_EQ(m->quenlo(), nullptr);
    bool said = false;
    for (const QString& l : lines) said = said || l.startsWith("[ZUVO] Quick Features not available: cannot create the data folder");
    EXPECT_TRUE(said) << lines.join('\n').toStdString();
}

// The program as a user runs it, in a fresh HOME.
QString run_quenlo(const QString& home, const QStringList& args, int* code) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENLO_BIN), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(QuenloProgram, AnswersItsArguments) {
    QTemporaryDir home;
    int code = -1;
    const QString help = run_quenlo(home.path(), {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(help.startsWith("⚡ ZUVO Quick Features (naye):\n")) << help.toStdString();
    EXPECT_EQ(help.count('\n'), 9);

    QProcess sum;
    sum.start("sha256sum", QStringList());
    sum.write("abc");
    sum.closeWriteChannel();
    ASSERT_TRUE(sum.waitForFinished(10000));
    const QString digest = QString::fromLatin1(sum.readAllStandardOutput()).section(' ', 0, 0);
    EXPECT_EQ(run_quenlo(home.path(), {"sha256:", "abc"}, &code), QString::fromUtf8("#️⃣ sha256: ") + digest + "\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run_quenlo(home.path(), {"base64", "encode", "hello"}, &code), "🔒 aGVsbG8=\n");
    EXPECT_EQ(run_quenlo(home.path(), {"alarm", "7:30", "am", "uthna"}, &code), "⏰ Alarm set: 07:30 — uthna\n");
    EXPECT_EQ(code, 0);
    QFile f(home.filePath(".vodo_zedi/alarms.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              "[\n  {\n    \"h\": 7,\n    \"m\": 30,\n    \"what\": \"uthna\",\n    \"daily\": false,\n    \"last\": \"\"\n  }\n]");
    EXPECT_EQ(run_quenlo(home.path(), {"uppercase", "hello"}, &code), "(no match)\n");
    EXPECT_EQ(code, 0);
}

}  // namespace
