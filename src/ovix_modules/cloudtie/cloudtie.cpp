// The REST document handle over the sign-in project's document store.
#include "cloudtie/cloudtie.h"

#include <QUrl>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace cloudtie {

namespace {

std::mutex init_mutex;
bool _init_tried = false;
std::unique_ptr<CloudDb> _client_db;

QString encode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// One document's address with its credential: the signed-in user's token, else the web key.
std::string address(const CloudDb::DocumentRef& doc, const QString& token) {
    const gatrell::CloudSettings s = gatrell::settings();
    QString url = s.FS_BASE + QLatin1Char('/') + gatrell::_doc_path({doc.collection, doc.id});
    if (!token.isEmpty()) url += QStringLiteral("?access_token=") + encode(token);
    else url += QStringLiteral("?key=") + encode(s.API_KEY);
    return zuvo::u8(url);
}

std::string status_text(const zuvo::HttpResponse& res) {
    std::string text = "HTTP " + std::to_string(res.status);
    Json body;
    if (zuvo::json_parse(res.body, body) && body.is_object() && body.contains("error") && body["error"].is_object() &&
        body["error"].contains("message") && body["error"]["message"].is_string())
        text += ": " + body["error"]["message"].get<std::string>();
    return text;
}

zuvo::HttpResponse send(zuvo::HttpRequest req) {
    req.timeout_s = gatrell::timing().store_timeout_s;
    req.raw_target = true;  // segments and credential are encoded already
    try {
        return zuvo::http_request(req);
    } catch (const zuvo::HttpError& e) {
        throw std::runtime_error(e.kind() + ": " + e.what());
    }
}

// One exchange for a document under the signed-in user's token (renewed when near its end,
// and once more when the store refuses it), else the web key.
zuvo::HttpResponse exchange(zuvo::HttpRequest req, const CloudDb::DocumentRef& doc) {
    const QString signed_in = gatrell::Session::id_token();
    QString token = signed_in.isEmpty() ? signed_in : gatrell::_fresh_token(signed_in);
    req.url = address(doc, token);
    zuvo::HttpResponse res = send(req);
    if (res.status == 401 && !token.isEmpty()) {
        const QString renewed = gatrell::_fresh_token(token, true);
        if (renewed != token) {
            req.url = address(doc, renewed);
            res = send(req);
        }
    }
    return res;
}

}  // namespace

void CloudDb::DocumentRef::set(const Json& data) const {
    Json fields = Json::object();
    for (auto it = data.begin(); it != data.end(); ++it)
        fields[it.key()] = Json{{"stringValue", it.value().is_string() ? it.value().get<std::string>() : it.value().dump()}};
    zuvo::HttpRequest req;
    req.method = "PATCH";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = zuvo::json_dumps(Json{{"fields", fields}});
    const zuvo::HttpResponse res = exchange(req, *this);
    if (!res.ok()) throw std::runtime_error(status_text(res));
}

CloudDb::Snapshot CloudDb::DocumentRef::get() const {
    zuvo::HttpRequest req;
    req.method = "GET";
    const zuvo::HttpResponse res = exchange(req, *this);
    Snapshot snap;
    if (res.status == 404) return snap;
    if (!res.ok()) throw std::runtime_error(status_text(res));
    Json body;
    if (!zuvo::json_parse(res.body, body)) throw std::runtime_error("JSONDecodeError: the answer is not valid JSON");
    if (!body.is_object()) throw std::runtime_error("the stored content is not a map");
    snap.exists = true;
    if (body.contains("fields")) {
        if (!body["fields"].is_object()) throw std::runtime_error("the stored content is not a map");
        for (auto it = body["fields"].begin(); it != body["fields"].end(); ++it) {
            const Json& v = it.value();
            if (v.is_object() && v.contains("stringValue") && v["stringValue"].is_string())
                snap.fields[it.key()] = v["stringValue"];
            else
                snap.fields[it.key()] = v;
        }
    }
    return snap;
}

Json firebase_config() {
    const gatrell::CloudSettings s = gatrell::settings();
    Json cfg = Json::object();
    auto value = [&](const char* key) {
        for (const auto& kv : s.FIREBASE_CONFIG)
            if (kv.first == QLatin1String(key)) return zuvo::u8(kv.second);
        return std::string();
    };
    for (const char* k : {"apiKey", "authDomain", "projectId", "storageBucket", "messagingSenderId", "appId"})
        cfg[k] = value(k);
    cfg["databaseURL"] = "";
    return cfg;
}

CloudDb* _get_client_db() {
    std::lock_guard<std::mutex> lock(init_mutex);
    if (_init_tried) return _client_db.get();
    _init_tried = true;
    try {
        const gatrell::CloudSettings s = gatrell::settings();
        if (s.PROJECT.isEmpty()) throw std::runtime_error("no cloud project in the settings");
        if (s.API_KEY.isEmpty() && gatrell::Session::id_token().isEmpty())
            throw std::runtime_error("no web API key in the credential store");
        _client_db = std::make_unique<CloudDb>();
        zuvo::log_line(QString(), QStringLiteral("[Firebase] Firestore REST client initialized (vizmorn)"));
    } catch (const std::exception& e) {
        zuvo::log_line(QString(), QStringLiteral("[Firebase] Firestore REST client unavailable: ") +
                                      QString::fromUtf8(e.what()) + QStringLiteral(" \u2014 vizmorn uses local mode"));
    }
    return _client_db.get();
}

CloudDb* get_firebase_db() { return _get_client_db(); }

void _reset() {
    std::lock_guard<std::mutex> lock(init_mutex);
    _init_tried = false;
    _client_db.reset();
}

}  // namespace cloudtie
