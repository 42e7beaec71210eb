#pragma once
#include "zuvo_test/print.h"
// A fake identity service (the four "accounts:" operations), token service (refresh-token
// renewal) and document store (PATCH with update masks, GET) on three FakeHttpServers, one per
// host, on 127.0.0.1. It keeps users, hands out identity tokens that can be expired and refresh
// tokens that can be revoked, lets the face records (KESMAR_faces/<id>) be
// read and written with any valid token or the web key, answers with the services' own error bodies
// and can be told to fail a route in scripted ways.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"

namespace zuvo::test {

class FakeFirebase {
public:
    enum class Route { SignIn, SignUp, Lookup, Update, Patch, Get, Token };
    enum class Failure {
        Html500,   // 500 with an HTML page
        JsonList,  // 200 with a JSON list instead of an object
        NotJson,   // 200 with a text that is no JSON
        Stall,     // answers only after stall_ms
        Refused,   // the route's whole host stops listening (connections are refused)
        // The store's documented error bodies ({"error": {"code", "message", "status"}}):
        Exhausted,    // 429 RESOURCE_EXHAUSTED (with "Retry-After" when retry_after_s >= 0)
        Unavailable,  // 503 UNAVAILABLE
        Denied,       // 403 PERMISSION_DENIED
    };
    struct User {
        std::string uid, email, password;
        std::optional<std::string> display_name;
        bool disabled = false;
    };
    struct Call {
        Route route;
        RecordedRequest request;
        std::string doc_path;  // store routes: the document path, segments decoded
        Json body;             // parsed request body (null when none or not JSON)
    };

    explicit FakeFirebase(std::string api_key = "fk-web-key-AbCdEfGh", std::string project = "demo");
    ~FakeFirebase();

    const std::string& api_key() const { return api_key_; }
    const std::string& project() const { return project_; }
    std::string auth_url() const;   // base of the identity service
    std::string store_url() const;  // base of the document store
    std::string token_url() const;  // base of the token service
    // Points the firebase_auth, firebase_token and firestore endpoints at this fake (environment variables).
    void install() const;

    // Adds an account; returns its user id.
    std::string add_user(const std::string& email, const std::string& password,
                         std::optional<std::string> display_name = std::nullopt, bool disabled = false);
    std::optional<User> user_by_email(const std::string& email) const;
    // A fresh, valid identity token for an existing user.
    std::string token_for(const std::string& uid);
    void expire_tokens();                    // every token handed out so far
    void expire_token(const std::string& token);
    void revoke_refresh_tokens();  // renewal answers TOKEN_EXPIRED from now on
    // The lifetime ("expiresIn") of the identity tokens handed out, in seconds.
    int token_lifetime_s = 3600;

    // The next `times` requests of `route` fail this way (-1: all of them).
    void fail(Route route, Failure failure, int times = 1);
    // The next `times` requests of `route` get exactly this answer.
    void reply(Route route, int status, const std::string& body, int times = 1,
               const std::string& content_type = "application/json");
    // The next `times` requests of `route` are answered as usual, but only after `ms`.
    void delay(Route route, int ms, int times = 1);
    int stall_ms = 1500;
    int retry_after_s = -1;  // the Retry-After of Exhausted answers; none when negative
    // Sign-in answers INVALID_LOGIN_CREDENTIALS for a wrong password and an unknown address
    // alike, as a project with e-mail enumeration protection does.
    bool enumeration_protection = false;

    // Stored documents by path ("users/UID", "users/UID/messages/ID"): the "fields" object.
    std::optional<Json> document(const std::string& path) const;
    std::vector<std::string> document_paths() const;
    void put_document(const std::string& path, const Json& fields);

    std::vector<Call> calls() const;  // both hosts, in order of arrival
    // One word per call: "signInWithPassword", "lookup", "signUp", "update", "PATCH users/UID",
    // "GET users/UID", "token"; a PATCH with a mask adds " [a,b]".
    std::vector<std::string> sequence() const;
    void clear_calls();

    static std::string route_name(Route r);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string api_key_, project_;
};

}  // namespace zuvo::test
