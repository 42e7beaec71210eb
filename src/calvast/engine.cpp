#include "calvast/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <exception>

#include "calvast/instructions.h"
#include "calvast/site_check.h"
#include "calvast/store.h"
#include "scribbard/engine.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace calvast {

const std::map<QString, double> StudioEngine::LIMIT_S = {{"build", 600}, {"refine", 300}, {"fix", 300}};

StudioEngine::StudioEngine(QObject* parent) : QObject(parent), wd_(new QTimer(this)) {
    wd_->setSingleShot(true);
    connect(wd_, &QTimer::timeout, this, &StudioEngine::_watchdog);
    coder_ = std::make_unique<scribbard::ZuvoCoderEngine>();
    auto* c = coder_.get();
    connect(c, &scribbard::ZuvoCoderEngine::sig_tool, this, &StudioEngine::_on_tool);
    connect(c, &scribbard::ZuvoCoderEngine::sig_tool_result, this, &StudioEngine::_on_result);
    connect(c, &scribbard::ZuvoCoderEngine::sig_notice, this, &StudioEngine::sig_log);
    connect(c, &scribbard::ZuvoCoderEngine::sig_done, this, &StudioEngine::_on_agent_done);
    connect(c, &scribbard::ZuvoCoderEngine::sig_error, this, &StudioEngine::_on_agent_error);
}

StudioEngine::~StudioEngine() {
    if (coder_ && coder_->is_running()) {
        try {
            coder_->stop();
        } catch (...) {
            // a destructor must not throw; the agent goes with the engine
        }
    }
}

bool StudioEngine::available() const { return coder_ && coder_->is_available(); }

QString StudioEngine::build(const QString& prompt) {
    const QString d = new_project_dir(prompt);
    dir = d;
    _begin(QStringLiteral("build"), build_task(prompt), true);
    return d;
}

void StudioEngine::refine(const QString& d, const QString& request) {
    dir = d;
    touch_meta(d, request);
    _begin(QStringLiteral("refine"), refine_task(request), false);
}

void StudioEngine::_begin(const QString& m, const QString& task, bool expect_files) {
    mode = m;
    working = true;
    rounds = 0;
    ready_sent_ = false;
    issues_left.clear();
    built_.clear();
    ++review_;  // a review still waiting for an earlier job's runtime check is void now
    emit sig_step(0);
    emit sig_log(m == "build" ? QStringLiteral("Brief padh rahi hoon, plan bana rahi hoon…")
                              : QStringLiteral("Files padh rahi hoon, change dhundh rahi hoon…"));
    _start(task, expect_files);
}

