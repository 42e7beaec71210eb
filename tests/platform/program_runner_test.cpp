#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>

#include "zuvo/program_runner.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/temp_home.h"

using namespace zuvo::platform;

namespace {

RunOptions sh(const QString& script, int timeout_ms = 20000) {
    RunOptions o;
    o.program = QStringLiteral("sh");
    o.args = QStringList{QStringLiteral("-c"), script};
    o.timeout_ms = timeout_ms;
    return o;
}

// True while `pid` names a live (not zombie) process.
bool alive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s[close + 2] != 'Z';
}

bool gone_within(qint64 pid, int ms) {
    QElapsedTimer t;
    t.start();
    while (alive(pid)) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(10);
    }
    return true;
}

qint64 read_pid(const QString& file) {
    QFile f(file);
    for (int i = 0; i < 500 && !(f.exists() && f.size() > 0); ++i) QThread::msleep(10);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toLongLong();
}

}  // namespace

class ProgramRunnerTest : public zuvo::test::HomeTest {};

TEST_F(ProgramRunnerTest, StandardInputWorkingFolderAndEnvironment) {
    SystemProgramRunner r;
    RunOptions cat;
    cat.program = QStringLiteral("cat");
    cat.stdin_data = QByteArray("line one\n* * * * * job # mark\n");
    ProgramOutcome o = r.run(cat);
    EXPECT_TRUE(o.succeeded());
    EXPECT_EQ(o.out, *cat.stdin_data);

    // No input given: standard input is closed, so a reader ends at once.
    cat.stdin_data.reset();
    cat.timeout_ms = 20000;
    QElapsedTimer t;
    t.start();
    o = r.run(cat);
    EXPECT_TRUE(o.succeeded());
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_LT(t.elapsed(), 10000);

    QTemporaryDir dir;
    RunOptions pwd = sh(QStringLiteral("pwd; printf '%s|%s' \"$ZUVO_A\" \"$LC_ALL\" >&2; exit 3"));
    pwd.working_dir = dir.path();
    pwd.env = {{QStringLiteral("ZUVO_A"), QStringLiteral("a b ✓")}, {QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8")}};
    o = r.run(pwd);
    EXPECT_TRUE(o.started);
    EXPECT_EQ(o.exit_code, 3);
    EXPECT_EQ(QDir(QString::fromUtf8(o.out.trimmed())).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(QString::fromUtf8(o.err), QStringLiteral("a b ✓|en_US.UTF-8"));
    pwd.c_locale = true;
    EXPECT_EQ(QString::fromUtf8(r.run(pwd).err), QStringLiteral("a b ✓|C"));

    // The older form still runs in the C locale.
    o = r.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"$LC_ALL\"")}, 20000);
    EXPECT_EQ(o.out, "C");

    pwd.working_dir = dir.path() + QStringLiteral("/missing");
    EXPECT_FALSE(r.run(pwd).started);
    EXPECT_FALSE(r.run(sh(QStringLiteral("true"))).timed_out);
    RunOptions none;
    none.program = QStringLiteral("zuvo-no-such-program");
    EXPECT_FALSE(r.run(none).started);
}

TEST_F(ProgramRunnerTest, TimeOutEndsTheWholeProcessGroup) {
    SystemProgramRunner r;
    const QString pidfile = home().file(QStringLiteral("child.pid"));
    // The shell starts a child that would outlive it, then waits.
    RunOptions o = sh(QStringLiteral("sleep 60 & echo $! > '%1'; echo started; wait").arg(pidfile), 700);
    QElapsedTimer t;
    t.start();
    const ProgramOutcome out = r.run(o);
    EXPECT_TRUE(out.started);
    EXPECT_TRUE(out.timed_out);
    EXPECT_FALSE(out.succeeded());
    EXPECT_LT(t.elapsed(), 15000);
    const qint64 child = read_pid(pidfile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(gone_within(child, 10000)) << "the script's child outlived the time-out";

    // A limit of zero times out at once.
    t.restart();
    EXPECT_TRUE(r.run(sh(QStringLiteral("sleep 30"), 0)).timed_out);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(ProgramRunnerTest, NormalExitLeavesChildrenAlone) {
    SystemProgramRunner r;
    const QString pidfile = home().file(QStringLiteral("child.pid"));
    const ProgramOutcome out =
        r.run(sh(QStringLiteral("sleep 30 >/dev/null 2>&1 & echo $! > '%1'").arg(pidfile)));
    EXPECT_TRUE(out.succeeded());
    const qint64 child = read_pid(pidfile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(alive(child));
    ::kill(pid_t(child), SIGKILL);
    EXPECT_TRUE(gone_within(child, 10000));
}

TEST(ProgramRunnerFake, RecordsEveryOptionAndScripts) {
    FakeProgramRunner fake;
    fake.script(QStringLiteral("crontab"), {QStringLiteral("-l")}, program_ok("0 3 * * * old\n"));
    fake.install(QStringLiteral("python3"));
    RunOptions o;
    o.program = QStringLiteral("crontab");
    o.args = QStringList{QStringLiteral("-")};
    o.stdin_data = QByteArray("0 4 * * * new\n");
    o.working_dir = QStringLiteral("/tmp/w");
    o.env = {{QStringLiteral("K"), QStringLiteral("v")}};
    o.timeout_ms = -1;
    EXPECT_TRUE(fake.run(o).succeeded());
    EXPECT_EQ(fake.run(QStringLiteral("crontab"), {QStringLiteral("-l")}, 5000).out, "0 3 * * * old\n");
    o.program = QStringLiteral("missing");
    EXPECT_FALSE(fake.run(o).started);

    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].program, QStringLiteral("crontab"));
    EXPECT_EQ(calls[0].stdin_data.value_or(QByteArray()), "0 4 * * * new\n");
    EXPECT_EQ(calls[0].working_dir, QStringLiteral("/tmp/w"));
    EXPECT_EQ(calls[0].timeout_ms, -1);
    ASSERT_EQ(calls[0].env.size(), 1u);
    EXPECT_EQ(calls[0].env[0].second, QStringLiteral("v"));
    EXPECT_FALSE(calls[0].c_locale);
    EXPECT_FALSE(calls[1].stdin_data.has_value());
    EXPECT_TRUE(calls[1].c_locale);
    EXPECT_EQ(calls[1].timeout_ms, 5000);

    // The process-wide runner can be swapped for the fake.
    set_program_runner(&fake);
    EXPECT_EQ(&program_runner(), &fake);
    set_program_runner(nullptr);
    EXPECT_NE(&program_runner(), &fake);
}
