#include "zuvo_test/fake_firebase.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <mutex>
#include <chrono>
#include <random>
#include <thread>

namespace zuvo::test {
namespace {

using Route = FakeFirebase::Route;
using Failure = FakeFirebase::Failure;

std::string decode(const std::string& s) {
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

// Query parameters of a raw target, values decoded, in order.
std::vector<std::pair<std::string, std::string>> query_of(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> out;
    const size_t q = target.find('?');
    if (q == std::string::npos) return out;
    std::string rest = target.substr(q + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t amp = rest.find('&', start);
        if (amp == std::string::npos) amp = rest.size();
        const std::string pair = rest.substr(start, amp - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            out.push_back({decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1))});
        }
        start = amp + 1;
    }
    return out;
}

std::string query_value(const std::vector<std::pair<std::string, std::string>>& q, const std::string& key) {
    for (const auto& kv : q)
        if (kv.first == key) return kv.second;
    return {};
}

// Path segments of a raw target, each decoded on its own, so an encoded "/" stays inside its segment.
std::vector<std::string> segments_of(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> out;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) out.push_back(decode(path.substr(start, slash - start)));
        start = slash + 1;
    }
    return out;
}

FakeReply json_reply(int status, const Json& body) {
    FakeReply r;
    r.status = status;
    r.body = json_dumps(body);
    return r;
}

FakeReply auth_error(const std::string& message) {
    return json_reply(400, Json{{"error", {{"code", 400}, {"message", message},
                                           {"errors", Json::array({{{"message", message}, {"domain", "global"},
                                                                    {"reason", "invalid"}}})}}}});
}

FakeReply store_error(int code, const std::string& message, const std::string& status) {
    return json_reply(code, Json{{"error", {{"code", code}, {"message", message}, {"status", status}}}});
}

std::string iso_now() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")).toStdString();
}

bool email_ok(const std::string& e) {
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re.match(QString::fromStdString(e)).hasMatch();
}

std::string str_of(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return body[key].get<std::string>();
}

}  // namespace

struct FakeFirebase::Impl {
    std::string api_key, project;
    std::unique_ptr<FakeHttpServer> auth, store, token;
    std::string auth_base, store_base, token_base;
    mutable std::mutex mutex;
    std::mt19937 rng{std::random_device{}()};
    std::vector<User> users;
    struct Token { std::string uid; bool expired = false; };
    std::map<std::string, Token> tokens;
    struct Refresh { std::string uid; bool revoked = false; };
    std::map<std::string, Refresh> refreshes;
    int* lifetime_s = nullptr;
    std::map<std::string, Json> docs;  // path -> fields
    std::map<std::string, std::string> created;
    std::vector<Call> calls;
    struct Script { bool is_failure; Failure failure; FakeReply reply; int times; int delay_ms = 0; };
    std::map<Route, std::deque<Script>> scripts;
    int* stall_ms = nullptr;
    int* retry_after_s = nullptr;
    int pending_delay_ms = 0;  // set by scripted(), taken by the same request's handler

    // Sleeps out a scripted delay (outside the lock).
    void take_delay(std::unique_lock<std::mutex>& lock) {
        const int ms = pending_delay_ms;
        pending_delay_ms = 0;
        if (ms <= 0) return;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        lock.lock();
    }
    bool* enumeration_protection = nullptr;

