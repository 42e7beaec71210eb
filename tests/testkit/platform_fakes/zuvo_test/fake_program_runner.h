#pragma once
#include "zuvo/program_runner.h"

namespace zuvo::platform {

// Records every call and answers from a script; nothing is ever started.
class FakeProgramRunner : public ProgramRunner {
public:
    struct Call {
        QString program;
        QStringList args;
        bool detached = false;
        QString working_dir;
        int timeout_ms = -1;
        std::optional<QByteArray> stdin_data;
        std::vector<std::pair<QString, QString>> env;
        bool c_locale = false;
    };
    using ProgramRunner::run;
    QString find(const QString& program) override;
    ProgramOutcome run(const RunOptions& options) override;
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

}  // namespace zuvo::platform
