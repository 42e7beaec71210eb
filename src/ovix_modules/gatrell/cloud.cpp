// Cloud settings, identity requests and document writes.
#include "gatrell/cloud.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <mutex>

#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/credentials.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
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
    s._API_KEY = api_key;
    s._PROJECT = text("projectId");
    s._DB_ID = QStringLiteral("(default)");
    s._AUTH_BASE = zuvo::endpoint(QStringLiteral("firebase_auth")) + QStringLiteral("/v1/accounts");
    s._FS_BASE = zuvo::endpoint(QStringLiteral("firestore")) + QStringLiteral("/v1/projects/") + encode(s._PROJECT) +
                 QStringLiteral("/databases/") + s._DB_ID + QStringLiteral("/documents");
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

}  // namespace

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
    req.url = zuvo::u8(s._AUTH_BASE + QLatin1Char(':') + encode(endpoint) + QStringLiteral("?key=") + encode(s._API_KEY));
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
    QString url = s._FS_BASE + QLatin1Char('/') + path + QStringLiteral("?access_token=") + encode(token);
    for (const QString& m : masks) url += QStringLiteral("&updateMask.fieldPaths=") + encode(m);
    zuvo::HttpRequest req;
    req.method = "PATCH";
    req.url = zuvo::u8(url);
    req.headers = {{"Content-Type", "application/json"}};
    req.body = zuvo::json_dumps(doc);
    req.timeout_s = timing().store_timeout_s;
    req.raw_target = true;  // path segments, token and masks are encoded already
    try {
        const zuvo::HttpResponse res = zuvo::http_request(req);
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