    // Letters only, so no generated id holds a digit string the tests must avoid.
    std::string letters(size_t n) {
        static const char abc[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::uniform_int_distribution<int> pick(0, 51);
        std::string s;
        for (size_t i = 0; i < n; ++i) s += abc[pick(rng)];
        return s;
    }

    std::string new_token(const std::string& uid) {
        const std::string t = "fk-idtok-" + letters(40);
        tokens[t] = Token{uid};
        return t;
    }
    std::string new_refresh(const std::string& uid) {
        const std::string t = "fk-refresh-" + letters(30);
        refreshes[t] = Refresh{uid};
        return t;
    }

    User* user_by_uid(const std::string& uid) {
        for (auto& u : users)
            if (u.uid == uid) return &u;
        return nullptr;
    }
    User* user_by_mail(const std::string& email) {
        for (auto& u : users)
            if (u.email == email) return &u;
        return nullptr;
    }
    // The uid of a valid token; empty when unknown, "!expired" when expired.
    std::string token_uid(const std::string& token) {
        auto it = tokens.find(token);
        if (it == tokens.end()) return {};
        if (it->second.expired) return "!expired";
        return it->second.uid;
    }

    // A scripted answer for this route, if one is due.
    std::optional<FakeReply> scripted(Route route) {
        auto it = scripts.find(route);
        if (it == scripts.end() || it->second.empty()) return std::nullopt;
        Script& s = it->second.front();
        Script now = s;
        if (s.times > 0 && --s.times == 0) it->second.pop_front();
        if (now.delay_ms > 0) {
            pending_delay_ms = now.delay_ms;
            return std::nullopt;
        }
        if (!now.is_failure) return now.reply;
        FakeReply r;
        switch (now.failure) {
            case Failure::Html500:
                r.status = 500;
                r.content_type = "text/html";
                r.body = "<html><head><title>500 Internal Server Error</title></head><body><h1>Server Error</h1></body></html>";
                break;
            case Failure::JsonList:
                r.body = "[\"not\", \"an\", \"object\"]";
                break;
            case Failure::NotJson:
                r.content_type = "text/plain";
                r.body = "service temporarily confused";
                break;
            case Failure::Stall:
                r = json_reply(200, Json::object());
                r.delay_ms = *stall_ms;
                break;
            case Failure::Refused:  // handled by fail(); cut the connection if it ever gets here
                r.status = 503;
                r.drop = true;
                break;
            case Failure::Exhausted:
                r = json_reply(429, Json{{"error", {{"code", 429}, {"message", "Quota exceeded."}, {"status", "RESOURCE_EXHAUSTED"}}}});
                if (*retry_after_s >= 0) r.headers.push_back({"Retry-After", std::to_string(*retry_after_s)});
                break;
            case Failure::Unavailable:
                r = json_reply(503, Json{{"error", {{"code", 503}, {"message", "The service is currently unavailable."},
                                                     {"status", "UNAVAILABLE"}}}});
                break;
            case Failure::Denied:
                r = json_reply(403, Json{{"error", {{"code", 403}, {"message", "Missing or insufficient permissions."},
                                                     {"status", "PERMISSION_DENIED"}}}});
                break;
        }
        return r;
    }

    Json user_record(const User& u) const {
        Json rec = {{"localId", u.uid}, {"email", u.email}};
        if (u.display_name) rec["displayName"] = *u.display_name;
        rec["passwordHash"] = "UkVEQUNURUQ=";
        rec["emailVerified"] = false;
        if (u.disabled) rec["disabled"] = true;
        return rec;
    }

    FakeReply auth_op(const std::string& op, const Json& body) {
        if (op == "signInWithPassword") {
            const std::string email = str_of(body, "email"), password = str_of(body, "password");
            if (!email_ok(email)) return auth_error("INVALID_EMAIL");
            if (password.empty()) return auth_error("MISSING_PASSWORD");
            User* u = user_by_mail(email);
            if (!u) return auth_error(*enumeration_protection ? "INVALID_LOGIN_CREDENTIALS" : "EMAIL_NOT_FOUND");
            if (u->password != password)
                return auth_error(*enumeration_protection ? "INVALID_LOGIN_CREDENTIALS" : "INVALID_PASSWORD");
            if (u->disabled) return auth_error("USER_DISABLED");
            return json_reply(200, Json{{"kind", "identitytoolkit#VerifyPasswordResponse"}, {"localId", u->uid},
                                        {"email", u->email}, {"displayName", u->display_name.value_or("")},
                                        {"idToken", new_token(u->uid)}, {"registered", true},
                                        {"refreshToken", new_refresh(u->uid)}, {"expiresIn", std::to_string(*lifetime_s)}});
        }
        if (op == "signUp") {
            const std::string email = str_of(body, "email"), password = str_of(body, "password");
            if (!email_ok(email)) return auth_error("INVALID_EMAIL");
            if (password.empty()) return auth_error("MISSING_PASSWORD");
            if (user_by_mail(email)) return auth_error("EMAIL_EXISTS");
            if (password.size() < 6) return auth_error("WEAK_PASSWORD : Password should be at least 6 characters");
            users.push_back(User{letters(28), email, password, std::nullopt, false});
            const User& u = users.back();
            return json_reply(200, Json{{"kind", "identitytoolkit#SignupNewUserResponse"}, {"idToken", new_token(u.uid)},
                                        {"email", u.email}, {"refreshToken", new_refresh(u.uid)},
                                        {"expiresIn", std::to_string(*lifetime_s)}, {"localId", u.uid}});
        }
        if (op == "lookup" || op == "update") {
            const std::string uid = token_uid(str_of(body, "idToken"));
            if (uid.empty()) return auth_error("INVALID_ID_TOKEN");
            if (uid == "!expired") return auth_error("TOKEN_EXPIRED");
            User* u = user_by_uid(uid);
            if (!u) return auth_error("USER_NOT_FOUND");
            if (op == "lookup")
                return json_reply(200, Json{{"kind", "identitytoolkit#GetAccountInfoResponse"},
                                            {"users", Json::array({user_record(*u)})}});
            if (body.contains("displayName") && body["displayName"].is_string())
                u->display_name = body["displayName"].get<std::string>();
            Json rec = {{"kind", "identitytoolkit#SetAccountInfoResponse"}};
            const Json record = user_record(*u);
            for (auto& kv : record.items()) rec[kv.key()] = kv.value();
            return json_reply(200, rec);
        }
        return auth_error("INVALID_REQUEST");
    }

    FakeReply serve_auth(const RecordedRequest& req) {
        const std::string op = req.path.rfind("/v1/accounts:", 0) == 0 ? req.path.substr(13) : std::string();
        Route route = Route::SignIn;
        if (op == "signUp") route = Route::SignUp;
        else if (op == "lookup") route = Route::Lookup;
        else if (op == "update") route = Route::Update;
        Json body;
        if (!json_parse(req.body, body)) body = nullptr;
        std::unique_lock<std::mutex> lock(mutex);
        calls.push_back(Call{route, req, {}, body});
        if (std::optional<FakeReply> s = scripted(route)) return *s;
        take_delay(lock);
        if (req.method != "POST" || op.empty()) return store_error(404, "Not Found", "NOT_FOUND");
        if (query_value(query_of(req.target), "key") != api_key)
            return json_reply(400, Json{{"error", {{"code", 400}, {"message", "API key not valid. Please pass a valid API key."},
                                                   {"status", "INVALID_ARGUMENT"}}}});
        if (!body.is_object()) return auth_error("INVALID_JSON_PAYLOAD");
        return auth_op(op, body);
    }

    // The token service: a refresh token for a new identity token (form-encoded body).
    FakeReply serve_token(const RecordedRequest& req) {
        std::map<std::string, std::string> form;
        for (const auto& kv : query_of("?" + req.body)) form[kv.first] = kv.second;
        std::unique_lock<std::mutex> lock(mutex);
        calls.push_back(Call{Route::Token, req, {}, nullptr});
        if (std::optional<FakeReply> s = scripted(Route::Token)) return *s;
        take_delay(lock);
        if (req.method != "POST" || req.path != "/v1/token") return store_error(404, "Not Found", "NOT_FOUND");
        if (query_value(query_of(req.target), "key") != api_key)
            return json_reply(400, Json{{"error", {{"code", 400}, {"message", "API key not valid. Please pass a valid API key."},
                                                   {"status", "INVALID_ARGUMENT"}}}});
        std::string type;
        for (const auto& h : req.headers)
            if (QString::fromStdString(h.first).compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
                type = h.second;
        if (type.rfind("application/x-www-form-urlencoded", 0) != 0) return auth_error("INVALID_GRANT_TYPE");
        if (form["grant_type"] != "refresh_token") return auth_error("INVALID_GRANT_TYPE");
        if (form["refresh_token"].empty()) return auth_error("MISSING_REFRESH_TOKEN");
        auto it = refreshes.find(form["refresh_token"]);
        if (it == refreshes.end()) return auth_error("INVALID_REFRESH_TOKEN");
        if (it->second.revoked) return auth_error("TOKEN_EXPIRED");
        User* u = user_by_uid(it->second.uid);
        if (!u) return auth_error("USER_NOT_FOUND");
        if (u->disabled) return auth_error("USER_DISABLED");
        const std::string id = new_token(u->uid);
        return json_reply(200, Json{{"access_token", id}, {"expires_in", std::to_string(*lifetime_s)}, {"token_type", "Bearer"},
                                    {"refresh_token", it->first}, {"id_token", id}, {"user_id", u->uid},
                                    {"project_id", "24680"}});
    }

    FakeReply serve_store(const RecordedRequest& req) {
        const std::vector<std::string> seg = segments_of(req.target);
        // v1 projects P databases (default) documents ...
        std::string path;
        bool under_docs = seg.size() > 6 && seg[0] == "v1" && seg[1] == "projects" && seg[3] == "databases" &&
                          seg[5] == "documents";
        if (under_docs)
            for (size_t i = 6; i < seg.size(); ++i) path += (path.empty() ? "" : "/") + seg[i];
        const Route route = req.method == "GET" ? Route::Get : Route::Patch;
        Json body;
        if (!json_parse(req.body, body)) body = nullptr;
        std::unique_lock<std::mutex> lock(mutex);
        calls.push_back(Call{route, req, path, body});
        if (std::optional<FakeReply> s = scripted(route)) return *s;
        take_delay(lock);
        if (!under_docs || seg[2] != project || seg[4] != "(default)")
            return store_error(404, "The database does not exist.", "NOT_FOUND");
        const auto q = query_of(req.target);
        std::string token = query_value(q, "access_token");
        for (const auto& h : req.headers)
            if (QString::fromStdString(h.first).compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0 &&
                h.second.rfind("Bearer ", 0) == 0)
                token = h.second.substr(7);
        const std::string uid = token.empty() ? std::string() : token_uid(token);
        if (!token.empty() && (uid.empty() || uid == "!expired"))
            return store_error(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED");
        // Rules: a signed-in user reads and writes only below users/<own uid>.
        // The face records: any signed-in user, or a request with the project's web key.
        bool allowed = !uid.empty() && seg.size() >= 8 && seg[6] == "users" && seg[7] == uid;
        if (seg.size() == 8 && seg[6] == "KESMAR_faces")
            allowed = !uid.empty() || (token.empty() && query_value(q, "key") == api_key);
        if (!allowed) return store_error(403, "Missing or insufficient permissions.", "PERMISSION_DENIED");
        const std::string name = "projects/" + project + "/databases/(default)/documents/" + path;
        if (route == Route::Get) {
            auto it = docs.find(path);
            if (it == docs.end()) return store_error(404, "Document \"" + name + "\" not found.", "NOT_FOUND");
            return json_reply(200, Json{{"name", name}, {"fields", it->second}, {"createTime", created[path]},
                                        {"updateTime", iso_now()}});
        }
        if (req.method != "PATCH") return store_error(404, "Not Found", "NOT_FOUND");
        if (!body.is_object() || (body.contains("fields") && !body["fields"].is_object()))
            return store_error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
        const Json fields = body.contains("fields") ? body["fields"] : Json::object();
        std::vector<std::string> masks;
        for (const auto& kv : q)
            if (kv.first == "updateMask.fieldPaths") masks.push_back(kv.second);
        Json& doc = docs[path];
        if (doc.is_null()) {
            doc = Json::object();
            created[path] = iso_now();
        }
        if (masks.empty()) {
            doc = fields;
        } else {
            for (const std::string& m : masks) {
                if (fields.contains(m)) doc[m] = fields[m];
                else doc.erase(m);
            }
        }
        return json_reply(200, Json{{"name", name}, {"fields", doc}, {"createTime", created[path]}, {"updateTime", iso_now()}});
    }
};

FakeFirebase::FakeFirebase(std::string api_key, std::string project)
    : impl_(std::make_unique<Impl>()), api_key_(std::move(api_key)), project_(std::move(project)) {
    impl_->api_key = api_key_;
    impl_->project = project_;
    impl_->stall_ms = &stall_ms;
    impl_->retry_after_s = &retry_after_s;
    impl_->enumeration_protection = &enumeration_protection;
    impl_->lifetime_s = &token_lifetime_s;
    impl_->auth = std::make_unique<FakeHttpServer>();
    impl_->store = std::make_unique<FakeHttpServer>();
    impl_->token = std::make_unique<FakeHttpServer>();
    impl_->auth_base = impl_->auth->base_url();
    impl_->store_base = impl_->store->base_url();
    impl_->token_base = impl_->token->base_url();
    Impl* impl = impl_.get();
    impl_->auth->handle("/", [impl](const RecordedRequest& r) { return impl->serve_auth(r); });
    impl_->store->handle("/", [impl](const RecordedRequest& r) { return impl->serve_store(r); });
    impl_->token->handle("/", [impl](const RecordedRequest& r) { return impl->serve_token(r); });
}

FakeFirebase::~FakeFirebase() {
    impl_->auth.reset();
    impl_->store.reset();
    impl_->token.reset();
}

std::string FakeFirebase::auth_url() const { return impl_->auth_base; }
std::string FakeFirebase::store_url() const { return impl_->store_base; }
std::string FakeFirebase::token_url() const { return impl_->token_base; }

void FakeFirebase::install() const {
    qputenv("ZUVO_ENDPOINT_FIREBASE_AUTH", QByteArray::fromStdString(auth_url()));
    qputenv("ZUVO_ENDPOINT_FIRESTORE", QByteArray::fromStdString(store_url()));
    qputenv("ZUVO_ENDPOINT_FIREBASE_TOKEN", QByteArray::fromStdString(token_url()));
}

std::string FakeFirebase::add_user(const std::string& email, const std::string& password,
                                   std::optional<std::string> display_name, bool disabled) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->users.push_back(User{impl_->letters(28), email, password, std::move(display_name), disabled});
    return impl_->users.back().uid;
}

std::optional<FakeFirebase::User> FakeFirebase::user_by_email(const std::string& email) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (User* u = impl_->user_by_mail(email)) return *u;
    return std::nullopt;
}

std::string FakeFirebase::token_for(const std::string& uid) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->new_token(uid);
}

