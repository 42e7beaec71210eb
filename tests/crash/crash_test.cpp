#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include "zuvo/files.h"
#include "zuvo/json.h"

using zuvo::Json;

namespace {

// A whole write: "pad" ends with the counter it was written with.
bool consistent(const Json& top, bool settings, QString* why) {
    if (settings && !top.contains("rec")) {
        if (top.contains("tick")) return true;  // every child so far was killed before its first record
        *why = "no record";
        return false;
    }
    const Json& j = settings ? top["rec"] : top;
    if (!j.is_object() || !j.contains("n") || !j.contains("pad")) { *why = "incomplete record"; return false; }
    const std::string tail = std::to_string(j["n"].get<long>());
    const std::string pad = j["pad"].get<std::string>();
    if (pad.size() > tail.size() && pad.compare(pad.size() - tail.size(), tail.size(), tail) == 0) return true;
    *why = "payload from another write";
    return false;
}

struct Result {
    int kills = 0;
    int checked = 0;
};

Result kill_loop(const QString& store, int rounds) {
    QTemporaryDir home;
    const QString target = home.path() + "/store.json";
    const QString file = store == "settings" ? home.path() + "/.ovix/config.json" : target;
    Result r;
    for (int i = 0; i < rounds; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        child.setProcessEnvironment(env);
        child.start(CRASH_WRITER, {store, target});
        EXPECT_TRUE(child.waitForStarted(30000));
        EXPECT_TRUE(child.waitForReadyRead(30000));
        QThread::usleep(QRandomGenerator::global()->bounded(500, 15000));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);
        ++r.kills;
        Json j;
        const zuvo::StoreState state = zuvo::read_json_file(file, j);
        if (state == zuvo::StoreState::Missing) continue;  // killed before the first write
        EXPECT_EQ(state, zuvo::StoreState::Ok) << "round " << i;
        QString why;
        EXPECT_TRUE(consistent(j, store == "settings", &why)) << "round " << i << ": " << why.toStdString();
        ++r.checked;
    }
    return r;
}

}  // namespace

TEST(Crash, StoresSurviveSigkillMidWrite) {
    for (const QString store : {"settings", "atomic"}) {
        const Result r = kill_loop(store, 200);
        std::printf("[crash] %s: %d kills, %d files checked\n", qPrintable(store), r.kills, r.checked);
        EXPECT_EQ(r.kills, 200);
        EXPECT_GT(r.checked, 150);
    }
}
