#pragma once
// A fresh HOME, a fake live server with the test CA, and workers with scaled timings.
#include <QMutex>
#include <QStringList>
#include <memory>
#include <vector>

#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace live_test {

constexpr const char* TEST_KEY = "test-key-abc";

// Every signal of one worker, as "name|arg|arg", in arrival order.
class SignalLog : public QObject {
public:
    explicit SignalLog(ovix::GeminiWorker* w);
    QStringList all() const { return lines_; }
    QStringList of(const QString& name) const;  // the args of each emission of `name`
    int count(const QString& name) const { return of(name).size(); }
    bool has(const QString& line) const { return lines_.contains(line); }

private:
    QStringList lines_;
};

struct Pause {
    QString what;
    double seconds;
    double at;  // monotonic time at which the worker reported it
};

class LiveTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A started worker with the given timing, or the fast test timing.
    ovix::GeminiWorker* start_worker(const ovix::LiveTiming* timing = nullptr);
    ovix::LiveTiming fast() const;
    std::vector<Pause> pauses() const;
    std::vector<double> pauses_of(const QString& what) const;
    std::vector<double> connect_starts() const;

    bool wait_for_upgrades(int n, int ms = 8000);
    bool wait_for_messages(int conn, int n, int ms = 8000);
    bool wait_for_log(const QString& needle, int ms = 8000);
    bool wait_for_signal(const QString& line, int ms = 8000);

    std::unique_ptr<zuvo::test::FakeLiveServer> server;
    std::unique_ptr<zuvo::test::LogCapture> logs;
    ovix::GeminiWorker* worker = nullptr;
    std::unique_ptr<SignalLog> sig;

private:
    mutable QMutex pause_mutex_;
    std::vector<Pause> pauses_;
};

}  // namespace live_test