void FakeFirebase::expire_tokens() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto& t : impl_->tokens) t.second.expired = true;
}

void FakeFirebase::expire_token(const std::string& token) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->tokens.find(token);
    if (it != impl_->tokens.end()) it->second.expired = true;
}

void FakeFirebase::revoke_refresh_tokens() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto& t : impl_->refreshes) t.second.revoked = true;
}

void FakeFirebase::fail(Route route, Failure failure, int times) {
    if (failure == Failure::Refused) {
        // A host that no longer listens: its port is closed, so connecting is refused. The
        // server stops outside the lock, since its handlers take the lock too.
        (void)times;
        std::unique_ptr<FakeHttpServer> gone;
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            gone = std::move(route == Route::Patch || route == Route::Get ? impl_->store
                             : route == Route::Token                      ? impl_->token
                                                                          : impl_->auth);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->scripts[route].push_back(Impl::Script{true, failure, {}, times});
}

void FakeFirebase::reply(Route route, int status, const std::string& body, int times, const std::string& content_type) {
    FakeReply r;
    r.status = status;
    r.body = body;
    r.content_type = content_type;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->scripts[route].push_back(Impl::Script{false, Failure::Html500, r, times});
}

void FakeFirebase::delay(Route route, int ms, int times) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->scripts[route].push_back(Impl::Script{false, Failure::Html500, {}, times, ms});
}

