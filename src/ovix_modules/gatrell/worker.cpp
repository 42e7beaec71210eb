// The cloud account worker: sign-in, registration and message logging on request threads.
#include <QUuid>
#include <exception>
#include <mutex>
#include <thread>

#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace gatrell {

namespace {

struct Outcome {
    bool ok = false;
    UserMap user;
    QString error;
};

QString email_name(const QString& email) {
    const int at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QString text_member(const Json& obj, const char* key, bool* present = nullptr) {
    const bool has = obj.is_object() && obj.contains(key) && obj[key].is_string();
    if (present) *present = has;
    return has ? zuvo::qs(obj[key].get<std::string>()) : QString();
}

// The service's error code text: error.message of the reply, else the whole body.
QString message_text(const HTTPError& e) {
    QString body = zuvo::decode_utf8_lossy(e.body());
    body.remove(QChar(0xFFFD));
    Json j;
    if (zuvo::json_parse(zuvo::u8(body), j) && j.is_object()) {
        const auto err = j.find("error");
        if (err != j.end() && err->is_object()) {
            const auto msg = err->find("message");
            if (msg != err->end() && msg->is_string()) return zuvo::qs(msg->get<std::string>());
        }
    }
    return body;
}

QString login_message(const QString& m) {
    if (m.contains(QLatin1String("INVALID_PASSWORD")) || m.contains(QLatin1String("INVALID_LOGIN_CREDENTIALS")) ||
        m.contains(QLatin1String("INVALID_EMAIL")))
        return QStringLiteral("❌ Incorrect email or password");
    if (m.contains(QLatin1String("EMAIL_NOT_FOUND"))) return QStringLiteral("❌ No account found with this email");
    if (m.contains(QLatin1String("TOO_MANY_ATTEMPTS")) || m.contains(QLatin1String("BLOCKED")))
        return QStringLiteral("❌ Too many attempts — please try again later");
    if (m.contains(QLatin1String("USER_DISABLED"))) return QStringLiteral("❌ This account has been disabled");
    return QStringLiteral("❌ Login failed: ") + zuvo::cut_chars(m, 80);
}

QString register_message(const QString& m) {
    if (m.contains(QLatin1String("EMAIL_EXISTS"))) return QStringLiteral("❌ This email is already registered");
    if (m.contains(QLatin1String("WEAK_PASSWORD"))) return QStringLiteral("❌ Password must be at least 6 characters");
    if (m.contains(QLatin1String("INVALID_EMAIL"))) return QStringLiteral("❌ Invalid email format");
    if (m.contains(QLatin1String("TOO_MANY_ATTEMPTS"))) return QStringLiteral("❌ Too many attempts — please try again later");
    return QStringLiteral("❌ Registration failed: ") + zuvo::cut_chars(m, 80);
}

QString connection_message(const QString& description) {
    return QStringLiteral("❌ Connection error: ") + zuvo::cut_chars(description, 80);
}

// The user id and token of a sign-in or sign-up reply; throws when either is missing.
std::pair<QString, QString> account_of(const Json& reply) {
    bool has_uid = false, has_token = false;
    const QString uid = text_member(reply, "localId", &has_uid);
    const QString token = text_member(reply, "idToken", &has_token);
    if (!has_uid) throw std::runtime_error("the answer has no localId");
    if (!has_token) throw std::runtime_error("the answer has no idToken");
    zuvo::register_secret(token);
    // The refresh token stays in memory, for renewing the identity token before it ends.
    bool has_refresh = false;
    const QString refresh = text_member(reply, "refreshToken", &has_refresh);
    if (has_refresh) {
        bool ok = false;
        double lifetime = text_member(reply, "expiresIn").toDouble(&ok);
        if (!ok || lifetime <= 0) lifetime = 3600;
        _keep_grant(token, refresh, lifetime);
    }
    return {uid, token};
}

// Runs one flow; every failure becomes the flow's user message.
template <typename Flow>
Outcome guarded(Flow flow, QString (*refused)(const QString&)) {
    Outcome o;
    try {
        o.user = flow();
        o.ok = true;
    } catch (const HTTPError& e) {
        o.error = refused(zuvo::scrub_secrets(message_text(e)));
    } catch (const std::exception& e) {
        o.error = connection_message(zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        o.error = connection_message(QStringLiteral("unknown error"));
    }
    // Neither the web key nor a token may reach the user's screen (scrubbed before the cut,
    // so no piece of one survives either).
    o.error = zuvo::scrub_secrets(o.error);
    return o;
}

Outcome login_flow(const QString& email, const QString& password) {
    return guarded(
        [&]() {
            const Json reply = _firebase_post(QStringLiteral("signInWithPassword"),
                                              Json{{"email", zuvo::u8(email)},
                                                   {"password", zuvo::u8(password)},
                                                   {"returnSecureToken", true}});
            const auto [uid, token] = account_of(reply);
            QString name = email_name(email);
            try {
                const Json look = _firebase_post(QStringLiteral("lookup"), Json{{"idToken", zuvo::u8(token)}});
                const auto users = look.find("users");
                Json first = Json::object();
                if (users != look.end()) {
                    if (!users->is_array() || users->empty()) throw std::runtime_error("no user in the answer");
                    first = (*users)[0];
                }
                bool present = false;
                const QString found = text_member(first, "displayName", &present);
                if (present) name = found;
            } catch (...) {
                name = email_name(email);
            }
            FirebaseWorker::_save_login_record(uid, token, name);
            return UserMap{uid, email, name, token};
        },
        &login_message);
}

Outcome register_flow(const QString& email, const QString& password, const QString& name) {
    return guarded(
        [&]() {
            const Json reply = _firebase_post(QStringLiteral("signUp"), Json{{"email", zuvo::u8(email)},
                                                                             {"password", zuvo::u8(password)},
                                                                             {"returnSecureToken", true}});
            const auto [uid, token] = account_of(reply);
            try {
                _firebase_post(QStringLiteral("update"), Json{{"idToken", zuvo::u8(token)},
                                                              {"displayName", zuvo::u8(name)},
                                                              {"returnSecureToken", false}});
            } catch (...) {
                // the account exists; only its display name is missing
            }
            FirebaseWorker::_create_user_profile(uid, token, name, email);
            return UserMap{uid, email, name, token};
        },
        &register_message);
}

// Starts `fn` on a thread that is never joined; false when no thread could be made.
bool detach(std::function<void()> fn) {
    try {
        std::thread([fn = std::move(fn)] {
            try {
                fn();
            } catch (...) {
                // nobody joins this thread; its work reports its own outcome
            }
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Lets request threads emit on the worker only while it exists.
struct FirebaseWorker::Relay {
    std::mutex mutex;
    FirebaseWorker* self = nullptr;

    void deliver(const Outcome& o) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!self) return;
        if (o.ok) emit self->sig_success(o.user);
        else emit self->sig_error(o.error);
    }
};

FirebaseWorker::FirebaseWorker() : QObject(nullptr), relay_(std::make_shared<Relay>()) {
    qRegisterMetaType<gatrell::UserMap>("gatrell::UserMap");
    relay_->self = this;
    settings();  // read on the constructing (GUI) thread, where the credential store answers
}

FirebaseWorker::~FirebaseWorker() {
    std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->self = nullptr;
}

void FirebaseWorker::login(const QString& email, const QString& password) {
    std::shared_ptr<Relay> relay = relay_;
    if (!detach([relay, email, password] { relay->deliver(login_flow(email, password)); }))
        relay->deliver(Outcome{false, {}, connection_message(QStringLiteral("could not start the request"))});
}

void FirebaseWorker::register_(const QString& email, const QString& password, const QString& name) {
    std::shared_ptr<Relay> relay = relay_;
    if (!detach([relay, email, password, name] { relay->deliver(register_flow(email, password, name)); }))
        relay->deliver(Outcome{false, {}, connection_message(QStringLiteral("could not start the request"))});
}

void FirebaseWorker::save_message(const QString& uid, const QString& id_token, const QString& role,
                                  const QString& text) {
    detach([uid, id_token, role, text] { _save_message(uid, id_token, role, text); });
}

void FirebaseWorker::_login(const QString& email, const QString& password) { relay_->deliver(login_flow(email, password)); }

void FirebaseWorker::_register(const QString& email, const QString& password, const QString& name) {
    relay_->deliver(register_flow(email, password, name));
}

void FirebaseWorker::_create_user_profile(const QString& uid, const QString& id_token, const QString& name,
                                          const QString& email) {
    const Json doc = {{"fields",
                       {{"uid", string_value(uid)},
                        {"displayName", string_value(name)},
                        {"email", string_value(email)},
                        {"createdAt", string_value(utc_now_iso())},
                        {"preferences", {{"mapValue", {{"fields", Json::object()}}}}},
                        {"memory", {{"arrayValue", {{"values", Json::array()}}}}}}}};
    _fs_patch(_doc_path({QStringLiteral("users"), uid}), doc, id_token);
}

void FirebaseWorker::_save_login_record(const QString& uid, const QString& id_token, const QString& display_name) {
    const Json doc = {{"fields", {{"lastLogin", string_value(utc_now_iso())}, {"displayName", string_value(display_name)}}}};
    _fs_patch(_doc_path({QStringLiteral("users"), uid}), doc, id_token,
              {QStringLiteral("lastLogin"), QStringLiteral("displayName")});
}

void FirebaseWorker::_save_message(const QString& uid, const QString& id_token, const QString& role,
                                   const QString& text) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json doc = {{"fields",
                       {{"uid", string_value(uid)},
                        {"role", string_value(role)},
                        {"text", string_value(text)},
                        {"timestamp", string_value(utc_now_iso())}}}};
    _fs_patch(_doc_path({QStringLiteral("users"), uid, QStringLiteral("messages"), id}), doc, id_token);
}

}  // namespace gatrell
