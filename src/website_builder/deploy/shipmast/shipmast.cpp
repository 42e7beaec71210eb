#include "shipmast/shipmast.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <exception>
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

// A 4xx answer to a git-source creation that is no matter of the token or of the rate: the
// service cannot use that repository.
bool git_source_refused(int status) { return status >= 400 && status < 500 && status != 401 && status != 403 && status != 429; }

struct Upload {
    QString path;  // relative, "/" between the parts
    QByteArray bytes;
    std::string sha;
};

}  // namespace

Config config(const QString& token, const QString& owner) {
    Config c;
    c.token = token;
    c.owner = owner;
    c.base = zuvo::token_endpoint(QStringLiteral("hosting_api"), &c.base_error);
    return c;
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

    const std::string auth = "Bearer " + zuvo::u8(c_.token);
    auto send = [&](const char* method, const std::string& path, const std::string& body,
                    std::vector<std::pair<std::string, std::string>> extra) {
        zuvo::HttpRequest r;
        r.method = method;
        r.url = zuvo::u8(c_.base) + path;
        r.headers = {{"Authorization", auth}, {"Accept", "application/json"}};
        for (auto& h : extra) r.headers.push_back(std::move(h));
        r.body = body;
        r.timeout_s = c_.timeout_s;
        r.raw_target = true;
        return zuvo::http_request(r);
    };
    const std::string create_path = "/v13/deployments?skipAutoDetectionConfirmation=1";
    const std::pair<std::string, std::string> json_type{"Content-Type", "application/json"};

    Json body = Json::object();
    body["name"] = zuvo::u8(name);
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
        made = send("POST", create_path, from_git.dump(), {json_type});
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
                    send("POST", "/v2/files", u.bytes.toStdString(),
                         {{"Content-Type", "application/octet-stream"}, {"x-vercel-digest", u.sha}});
                if (!up.ok()) return failure(service_error(up));
            }
            listed.push_back(Json{{"file", zuvo::u8(u.path)}, {"sha", u.sha}, {"size", u.bytes.size()}});
        }
        Json from_files = body;
        from_files["files"] = listed;
        from_files["projectSettings"] = Json{{"framework", nullptr}};
        made = send("POST", create_path, from_files.dump(), {json_type});
        if (!made.ok()) return failure(service_error(made));
    }

    Json state = Json::parse(made.body, nullptr, false);
    const QString id = text(state, "id");
    if (id.isEmpty()) return failure(QStringLiteral("the hosting service gave no deployment id"));
    const std::string status_path = "/v13/deployments/" + QUrl::toPercentEncoding(id).toStdString();

    zuvo::Clock& clock = zuvo::clock();
    const double until = clock.monotonic() + c_.deadline_s;
    for (;;) {
        const QString s = text(state, "readyState");
        if (s == QLatin1String("READY")) {
            QString host;
            if (state.contains("alias") && state["alias"].is_array() && !state["alias"].empty() &&
                state["alias"][0].is_string())
                host = zuvo::qs(state["alias"][0].get<std::string>());
            if (host.isEmpty()) host = text(state, "url");
            if (host.isEmpty()) return failure(QStringLiteral("the deployment is ready but has no address"));
            const std::string url = "https://" + zuvo::u8(host);
            return Json{{"ok", true}, {"vercel_url", url}, {"live_url", url}};
        }
        if (s == QLatin1String("ERROR") || s == QLatin1String("CANCELED")) {
            QString why = text(state, "errorMessage");
            if (why.isEmpty()) why = text(state, "errorCode");
            if (why.isEmpty())
                why = s == QLatin1String("ERROR") ? QStringLiteral("the deployment failed")
                                                  : QStringLiteral("the deployment was canceled");
            return failure(why);
        }
        const double left = until - clock.monotonic();
        if (left <= 0)
            return failure(QStringLiteral("the deployment was not ready after ") + QString::number(c_.deadline_s) +
                           QStringLiteral(" s (") + (s.isEmpty() ? QStringLiteral("no state") : s) + QLatin1Char(')'));
        clock.sleep(std::min(c_.poll_s, left));
        const zuvo::HttpResponse r = send("GET", status_path, std::string(), {});
        if (!r.ok()) return failure(service_error(r));
        state = Json::parse(r.body, nullptr, false);
        if (!state.is_object()) return failure(QStringLiteral("the deployment state is no JSON object"));
    }
}

}  // namespace shipmast
