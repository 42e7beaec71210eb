#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zuvo/named_lock.h"
#include "zuvo_test/fake_named_lock.h"

namespace {

namespace pf = zuvo::platform;
using pf::LockState;

// XDG_RUNTIME_DIR pointed at a private folder for the test.
struct Runtime {
    QTemporaryDir dir;
    QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    Runtime() {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    }
    ~Runtime() { qputenv("XDG_RUNTIME_DIR", old); }
};

TEST(NamedLock, OneHolderPerNameUntilReleasedOrEnded) {
    Runtime rt;
    pf::SystemNamedLocks a, b;
    EXPECT_EQ(a.acquire("Zuvo_Test-1").state, LockState::Taken);
    EXPECT_EQ(a.acquire("Zuvo_Test-1").state, LockState::Taken) << "a holder asking again keeps it";
    EXPECT_EQ(b.acquire("Zuvo_Test-1").state, LockState::HeldElsewhere);
    EXPECT_EQ(b.acquire("Zuvo_Test-2").state, LockState::Taken) << "names are independent";
    const QFileInfo f(rt.dir.path() + "/Zuvo_Test-1.lock");
    ASSERT_TRUE(f.exists());
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "the lock file is the user's alone";

    // Another process sees it held; once this one lets go, that process takes it.
    auto child_state = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            pf::SystemNamedLocks c;
            _exit(int(c.acquire("Zuvo_Test-1").state));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return LockState(WEXITSTATUS(status));
    };
    EXPECT_EQ(child_state(), LockState::HeldElsewhere);
    a.release("Zuvo_Test-1");
    a.release("Zuvo_Test-1");  // nothing held: nothing happens
    EXPECT_EQ(child_state(), LockState::Taken);
    EXPECT_EQ(b.acquire("Zuvo_Test-1").state, LockState::Taken);
}

TEST(NamedLock, NamesThatWouldBePathsAndForeignFilesAreRefused) {
    Runtime rt;
    pf::SystemNamedLocks locks;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a b", "x\n"}) {
        SCOPED_TRACE(bad);
        const auto o = locks.acquire(QString::fromUtf8(bad));
        EXPECT_EQ(o.state, LockState::Failed);
        EXPECT_FALSE(o.error.isEmpty());
    }
    // A link planted under the name is not followed.
    QTemporaryDir elsewhere;
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path() + "/target").constData(),
                        QFile::encodeName(rt.dir.path() + "/planted.lock").constData()), 0);
    EXPECT_EQ(locks.acquire("planted").state, LockState::Failed);
    EXPECT_FALSE(QFile::exists(elsewhere.path() + "/target"));
}

TEST(NamedLock, TheFakeHoldsFailsAndLogs) {
    pf::FakeNamedLocks f;
    pf::set_named_locks(&f);
    EXPECT_EQ(pf::named_locks().acquire("A").state, LockState::Taken);
    f.hold_elsewhere("B");
    EXPECT_EQ(pf::named_locks().acquire("B").state, LockState::HeldElsewhere);
    f.fail("C", "denied");
    const auto c = pf::named_locks().acquire("C");
    EXPECT_EQ(c.state, LockState::Failed);
    EXPECT_EQ(c.error, "denied");
    pf::named_locks().release("A");
    EXPECT_FALSE(f.holds("A"));
    EXPECT_EQ(f.calls(), (std::vector<QString>{"acquire A", "acquire B", "acquire C", "release A"}));
    pf::set_named_locks(nullptr);
}

}  // namespace
