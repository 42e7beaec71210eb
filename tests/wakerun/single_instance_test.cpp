#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "wakerun/wakerun.h"
#include "zuvo/user_data.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

// The name the guard listens on and the data folder it is keyed on; tests get their own so a
// running assistant is untouched.
class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<zuvo::test::TempHome>();
        tmp_ = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", tmp_->path().toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("TMPDIR");
        home_.reset();
    }
    std::unique_ptr<zuvo::test::TempHome> home_;
    std::unique_ptr<QTemporaryDir> tmp_;
};

// A socket file at `path` bound by this process and never accepted from; listening when
// `backlog` >= 0.
int bound_socket(const QString& path, int backlog = -1) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof(addr.sun_path) - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) ADD_FAILURE() << "bind " << path.toStdString();
    if (backlog >= 0 && ::listen(fd, backlog) != 0) ADD_FAILURE() << "listen";
    return fd;
}

// A process holding or asking for the guard, with its own temporary folder and, unless given,
// this test's home.
struct Child {
    QProcess p;
    explicit Child(const QString& tmp, int ms = 5000, const QString& data_home = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp);
        env.insert("HOME", QDir::homePath());
        if (!data_home.isEmpty()) env.insert("XDG_DATA_HOME", data_home);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GUARD_CHILD), {QString::number(ms)});
        p.waitForStarted(5000);
    }
    QString out;
    QStringList lines() {
        out += QString::fromUtf8(p.readAllStandardOutput());
        return out.split('\n', Qt::SkipEmptyParts);
    }
    ~Child() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(3000);
        }
    }
};

TEST_F(Guard, FirstStartListensUnderTheUsersNameWithoutShowing) {
    EXPECT_TRUE(wakerun::single_instance_name().startsWith("ZUVO_DIMOX_SINGLE_INSTANCE_V1_"));
    EXPECT_EQ(wakerun::single_instance_name(), "ZUVO_DIMOX_SINGLE_INSTANCE_V1_" + QString::number(getuid()));
    auto g = wakerun::make_single_instance();
    EXPECT_EQ(g->server(), nullptr);
    QSignalSpy shows(g.get(), &wakerun::LocalSingleInstance::sig_show);
    EXPECT_TRUE(g->acquire());
    ASSERT_TRUE(g->server());
    EXPECT_TRUE(g->server()->isListening());
    // In the user's data folder, not the temporary one; the lock beside it says where.
    EXPECT_EQ(wakerun::single_instance_path(), zuvo::user_data_dir() + "/ZUVO_DIMOX_SINGLE_INSTANCE_V1");
    EXPECT_EQ(g->server()->serverName(), wakerun::single_instance_path());
    EXPECT_EQ(g->server()->socketOptions(), QLocalServer::UserAccessOption);
    QFile lock(wakerun::single_instance_lock());
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(lock.readAll().trimmed(), g->server()->fullServerName().toUtf8());
    zuvo::test::wait_until([] { return false; }, 100);
    EXPECT_EQ(shows.count(), 0);
}

TEST_F(Guard, SecondProcessIsRefusedWithinItsWaitsAndTheFirstShowsOnce) {
    Child first(tmp_->path());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return first.lines().contains("acquired"); }, 10000));
    QElapsedTimer t;
    t.start();
    Child second(tmp_->path());
    ASSERT_TRUE(second.p.waitForFinished(5000));
    EXPECT_EQ(second.lines(), QStringList{"refused"});
    EXPECT_EQ(second.p.exitCode(), 0);
    EXPECT_LT(t.elapsed(), 800 + 1500);  // 800 ms of waits at most, plus the child's own start
    ASSERT_TRUE(zuvo::test::wait_until([&] { return first.lines().contains("show"); }, 3000));
    zuvo::test::wait_until([] { return false; }, 400);
    EXPECT_EQ(first.lines().count("show"), 1);
}

TEST_F(Guard, AcquireOfALaterStartInOneProcessAlsoAnswersFalse) {
    auto first = wakerun::make_single_instance();
    ASSERT_TRUE(first->acquire());
    QSignalSpy shows(first.get(), &wakerun::LocalSingleInstance::sig_show);
    // Two later starts close together: one emission per connection.
    EXPECT_FALSE(wakerun::make_single_instance()->acquire());
    EXPECT_FALSE(wakerun::make_single_instance()->acquire());
    EXPECT_TRUE(zuvo::test::wait_until([&] { return shows.count() >= 2; }, 3000));
    zuvo::test::wait_until([] { return false; }, 300);
    EXPECT_EQ(shows.count(), 2);
}

