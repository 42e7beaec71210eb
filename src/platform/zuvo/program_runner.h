#pragma once
// Runs outside programs with an argument list (never through a shell). Code that drives
// system tools takes a ProgramRunner so tests can record the calls instead.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zuvo::platform {

struct ProgramOutcome {
    bool started = false;   // false: the program was not found or could not be started
    bool timed_out = false; // killed after the timeout
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
    bool succeeded() const { return started && !timed_out && exit_code == 0; }
};

// One run with every choice spelt out.
struct RunOptions {
    QString program;
    QStringList args;
    int timeout_ms = 30000;                 // < 0: no limit; 0: times out at once
    QString working_dir;                    // empty: the caller's working folder
    std::optional<QByteArray> stdin_data;   // fed, then closed; none: standard input closed
    // Added to the inherited environment (a name already there takes the new value).
    std::vector<std::pair<QString, QString>> env;
    bool c_locale = false;                  // LC_ALL=C, for output that is parsed
};

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Full path of `program` on PATH (or `program` itself when it is absolute and
    // executable); empty when it is not there.
    virtual QString find(const QString& program) = 0;
    // Runs to completion (at most `timeout_ms`) in the C locale and collects its output;
    // the same as run(RunOptions) with c_locale set.
    virtual ProgramOutcome run(const QString& program, const QStringList& args, int timeout_ms);
    // Runs to completion and collects standard output and error apart. The program gets a
    // process group of its own: on time-out the whole group is killed, so a script's children
    // end with it (a normal exit leaves them alone).
    virtual ProgramOutcome run(const RunOptions& options) = 0;
    // Starts without waiting; true when it started.
    virtual bool start_detached(const QString& program, const QStringList& args,
                                const QString& working_dir = QString()) = 0;
};

// QProcess-backed runner.
class SystemProgramRunner : public ProgramRunner {
public:
    using ProgramRunner::run;
    QString find(const QString& program) override;
    ProgramOutcome run(const RunOptions& options) override;
    bool start_detached(const QString& program, const QStringList& args,
                        const QString& working_dir) override;
};

// The process-wide runner: the system one unless a test installed another.
ProgramRunner& program_runner();
void set_program_runner(ProgramRunner* runner);  // nullptr restores the system runner

// Outcome helpers for scripts.
ProgramOutcome program_ok(const QByteArray& out = QByteArray());
ProgramOutcome program_failed(int exit_code, const QByteArray& err = QByteArray());

}  // namespace zuvo::platform
