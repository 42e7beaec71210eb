#include "sitehall/manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace sitehall {

namespace {

const QString kTag = QStringLiteral("[Hexaloom]");

template <typename T>
std::unique_ptr<T> need(std::unique_ptr<T> part, const char* what) {
    if (!part) throw std::invalid_argument(std::string("website builder: no ") + what);
    return part;
}

bool has(const Json& m, const char* key) { return m.is_object() && m.contains(key); }

// A member as text: empty when absent or not a text.
QString str(const Json& m, const char* key) {
    if (!has(m, key) || !m[key].is_string()) return QString();
    return zuvo::qs(m[key].get<std::string>());
}

// Optional record reads: nothing stands for an empty record.
QString str(const std::optional<Json>& m, const char* key) { return m ? str(*m, key) : QString(); }

bool ok_of(const Json& m) { return has(m, "ok") && zuvo::truthy(m["ok"]); }
bool ok_of_success(const Json& m) { return has(m, "success") && zuvo::truthy(m["success"]); }

QString text_of(const Json& v) {
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    return zuvo::qs(zuvo::json_dumps(v, zuvo::JsonStyle::CompactUtf8));
}

// The project name that the create and update pipelines read; no default.
QString plan_name(const Json& plan) {
    if (!has(plan, "project_name")) throw std::runtime_error("the plan has no 'project_name'");
    if (!plan["project_name"].is_string()) throw std::runtime_error("the plan's 'project_name' is not a text");
    return zuvo::qs(plan["project_name"].get<std::string>());
}

Json result_map(bool success, const QString& message, const QString& name, const QString& preview, const QString& github,
                const QString& live) {
    Json r = Json::object();
    r["success"] = success;
    r["message"] = zuvo::u8(message);
    r["project_name"] = zuvo::u8(name);
    r["preview_url"] = zuvo::u8(preview);
    r["github_url"] = zuvo::u8(github);
    r["live_url"] = zuvo::u8(live);
    return r;
}

QString push_error(const Json& push) {
    const QString error = str(push, "error");
    if (!error.isEmpty()) return error;
    QStringList failed;
    if (has(push, "failed") && push["failed"].is_array())
        for (const Json& f : push["failed"]) failed << text_of(f);
    return failed.isEmpty() ? QStringLiteral("no file pushed")
                            : QStringLiteral("no file pushed (") + failed.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A pipeline whose push or deploy did not succeed, or whose deploy gave no live address, never
// answers its success sentence: the result becomes a failure with the reason. A deploy that
// succeeded with a warning (no public alias yet) says so after the sentence.
void mark_failure(Json& result, const QString& name, const Json& push, const std::optional<Json>& deploy,
                  const QString& deployed_address) {
    QString why;
    if (!ok_of(push)) {
        why = QStringLiteral("' GitHub push failed: ") + push_error(push);
    } else if (!deploy) {
        why = QStringLiteral("' deploy failed: no repository address");
    } else if (!ok_of(*deploy) || deployed_address.isEmpty()) {
        const QString error = str(*deploy, "error");
        why = QStringLiteral("' deploy failed: ") + (error.isEmpty() ? QStringLiteral("no live address") : error);
    }
    if (why.isEmpty()) {
        const QString warning = deploy ? zuvo::scrub_secrets(str(*deploy, "warning")) : QString();
        if (warning.isEmpty()) return;
        zuvo::log_line(kTag, QStringLiteral("Vercel warning: ") + warning);
        result["message"] = result["message"].get<std::string>() + zuvo::u8(QStringLiteral(" ⚠️ ") + warning);
        return;
    }
    const QString message = QStringLiteral("❌ '") + name + zuvo::scrub_secrets(why);
    zuvo::log_line(kTag, message);
    result["success"] = false;
    result["message"] = zuvo::u8(message);
}

// Runs `fn` on the thread of `context` and waits for it; directly when already there.
void run_on_thread_of(QObject* context, const std::function<void()>& fn) {
    if (!context) throw std::runtime_error("no GUI thread to show the dialog on");
    if (QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    const bool queued = QMetaObject::invokeMethod(
        context,
        [&]() {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!queued) throw std::runtime_error("the GUI thread could not be reached");
    if (error) std::rethrow_exception(error);
}

}  // namespace

bool wants_dialog(const Json& result) {
    // The dialog tells of a deployment that succeeded; a failure is told by the message alone.
    if (!result.is_object() || !ok_of_success(result)) return false;
    if (str(result, "message").startsWith(QLatin1String("Status: "))) return false;
    return !str(result, "live_url").isEmpty() || !str(result, "github_url").isEmpty();
}

Manager::Manager(Parts parts)
    : settings_(need(std::move(parts.settings), "settings")),
      preview_(need(std::move(parts.preview), "preview server")),
      dialog_(std::move(parts.show_deploy_success)),
      _planner(parts.model),
      _content(parts.model),
      _generator(parts.model),
      _pm(settings_->projects_dir()),
      github_(need(std::move(parts.github), "repository push")),
      vercel_(need(std::move(parts.vercel), "hosting deploy")),
      _db(settings_->db_path()) {}

bool Manager::is_hexaloom_command(const QString& command) { return _planner.is_hexaloom_command(command); }

Json Manager::_err(const QString& msg) {
    zuvo::log_line(kTag, QStringLiteral("❌ ") + msg);
    return result_map(false, QStringLiteral("❌ ") + msg, QString(), QString(), QString(), QString());
}

Json Manager::handle_command(const QString& command, QWidget* parent_widget) {
    const Json keys = settings_->validate_keys();
    if (!ok_of(keys)) {
        QStringList missing;
        if (has(keys, "missing") && keys["missing"].is_array())
            for (const Json& k : keys["missing"]) missing << text_of(k);
        return _err(QStringLiteral("Missing .env keys: ") + missing.join(QStringLiteral(", ")));
    }
    try {
        zuvo::log_line(kTag, QStringLiteral("Planning: ") + command);
        return _route(_planner.plan(command), parent_widget);
    } catch (...) {
        const QString why = zuvo::describe_exception(std::current_exception());
        std::fprintf(stderr, "[Hexaloom] command failed: %s\n", why.toUtf8().constData());
        std::fflush(stderr);
        return _err(zuvo::cut_chars(why, 200));
    }
}

Json Manager::_route(const Json& plan, QWidget* parent) {
    const QString action = has(plan, "action") ? text_of(plan["action"]) : QStringLiteral("create");
    const QString name = has(plan, "project_name") ? text_of(plan["project_name"]) : QStringLiteral("my-website");
    if (action == QLatin1String("update")) return _update_and_redeploy(plan, parent);
    if (action == QLatin1String("preview")) return _open_preview(name);
    if (action == QLatin1String("deploy")) return _deploy_only(name, parent);
    if (action == QLatin1String("status")) return _get_status(name);
    return _create_and_deploy(plan, parent);
}

Json Manager::_create_and_deploy(const Json& plan, QWidget* parent) {
    const QString name = plan_name(plan);
    zuvo::log_line(kTag, QStringLiteral("Creating: ") + name);
    const Json copy = _content.generate(plan);
    const QString page = _generator.generate_html(plan, copy);
    const QString css = _generator.generate_css(plan);
    const QString js = _generator.generate_js(plan);
    const QString readme = _generator.generate_readme(plan);
    const QString folder = _pm.write_files(
        name, {{"index.html", page}, {"css/style.css", css}, {"js/script.js", js}, {"README.md", readme}});

    const QString preview = preview_->start_preview(folder, name);

    const Json push = github_->push_project(name, folder);
    const QString github = str(push, "github_url");
    if (!ok_of(push)) zuvo::log_line(kTag, QStringLiteral("GitHub warning: ") + str(push, "error"));

    // Only a repository that holds every file is deployed.
    QString live;
    std::optional<Json> deploy;
    if (!github.isEmpty() && ok_of(push)) {
        deploy = vercel_->deploy_from_github(name, name);
        live = has(*deploy, "vercel_url") ? str(*deploy, "vercel_url") : str(*deploy, "live_url");
        if (!ok_of(*deploy)) zuvo::log_line(kTag, QStringLiteral("Vercel warning: ") + str(*deploy, "error"));
    }

    if (!live.isEmpty()) {
        const QString final_readme = _generator.generate_readme(plan, live);
        sitekeeper::Sitekeeper::write_text(folder + QStringLiteral("/README.md"), final_readme);
        github_->push_file(name, QStringLiteral("README.md"), final_readme.toUtf8(),
                           QStringLiteral("ZUVO Hexaloom: add live URL"));
    }

    Json info = Json::object();
    info["project_name"] = zuvo::u8(name);
    info["local_path"] = zuvo::u8(QDir::toNativeSeparators(folder));
    info["github_url"] = zuvo::u8(github);
    info["vercel_url"] = zuvo::u8(live);
    info["preview_url"] = zuvo::u8(preview);
    _db.save_project(name, info);

    Json result = result_map(true, QStringLiteral("✅ '") + name + QStringLiteral("' created and deployed!"), name, preview,
                             github, live);
    mark_failure(result, name, push, deploy, live);
    _show_popup(result, parent);
    return result;
}

Json Manager::_update_and_redeploy(const Json& plan, QWidget* parent) {
    const QString name = plan_name(plan);
    const std::optional<Json> record = _db.get(name);
    if (!_pm.project_exists(name)) return _create_and_deploy(plan, parent);

    const Json copy = _content.generate(plan);
    sitekeeper::Files files;
    files.emplace_back(QStringLiteral("index.html"), _generator.generate_html(plan, copy));
    files.emplace_back(QStringLiteral("css/style.css"), _generator.generate_css(plan));
    files.emplace_back(QStringLiteral("js/script.js"), _generator.generate_js(plan));
    const QString folder = _pm.write_files(name, files);

    const Json push = github_->push_project(name, folder);
    QString github = str(push, "github_url");
    if (github.isEmpty()) github = str(record, "github_url");

    QString live = str(record, "vercel_url");
    QString deployed;
    std::optional<Json> deploy;
    if (!github.isEmpty() && ok_of(push)) {
        deploy = vercel_->deploy_from_github(name, name);
        if (has(*deploy, "vercel_url")) live = deployed = str(*deploy, "vercel_url");
    }

    const QString preview = preview_->start_preview(folder, name);

    Json info = Json::object();
    info["github_url"] = zuvo::u8(github);
    info["vercel_url"] = zuvo::u8(live);
    info["preview_url"] = zuvo::u8(preview);
    _db.save_project(name, info);

    Json result = result_map(true, QStringLiteral("✅ '") + name + QStringLiteral("' updated and redeployed!"), name,
                             preview, github, live);
    mark_failure(result, name, push, deploy, deployed);
    _show_popup(result, parent);
    return result;
}

Json Manager::_open_preview(const QString& pname) {
    if (!_pm.project_exists(pname)) return _err(QStringLiteral("Project '") + pname + QStringLiteral("' not found locally"));
    const QString address = preview_->start_preview(_pm.get_project_dir(pname), pname);
    // No server could start (folder gone, no port): no address to open is no preview.
    if (address.isEmpty()) return _err(QStringLiteral("Preview could not start for '") + pname + QLatin1Char('\''));
    return result_map(true, QStringLiteral("Preview: ") + address, pname, address, QString(), QString());
}

Json Manager::_deploy_only(const QString& pname, QWidget* parent) {
    const std::optional<Json> record = _db.get(pname);
    const QString folder = _pm.get_project_dir(pname);
    if (!_pm.project_exists(pname))
        return _err(QStringLiteral("Project '") + pname + QStringLiteral("' not found — create it first"));

    const Json push = github_->push_project(pname, folder);
    QString github = str(push, "github_url");
    if (github.isEmpty()) github = str(record, "github_url");

    QString live;
    std::optional<Json> deploy;
    if (!github.isEmpty() && ok_of(push)) {
        deploy = vercel_->deploy_from_github(pname, pname);
        live = str(*deploy, "vercel_url");
    }

    Json info = Json::object();
    info["github_url"] = zuvo::u8(github);
    info["vercel_url"] = zuvo::u8(live);
    _db.save_project(pname, info);

    Json result = result_map(true, QStringLiteral("✅ '") + pname + QStringLiteral("' deployed!"), pname, QString(), github, live);
    mark_failure(result, pname, push, deploy, live);
    _show_popup(result, parent);
    return result;
}

Json Manager::_get_status(const QString& pname) {
    const std::optional<Json> record = _db.get(pname);
    if (!record || !zuvo::truthy(*record)) return _err(QStringLiteral("No project found: '") + pname + QLatin1Char('\''));
    return result_map(true, QStringLiteral("Status: '") + pname + QLatin1Char('\''), pname, str(record, "preview_url"),
                      str(record, "github_url"), str(record, "vercel_url"));
}

void Manager::_show_popup(const Json& result, QWidget* parent) {
    try {
        // Without a parent the caller shows the dialog itself (show_result_dialog).
        if (!parent || !wants_dialog(result)) return;
        if (!dialog_) throw std::runtime_error("the deploy result dialog is not available");
        run_on_thread_of(parent, [&]() { dialog_(result, parent); });
    } catch (...) {
        zuvo::log_line(kTag, QStringLiteral("Popup error: ") + zuvo::describe_exception(std::current_exception()));
    }
}

void Manager::show_result_dialog(const Json& result, QWidget* parent) {
    try {
        if (!wants_dialog(result)) return;
        if (!dialog_) throw std::runtime_error("the deploy result dialog is not available");
        QObject* gui = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
        run_on_thread_of(gui, [&]() { dialog_(result, parent); });
    } catch (...) {
        zuvo::log_line(kTag, QStringLiteral("Popup error: ") + zuvo::describe_exception(std::current_exception()));
    }
}

}  // namespace sitehall
