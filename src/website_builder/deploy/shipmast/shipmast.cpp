#include "shipmast/shipmast.h"

#include <QUrl>
#include <exception>

#include "zuvo/clock.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/names.h"
#include "zuvo/text.h"

namespace shipmast {
namespace {

Json failure(const QString& why) { return Json{{"ok", false}, {"error", zuvo::u8(zuvo::scrub_secrets(why))}}; }

QString status_failure(const char* what, const zuvo::HttpResponse& r) {
    return QString::fromLatin1(what) + QStringLiteral(" answered ") + QString::number(r.status) + QStringLiteral(": ") +
           zuvo::cut_chars(zuvo::decode_utf8_lossy(r.body), 200);
}

QString text(const Json& m, const char* key) {
    return m.is_object() && m.contains(key) && m[key].is_string() ? zuvo::qs(m[key].get<std::string>()) : QString();
}

}  // namespace

Config config(const QString& token, const QString& owner) {
    Config c;
    c.token = token;
    c.owner = owner;
    c.base = zuvo::token_endpoint(QStringLiteral("hosting_api"), &c.base_error);
    return c;
}

Shipmast::Shipmast(Config config) : c_(std::move(config)) {}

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
    if (c_.token.isEmpty()) return failure(QStringLiteral("HOSTING_TOKEN missing"));
    if (!zuvo::valid_repo_name(repo)) return failure(QStringLiteral("invalid repository name"));
    if (c_.base.isEmpty()) return failure(c_.base_error);

    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Authorization", "Bearer " + zuvo::u8(c_.token)}, {"Accept", "application/json"}, {"Content-Type", "application/json"}};
    auto send = [&](const char* method, const std::string& url, const std::string& body) {
        zuvo::HttpRequest r;
        r.method = method;
        r.url = url;
        r.headers = headers;
        r.body = body;
        r.timeout_s = c_.timeout_s;
        r.raw_target = true;
        return zuvo::http_request(r);
    };

    Json body = Json::object();
    body["project"] = zuvo::u8(name);
    Json source = Json::object();
    source["owner"] = zuvo::u8(c_.owner);
    source["name"] = zuvo::u8(repo);
    source["ref"] = "main";
    body["repository"] = source;
    const std::string root = zuvo::u8(c_.base) + "/v1/deployments";
    const zuvo::HttpResponse made = send("POST", root, body.dump());
    if (made.status != 201) return failure(status_failure("the hosting service", made));
    const Json created = Json::parse(made.body, nullptr, false);
    const QString id = text(created, "id");
    if (id.isEmpty()) return failure(QStringLiteral("the hosting service gave no deployment id"));

    zuvo::Clock& clock = zuvo::clock();
    const double until = clock.monotonic() + c_.deadline_s;
    Json state = created;
    for (;;) {
        const QString s = text(state, "state");
        if (s == QLatin1String("ready")) {
            const QString url = text(state, "url");
            if (url.isEmpty()) return failure(QStringLiteral("the deployment is ready but has no address"));
            return Json{{"ok", true}, {"vercel_url", zuvo::u8(url)}, {"live_url", zuvo::u8(url)}};
        }
        if (s == QLatin1String("error")) {
            const QString why = text(state, "error");
            return failure(QStringLiteral("deployment failed: ") + (why.isEmpty() ? QStringLiteral("no reason given") : why));
        }
        if (clock.monotonic() + c_.poll_s > until)
            return failure(QStringLiteral("deployment not ready after ") + QString::number(c_.deadline_s) +
                           QStringLiteral(" s (state ") + (s.isEmpty() ? QStringLiteral("unknown") : s) +
                           QLatin1Char(')'));
        clock.sleep(c_.poll_s);
        const zuvo::HttpResponse r = send("GET", root + "/" + QUrl::toPercentEncoding(id).toStdString(), std::string());
        if (r.status != 200) return failure(status_failure("the deployment state", r));
        state = Json::parse(r.body, nullptr, false);
        if (!state.is_object()) return failure(QStringLiteral("the deployment state is no JSON object"));
    }
}

}  // namespace shipmast
