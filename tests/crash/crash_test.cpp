// Each store is written in a loop by a child process that is killed with SIGKILL at a random
// moment, again and again. After every kill the file must parse and hold exactly the last write
// the child reported or the one it was making, never a mix.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crash_content.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo_test/temp_home.h"

using zuvo::Json;

namespace {

constexpr int ROUNDS = 200;

struct Result {
    int kills = 0;
    int checked = 0;     // files that parsed and matched a whole write
    long writes = 0;     // the write the file holds at the end
    int unreported = 0;  // kills that came after a rename and before the child reported it
    int temp_left = 0;   // temporary files the killed writes left beside the store
};

// Reads what the child sent until `until` is found (or the pipe ends, or 30 s pass).
void read_child(int fd, QByteArray& out, const char* until) {
    for (int waited = 0; waited < 30000 && (!until || !out.contains(until));) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (r == 0) {
            waited += 100;
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return;
        out.append(buf, int(n));
    }
}

// The last "done N" the child sent, or `floor` when it sent none.
long last_done(const QByteArray& out, long floor) {
    static const QRegularExpression re(QStringLiteral("^done (\\d+)$"), QRegularExpression::MultilineOption);
    long n = floor;
    auto it = re.globalMatch(QString::fromUtf8(out));
    while (it.hasNext()) n = std::max(n, it.next().captured(1).toLong());
    return n;
}

// A kill leaves the page cache as it was, so a home in memory shows the same as one on disk,
// without waiting for the disk's flushes on every write.
class MemoryBackedTemp {
public:
    MemoryBackedTemp() : was_(qgetenv("TMPDIR")) {
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) qputenv("TMPDIR", "/dev/shm");
    }
    ~MemoryBackedTemp() {
        if (was_.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", was_);
    }

private:
    QByteArray was_;
};

Result kill_loop(const QString& store) {
    const MemoryBackedTemp in_memory;
    zuvo::test::TempHome home;
    const QStringList files = crash::store_files(store, home.path());
    crash::prepare(store, home.path());
    Result r;
    long cur = 0;         // the write the store holds whole
    double write_us = 0;  // how long one write took when last seen
    for (int i = 0; i < ROUNDS; ++i) {
        SCOPED_TRACE(store.toStdString() + " round " + std::to_string(i));
        int fds[2];
        if (::pipe(fds) != 0) {
            ADD_FAILURE() << "pipe";
            return r;
        }
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            crash::write_forever(store, fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        // Killed at a random moment once the child is under way: anywhere in the next few
        // writes, however long the store takes for one.
        QByteArray out;
        read_child(fds[0], out, "done ");
        EXPECT_TRUE(out.contains("done ")) << "the child never finished a write";
        const long first = last_done(out, cur);
        QElapsedTimer since;
        since.start();
        QThread::usleep(QRandomGenerator::global()->bounded(200, std::clamp(int(2.5 * write_us), 8000, 200000)));
        ::kill(pid, SIGKILL);
        const double killed_after_us = double(since.nsecsElapsed()) / 1000.0;
        int status = 0;
        ::waitpid(pid, &status, 0);
        read_child(fds[0], out, nullptr);
        ::close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ++r.kills;
        const long done = last_done(out, cur);
        if (done > first) write_us = killed_after_us / double(done - first);

        // Each part holds the last reported write or the one under way, and a part written
        // later in a write is never ahead of one written before it.
        long before = -1;
        for (int p = 0; p < files.size(); ++p) {
            long held;
            if (crash::holds(store, p, files[p], done)) {
                held = done;
            } else if (crash::holds(store, p, files[p], done + 1)) {
                held = done + 1;
            } else {
                ADD_FAILURE() << "part " << p << " (" << files[p].toStdString() << ") holds neither write " << done
                              << " nor " << done + 1;
                return r;
            }
            if (before >= 0) {
                EXPECT_LE(held, before) << "part " << p;
            }
            before = held;
            if (p == 0) {
                if (held == done + 1) ++r.unreported;
                cur = held;
            }
        }
        // The next start reads it back without a repair.
        const QStringList problems = crash::reopen(store, home.path());
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        if (!problems.isEmpty()) return r;
        ++r.checked;
    }
    r.writes = cur;
    QStringList unique = files;
    unique.removeDuplicates();
    for (const QString& file : unique) {
        const QString name = QFileInfo(file).fileName();
        for (const QString& f : QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden))
            if (f != name && f.startsWith(name + ".") && !f.contains(".bad")) ++r.temp_left;
        // Nothing was ever set aside as damaged.
        EXPECT_FALSE(QFileInfo::exists(file + ".bad")) << file.toStdString();
    }
    return r;
}

}  // namespace

class Crash : public ::testing::TestWithParam<const char*> {};

TEST_P(Crash, StoreHoldsAWholeWriteAfterEachSigkill) {
    const QString store = QString::fromLatin1(GetParam());
    const Result r = kill_loop(store);
    std::printf("[crash] %-8s %d kills, %d checked, %ld writes, %d killed between rename and report, "
                "%d temporary files left\n",
                GetParam(), r.kills, r.checked, r.writes, r.unreported, r.temp_left);
    EXPECT_EQ(r.kills, ROUNDS);
    EXPECT_EQ(r.checked, ROUNDS);
    EXPECT_GE(r.writes, ROUNDS);  // each child is killed after its first write
}

INSTANTIATE_TEST_SUITE_P(Every, Crash, ::testing::ValuesIn(crash::STORES),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
