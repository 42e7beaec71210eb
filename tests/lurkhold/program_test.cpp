// The lurkhold program as real processes: one daemon per user session.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

#include "zuvo/named_lock.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/wait.h"

namespace {

namespace pf = zuvo::platform;

// Whether process `pid` holds an flock (read from /proc/locks, so probing never takes it).
bool holds_flock(qint64 pid) {
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() > 4 && cols[1] == "FLOCK" && cols[4] == QByteArray::number(pid)) return true;
    }
    return false;
}

void end(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

TEST(Program, ASecondDaemonExitsQuietlyAndTheLockGoesWithTheFirst) {
    QTemporaryDir home, tmp, runtime;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    // Every service host points at a closed port here; the daemon makes no request before sign-in.
    QProcessEnvironment env = zuvo::test::fake_services_env(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("127.0.0.1:9"));
    env.insert("HOME", home.path());
    env.insert("TMPDIR", tmp.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("GEMINI_API_KEY", "daemon-key-QQ42");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(ZUVO_LURKHOLD_BIN), QStringList());
    ASSERT_TRUE(first.waitForStarted(20000));
    const bool locked = zuvo::test::wait_until(
        [&] { return holds_flock(first.processId()) || first.state() == QProcess::NotRunning; }, 90000);
    const bool first_running = first.state() == QProcess::Running;

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(ZUVO_LURKHOLD_BIN), QStringList());
    const bool second_ended = second.waitForFinished(90000);
    const QString second_out = QString::fromUtf8(second.readAll());
    const bool first_still = first.state() == QProcess::Running;

    end(first);
    const QString first_out = QString::fromUtf8(first.readAll());
    ASSERT_TRUE(locked && first_running) << "the first daemon did not take the lock; console:\n" << first_out.toStdString();
    ASSERT_TRUE(second_ended) << "a second daemon kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second_out.contains("[ZUVO]")) << "ovix's start-up runs before the check:\n" << second_out.toStdString();
    EXPECT_TRUE(first_still) << "the first daemon went away; console:\n" << first_out.toStdString();
    if (qEnvironmentVariableIsSet("ZUVO_TEST_VERBOSE")) std::cout << first_out.toStdString() << "\n---\n" << second_out.toStdString();
    EXPECT_TRUE(QFile::exists(runtime.path() + "/KESMAR_v3_SingleInstance.lock"));

    // The first has ended: the lock is free again.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    pf::SystemNamedLocks locks;
    EXPECT_EQ(locks.acquire(QStringLiteral("KESMAR_v3_SingleInstance")).state, pf::LockState::Taken);
    locks.release(QStringLiteral("KESMAR_v3_SingleInstance"));
}

}  // namespace
