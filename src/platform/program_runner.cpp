#include "zuvo/program_runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace zuvo::platform {

QString SystemProgramRunner::find(const QString& program) {
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

ProgramOutcome SystemProgramRunner::run(const QString& program, const QStringList& args,
                                        int timeout_ms) {
    ProgramOutcome o;
    const QString exe = find(program);
    if (exe.isEmpty()) return o;
    QProcess p;
    p.setProgram(exe);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    // Output is parsed: keep it in the C locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForStarted(std::max(timeout_ms, 10000))) {
        p.kill();
        p.waitForFinished(1000);
        return o;
    }
    o.started = true;
    if (!p.waitForFinished(timeout_ms)) {
        o.timed_out = true;
        p.kill();
        p.waitForFinished(1000);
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

QString FakeProgramRunner::find(const QString& program) {
    std::lock_guard<std::mutex> lock(mutex_);
    const QString name = program.section(QLatin1Char('/'), -1);
    return installed_.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}

ProgramOutcome FakeProgramRunner::run(const QString& program, const QStringList& args, int) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({program, args, false, QString()});
    const QString name = program.section(QLatin1Char('/'), -1);
    if (!installed_.contains(name)) return ProgramOutcome{};
    for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
        if (it->program != name || it->prefix.size() > args.size()) continue;
        if (args.mid(0, it->prefix.size()) == it->prefix) return it->outcome;
    }
    return program_ok();
}

bool FakeProgramRunner::start_detached(const QString& program, const QStringList& args,
                                       const QString& working_dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({program, args, true, working_dir});
    return installed_.contains(program.section(QLatin1Char('/'), -1));
}

void FakeProgramRunner::install(const QString& program) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!installed_.contains(program)) installed_.append(program);
}

void FakeProgramRunner::script(const QString& program, const QStringList& args_prefix,
                               ProgramOutcome outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!installed_.contains(program)) installed_.append(program);
    scripts_.push_back({program, args_prefix, std::move(outcome)});
}

std::vector<FakeProgramRunner::Call> FakeProgramRunner::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void FakeProgramRunner::clear_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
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
