// Settings, identity requests and document writes against the fake cloud.
#include <QElapsedTimer>
#include <QRegularExpression>

#include "zuvo/clock.h"
#include "zuvo_test/manual_clock.h"

#include "fixture.h"

namespace gatrell_test {
namespace {

using gatrell::_doc_path;
using gatrell::_firebase_post;
using gatrell::_fs_patch;

class Cloud : public CloudTest {};

TEST_F(Cloud, SettingsAreReadOnceFromTheStoreTheFileAndTheEndpoints) {
    const gatrell::CloudSettings s = gatrell::settings();
    EXPECT_EQ(s.API_KEY.toStdString(), fake->api_key());
    EXPECT_EQ(s.PROJECT, "demo");
    EXPECT_EQ(s.DB_ID, "(default)");
    EXPECT_EQ(s.AUTH_BASE.toStdString(), fake->auth_url() + "/v1/accounts");
    EXPECT_EQ(s.FS_BASE.toStdString(), fake->store_url() + "/v1/projects/demo/databases/(default)/documents");
    QStringList keys;
    for (const auto& kv : s.FIREBASE_CONFIG) keys << kv.first;
    EXPECT_EQ(keys, QStringList({"apiKey", "authDomain", "databaseURL", "projectId", "storageBucket",
                                 "messagingSenderId", "appId"}));
    EXPECT_EQ(s.FIREBASE_CONFIG[2].second, "") << "databaseURL is empty and unread";

    home().write(".ovix/config.json", R"({"firebase": {"projectId": "other"}})");
    EXPECT_EQ(gatrell::settings().PROJECT, "demo") << "fixed once loaded";
    gatrell::_reload_settings();
    EXPECT_EQ(gatrell::settings().PROJECT, "other");
}

TEST_F(Cloud, IdentityRequestWireForm) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
    const Json r = _firebase_post("signInWithPassword",
                                  Json{{"email", "asha@example.test"}, {"password", "s3cret-pw"}, {"returnSecureToken", true}});
    EXPECT_EQ(r["localId"], uid);
    const auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& req = calls[0].request;
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/v1/accounts:signInWithPassword?key=" + fake->api_key());
    EXPECT_EQ(req.body, R"({"email": "asha@example.test", "password": "s3cret-pw", "returnSecureToken": true})");
    auto ct = req.headers.find("Content-Type");
    ASSERT_NE(ct, req.headers.end());
    EXPECT_EQ(ct->second, "application/json");
}

TEST_F(Cloud, IdentityFailuresKeepTheBodyOrDescribeTheFault) {
    // An error status: the whole body stays readable.
    try {
        _firebase_post("signInWithPassword", Json{{"email", "nobody@example.test"}, {"password", "x"}, {"returnSecureToken", true}});
        ADD_FAILURE() << "no throw";
    } catch (const gatrell::HTTPError& e) {
        EXPECT_EQ(e.status(), 400);
        Json body = Json::parse(e.body());
        EXPECT_EQ(body["error"]["message"], "EMAIL_NOT_FOUND");
    }
    struct Case {
        Failure failure;
        bool http_error;
    };
    for (const Case& c : {Case{Failure::Html500, true}, Case{Failure::JsonList, false}, Case{Failure::NotJson, false},
                          Case{Failure::Stall, false}}) {
        fake->stall_ms = 2600;
        gatrell::timing().auth_timeout_s = 0.4;
        fake->fail(Route::Lookup, c.failure);
        try {
            _firebase_post("lookup", Json{{"idToken", "t"}});
            ADD_FAILURE() << "no throw for failure " << int(c.failure);
        } catch (const gatrell::HTTPError& e) {
            EXPECT_TRUE(c.http_error) << int(c.failure);
            EXPECT_EQ(e.status(), 500);
            EXPECT_NE(e.body().find("<html>"), std::string::npos);
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.http_error) << int(c.failure) << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos);
            EXPECT_EQ(std::string(e.what()).find(fake->api_key()), std::string::npos);
        }
    }
}

TEST_F(Cloud, DocumentAddressesMasksAndEncoding) {
    const std::string uid = fake->add_user("ravi@example.test", "pw-123456");
    const QString token = QString::fromStdString(fake->token_for(uid));
    const QString path = _doc_path({"users", QString::fromStdString(uid)});
    const Json doc = {{"fields", {{"note", gatrell::string_value("hi")}}}};
    ASSERT_TRUE(_fs_patch(path, doc, token).has_value());
    ASSERT_TRUE(_fs_patch(path, doc, token, {}).has_value());
    ASSERT_TRUE(_fs_patch(path, doc, token, {"lastLogin", "displayName"}).has_value());
    const auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 3u);
    const std::string base = "/v1/projects/demo/databases/(default)/documents/users/" + uid;
    EXPECT_EQ(calls[0].request.target, base + "?access_token=" + token.toStdString());
    EXPECT_EQ(calls[1].request.target, calls[0].request.target) << "no masks and an empty list are the same";
    EXPECT_EQ(calls[2].request.target, base + "?access_token=" + token.toStdString() +
                                           "&updateMask.fieldPaths=lastLogin&updateMask.fieldPaths=displayName");
    EXPECT_EQ(calls[0].request.method, "PATCH");
    EXPECT_EQ(calls[0].request.body, R"({"fields": {"note": {"stringValue": "hi"}}})");

    // Ids that try to leave their segment stay inside it.
    EXPECT_EQ(_doc_path({"users", "a/../b?x=1#f", ".."}), "users/a%2F%2E%2E%2Fb%3Fx%3D1%23f/%2E%2E");
}

