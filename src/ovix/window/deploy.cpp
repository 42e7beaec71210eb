#include "window/deploy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "startup/modules.h"
#include "window/handoff.h"
#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/names.h"
#include "zuvo/site_files.h"
#include "zuvo/text.h"

namespace ovix {

namespace {

const QString kAgentDone = QStringLiteral(
    "ZUVO Coder ne website successfully bana diya! Live files Projects/ folder mein save ho gayi hain. User ko "
    "warmly congratulate karo! Poocho aur kya chahiye?");

QString text_of(const Json& m, const char* key, const QString& absent) {
    if (!m.is_object() || !m.contains(key)) return absent;
    const Json& v = m[key];
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    if (v.is_null()) return QStringLiteral("None");
    return zuvo::qs(v.dump());
}

bool truth(const Json& m, const char* key) { return m.is_object() && m.contains(key) && zuvo::truthy(m[key]); }

struct Job {
    bool agent = false;  // the coding agent's output, else a studio folder
    bool by_hand = false;
    QString dir;
    QString repo;
};

// The body of a deploy thread: touches nothing of the window, reports only by posting.
void run_job(sitehall::Sitehall* builder, const Job& job, const EventPoster& poster) {
    const QString tag = job.agent ? QStringLiteral("[ZUVO Coder->Hexaloom]") : QStringLiteral("[Studio->Hexaloom]");
    try {
        Json push;
        // The staged copy stays until the deploy is done: a host that cannot see the repository
        // deploys these files instead.
        std::optional<QTemporaryDir> stage;
        if (!DeployJobs::valid_repo_name(job.repo)) {
            push = Json{{"ok", false}, {"error", "invalid repository name"}};
        } else {
            stage.emplace();
            if (!stage->isValid()) throw std::runtime_error("staging folder could not be made");
            QString err;
            if (!DeployJobs::stage_site(job.dir, stage->path(), &err)) throw std::runtime_error(zuvo::u8(err));
            push = builder->_github()->push_project(job.repo, stage->path());
        }
        if (!truth(push, "ok")) {
            const QString msg = QStringLiteral("GitHub push skipped: ") +
                                zuvo::scrub_secrets(text_of(push, "error", QStringLiteral("None")));
            zuvo::log_line(tag, msg);
            if (job.by_hand) poster.post(new HexaloomEvent(msg, false));
            return;
        }
        const Json dep = builder->_vercel()->deploy_from_github(job.repo, job.repo);
        const QString live = text_of(dep, "live_url", QString());
        const QString gh = text_of(push, "github_url", QString());
        const bool live_ok = truth(dep, "ok") && !live.isEmpty() && live != QLatin1String("None");
        QString msg;
        if (live_ok) {
            msg = QStringLiteral("Live deploy ho gaya: ") + live + QStringLiteral(" | GitHub: ") + gh;
            // No public alias came in time: the link may ask visitors to log in.
            const QString warning = text_of(dep, "warning", QString());
            if (!warning.isEmpty()) msg += QStringLiteral(" ⚠️ ") + zuvo::scrub_secrets(warning);
        } else {
            msg = QStringLiteral("GitHub pe push ho gaya: ") + gh + QStringLiteral(" (Vercel deploy skip: ") +
                  zuvo::scrub_secrets(text_of(dep, "error", QString())) + QStringLiteral(")");
        }
        // A deploy that did not go live is reported as a failure, never with the success sentence.
        poster.post(new HexaloomEvent(msg, live_ok));
    } catch (...) {
        const QString why = zuvo::describe_exception(std::current_exception());
        zuvo::log_line(tag, (job.agent ? QStringLiteral("auto-deploy error: ") : QStringLiteral("deploy error: ")) + why);
        if (job.by_hand) poster.post(new HexaloomEvent(QStringLiteral("Deploy error: ") + zuvo::cut_chars(why, 200), false));
    }
}

}  // namespace

DeployJobs::DeployJobs(WindowHost& host, Modules& mods, Handoff& handoff, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), handoff_(handoff) {}

bool DeployJobs::valid_repo_name(const QString& name) { return zuvo::valid_repo_name(name); }

bool DeployJobs::stage_site(const QString& folder, const QString& target, QString* error) {
    const QFileInfo root(folder);
    if (!root.isDir() || root.isSymLink()) {
        if (error) *error = QStringLiteral("not a folder: ") + QFileInfo(folder).fileName();
        return false;
    }
    const QDir base(root.absoluteFilePath());
    const QDir out(target);
    // Hidden files and folders (the site record among them), the agent's work folder and links stay home.
    for (const QString& rel : zuvo::site_files(base.path())) {
        const QString dest = out.filePath(rel);
        if (!QDir().mkpath(QFileInfo(dest).absolutePath()) || !QFile::copy(base.filePath(rel), dest)) {
            if (error) *error = QStringLiteral("could not copy ") + rel;
            return false;
        }
    }
    return true;
}

void DeployJobs::_note_zuvo_coder_job(const QString& output_dir) {
    _zuvo_coder_output_dir = output_dir;
    _zuvo_coder_pre_dirs.clear();
    for (const QString& n : QDir(output_dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) _zuvo_coder_pre_dirs.insert(n);
}

void DeployJobs::_deploy_dir(const QString& project_dir, const QString& repo_name, bool auto_) {
    if (!mods_.HAS_HEXALOOM() || !mods_._hexaloom()) {
        if (!auto_) host_.flash(QStringLiteral("✗ Hexaloom available nahi — deploy nahi ho sakta"));
        return;
    }
    if (!auto_) host_.flash(QStringLiteral("⬆ Deploy shuru…"));
    sitehall::Sitehall* builder = mods_._hexaloom();
    const Job job{false, !auto_, project_dir, repo_name};
    EventPoster poster = handoff_.poster();
    start_daemon(QStringLiteral("Studio-Deploy"), [builder, job, poster]() { run_job(builder, job, poster); });
}

void DeployJobs::on_deploy_site(const QString& folder) {
    _deploy_dir(folder, QFileInfo(QDir::cleanPath(folder)).fileName(), false);
}

void DeployJobs::_on_zuvo_coder_done(const QString& summary) {
    handoff_._zuvo_coder_running = false;
    host_.set_orb_state(QStringLiteral("idle"));
    host_.set_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
    host_.update_hexaloom_status(false);
    host_.add_hexaloom_badge(QStringLiteral("✅ ") + zuvo::cut_chars(summary, 120), true);
    if (host_.has_worker()) host_.send_text(kAgentDone);
    _auto_deploy_zuvo_coder_output();
}

void DeployJobs::_on_zuvo_coder_error(const QString& msg) {
    handoff_._zuvo_coder_running = false;
    host_.set_orb_state(QStringLiteral("idle"));
    host_.set_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
    host_.update_hexaloom_status(false);
    host_.hide_coder_overlay();
    host_.add_error(QStringLiteral("ZUVO Coder Error: ") + zuvo::cut_chars(msg, 100));
}

void DeployJobs::_auto_deploy_zuvo_coder_output() {
    if (!mods_.HAS_HEXALOOM() || !mods_._hexaloom()) return;
    if (!_zuvo_coder_output_dir || _zuvo_coder_output_dir->isEmpty()) return;
    const QString out = *_zuvo_coder_output_dir;
    if (!QFileInfo(out).isDir()) return;
    const QDir dir(out);
    if (!dir.isReadable()) return;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    struct Entry {
        QString name;
        qint64 mtime;
    };
    std::vector<Entry> fresh;
    for (const QString& n : names)
        if (!_zuvo_coder_pre_dirs.contains(n))
            fresh.push_back({n, QFileInfo(dir.filePath(n)).lastModified().toMSecsSinceEpoch()});
    Job job{true, false, out, QStringLiteral("zuvo-coder-site")};
    if (!fresh.empty()) {
        std::stable_sort(fresh.begin(), fresh.end(), [](const Entry& a, const Entry& b) { return a.mtime > b.mtime; });
        job.dir = dir.filePath(fresh.front().name);
        job.repo = fresh.front().name;
    }
    sitehall::Sitehall* builder = mods_._hexaloom();
    EventPoster poster = handoff_.poster();
    start_daemon(QStringLiteral("ZuvoCoder-Deploy"), [builder, job, poster]() { run_job(builder, job, poster); });
}

}  // namespace ovix
#include "moc_deploy.cpp"
