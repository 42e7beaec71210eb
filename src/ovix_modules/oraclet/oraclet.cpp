#include "oraclet/oraclet.h"

#include <QtGlobal>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace oraclet {

const std::vector<std::string> CHAIN = {
    "gemini-3.5-flash-lite", "gemini-flash-lite-latest", "gemini-3.5-flash", "gemini-3.8-flash",
    "gemini-flash-latest",
};

namespace {

std::mutex bad_mutex;
// Models skipped, each until a time on the monotonic clock: for good after a 404, until the
// wait its answer names after a 429 (a quota recovers).
std::map<std::string, double>& skipped() {
    static std::map<std::string, double> s;
    return s;
}

constexpr double RETRY_WAIT_S = 1.5;
// The wait after a 429 that names none.
constexpr double QUOTA_BACKOFF_S = 10;

// The wait a 429 names: `error.details[]`, the entry whose "@type" ends in "RetryInfo", its
// "retryDelay" a duration text ("17s", "0.5s"). None when the body names no usable wait.
std::optional<double> named_wait(const std::string& body) {
    Json j;
    if (!zuvo::json_parse(body, j) || !j.is_object()) return std::nullopt;
    const auto error = j.find("error");
    if (error == j.end() || !error->is_object()) return std::nullopt;
    const auto details = error->find("details");
    if (details == error->end() || !details->is_array()) return std::nullopt;
    for (const Json& d : *details) {
        if (!d.is_object()) continue;
        const auto type = d.find("@type");
        const auto delay = d.find("retryDelay");
        if (type == d.end() || !type->is_string() || delay == d.end() || !delay->is_string()) continue;
        if (!QString::fromStdString(type->get<std::string>()).endsWith(QLatin1String("RetryInfo"))) continue;
        QString text = QString::fromStdString(delay->get<std::string>()).trimmed();
        if (!text.endsWith(QLatin1Char('s'))) continue;
        text.chop(1);
        bool ok = false;
        const double seconds = text.toDouble(&ok);
        if (ok && std::isfinite(seconds) && seconds >= 0) return seconds;
    }
    return std::nullopt;
}

QString settings_key(const char* name) {
    const Json v = tuneset::get(QLatin1String(name));
    return v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
}

}  // namespace

std::set<std::string> _bad() {
    const double now = zuvo::clock().monotonic();
    std::lock_guard<std::mutex> lock(bad_mutex);
    std::set<std::string> out;
    for (const auto& [model, until] : skipped())
        if (until > now) out.insert(model);
    return out;
}

void _reset_bad() {
    std::lock_guard<std::mutex> lock(bad_mutex);
    skipped().clear();
}

QString get_api_key() {
    try {
        const QString env = qEnvironmentVariable("GEMINI_API_KEY");
        if (!env.isEmpty()) return env;
        const QString stored = tuneset::read_stored_key();
        if (!stored.isEmpty()) return stored;
        const QString a = settings_key("api_key");
        if (!a.isEmpty()) return a;
        return settings_key("gemini_api_key");
    } catch (...) {
        return QString();
    }
}

