// Each store is written in a loop by a child process that is killed with SIGKILL at a random
// moment, again and again. After every kill the file must parse and hold exactly the last write
// the child reported or the one it was making, never a mix.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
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

Result kill_loop(const QString& store) {
    zuvo::test::TempHome home;
    const QString file = crash::store_file(store, home.path());
    if (store == "settings") home.write(".ovix/config.json", QByteArray("{\"") + crash::KEPT_KEY + "\": \"male\"}");
    Result r;
    long cur = 0;  // the write the file holds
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
        // Killed at a random moment once the child is under way.
        QByteArray out;
        read_child(fds[0], out, "done ");
        EXPECT_TRUE(out.contains("done ")) << "the child never finished a write";
        QThread::usleep(QRandomGenerator::global()->bounded(200, 8000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        read_child(fds[0], out, nullptr);
        ::close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ++r.kills;
        const long done = last_done(out, cur);

        Json j;
        const zuvo::StoreState state = zuvo::read_json_file(file, j);
        EXPECT_EQ(state, zuvo::StoreState::Ok);
        if (state != zuvo::StoreState::Ok) return r;
        if (store == "settings") {
            EXPECT_EQ(j.value(crash::KEPT_KEY, Json()), "male");
        }
        const Json part = crash::written_part(store, j);
        if (part == crash::content(store, done)) {
            cur = done;
        } else if (part == crash::content(store, done + 1)) {
            cur = done + 1;
            ++r.unreported;
        } else {
            ADD_FAILURE() << "the file holds neither write " << done << " nor " << done + 1;
            return r;
        }
        ++r.checked;
    }
    r.writes = cur;
    const QString name = QFileInfo(file).fileName();
    for (const QString& f : QDir(QFileInfo(file).path()).entryList(QDir::Files))
        if (f != name && f.startsWith(name + ".") && !f.contains(".bad")) ++r.temp_left;
    // Nothing was ever set aside as damaged.
    EXPECT_FALSE(QFileInfo::exists(file + ".bad"));
    return r;
}

}  // namespace

TEST(Crash, EveryStoreHoldsAWholeWriteAfterEachSigkill) {
    for (const char* store : crash::STORES) {
        const Result r = kill_loop(QString::fromLatin1(store));
        std::printf("[crash] %-8s %d kills, %d files checked, %ld writes, %d killed between rename and report, "
                    "%d temporary files left\n",
                    store, r.kills, r.checked, r.writes, r.unreported, r.temp_left);
        EXPECT_EQ(r.kills, ROUNDS);
        EXPECT_EQ(r.checked, ROUNDS);
        EXPECT_GE(r.writes, ROUNDS);  // each child is killed after its first write
    }
}