TEST_F(Cloud, FailedWritesPrintOneWarningAndReturnNothing) {
    const std::string uid = fake->add_user("meera@example.test", "pw-123456");
    const std::string token = fake->token_for(uid);
    const QString path = _doc_path({"users", QString::fromStdString(uid)});
    const Json doc = {{"fields", Json::object()}};

    fake->expire_tokens();
    EXPECT_FALSE(_fs_patch(path, doc, QString::fromStdString(token)).has_value());
    fake->fail(Route::Patch, Failure::NotJson);
    const std::string fresh = fake->token_for(uid);
    EXPECT_FALSE(_fs_patch(path, doc, QString::fromStdString(fresh)).has_value());
    gatrell::timing().store_timeout_s = 0.4;
    fake->stall_ms = 2600;
    fake->fail(Route::Patch, Failure::Stall, 1 + gatrell::timing().store_retries);  // every try times out
    EXPECT_FALSE(_fs_patch(path, doc, QString::fromStdString(fresh)).has_value());

    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "Firestore warning: 401 Client Error: Unauthorized");
    EXPECT_TRUE(lines[1].startsWith("Firestore warning: JSONDecodeError")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Firestore warning: ReadError")) << lines[2].toStdString();
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains(QString::fromStdString(token)));
        EXPECT_FALSE(l.contains(QString::fromStdString(fresh)));
        EXPECT_FALSE(l.contains("127.0.0.1"));
    }

    // The store down altogether: one warning after the connection fails, nothing thrown.
    fake->fail(Route::Patch, Failure::Refused);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(_fs_patch(path, doc, QString::fromStdString(fresh)).has_value());
    EXPECT_LT(t.elapsed(), 3000);
    ASSERT_EQ(log.lines().size(), 4);
    EXPECT_TRUE(log.lines()[3].startsWith("Firestore warning: ConnectionError")) << log.lines()[3].toStdString();
}

// The store's transient answers are waited out through the clock; a refusal is the answer.
TEST_F(Cloud, TransientWritesAreTriedAgainARefusalIsNot) {
    const std::string uid = fake->add_user("tara@example.test", "pw-123456");
    const QString token = QString::fromStdString(fake->token_for(uid));
    const QString path = _doc_path({"users", QString::fromStdString(uid)});
    const Json doc = {{"fields", {{"note", gatrell::string_value("hi")}}}};
    gatrell::timing().store_backoff_s = 1;
    gatrell::timing().store_timeout_s = 0.3;
    fake->stall_ms = 900;
    struct Step {
        Failure failure;
        int times;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int retry_after;
        bool written;
        std::vector<double> sleeps;
        size_t patches;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"quota twice", {{Failure::Exhausted, 2}}, -1, true, {1, 2}, 3, nullptr},
        {"quota names its wait", {{Failure::Exhausted, 1}}, 7, true, {7}, 2, nullptr},
        {"unavailable, then a server error", {{Failure::Unavailable, 1}, {Failure::Html500, 1}}, -1, true, {1, 2}, 3, nullptr},
        {"a time-out", {{Failure::Stall, 1}}, -1, true, {1}, 2, nullptr},
        {"denied", {{Failure::Denied, 1}}, -1, false, {}, 1, "Firestore warning: 403 Client Error: Forbidden"},
        {"unavailable throughout", {{Failure::Unavailable, 4}}, -1, false, {1, 2, 4}, 4,
         "Firestore warning: 503 Server Error: Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuvo::test::SleepLog clock;
        zuvo::set_clock(&clock);
        fake->clear_calls();
        fake->retry_after_s = c.retry_after;
        for (const Step& st : c.steps) fake->fail(Route::Patch, st.failure, st.times);
        const int before = log.lines().size();
        const auto written = _fs_patch(path, doc, token);
        zuvo::set_clock(nullptr);
        EXPECT_EQ(written.has_value(), c.written);
        EXPECT_EQ(clock.sleeps, c.sleeps);
        EXPECT_EQ(calls_of(Route::Patch).size(), c.patches);
        EXPECT_EQ(log.lines().mid(before), c.warning ? QStringList{c.warning} : QStringList());
    }
    fake->retry_after_s = -1;
}

TEST_F(Cloud, TimestampsAreUtcTextWithMicroseconds) {
    const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}\\+00:00$"));
    EXPECT_TRUE(form.match(gatrell::utc_now_iso()).hasMatch()) << gatrell::utc_now_iso().toStdString();

    struct Fixed : zuvo::Clock {
        double wall() const override { return 1700000000.25; }
    } fixed;
    zuvo::set_clock(&fixed);
    EXPECT_EQ(gatrell::utc_now_iso(), "2023-11-14T22:13:20.250000+00:00");
    zuvo::set_clock(nullptr);
}

}  // namespace
}  // namespace gatrell_test
