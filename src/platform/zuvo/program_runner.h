#pragma once
// Runs outside programs with an argument list (never through a shell). Code that drives
// system tools takes a ProgramRunner so tests can record the calls instead.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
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

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Full path of `program` on PATH (or `program` itself when it is absolute and
    // executable); empty when it is not there.
    virtual QString find(const QString& program) = 0;
    // Runs to completion (at most `timeout_ms`) in the C locale and collects its output.
    virtual ProgramOutcome run(const QString& program, const QStringList& args, int timeout_ms) = 0;
    // Starts without waiting; true when it started.
    virtual bool start_detached(const QString& program, const QStringList& args,
                                const QString& working_dir = QString()) = 0;
};

// QProcess-backed runner.
class SystemProgramRunner : public ProgramRunner {
public:
    QString find(const QString& program) override;
    ProgramOutcome run(const QString& program, const QStringList& args, int timeout_ms) override;
    bool start_detached(const QString& program, const QStringList& args,
                        const QString& working_dir) override;
};

// Records every call and answers from a script; nothing is ever started.
class FakeProgramRunner : public ProgramRunner {
public:
    struct Call {
        QString program;
        QStringList args;
        bool detached = false;
        QString working_dir;
    };
    QString find(const QString& program) override;
    ProgramOutcome run(const QString& program, const QStringList& args, int timeout_ms) override;
    bool start_detached(const QString& program, const QStringList& args,
                        const QString& working_dir) override;

    // Programs that `find` reports as installed (bare names; found as "/usr/bin/<name>").
    void install(const QString& program);
    // The answer for a program's next runs whose arguments start with `args_prefix`.
    void script(const QString& program, const QStringList& args_prefix, ProgramOutcome outcome);
    std::vector<Call> calls() const;
    void clear_calls();

private:
    mutable std::mutex mutex_;
    QStringList installed_;
    struct Script { QString program; QStringList prefix; ProgramOutcome outcome; };
    std::vector<Script> scripts_;
    std::vector<Call> calls_;
};

// Outcome helpers for scripts.
ProgramOutcome program_ok(const QByteArray& out = QByteArray());
ProgramOutcome program_failed(int exit_code, const QByteArray& err = QByteArray());

}  // namespace zuvo::platform
