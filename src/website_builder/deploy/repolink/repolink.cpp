#include "repolink/repolink.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "zuvo/clock.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/names.h"
#include "zuvo/site_files.h"
#include "zuvo/text.h"

namespace repolink {
namespace {

const QString kTag = QStringLiteral("[GitHub]");
const char* const kInvalidName = "invalid repository name";

std::vector<std::pair<std::string, std::string>> headers_for(const QString& token) {
    return {{"Authorization", "token " + zuvo::u8(token)},
            {"Accept", "application/vnd.github.v3+json"},
            {"Content-Type", "application/json"}};
}

// One path segment as the address carries it: everything but the unreserved characters escaped.
std::string seg(const QString& s) { return QUrl::toPercentEncoding(s).toStdString(); }

QString body_text(const zuvo::HttpResponse& r) { return zuvo::cut_chars(zuvo::decode_utf8_lossy(r.body), 200); }

}  // namespace

Config config(const QString& token, const QString& username, double timeout_s) {
    Config c;
    c.token = token;
    c.username = username;
    c.base = zuvo::token_endpoint(QStringLiteral("github_api"), &c.base_error);
    c.web_root = zuvo::endpoint(QStringLiteral("github_web")) + QLatin1Char('/');
    c.timeout_s = timeout_s;
    return c;
}

Repolink::Repolink(Config config) : _h(headers_for(config.token)), c_(std::move(config)) {}

QString Repolink::web_url(const QString& repo) const { return c_.web_root + c_.username + QLatin1Char('/') + repo; }

std::string Repolink::repo_url(const QString& repo) const {
    if (c_.base.isEmpty()) throw std::runtime_error(zuvo::u8(c_.base_error));
    return zuvo::u8(c_.base) + "/repos/" + seg(c_.username) + "/" + seg(repo);
}

std::string Repolink::file_url(const QString& repo, const QString& path) const {
    std::string out = repo_url(repo) + "/contents";
    for (const QString& part : path.split(QLatin1Char('/'))) out += "/" + seg(part);
    return out;
}

namespace {

// The wait GitHub's secondary rate limit names: Retry-After, else x-ratelimit-reset once no
// request is left, else a minute for a bare 429; nothing for any other answer.
std::optional<double> rate_limit_wait(const zuvo::HttpResponse& r) {
    if (r.status != 403 && r.status != 429) return std::nullopt;
    if (const auto asked = zuvo::retry_after_s(r)) return asked;
    const QString reset = zuvo::qs(zuvo::header_value(r, "x-ratelimit-reset"));
    const std::string left = zuvo::header_value(r, "x-ratelimit-remaining");
    bool ok = false;
    const double at = reset.toDouble(&ok);
    if (ok && (left.empty() || left == "0")) return std::max(0.0, at - zuvo::clock().wall());
    if (r.status == 429) return 60.0;
    return std::nullopt;
}

}  // namespace

zuvo::HttpResponse Repolink::send(const char* method, const std::string& url, const std::string& body) {
    zuvo::HttpRequest req;
    req.method = method;
    req.url = url;
    req.headers = _h;
    req.body = body;
    req.timeout_s = c_.timeout_s;
    req.raw_target = true;  // every segment is escaped already
    for (int n = 0;; ++n) {
        zuvo::HttpResponse r = zuvo::http_request(req);
        const std::optional<double> wait = rate_limit_wait(r);
        if (!wait || n >= c_.limit.retries || !c_.limit.fits(wait)) return r;
        zuvo::log_line(kTag, QStringLiteral("rate limited (") + QString::number(r.status) + QStringLiteral("); trying again in ") +
                                 QString::number(*wait, 'g', 4) + QStringLiteral(" s"));
        zuvo::clock().sleep(*wait);
    }
}

bool Repolink::repo_exists(const QString& repo) {
    if (!zuvo::valid_repo_name(repo)) return false;
    return send("GET", repo_url(repo)).status == 200;
}

Json Repolink::create_repo(const QString& repo, const QString& desc) {
    if (!zuvo::valid_repo_name(repo)) return Json{{"ok", false}, {"error", kInvalidName}};
    if (c_.base.isEmpty()) throw std::runtime_error(zuvo::u8(c_.base_error));
    Json body = Json::object();
    body["name"] = zuvo::u8(repo);
    body["description"] = zuvo::u8(desc.isEmpty() ? QStringLiteral("ZUVO Hexaloom — ") + repo : desc);
    body["private"] = false;
    body["auto_init"] = false;
    const zuvo::HttpResponse r = send("POST", zuvo::u8(c_.base) + "/user/repos", body.dump());
    // 422 is GitHub's answer to a name it will not create (taken, or not allowed): a failure.
    if (r.status == 201) return Json{{"ok", true}, {"url", zuvo::u8(web_url(repo))}};
    return Json{{"ok", false}, {"error", zuvo::u8(body_text(r))}};
}

std::optional<QString> Repolink::_sha(const QString& repo, const QString& path) {
    if (!zuvo::valid_repo_name(repo)) return std::nullopt;
    const zuvo::HttpResponse r = send("GET", file_url(repo, path));
    if (r.status != 200) return std::nullopt;
    const Json j = Json::parse(r.body, nullptr, false);
    if (!j.is_object()) throw std::runtime_error("the version answer is no JSON object");
    if (!j.contains("sha") || !j["sha"].is_string()) return std::nullopt;
    return zuvo::qs(j["sha"].get<std::string>());
}

bool Repolink::push_file(const QString& repo, const QString& path, const QByteArray& content, const QString& msg) {
    if (!zuvo::valid_repo_name(repo)) return false;
    const std::optional<QString> sha = _sha(repo, path);
    Json body = Json::object();
    body["message"] = zuvo::u8(msg);
    body["content"] = content.toBase64().toStdString();
    if (sha && !sha->isEmpty()) body["sha"] = zuvo::u8(*sha);
    const int status = send("PUT", file_url(repo, path), body.dump()).status;
    return status == 200 || status == 201;
}

bool Repolink::push_file(const QString& repo, const QString& path, const QString& content, const QString& msg) {
    return push_file(repo, path, content.toUtf8(), msg);
}

Json Repolink::push_project(const QString& repo, const QString& project_dir) {
    if (c_.token.isEmpty() || c_.username.isEmpty())
        return Json{{"ok", false}, {"error", "GITHUB_TOKEN or GITHUB_USERNAME missing in .env"}};
    if (!zuvo::valid_repo_name(repo)) return Json{{"ok", false}, {"error", kInvalidName}};
    if (c_.base.isEmpty()) return Json{{"ok", false}, {"error", zuvo::u8(c_.base_error)}};
    if (!repo_exists(repo)) {
        const Json made = create_repo(repo);
        if (!made.value("ok", false)) return made;
    }
    const QString msg = QStringLiteral("ZUVO Hexaloom update: ") + repo;
    int pushed = 0;
    Json failed = Json::array();
    QStringList unwritten;
    const QStringList files = zuvo::site_files(project_dir);
    for (const QString& rel : files) {
        try {
            QFile f(project_dir + QLatin1Char('/') + rel);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(zuvo::u8(f.errorString()));
            const QByteArray bytes = f.readAll();
            if (push_file(repo, rel, bytes, msg)) ++pushed;
            else unwritten << rel;
        } catch (const std::exception& e) {
            unwritten << rel + QLatin1Char('(') + zuvo::scrub_secrets(QString::fromUtf8(e.what())) + QLatin1Char(')');
        }
    }
    const QString url = web_url(repo);
    zuvo::log_line(kTag, QStringLiteral("Pushed ") + QString::number(pushed) + QStringLiteral(" files → ") + url);
    for (const QString& f : unwritten) failed.push_back(zuvo::u8(f));
    // A repository missing any file is no finished push: nothing may be deployed from it.
    Json out = Json::object();
    out["ok"] = pushed > 0 && unwritten.isEmpty();
    out["github_url"] = zuvo::u8(url);
    out["pushed"] = pushed;
    out["failed"] = failed;
    if (!unwritten.isEmpty())
        out["error"] = zuvo::u8(QString::number(unwritten.size()) + QStringLiteral(" of ") + QString::number(files.size()) +
                                QStringLiteral(" files not written: ") + unwritten.join(QStringLiteral(", ")));
    return out;
}

}  // namespace repolink