TEST_F(Guard, ASilentClientStillShowsOnceAfterTheReadWait) {
    auto g = wakerun::make_single_instance();
    ASSERT_TRUE(g->acquire());
    QSignalSpy shows(g.get(), &wakerun::LocalSingleInstance::sig_show);
    QLocalSocket silent;
    silent.connectToServer(wakerun::single_instance_path());
    ASSERT_TRUE(silent.waitForConnected(1000));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return shows.count() == 1; }, 2000));
    EXPECT_GE(t.elapsed(), 150);
    zuvo::test::wait_until([] { return false; }, 300);
    EXPECT_EQ(shows.count(), 1);
}

TEST_F(Guard, AStaleNameLeftByACrashedInstanceIsRemoved) {
    // A socket file nobody listens on, as a killed instance leaves it (its lock went with it).
    QDir().mkpath(zuvo::user_data_dir());
    const QString path = wakerun::single_instance_path();
    ::close(bound_socket(path));
    ASSERT_TRUE(QFile::exists(path));
    auto g = wakerun::make_single_instance();
    EXPECT_TRUE(g->acquire());
    ASSERT_TRUE(g->server());
    EXPECT_TRUE(g->server()->isListening());
    EXPECT_FALSE(wakerun::make_single_instance()->acquire());
}

// An instance too busy to take connections (its queue full) is still running: its name stays and
// no second instance starts.
TEST_F(Guard, ABusyInstanceWhoseQueueIsFullIsNotTakenForADeadOne) {
    // The running instance holds the data folder's lock and listens, but never accepts.
    QDir().mkpath(zuvo::user_data_dir());
    const int held = ::open(QFile::encodeName(wakerun::single_instance_lock()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const QString path = wakerun::single_instance_path();
    const int fd = bound_socket(path, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof(addr.sun_path) - 1);
    // Fill its queue: it never accepts.
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(c);
        if (::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) break;
    }
    ASSERT_EQ(errno, EAGAIN) << "the queue never filled";

    auto g = wakerun::make_single_instance();
    EXPECT_FALSE(g->acquire());
    EXPECT_EQ(g->server(), nullptr);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << "the running instance's name was removed";
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    for (int c : waiting) ::close(c);
    ::close(fd);
    ::close(held);
}

// Two logins of one user with temporary folders of their own (a private /tmp, an ssh session
// beside the desktop) share one data folder, so the second forwards to the first.
TEST_F(Guard, ASecondStartWithAnotherTemporaryFolderForwardsToTheFirst) {
    Child first(tmp_->path());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return first.lines().contains("acquired"); }, 10000));
    QTemporaryDir other_tmp;
    Child second(other_tmp.path());
    ASSERT_TRUE(second.p.waitForFinished(5000));
    EXPECT_EQ(second.lines(), QStringList{"refused"});
    ASSERT_TRUE(zuvo::test::wait_until([&] { return first.lines().contains("show"); }, 3000));
    // In this process too, with a third temporary folder.
    QTemporaryDir third_tmp;
    qputenv("TMPDIR", third_tmp.path().toLocal8Bit());
    EXPECT_FALSE(wakerun::make_single_instance()->acquire());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return first.lines().count("show") == 2; }, 3000));
}

// Another data folder is another user's data as far as the guard goes: both run.
TEST_F(Guard, AStartOverAnotherDataFolderRunsBesideTheFirst) {
    Child first(tmp_->path());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return first.lines().contains("acquired"); }, 10000));
    QTemporaryDir other_data;
    Child second(tmp_->path(), 200, other_data.path());
    ASSERT_TRUE(second.p.waitForFinished(5000));
    EXPECT_EQ(second.lines(), QStringList{"acquired"});
    EXPECT_FALSE(first.lines().contains("show"));
}

TEST_F(Guard, AfterTheFirstProcessEndsANewStartRuns) {
    {
        Child first(tmp_->path(), 200);
        ASSERT_TRUE(first.p.waitForFinished(5000));
        EXPECT_TRUE(first.lines().contains("acquired"));
    }
    auto g = wakerun::make_single_instance();
    EXPECT_TRUE(g->acquire());
}

}  // namespace