void StudioEngine::_start(const QString& task, bool expect_files) {
    const QString kind = (mode == "build" && rounds == 0) ? QStringLiteral("build")
                         : rounds > 0                     ? QStringLiteral("fix")
                                                          : QStringLiteral("refine");
    wd_->start(int(limit_s.at(kind) * 1000));
    live_ = true;
    if (!coder_) {
        _on_agent_error(QStringLiteral("Coding agent available nahi hai — website nahi ban sakti."));
        return;
    }
    try {
        coder_->run(task, dir, QStringLiteral("gemini"), std::nullopt, true, expect_files);
    } catch (const std::exception& e) {
        _on_agent_error(zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
}

void StudioEngine::_stop_agent() {
    live_ = false;
    if (!coder_) return;
    try {
        coder_->stop();
    } catch (...) {
        // stopping is best effort; the run is already marked over
    }
}

void StudioEngine::_on_tool(const QString& label) {
    emit sig_log(label);
    const QString l = label.toLower();
    const bool writes = l.contains("writing") || l.contains("creat");
    const std::pair<int, const char*> files[] = {{1, "index.html"}, {2, "style.css"}, {3, "script.js"}};
    for (const auto& [n, name] : files)
        if (writes && l.contains(QLatin1String(name))) emit sig_step(n);
    const bool other = l.contains("reading") || l.contains("editing") || l.contains("replac");
    if ((other || l.contains("grep")) && mode != "build")
        emit sig_step(4);
    else if (other)
        emit sig_step(4);
}

void StudioEngine::_on_result(const QString& summary, bool ok) {
    static const QRegularExpression changed(QStringLiteral("created|updated|replaced|edited|wrote"),
                                            QRegularExpression::CaseInsensitiveOption);
    emit sig_log((ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + zuvo::cut_chars(summary, 90));
    if (!changed.match(summary).hasMatch()) return;
    emit sig_files();
    if (ready_sent_ || dir.isEmpty()) return;
    const QDir d(dir);
    if (QFileInfo::exists(d.filePath("index.html")) && (QFileInfo::exists(d.filePath("style.css")) || mode == "refine")) {
        ready_sent_ = true;
        emit sig_ready(dir);
    }
}

void StudioEngine::_on_agent_done(const QString& summary) {
    if (!live_) return;  // the end of a run that was stopped or replaced
    live_ = false;
    _run_review(summary);
}

void StudioEngine::_on_agent_error(const QString& msg) {
    if (!live_) return;  // late report of a stopped run: the current job goes on
    live_ = false;
    wd_->stop();
    working = false;
    _drop_empty_folder();
    emit sig_error(msg);
}

void StudioEngine::_drop_empty_folder() {
    // A new site that never got a file is no site: its folder would only count in the list.
    if (mode == "build") remove_if_empty(dir);
}

void StudioEngine::_watchdog() {
    if (!working) return;
    emit sig_log(QStringLiteral("Time limit — jo files ban chuki hain unka review kar rahi hoon…"));
    _stop_agent();
    _run_review(QStringLiteral("Agent ne time limit tak kaam kiya; files review ke liye ready hain."));
}

void StudioEngine::_run_review(const QString& summary) {
    wd_->stop();
    if (rounds == 0) built_ = summary;  // what the job made; fix rounds only repair it
    emit sig_step(4);
    emit sig_files();
    emit sig_log(QStringLiteral("Review: files padh kar check kar rahi hoon…"));
    const QStringList issues = static_check(dir);
    const quint64 id = ++review_;
    if (!runtime_checker) {
        _finish(issues, summary);
        return;
    }
    QPointer<StudioEngine> self(this);
    RuntimeDone done = [self, id, issues, summary](const std::optional<QStringList>& runtime) {
        // Only the first answer of the review in progress counts.
        if (!self || self->review_ != id) return;
        ++self->review_;
        QStringList all = issues;
        if (runtime) all += *runtime;
        self->_finish(all, summary);
    };
    try {
        runtime_checker(dir, done);
    } catch (const std::exception& e) {
        zuvo::log_line("[STUDIO]", "runtime check failed: " + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        done(std::nullopt);
    } catch (...) {
        done(std::nullopt);
    }
}

void StudioEngine::_finish(const QStringList& issues, const QString& summary) {
    QStringList all;
    for (const QString& i : issues)
        if (!all.contains(i)) all << i;
    if (!all.isEmpty() && rounds < MAX_FIX_ROUNDS && working) {
        ++rounds;
        emit sig_log(QStringLiteral("Review: %1 issue mile — code padhkar fix kar rahi hoon (round %2/%3)")
                         .arg(all.size())
                         .arg(rounds)
                         .arg(MAX_FIX_ROUNDS));
        for (int i = 0; i < all.size() && i < 4; ++i) emit sig_log("  • " + zuvo::cut_chars(all[i], 100));
        _start(fix_task(all), false);
        return;
    }
    working = false;
    issues_left = all;
    touch_meta(dir);
    emit sig_log(all.isEmpty() ? QStringLiteral("Review ✓ — koi issue nahi")
                               : QStringLiteral("Review: %1 chhote warnings bache").arg(all.size()));
    emit sig_files();
    emit sig_done(dir, built_.isEmpty() ? summary : built_);
}

void StudioEngine::cancel() {
    wd_->stop();
    const bool agent_ran = live_;
    _stop_agent();
    if (working && agent_ran) _drop_empty_folder();
    working = false;
    emit sig_log(QStringLiteral("Stopped."));
}

}  // namespace calvast
#include "calvast/moc_engine.cpp"
