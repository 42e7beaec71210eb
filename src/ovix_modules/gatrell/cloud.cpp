// Cloud settings, identity requests and document writes.
#include "gatrell/cloud.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/credentials.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/retry.h"
#include "zuvo/text.h"

namespace gatrell {

const char* const API_KEY_TARGET = "ZUVO_FIREBASE_API_KEY";
const char* const CONFIG_KEY = "firebase";

namespace {

std::mutex settings_mutex;
std::optional<CloudSettings> loaded;

// Percent-encodes everything outside the unreserved set, and the characters of `also`.
QString encode(const QString& text, const QByteArray& also = QByteArray()) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), also));
}

CloudSettings read_settings() {
    CloudSettings s;
    QString api_key;
    try {
        api_key = zuvo::platform::credentials().read(QLatin1String(API_KEY_TARGET));
    } catch (...) {
        api_key.clear();
    }
    Json record = Json::object();
    try {
        record = tuneset::get(QLatin1String(CONFIG_KEY), Json::object());
    } catch (...) {
        // no stored settings: the fields stay empty
    }
    auto text = [&](const char* key) -> QString {
        if (record.is_object() && record.contains(key) && record[key].is_string())
            return zuvo::qs(record[key].get<std::string>());
        return QString();
    };
    s.FIREBASE_CONFIG = {{"apiKey", api_key},
                         {"authDomain", text("authDomain")},
                         {"databaseURL", text("databaseURL")},
                         {"projectId", text("projectId")},
                         {"storageBucket", text("storageBucket")},
                         {"messagingSenderId", text("messagingSenderId")},
                         {"appId", text("appId")}};
    s.API_KEY = api_key;
    s.PROJECT = text("projectId");
    s.DB_ID = QStringLiteral("(default)");
    s.AUTH_BASE = zuvo::endpoint(QStringLiteral("firebase_auth")) + QStringLiteral("/v1/accounts");
    s.FS_BASE = zuvo::endpoint(QStringLiteral("firestore")) + QStringLiteral("/v1/projects/") + encode(s.PROJECT) +
                 QStringLiteral("/databases/") + s.DB_ID + QStringLiteral("/documents");
    zuvo::register_secret(api_key);
    return s;
}

const char* reason_of(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

std::string describe(const zuvo::HttpError& e) { return e.kind() + ": " + e.what(); }

// One sign-in's tokens; renewals replace them in place.
struct Grant {
    std::mutex mutex;
    QString id_token, refresh_token;
    double expires_at = 0;
};

std::mutex grants_mutex;
std::map<QString, std::shared_ptr<Grant>> grants;  // by every identity token the sign-in has had

constexpr double RENEW_BEFORE_S = 300;

std::shared_ptr<Grant> grant_of(const QString& token) {
    std::lock_guard<std::mutex> lock(grants_mutex);
    const auto it = grants.find(token);
    return it == grants.end() ? nullptr : it->second;
}

double seconds_of(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double s = zuvo::qs(v.get<std::string>()).toDouble(&ok);
        if (ok) return s;
    }
    return 3600;
}

// The token service's error code (error.message), else the status line.
std::string renewal_failure(const zuvo::HttpResponse& res) {
    Json body;
    if (zuvo::json_parse(res.body, body) && body.is_object() && body.contains("error")) {
        const Json& e = body["error"];
        if (e.is_object() && e.contains("message") && e["message"].is_string()) return e["message"].get<std::string>();
        if (e.is_string()) return e.get<std::string>();
    }
    return HTTPError(res.status, res.body).what();
}

// Asks the token service for a new identity token; the grant's mutex is held.
void renew(Grant& g) {
    const CloudSettings s = settings();
    zuvo::HttpRequest req;
    req.method = "POST";
    req.url = zuvo::u8(zuvo::endpoint(QStringLiteral("firebase_token")) + QStringLiteral("/v1/token?key=") +
                       encode(s.API_KEY));
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    req.body = "grant_type=refresh_token&refresh_token=" + zuvo::u8(encode(g.refresh_token));
    req.timeout_s = timing().auth_timeout_s;
    req.raw_target = true;
    zuvo::HttpResponse res;
    try {
        res = zuvo::http_request(req);
    } catch (const zuvo::HttpError& e) {
        throw std::runtime_error("token renewal failed: " + describe(e));
    }
    if (res.status >= 400) throw std::runtime_error("token renewal failed: " + renewal_failure(res));
    Json reply;
    if (!zuvo::json_parse(res.body, reply) || !reply.is_object() || !reply.contains("id_token") ||
        !reply["id_token"].is_string())
        throw std::runtime_error("token renewal failed: the answer has no id_token");
    const QString token = zuvo::qs(reply["id_token"].get<std::string>());
    zuvo::register_secret(token);
    if (reply.contains("refresh_token") && reply["refresh_token"].is_string()) {
        g.refresh_token = zuvo::qs(reply["refresh_token"].get<std::string>());
        zuvo::register_secret(g.refresh_token);
    }
    g.id_token = token;
    g.expires_at = zuvo::clock().wall() + seconds_of(reply.value("expires_in", Json("3600")));
}

}  // namespace