std::pair<Json, std::string> generate(const Json& payload, const QString& api_key, double timeout,
                                      const std::vector<std::string>& models) {
    const QString key = api_key.isEmpty() ? get_api_key() : api_key;
    if (key.isEmpty()) throw GeminiError("API key set nahi hai");
    zuvo::register_secret(key);

    const std::string body = zuvo::json_dumps(payload);
    const std::vector<std::string> order = models.empty() ? CHAIN : models;
    std::vector<std::string> chain;
    {
        const double now = zuvo::clock().monotonic();
        std::lock_guard<std::mutex> lock(bad_mutex);
        for (const auto& m : order) {
            const auto it = skipped().find(m);
            if (it == skipped().end() || it->second <= now) chain.push_back(m);
        }
    }
    if (chain.empty()) chain = order;

    const std::string base = zuvo::u8(zuvo::endpoint(QStringLiteral("gemini_rest")));
    const std::string key8 = zuvo::u8(key);
    std::optional<GeminiError> last;

    for (const std::string& model : chain) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            zuvo::HttpRequest req;
            req.method = "POST";
            req.url = base + "/v1beta/models/" + model + ":generateContent?key=" + key8;
            req.headers = {{"Content-Type", "application/json"}};
            req.body = body;
            req.timeout_s = timeout;
            req.raw_target = true;  // model id and key leave as written
            zuvo::HttpResponse res;
            try {
                res = zuvo::http_request(req);
            } catch (const zuvo::HttpError& e) {
                last.emplace(e.kind() + ": " + zuvo::u8(zuvo::scrub_secrets(QString::fromUtf8(e.what()))));
                continue;  // attempt 1 at once, then the next model
            }
            if (res.ok()) {
                Json answer;
                if (!zuvo::json_parse(res.body, answer))
                    throw GeminiError("JSONDecodeError (" + model + "): answer is not valid JSON");
                return {answer, model};
            }
            const QString text = zuvo::cut_chars(zuvo::decode_utf8_lossy(res.body), 200);
            last.emplace("HTTP " + std::to_string(res.status) + " (" + model + "): " +
                         zuvo::u8(zuvo::scrub_secrets(text)));
            if (res.status == 503 && attempt == 0) {
                zuvo::clock().sleep(RETRY_WAIT_S);
                continue;
            }
            if (res.status == 429 || res.status == 404) {
                const double until = res.status == 404 ? std::numeric_limits<double>::infinity()
                                                       : zuvo::clock().monotonic() +
                                                             named_wait(res.body).value_or(QUOTA_BACKOFF_S);
                std::lock_guard<std::mutex> lock(bad_mutex);
                skipped()[model] = until;
            }
            if (res.status != 429 && res.status != 404 && res.status != 503 && res.status != 500) throw *last;
            break;  // next model
        }
    }
    if (last) throw *last;
    throw GeminiError("koi Gemini model available nahi");
}

QString text_of(const Json& data) {
    try {
        if (!data.is_object()) return QString();
        const auto c = data.find("candidates");
        if (c == data.end() || !c->is_array() || c->empty()) return QString();
        const Json& first = (*c)[0];
        if (!first.is_object()) return QString();
        const auto content = first.find("content");
        if (content == first.end() || !content->is_object()) return QString();
        const auto parts = content->find("parts");
        if (parts == content->end() || !parts->is_array()) return QString();
        QStringList pieces;
        for (const Json& p : *parts) {
            if (!p.is_object()) return QString();
            const auto t = p.find("text");
            pieces << ((t != p.end() && t->is_string()) ? zuvo::qs(t->get<std::string>()) : QString());
        }
        return zuvo::strip_chars(pieces.join(QLatin1Char(' ')), QStringLiteral(" \t\n\r"));
    } catch (...) {
        return QString();
    }
}

Json FallbackModel::_payload(const QString& prompt, const Json& cfg) {
    Json payload = {{"contents", Json::array({{{"parts", Json::array({{{"text", zuvo::u8(prompt)}}})}}})}};
    if (cfg.is_object() && !cfg.empty()) {
        Json gen = Json::object();
        if (cfg.contains("temperature") && !cfg["temperature"].is_null()) gen["temperature"] = cfg["temperature"];
        if (cfg.contains("max_output_tokens") && !cfg["max_output_tokens"].is_null())
            gen["maxOutputTokens"] = cfg["max_output_tokens"];
        if (!gen.empty()) payload["generationConfig"] = gen;
    }
    return payload;
}

Resp FallbackModel::generate_content(const QString& prompt, const Json& generation_config) const {
    const auto answer = generate(_payload(prompt, generation_config), key_, 90);
    return Resp{text_of(answer.first)};
}

Resp FallbackModel::generate_content(const QString& prompt, const GenerationConfig& c) const {
    Json cfg = Json::object();
    cfg["temperature"] = c.temperature ? *c.temperature : Json(nullptr);
    cfg["max_output_tokens"] = c.max_output_tokens ? *c.max_output_tokens : Json(nullptr);
    return generate_content(prompt, cfg);
}

}  // namespace oraclet
