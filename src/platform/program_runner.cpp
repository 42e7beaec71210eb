#include "zuvo/program_runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>

#include <signal.h>
#include <unistd.h>

namespace zuvo::platform {

namespace {

// A process that leads a process group of its own, so a time-out can end all it started.
class GroupProcess : public QProcess {
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

std::atomic<ProgramRunner*> installed_runner{nullptr};

}  // namespace

ProgramRunner& program_runner() {
    static SystemProgramRunner system;
    ProgramRunner* r = installed_runner.load();
    return r ? *r : system;
}

void set_program_runner(ProgramRunner* runner) { installed_runner.store(runner); }

ProgramOutcome ProgramRunner::run(const QString& program, const QStringList& args, int timeout_ms) {
    RunOptions o;
    o.program = program;
    o.args = args;
    o.timeout_ms = timeout_ms;
    o.c_locale = true;
    return run(o);
}

QString SystemProgramRunner::find(const QString& program) {
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

ProgramOutcome SystemProgramRunner::run(const RunOptions& opt) {
    ProgramOutcome o;
    const QString exe = find(opt.program);
    if (exe.isEmpty()) return o;
    GroupProcess p;
    p.setProgram(exe);
    p.setArguments(opt.args);
    if (!opt.working_dir.isEmpty()) p.setWorkingDirectory(opt.working_dir);
    if (!opt.stdin_data) p.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& kv : opt.env) env.insert(kv.first, kv.second);
    if (opt.c_locale) env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForStarted(std::max(opt.timeout_ms, 10000))) {
        p.kill();
        p.waitForFinished(1000);
        return o;
    }
    o.started = true;
    const qint64 group = p.processId();
    if (opt.stdin_data) {
        p.write(*opt.stdin_data);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(opt.timeout_ms < 0 ? -1 : opt.timeout_ms)) {
        o.timed_out = true;
        if (group > 0) ::kill(pid_t(-group), SIGKILL);
        p.kill();
        p.waitForFinished(5000);
    }
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
    if (!o.timed_out)
        o.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return o;
}

bool SystemProgramRunner::start_detached(const QString& program, const QStringList& args,
                                         const QString& working_dir) {
    const QString exe = find(program);
    if (exe.isEmpty()) return false;
    QProcess p;
    p.setProgram(exe);
    p.setArguments(args);
    if (!working_dir.isEmpty()) p.setWorkingDirectory(working_dir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

ProgramOutcome program_ok(const QByteArray& out) {
    ProgramOutcome o;
    o.started = true;
    o.exit_code = 0;
    o.out = out;
    return o;
}

ProgramOutcome program_failed(int exit_code, const QByteArray& err) {
    ProgramOutcome o;
    o.started = true;
    o.exit_code = exit_code;
    o.err = err;
    return o;
}

}  // namespace zuvo::platform