void _keep_grant(const QString& id_token, const QString& refresh_token, double expires_in_s) {
    if (id_token.isEmpty() || refresh_token.isEmpty()) return;
    zuvo::register_secret(refresh_token);
    auto g = std::make_shared<Grant>();
    g->id_token = id_token;
    g->refresh_token = refresh_token;
    g->expires_at = zuvo::clock().wall() + expires_in_s;
    std::lock_guard<std::mutex> lock(grants_mutex);
    grants[id_token] = std::move(g);
}

QString _fresh_token(const QString& token, bool force) {
    const std::shared_ptr<Grant> g = grant_of(token);
    if (!g) return token;
    QString now;
    {
        std::lock_guard<std::mutex> lock(g->mutex);
        // After a refusal, a token another caller renewed meanwhile is tried first.
        const bool stale = force && g->id_token == token;
        if (stale || zuvo::clock().wall() >= g->expires_at - RENEW_BEFORE_S) renew(*g);
        now = g->id_token;
    }
    std::lock_guard<std::mutex> lock(grants_mutex);
    grants.emplace(now, g);
    return now;
}

void _forget_grants() {
    std::lock_guard<std::mutex> lock(grants_mutex);
    grants.clear();
}

CloudSettings settings() {
    std::lock_guard<std::mutex> lock(settings_mutex);
    if (!loaded) loaded = read_settings();
    return *loaded;
}

void _reload_settings() {
    std::lock_guard<std::mutex> lock(settings_mutex);
    loaded = read_settings();
}

Timing& timing() {
    static Timing t;
    return t;
}

HTTPError::HTTPError(int status, std::string body)
    : std::runtime_error(std::to_string(status) + (status >= 500 ? " Server Error: " : " Client Error: ") +
                         reason_of(status)),
      status_(status),
      body_(std::move(body)) {}

Json _firebase_post(const QString& endpoint, const Json& payload) {
    const CloudSettings s = settings();
    zuvo::HttpRequest req;
    req.method = "POST";
    req.url = zuvo::u8(s.AUTH_BASE + QLatin1Char(':') + encode(endpoint) + QStringLiteral("?key=") + encode(s.API_KEY));
    req.headers = {{"Content-Type", "application/json"}};
    req.body = zuvo::json_dumps(payload);
    req.timeout_s = timing().auth_timeout_s;
    req.raw_target = true;  // every part is encoded above
    zuvo::HttpResponse res;
    try {
        res = zuvo::http_request(req);
    } catch (const zuvo::HttpError& e) {
        throw std::runtime_error(describe(e));
    }
    if (res.status >= 400) throw HTTPError(res.status, res.body);
    Json reply;
    if (!zuvo::json_parse(zuvo::u8(zuvo::decode_utf8_lossy(res.body)), reply))
        throw std::runtime_error("JSONDecodeError: the answer is not valid JSON");
    if (!reply.is_object()) throw std::runtime_error("the answer is not a JSON object");
    return reply;
}

std::optional<Json> _fs_patch(const QString& path, const Json& doc, const QString& token, const QStringList& masks) {
    const CloudSettings s = settings();
    auto request = [&](const QString& credential) {
        QString url = s.FS_BASE + QLatin1Char('/') + path + QStringLiteral("?access_token=") + encode(credential);
        for (const QString& m : masks) url += QStringLiteral("&updateMask.fieldPaths=") + encode(m);
        zuvo::HttpRequest req;
        req.method = "PATCH";
        req.url = zuvo::u8(url);
        req.headers = {{"Content-Type", "application/json"}};
        req.body = zuvo::json_dumps(doc);
        req.timeout_s = timing().store_timeout_s;
        req.raw_target = true;  // path segments, token and masks are encoded already
        return zuvo::http_request(req);
    };
    // Tried again after transient answers; the waits go through the clock.
    const zuvo::Backoff backoff{timing().store_retries, timing().store_backoff_s, 30};
    auto request_waiting = [&](const QString& credential) {
        return zuvo::send_waiting(backoff, [&] { return request(credential); });
    };
    try {
        QString credential = _fresh_token(token);
        zuvo::HttpResponse res = request_waiting(credential);
        if (res.status == 401 && grant_of(credential)) res = request_waiting(_fresh_token(credential, true));
        if (res.status >= 400) throw HTTPError(res.status, res.body);
        Json reply;
        if (!zuvo::json_parse(res.body, reply)) throw std::runtime_error("JSONDecodeError: the answer is not valid JSON");
        return reply;
    } catch (const zuvo::HttpError& e) {
        zuvo::log_line(QString(), QStringLiteral("Firestore warning: ") + zuvo::qs(describe(e)));
    } catch (const std::exception& e) {
        zuvo::log_line(QString(), QStringLiteral("Firestore warning: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

QString _doc_path(const QStringList& segments) {
    QStringList parts;  // dots too, so no segment can read ".."
    for (const QString& seg : segments) parts << encode(seg, QByteArrayLiteral("."));
    return parts.join(QLatin1Char('/'));
}

QString utc_now_iso() {
    QString s = zuvo::iso_utc_micro(zuvo::clock().wall());
    if (!s.contains(QLatin1Char('.'))) s += QStringLiteral(".000000");  // always microseconds here
    return s + QStringLiteral("+00:00");
}

Json string_value(const QString& text) { return Json{{"stringValue", zuvo::u8(text)}}; }

}  // namespace gatrell
