#pragma once
// The sign-in project's cloud settings and the two REST calls to the identity service and the
// document store. Used by the cloud account worker; tests call them directly.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <string>

#include "zuvo/json.h"

namespace gatrell {

using zuvo::Json;

// The credential under which the sign-in project's web API key is kept.
extern const char* const API_KEY_TARGET;
// The settings-file object that holds the rest of the project's record.
extern const char* const CONFIG_KEY;

struct CloudSettings {
    // apiKey, authDomain, databaseURL, projectId, storageBucket, messagingSenderId, appId.
    QList<QPair<QString, QString>> FIREBASE_CONFIG;
    QString API_KEY;
    QString PROJECT;
    QString DB_ID;
    QString AUTH_BASE;  // identity host + "/v1/accounts"
    QString FS_BASE;    // document host + "/v1/projects/<project>/databases/(default)/documents"
};

// Read once, at first use (the web API key from the credential store, the project from the
// settings file, the hosts from the endpoints); later changes do not reach it.
CloudSettings settings();
void _reload_settings();  // tests: read everything again

constexpr bool HAS_FIREBASE = true;

// Time-outs for connecting and each wait for data, in seconds.
struct Timing {
    double auth_timeout_s = 10;
    double store_timeout_s = 8;
    // A document write answered 429, 5xx or not at all is sent again after 1, 2, 4 s (or the
    // store's Retry-After), at most this many times.
    int store_retries = 3;
    double store_backoff_s = 1;
};
Timing& timing();

// The identity service answered with an error status; the body stays readable.
class HTTPError : public std::runtime_error {
public:
    HTTPError(int status, std::string body);
    int status() const { return status_; }
    const std::string& body() const { return body_; }

private:
    int status_;
    std::string body_;
};

// One identity operation ("signInWithPassword", "lookup", "signUp", "update"). Returns the
// reply object; throws HTTPError for an error status and std::runtime_error for anything
// else (no connection, time-out, a reply that is not a JSON object). Blocks.
Json _firebase_post(const QString& endpoint, const Json& payload);

// Writes one document (`path` relative to the documents root, already built with _doc_path).
// Transient answers (429, 5xx, no connection, a time-out) are tried again a few times; a refusal
// (403 and the other 4xx) is not. Returns the parsed reply, or nothing after any failure, which
// prints one "Firestore warning: " line. Never throws for the exchange. Blocks.
std::optional<Json> _fs_patch(const QString& path, const Json& doc, const QString& token,
                              const QStringList& masks = {});

// Identity tokens last an hour. The refresh token of a sign-in is kept in memory only, under
// the identity token it came with; a token near its end is renewed through the token service.
void _keep_grant(const QString& id_token, const QString& refresh_token, double expires_in_s);
// The identity token to use in place of `token`: the newest one of its sign-in, renewed first
// when it has under five minutes left (or at once with `renew`, after the store refused it).
// Tokens of no kept sign-in come back as they are. Throws std::runtime_error when a renewal
// fails. Blocks while it renews.
QString _fresh_token(const QString& token, bool renew = false);
void _forget_grants();  // tests

// A document path from its segments, each percent-encoded, so no id can leave its segment.
QString _doc_path(const QStringList& segments);

// Current UTC time as "YYYY-MM-DDTHH:MM:SS.ffffff+00:00".
QString utc_now_iso();
// Typed-value wrappers of the document store.
Json string_value(const QString& text);

}  // namespace gatrell
