// Identity tokens renewed through the token service before they end, and after a refusal.
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <functional>

#include "fixture.h"
#include "zuvo/clock.h"

namespace gatrell_test {
namespace {

// Wall time that moves only when told.
class StepClock : public zuvo::Clock {
public:
    double wall() const override { return now.load(); }
    std::atomic<double> now{1800000000.0};
};

class Renewal : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        zuvo::set_clock(&clock);
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        CloudTest::TearDown();
    }
    // Signs in and returns the user; the calls so far are forgotten.
    gatrell::UserMap sign_in() {
        uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
        worker->_login("asha@example.test", "s3cret-pw");
        EXPECT_EQ(results.ok.size(), 1u);
        fake->clear_calls();
        return results.ok.empty() ? gatrell::UserMap{} : results.ok[0];
    }
    static std::string credential(const FakeFirebase::Call& c) {
        const QUrlQuery q(QString::fromStdString(c.request.target.substr(c.request.target.find('?') + 1)));
        return QUrl::fromPercentEncoding(q.queryItemValue("access_token", QUrl::FullyEncoded).toLatin1()).toStdString();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string& p : fake->document_paths())
            if (p.find("/messages/") != std::string::npos)
                out.push_back((*fake->document(p))["text"]["stringValue"].get<std::string>());
        return out;
    }

    StepClock clock;
    std::string uid;
};

TEST_F(Renewal, ATokenNearItsEndIsRenewedBeforeTheWrite) {
    const gatrell::UserMap u = sign_in();
    const QString id = QString::fromStdString(uid);
    clock.now = clock.now + 3600 - 301;  // five minutes and a second left: used as it is
    gatrell::FirebaseWorker::_save_message(id, u.idToken, "user", "pehla");
    EXPECT_EQ(fake->sequence().size(), 1u);
    EXPECT_EQ(credential(calls_of(Route::Patch)[0]), u.idToken.toStdString());

    clock.now = clock.now + 2;  // under five minutes left
    gatrell::FirebaseWorker::_save_message(id, u.idToken, "model", "doosra");
    ASSERT_EQ(fake->sequence().size(), 3u);
    EXPECT_EQ(fake->sequence()[1], "token");
    const auto token_call = calls_of(Route::Token)[0];
    EXPECT_EQ(token_call.request.method, "POST");
    EXPECT_EQ(token_call.request.target, "/v1/token?key=" + fake->api_key());
    EXPECT_EQ(token_call.request.headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
    EXPECT_EQ(token_call.request.body.rfind("grant_type=refresh_token&refresh_token=fk-refresh-", 0), 0u)
        << token_call.request.body;
    const std::string renewed = credential(calls_of(Route::Patch)[1]);
    EXPECT_NE(renewed, u.idToken.toStdString());
    EXPECT_EQ(renewed.rfind("fk-idtok-", 0), 0u);

    // The new token is good for another hour: the old one keeps leading to it, with no renewal.
    fake->clear_calls();
    clock.now = clock.now + 3000;
    gatrell::FirebaseWorker::_save_message(id, u.idToken, "user", "teesra");
    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"PATCH users/" + uid + "/messages/" +
                                                          calls_of(Route::Patch)[0].doc_path.substr(("users/" + uid + "/messages/").size())}));
    EXPECT_EQ(credential(calls_of(Route::Patch)[0]), renewed);
    auto texts = messages();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"doosra", "pehla", "teesra"}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

TEST_F(Renewal, ARefusedTokenIsRenewedOnceAndTheWriteRepeated) {
    const gatrell::UserMap u = sign_in();
    fake->expire_tokens();  // the service ends it early
    gatrell::FirebaseWorker::_save_message(QString::fromStdString(uid), u.idToken, "user", "namaste");
    ASSERT_EQ(fake->sequence().size(), 3u);
    EXPECT_EQ(fake->sequence()[1], "token");
    EXPECT_EQ(messages(), (std::vector<std::string>{"namaste"}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

TEST_F(Renewal, AFailedRenewalIsTheWritesWarningAndNeverShowsTheRefreshToken) {
    const gatrell::UserMap u = sign_in();
    struct Case { const char* name; std::function<void()> arrange; const char* line; };
    const Case cases[] = {
        {"revoked", [&] { fake->revoke_refresh_tokens(); }, "Firestore warning: token renewal failed: TOKEN_EXPIRED"},
        {"disabled",
         [&] { fake->reply(Route::Token, 400, error_body("USER_DISABLED")); },
         "Firestore warning: token renewal failed: USER_DISABLED"},
        {"service down", [&] { fake->reply(Route::Token, 503, "<html>busy</html>", 1, "text/html"); },
         "Firestore warning: token renewal failed: 503 Server Error: Service Unavailable"},
    };
    clock.now = clock.now + 3600;  // ended by our clock: renewal comes first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = log.lines().size();
        fake->clear_calls();
        c.arrange();
        const auto got = gatrell::_fs_patch(gatrell::_doc_path({"users", QString::fromStdString(uid)}),
                                            Json{{"fields", Json::object()}}, u.idToken);
        EXPECT_FALSE(got.has_value());
        EXPECT_EQ(log.lines().mid(before), QStringList({QString::fromLatin1(c.line)}));
        EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"token"})) << "no write with a dead token";
    }
    // No line holds a refresh token, whatever the service echoed.
    const std::string refresh = calls_of(Route::Token)[0].request.body.substr(std::string("grant_type=refresh_token&refresh_token=").size());
    fake->reply(Route::Token, 400, error_body("INVALID_REFRESH_TOKEN " + refresh));
    const int before = log.lines().size();
    gatrell::_fs_patch(gatrell::_doc_path({"users", QString::fromStdString(uid)}), Json{{"fields", Json::object()}}, u.idToken);
    ASSERT_EQ(log.lines().size(), before + 1);
    EXPECT_TRUE(log.lines().back().startsWith("Firestore warning: token renewal failed: INVALID_REFRESH_TOKEN"));
    EXPECT_FALSE(log.lines().back().contains(QString::fromStdString(refresh))) << log.lines().back().toStdString();
}

TEST_F(Renewal, TokensOfNoKeptSignInGoAsTheyAre) {
    const std::string other = fake->add_user("b@example.test", "pw-123456");
    const QString token = QString::fromStdString(fake->token_for(other));
    clock.now = clock.now + 99999;
    EXPECT_EQ(gatrell::_fresh_token(token), token);
    fake->expire_tokens();
    gatrell::FirebaseWorker::_save_message(QString::fromStdString(other), token, "user", "x");
    EXPECT_EQ(fake->sequence().size(), 1u);  // refused, nothing to renew with
    EXPECT_EQ(log.lines(), QStringList({"Firestore warning: 401 Client Error: Unauthorized"}));
}

}  // namespace
}  // namespace gatrell_test
