#include "zuvo_test/fake_program_runner.h"

namespace zuvo::platform {

QString FakeProgramRunner::find(const QString& program) {
    std::lock_guard<std::mutex> lock(mutex_);
    const QString name = program.section(QLatin1Char('/'), -1);
    return installed_.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}

ProgramOutcome FakeProgramRunner::run(const RunOptions& opt) {
    std::lock_guard<std::mutex> lock(mutex_);
    Call call;
    call.program = opt.program;
    call.args = opt.args;
    call.working_dir = opt.working_dir;
    call.timeout_ms = opt.timeout_ms;
    call.stdin_data = opt.stdin_data;
    call.env = opt.env;
    call.c_locale = opt.c_locale;
    calls_.push_back(call);
    const QString& program = opt.program;
    const QStringList& args = opt.args;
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
    Call call;
    call.program = program;
    call.args = args;
    call.detached = true;
    call.working_dir = working_dir;
    calls_.push_back(call);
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

}  // namespace zuvo::platform