std::optional<Json> FakeFirebase::document(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->docs.find(path);
    if (it == impl_->docs.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> FakeFirebase::document_paths() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<std::string> out;
    for (const auto& d : impl_->docs) out.push_back(d.first);
    return out;
}

void FakeFirebase::put_document(const std::string& path, const Json& fields) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->docs[path] = fields;
    impl_->created[path] = iso_now();
}

std::vector<FakeFirebase::Call> FakeFirebase::calls() const {
    std::vector<Call> out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        out = impl_->calls;
    }
    std::stable_sort(out.begin(), out.end(), [](const Call& a, const Call& b) { return a.request.at < b.request.at; });
    return out;
}

std::vector<std::string> FakeFirebase::sequence() const {
    std::vector<std::string> out;
    for (const Call& c : calls()) {
        if (c.route == Route::Patch || c.route == Route::Get) {
            std::string s = (c.route == Route::Get ? "GET " : "PATCH ") + c.doc_path;
            std::vector<std::string> masks;
            for (const auto& kv : query_of(c.request.target))
                if (kv.first == "updateMask.fieldPaths") masks.push_back(kv.second);
            if (!masks.empty()) {
                s += " [";
                for (size_t i = 0; i < masks.size(); ++i) s += (i ? "," : "") + masks[i];
                s += "]";
            }
            out.push_back(s);
        } else {
            out.push_back(route_name(c.route));
        }
    }
    return out;
}

void FakeFirebase::clear_calls() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->calls.clear();
}

std::string FakeFirebase::route_name(Route r) {
    switch (r) {
        case Route::SignIn: return "signInWithPassword";
        case Route::SignUp: return "signUp";
        case Route::Lookup: return "lookup";
        case Route::Update: return "update";
        case Route::Patch: return "PATCH";
        case Route::Get: return "GET";
        case Route::Token: return "token";
    }
    return {};
}

}  // namespace zuvo::test
