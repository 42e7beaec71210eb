#pragma once
// A module folder holding the fake agent as zuvo_coder/dist/cli.js, a scenario for it, and a
// recorder of every runner signal in arrival order.
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "scribbard/engine.h"
#include "zuvo/json.h"
#include "zuvo_test/print.h"
#include "zuvo_test/temp_home.h"

namespace scribbard::test {

using zuvo::Json;

struct Recorder {
    // "name: args" per signal, args joined by " | ".
    QStringList seen;
    QList<QVariantList> todos;
    void attach(ZuvoCoderEngine* e);
    bool ended() const;  // a done or an error arrived
    int count(const QString& prefix) const;
};

class CoderTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps per attempt; the last list repeats for later launches.
    void scenario(const Json& attempts);
    // One logged launch per entry: {argv, cwd, env, pid}.
    std::vector<Json> calls() const;
    std::unique_ptr<ZuvoCoderEngine> engine();
    bool wait_end(Recorder& r, int ms = 15000);
    // The agent's progress files in the test's temporary folder.
    QStringList progress_files_left();

    QString module_;
    QString scenario_path_;
    QString out_;
    QByteArray old_tmp_;
};

bool pid_alive(long long pid);

}  // namespace scribbard::test
