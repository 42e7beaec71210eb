#include "shipmast/shipmast.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <optional>
#include <set>

#include "zuvo/clock.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/names.h"
#include "zuvo/site_files.h"
#include "zuvo/text.h"

namespace shipmast {
namespace {

const QString kTag = QStringLiteral("[Vercel]");

Json failure(const QString& why) { return Json{{"ok", false}, {"error", zuvo::u8(zuvo::scrub_secrets(why))}}; }

QString text(const Json& m, const char* key) {
    return m.is_object() && m.contains(key) && m[key].is_string() ? zuvo::qs(m[key].get<std::string>()) : QString();
}

// The service's own words for a refused request ({"error": {"code", "message"}}), else the
// status and the start of the body.
QString service_error(const zuvo::HttpResponse& r) {
    const Json j = Json::parse(r.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object()) {
        const QString message = text(j["error"], "message");
        if (!message.isEmpty()) return message;
        const QString code = text(j["error"], "code");
        if (!code.isEmpty()) return code + QStringLiteral(" (HTTP ") + QString::number(r.status) + QLatin1Char(')');
    }
    return QStringLiteral("the hosting service answered ") + QString::number(r.status) + QStringLiteral(": ") +
           zuvo::cut_chars(zuvo::decode_utf8_lossy(r.body), 200);
}

// A 4xx answer to a git-source creation that is no matter of the token, the plan, the id or
// the rate: the service cannot use that repository.
bool git_source_refused(int status) {
    return status >= 400 && status < 500 && status != 401 && status != 402 && status != 403 && status != 404 &&
           status != 429;
}

// The production aliases are assigned ("aliasAssigned": true, or the time they were).
bool aliases_assigned(const Json& state) {
    if (!state.is_object() || !state.contains("aliasAssigned")) return false;
    const Json& a = state["aliasAssigned"];
    return (a.is_boolean() && a.get<bool>()) || (a.is_number() && a.get<double>() > 0);
}

// The alias to hand to visitors: `<project>.vercel.app`, else a domain of the account's own,
// else the shortest other one that is no branch alias; empty when there is none. The list's
// order is not documented, so it decides nothing.
QString production_alias(const Json& state, const QString& project) {
    QStringList aliases;
    if (state.contains("alias") && state["alias"].is_array())
        for (const Json& a : state["alias"])
            if (a.is_string() && !a.get<std::string>().empty()) aliases << zuvo::qs(a.get<std::string>());
    const QString own = project + QStringLiteral(".vercel.app");
    const QString generated = QStringLiteral(".vercel.app");
    for (const QString& a : aliases)
        if (a.compare(own, Qt::CaseInsensitive) == 0) return a;
    for (const QString& a : aliases)
        if (!a.endsWith(generated, Qt::CaseInsensitive)) return a;
    QString best;
    for (const QString& a : aliases)
        if (!a.contains(QLatin1String("-git-")) && (best.isEmpty() || a.size() < best.size())) best = a;
    return best;
}

QString seconds(double s) { return QString::number(s, 'g', 4); }

struct Upload {
    QString path;  // relative, "/" between the parts
    QByteArray bytes;
    std::string sha;
};

}  // namespace

Config config(const QString& token, const QString& owner, const QString& team_id) {
    Config c;
    c.token = token;
    c.owner = owner;
    c.team_id = team_id;
    c.base = zuvo::token_endpoint(QStringLiteral("hosting_api"), &c.base_error);
    return c;
}

QString project_name(const QString& name) {
    QString out;
    for (const QChar ch : name.toLower()) {
        const bool fits = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
                          ch == QLatin1Char('.') || ch == QLatin1Char('_') || ch == QLatin1Char('-');
        const QChar c = fits ? ch : QLatin1Char('-');
        if (c == QLatin1Char('-') && out.endsWith(QLatin1Char('-'))) continue;
        out += c;
    }
    return out.left(100);
}

Shipmast::Shipmast(Config config) : c_(std::move(config)) {
    if (!c_.token.isEmpty()) zuvo::register_secret(c_.token);
}

Json Shipmast::deploy_from_github(const QString& name, const QString& repo) {
    try {
        return deploy(name, repo);
    } catch (const std::exception& e) {
        return failure(QStringLiteral("hosting deploy failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return failure(QStringLiteral("hosting deploy failed"));
    }
}

Json Shipmast::deploy(const QString& name, const QString& repo) {
    if (c_.token.isEmpty())
        return failure(QStringLiteral("no Vercel token: a deploy needs VERCEL_TOKEN (kept in the credential store)"));
    if (!zuvo::valid_repo_name(repo)) return failure(QStringLiteral("invalid repository name"));
    if (c_.base.isEmpty()) return failure(c_.base_error);
    // The service's rules for a project name; the repository keeps its own.
    const QString project = project_name(name);
    if (project.isEmpty() || project == QLatin1String(".") || project == QLatin1String(".."))
        return failure(QStringLiteral("invalid project name"));

    zuvo::Clock& clock = zuvo::clock();
    const std::string auth = "Bearer " + zuvo::u8(c_.token);
    const std::string team =
        c_.team_id.isEmpty() ? std::string() : "teamId=" + QUrl::toPercentEncoding(c_.team_id).toStdString();
    auto send = [&](const char* method, const std::string& path, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& extra) {
        zuvo::HttpRequest r;
        r.method = method;
        r.url = zuvo::u8(c_.base) + path;
        if (!team.empty()) r.url += (path.find('?') == std::string::npos ? "?" : "&") + team;
        r.headers = {{"Authorization", auth}, {"Accept", "application/json"}};
        for (const auto& h : extra) r.headers.push_back(h);
        r.body = body;
        r.timeout_s = c_.timeout_s;
        r.raw_target = true;
        return zuvo::http_request(r);
    };
    // The creation and the uploads: 429, 5xx and a lost connection are tried again after the
    // service's Retry-After, else a doubling wait, a bounded number of times.
    auto send_waiting = [&](const char* method, const std::string& path, const std::string& body,
                            const std::vector<std::pair<std::string, std::string>>& extra) {
        return zuvo::send_waiting(
            c_.retry, [&] { return send(method, path, body, extra); },
            [](const QString& why, double wait) {
                zuvo::log_line(kTag, why + QStringLiteral("; trying again in ") + seconds(wait) + QStringLiteral(" s"));
            });
    };
    const std::string create_path = "/v13/deployments?skipAutoDetectionConfirmation=1";
    const std::pair<std::string, std::string> json_type{"Content-Type", "application/json"};

    Json body = Json::object();
    body["name"] = zuvo::u8(project);
    body["target"] = "production";
    zuvo::HttpResponse made;
    QString refused;
    if (!c_.owner.isEmpty()) {
        Json source = Json::object();
        source["type"] = "github";
        source["org"] = zuvo::u8(c_.owner);
        source["repo"] = zuvo::u8(repo);
        source["ref"] = "main";
        Json from_git = body;
        from_git["gitSource"] = source;
        made = send_waiting("POST", create_path, from_git.dump(), {json_type});
        if (!made.ok() && !git_source_refused(made.status)) return failure(service_error(made));
        if (!made.ok()) refused = service_error(made);
    } else {
        refused = QStringLiteral("no GitHub account is set for the repository");
    }

    if (!refused.isEmpty()) {
        // The files road: every site file once by its digest, then a deployment naming them.
        const QString folder = c_.folder_of ? c_.folder_of(repo) : QString();
        const QStringList rels = folder.isEmpty() ? QStringList() : zuvo::site_files(folder);
        if (rels.isEmpty()) return failure(refused);
        zuvo::log_line(kTag, QStringLiteral("git source refused (") + zuvo::scrub_secrets(refused) +
                                 QStringLiteral("); uploading ") + QString::number(rels.size()) + QStringLiteral(" files"));
        std::vector<Upload> files;
        for (const QString& rel : rels) {
            QFile f(QDir(folder).filePath(rel));
            if (!f.open(QIODevice::ReadOnly)) return failure(QStringLiteral("could not read ") + rel);
            Upload u{rel, f.readAll(), std::string()};
            u.sha = QCryptographicHash::hash(u.bytes, QCryptographicHash::Sha1).toHex().toStdString();
            files.push_back(std::move(u));
        }
        std::set<std::string> sent;
        Json listed = Json::array();
        for (const Upload& u : files) {
            if (sent.insert(u.sha).second) {
                const zuvo::HttpResponse up =
                    send_waiting("POST", "/v2/files", u.bytes.toStdString(),
                                 {{"Content-Type", "application/octet-stream"}, {"x-vercel-digest", u.sha}});
                if (!up.ok()) return failure(service_error(up));
            }
            listed.push_back(Json{{"file", zuvo::u8(u.path)}, {"sha", u.sha}, {"size", u.bytes.size()}});
        }
        Json from_files = body;
        from_files["files"] = listed;
        from_files["projectSettings"] = Json{{"framework", nullptr}};
        made = send_waiting("POST", create_path, from_files.dump(), {json_type});
        if (!made.ok()) return failure(service_error(made));
    }

    Json state = Json::parse(made.body, nullptr, false);
    const QString id = text(state, "id");
    if (id.isEmpty()) return failure(QStringLiteral("the hosting service gave no deployment id"));
    const std::string status_path = "/v13/deployments/" + QUrl::toPercentEncoding(id).toStdString();

    const double until = clock.monotonic() + c_.deadline_s;
    std::optional<double> alias_until;  // set at the first READY
    QString unread;                     // why the last state read failed, while they fail
    int failed_reads = 0;
    std::optional<double> asked;
    for (;;) {
        const QString s = text(state, "readyState");
        if (s == QLatin1String("READY")) {
            const bool out_of_time = alias_until && clock.monotonic() >= *alias_until;
            if (aliases_assigned(state) || out_of_time) {
                const QString alias = production_alias(state, project);
                if (!alias.isEmpty()) {
                    const std::string url = "https://" + zuvo::u8(alias);
                    return Json{{"ok", true}, {"vercel_url", url}, {"live_url", url}};
                }
                const QString host = text(state, "url");
                if (host.isEmpty()) return failure(QStringLiteral("the deployment is ready but has no address"));
                const std::string url = "https://" + zuvo::u8(host);
                const QString warning = QStringLiteral("no production alias came in time; ") + zuvo::qs(url) +
                                        QStringLiteral(" may ask visitors to log in (Deployment Protection)");
                zuvo::log_line(kTag, warning);
                return Json{{"ok", true}, {"vercel_url", url}, {"live_url", url}, {"warning", zuvo::u8(warning)}};
            }
            if (!alias_until) alias_until = clock.monotonic() + c_.alias_wait_s;
        } else if (s == QLatin1String("ERROR") || s == QLatin1String("CANCELED")) {
            QString why = text(state, "errorMessage");
            if (why.isEmpty()) why = text(state, "errorCode");
            if (why.isEmpty())
                why = s == QLatin1String("ERROR") ? QStringLiteral("the deployment failed")
                                                  : QStringLiteral("the deployment was canceled");
            return failure(why);
        }
        const double left = (alias_until ? *alias_until : until) - clock.monotonic();
        if (left <= 0) {
            if (alias_until && s == QLatin1String("READY")) continue;  // out of time for the aliases: answered above
            if (!unread.isEmpty())
                return failure(QStringLiteral("the deployment state could not be read for ") + seconds(c_.deadline_s) +
                               QStringLiteral(" s: ") + unread);
            return failure(QStringLiteral("the deployment was not ready after ") + QString::number(c_.deadline_s) +
                           QStringLiteral(" s (") + (s.isEmpty() ? QStringLiteral("no state") : s) + QLatin1Char(')'));
        }
        double wait = c_.poll_s;
        if (failed_reads > 0) wait = std::max(wait, c_.retry.wait(failed_reads - 1, asked));
        clock.sleep(std::min(wait, left));
        // A read that fails for a while leaves the deployment going on: the last state stands.
        asked.reset();
        try {
            const zuvo::HttpResponse r = send("GET", status_path, std::string(), {});
            if (r.ok()) {
                const Json next = Json::parse(r.body, nullptr, false);
                if (next.is_object()) {
                    state = next;
                    unread.clear();
                    failed_reads = 0;
                    continue;
                }
                unread = QStringLiteral("the deployment state is no JSON object");
            } else if (zuvo::transient_status(r.status)) {
                unread = service_error(r);
                asked = zuvo::retry_after_s(r);
            } else {
                return failure(service_error(r));
            }
        } catch (const zuvo::HttpError& e) {
            unread = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
        }
        ++failed_reads;
        zuvo::log_line(kTag, QStringLiteral("state read failed (") + unread + QStringLiteral("); reading again"));
    }
}

}  // namespace shipmast
