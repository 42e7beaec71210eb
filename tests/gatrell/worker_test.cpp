// The cloud account worker's flows against the fake identity service and document store.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <set>

#include "fixture.h"
#include "zuvo/text.h"

namespace gatrell_test {
namespace {

class Worker : public CloudTest {};

std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
}

std::string query_of_target(const std::string& target) {
    const size_t q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q);
}

const QRegularExpression TIMESTAMP(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}\\+00:00$"));

TEST_F(Worker, SignInSequenceAndLoginRecord) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha Rao"));
    fake->put_document("users/" + uid, Json{{"uid", {{"stringValue", uid}}}, {"email", {{"stringValue", "asha@example.test"}}}});
    worker->login("asha@example.test", "s3cret-pw");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    EXPECT_TRUE(results.errors.isEmpty());
    const gatrell::UserMap u = results.ok[0];
    EXPECT_EQ(u.uid.toStdString(), uid);
    EXPECT_EQ(u.email, "asha@example.test");
    EXPECT_EQ(u.displayName, "Asha Rao");
    EXPECT_TRUE(u.idToken.startsWith("fk-idtok-"));

    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"signInWithPassword", "lookup",
                                                          "PATCH users/" + uid + " [lastLogin,displayName]"}));
    const auto calls = fake->calls();
    EXPECT_EQ(calls[1].request.body, "{\"idToken\": \"" + u.idToken.toStdString() + "\"}");
    EXPECT_EQ(keys_of(calls[2].body["fields"]), (std::vector<std::string>{"lastLogin", "displayName"}));
    EXPECT_TRUE(TIMESTAMP.match(QString::fromStdString(calls[2].body["fields"]["lastLogin"]["stringValue"].get<std::string>())).hasMatch());
    // The mask keeps the rest of the profile.
    const Json doc = *fake->document("users/" + uid);
    EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"uid", "email", "lastLogin", "displayName"}));
    EXPECT_EQ(doc["displayName"]["stringValue"], "Asha Rao");
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

TEST_F(Worker, RegistrationSequenceAndProfile) {
    worker->register_("new@example.test", "pw-654321", "Nisha");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    const gatrell::UserMap u = results.ok[0];
    EXPECT_EQ(u.displayName, "Nisha");
    const std::string uid = u.uid.toStdString();
    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"signUp", "update", "PATCH users/" + uid}));
    const auto calls = fake->calls();
    EXPECT_EQ(calls[0].request.body, R"({"email": "new@example.test", "password": "pw-654321", "returnSecureToken": true})");
    EXPECT_EQ(calls[1].request.body,
              "{\"idToken\": \"" + u.idToken.toStdString() + "\", \"displayName\": \"Nisha\", \"returnSecureToken\": false}");
    const Json& fields = calls[2].body["fields"];
    EXPECT_EQ(keys_of(fields), (std::vector<std::string>{"uid", "displayName", "email", "createdAt", "preferences", "memory"}));
    EXPECT_EQ(fields["uid"], Json({{"stringValue", uid}}));
    EXPECT_EQ(fields["displayName"], Json({{"stringValue", "Nisha"}}));
    EXPECT_EQ(fields["email"], Json({{"stringValue", "new@example.test"}}));
    EXPECT_TRUE(TIMESTAMP.match(QString::fromStdString(fields["createdAt"]["stringValue"].get<std::string>())).hasMatch());
    EXPECT_EQ(zuvo::json_dumps(fields["preferences"]), R"({"mapValue": {"fields": {}}})");
    EXPECT_EQ(zuvo::json_dumps(fields["memory"]), R"({"arrayValue": {"values": []}})");
    EXPECT_EQ(fake->user_by_email("new@example.test")->display_name, std::optional<std::string>("Nisha"));
}

TEST_F(Worker, FailedAccountUpdateIsIgnored) {
    fake->fail(Route::Update, Failure::Html500);
    worker->register_("quiet@example.test", "pw-654321", "Quiet One");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    EXPECT_EQ(results.ok[0].displayName, "Quiet One");
    const std::string uid = results.ok[0].uid.toStdString();
    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"signUp", "update", "PATCH users/" + uid}));
    EXPECT_EQ((*fake->document("users/" + uid))["displayName"]["stringValue"], "Quiet One");
    EXPECT_TRUE(log.lines().isEmpty()) << "no line for the ignored update";
}

TEST_F(Worker, DisplayNameFallsBackToTheAddress) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // the account's display name
        int lookup_status;                  // 0: the fake answers itself
        std::string lookup_body;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"no displayName member", std::nullopt, 0, "", "kiran"},
        {"empty displayName kept", std::string(""), 0, "", ""},
        {"look-up fails", std::string("Kiran K"), 500, "<html>oops</html>", "kiran"},
        {"empty users list", std::string("Kiran K"), 200, R"({"users": []})", "kiran"},
        {"users member missing", std::string("Kiran K"), 200, R"({"kind": "x"})", "kiran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake = std::make_unique<FakeFirebase>();
        fake->install();
        home().keys().entries[QString::fromLatin1(gatrell::API_KEY_TARGET)] = QString::fromStdString(fake->api_key());
        gatrell::_reload_settings();
        const std::string uid = fake->add_user("kiran@example.test", "pw-123456", c.stored);
        if (c.lookup_status) fake->reply(Route::Lookup, c.lookup_status, c.lookup_body);
        results.ok.clear();
        worker->login("kiran@example.test", "pw-123456");
        ASSERT_TRUE(results.wait_one());
        ASSERT_EQ(results.ok.size(), 1u);
        EXPECT_EQ(results.ok[0].displayName.toStdString(), c.expect);
        EXPECT_EQ((*fake->document("users/" + uid))["displayName"]["stringValue"], c.expect) << "login record name";
    }
    // An address without an at sign is the name whole.
    results.ok.clear();
    const std::string uid = fake->add_user("x@y.test", "pw-123456");
    const std::string token = fake->token_for(uid);
    fake->reply(Route::SignIn, 200, zuvo::json_dumps(Json{{"localId", uid}, {"idToken", token}}));
    fake->reply(Route::Lookup, 200, R"({"users": [{"localId": "x"}]})");
    worker->login("plainname", "pw-123456");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    EXPECT_EQ(results.ok[0].displayName, "plainname");
}

TEST_F(Worker, RefusalsMapToTheUserMessages) {
    const std::string raw100(100, 'Z');
    struct Case {
        bool sign_in;
        std::string message;  // error.message, or a whole body when it starts with "{" or "<"
        QString expect;
    };
    const std::vector<Case> cases = {
        {true, "INVALID_PASSWORD", "❌ Incorrect email or password"},
        {true, "INVALID_LOGIN_CREDENTIALS", "❌ Incorrect email or password"},
        {true, "INVALID_EMAIL", "❌ Incorrect email or password"},
        {true, "INVALID_PASSWORD USER_DISABLED", "❌ Incorrect email or password"},
        {true, "EMAIL_NOT_FOUND", "❌ No account found with this email"},
        {true, "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled",
         "❌ Too many attempts — please try again later"},
        {true, "BLOCKED", "❌ Too many attempts — please try again later"},
        {true, "USER_DISABLED", "❌ This account has been disabled"},
        {true, "OPERATION_NOT_ALLOWED " + raw100, QString::fromStdString("❌ Login failed: OPERATION_NOT_ALLOWED " + raw100.substr(0, 58))},
        {false, "EMAIL_EXISTS", "❌ This email is already registered"},
        {false, "WEAK_PASSWORD : Password should be at least 6 characters", "❌ Password must be at least 6 characters"},
        {false, "INVALID_EMAIL", "❌ Invalid email format"},
        {false, "TOO_MANY_ATTEMPTS_TRY_LATER", "❌ Too many attempts — please try again later"},
        {false, "BLOCKED", "❌ Registration failed: BLOCKED"},
        // No "error" member: the raw body is the message text, cut to 80 characters.
        {true, "{\"reason\": \"" + raw100 + "\"}", QString::fromStdString("❌ Login failed: {\"reason\": \"" + raw100.substr(0, 68))},
        {false, "{\"error\": {\"code\": 400}}", "❌ Registration failed: {\"error\": {\"code\": 400}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        results.errors.clear();
        const std::string body = c.message[0] == '{' ? c.message : error_body(c.message);
        fake->reply(c.sign_in ? Route::SignIn : Route::SignUp, 400, body);
        if (c.sign_in) worker->login("a@example.test", "pw-123456");
        else worker->register_("a@example.test", "pw-123456", "A");
        ASSERT_TRUE(results.wait_one());
        ASSERT_EQ(results.errors.size(), 1);
        EXPECT_EQ(results.errors[0], c.expect);
    }
    EXPECT_TRUE(results.ok.empty());

    // The fake's own answers take the same way.
    fake->add_user("real@example.test", "right-pw");
    const std::vector<std::pair<std::function<void()>, QString>> live = {
        {[&] { worker->login("real@example.test", "wrong-pw"); }, "❌ Incorrect email or password"},
        {[&] { worker->login("ghost@example.test", "any-pw"); }, "❌ No account found with this email"},
        {[&] { worker->register_("real@example.test", "pw-123456", "R"); }, "❌ This email is already registered"},
        {[&] { worker->register_("fresh@example.test", "12345", "F"); }, "❌ Password must be at least 6 characters"},
        {[&] { worker->register_("not-an-address", "pw-123456", "F"); }, "❌ Invalid email format"},
    };
    for (const auto& [run, expect] : live) {
        results.errors.clear();
        run();
        ASSERT_TRUE(results.wait_one());
        ASSERT_EQ(results.errors.size(), 1);
        EXPECT_EQ(results.errors[0], expect);
    }
    EXPECT_TRUE(calls_of(Route::Patch).empty()) << "a refused flow writes nothing";
}

TEST_F(Worker, OddAnswersEndInExactlyOneError) {
    struct Case {
        const char* what;
        std::function<void()> script;
        QString starts;
    };
    const std::vector<Case> cases = {
        {"HTML 500", [&] { fake->fail(Route::SignIn, Failure::Html500); }, "❌ Login failed: <html>"},
        {"JSON list", [&] { fake->fail(Route::SignIn, Failure::JsonList); }, "❌ Connection error: "},
        {"not JSON", [&] { fake->fail(Route::SignIn, Failure::NotJson); }, "❌ Connection error: "},
        {"error is a text", [&] { fake->reply(Route::SignIn, 400, R"({"error": "USER_DISABLED"})"); },
         "❌ This account has been disabled"},
        {"message is a number", [&] { fake->reply(Route::SignIn, 400, R"({"error": {"message": 7}})"); },
         "❌ Login failed: {\"error\": {\"message\": 7}}"},
        {"undecodable bytes", [&] { fake->reply(Route::SignIn, 400, "{\"error\": {\"message\": \"EMAIL_\xff\xfeNOT_FOUND\"}}"); },
         "❌ No account found with this email"},
        {"no localId", [&] { fake->reply(Route::SignIn, 200, R"({"idToken": "fk-idtok-abcdefgh"})"); },
         "❌ Connection error: the answer has no localId"},
        {"stall", [&] {
             gatrell::timing().auth_timeout_s = 0.4;
             fake->stall_ms = 2600;
             fake->fail(Route::SignIn, Failure::Stall);
         },
         "❌ Connection error: ReadError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        results.errors.clear();
        c.script();
        worker->login("a@example.test", "pw-123456");
        ASSERT_TRUE(results.wait_one());
        ASSERT_EQ(results.errors.size(), 1);
        EXPECT_TRUE(results.errors[0].startsWith(c.starts)) << results.errors[0].toStdString();
        EXPECT_LE(zuvo::len_chars(results.errors[0]), int(QString("❌ Connection error: ").size()) + 80);
    }
    EXPECT_TRUE(results.ok.empty());
    EXPECT_TRUE(calls_of(Route::Patch).empty());
}

TEST_F(Worker, NoNetworkGivesOneConnectionErrorAndNoWrite) {
    fake->add_user("asha@example.test", "s3cret-pw");
    fake->fail(Route::SignIn, Failure::Refused);
    worker->login("asha@example.test", "s3cret-pw");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.errors.size(), 1);
    EXPECT_TRUE(results.ok.empty());
    EXPECT_EQ(results.errors[0], "❌ Connection error: ConnectionError: could not connect to the server");
    EXPECT_TRUE(fake->calls().empty()) << "no login record is attempted";
}

TEST_F(Worker, RefusedWriteStillSucceedsWithOneWarning) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
    // Refused again after a renewed token too.
    fake->reply(Route::Patch, 401,
                R"({"error": {"code": 401, "message": "Request had invalid authentication credentials.", "status": "UNAUTHENTICATED"}})",
                2);
    worker->login("asha@example.test", "s3cret-pw");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    EXPECT_TRUE(results.errors.isEmpty());
    EXPECT_EQ(log.lines(), QStringList({"Firestore warning: 401 Client Error: Unauthorized"}));
    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"signInWithPassword", "lookup",
                                                          "PATCH users/" + uid + " [lastLogin,displayName]", "token",
                                                          "PATCH users/" + uid + " [lastLogin,displayName]"}));

    // A registration whose profile write fails (the store is down) also succeeds.
    fake->fail(Route::Patch, Failure::Refused);
    results.ok.clear();
    worker->register_("second@example.test", "pw-654321", "Second");
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[1].startsWith("Firestore warning: ConnectionError")) << log.lines()[1].toStdString();
    (void)uid;
}

TEST_F(Worker, EachMessageIsItsOwnDocumentAndNothingWaits) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw");
    const QString token = QString::fromStdString(fake->token_for(uid));
    fake->stall_ms = 700;
    fake->fail(Route::Patch, Failure::Stall, 2);
    QElapsedTimer t;
    t.start();
    worker->save_message(QString::fromStdString(uid), token, "user", "namaste");
    worker->save_message(QString::fromStdString(uid), token, "model", "Namaste, Sir!");
    EXPECT_LT(t.elapsed(), 300) << "neither call waits for the network";
    ASSERT_TRUE(zuvo::test::wait_until([&] { return calls_of(Route::Patch).size() == 2; }, 8000));

    // Now unscripted: the two writes land as two documents.
    worker->save_message(QString::fromStdString(uid), token, "user", "kal milte hain");
    worker->save_message(QString::fromStdString(uid), token, "model", "Zaroor!");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return fake->document_paths().size() == 2; }, 8000));
    const QRegularExpression uuid4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    std::set<std::string> ids, texts;
    for (const std::string& p : fake->document_paths()) {
        const std::string prefix = "users/" + uid + "/messages/";
        ASSERT_EQ(p.rfind(prefix, 0), 0u) << p;
        const std::string id = p.substr(prefix.size());
        EXPECT_TRUE(uuid4.match(QString::fromStdString(id)).hasMatch()) << id;
        ids.insert(id);
        const Json doc = *fake->document(p);
        EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"uid", "role", "text", "timestamp"}));
        EXPECT_EQ(doc["uid"]["stringValue"], uid);
        texts.insert(doc["role"]["stringValue"].get<std::string>() + ":" + doc["text"]["stringValue"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(texts, (std::set<std::string>{"user:kal milte hain", "model:Zaroor!"}));
    for (const auto& c : calls_of(Route::Patch))
        EXPECT_EQ(query_of_target(c.request.target).find("updateMask"), std::string::npos);
}

TEST_F(Worker, HostileUserIdCannotRedirectTheWrite) {
    const std::string victim = fake->add_user("victim@example.test", "pw-123456");
    const std::string attacker = fake->add_user("attacker@example.test", "pw-123456");
    const std::string token = fake->token_for(attacker);
    const std::string hostile = victim + "?access_token=x#";
    fake->reply(Route::SignIn, 200, zuvo::json_dumps(Json{{"localId", "../users/" + hostile}, {"idToken", token}}));
    worker->login("attacker@example.test", "pw-123456");
    ASSERT_TRUE(results.wait_one());
    const auto patches = calls_of(Route::Patch);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].doc_path, "users/../users/" + hostile) << "one segment, decoded";
    EXPECT_NE(patches[0].request.target.find("/users/%2E%2E%2Fusers%2F" + victim + "%3Faccess_token%3Dx%23?access_token="),
              std::string::npos)
        << patches[0].request.target;
    EXPECT_FALSE(fake->document("users/" + victim).has_value());
    EXPECT_TRUE(fake->document_paths().empty());
}

TEST_F(Worker, NoLineOrErrorHoldsKeyTokenOrPassword) {
    const std::string password8 = "Very-Secret-Pw-97";
    const QString password = QString::fromStdString(password8);
    const std::string uid = fake->add_user("asha@example.test", password8);
    fake->reply(Route::Patch, 401, R"({"error": {"code": 401, "message": "bad token", "status": "UNAUTHENTICATED"}})", 2);
    worker->login("asha@example.test", password);  // success, with a warning line
    ASSERT_TRUE(results.wait_one());
    ASSERT_EQ(results.ok.size(), 1u);
    const QString token = results.ok[0].idToken;
    worker->login("asha@example.test", password + "x");  // refused
    ASSERT_TRUE(results.wait_one());
    fake->reply(Route::SignIn, 400, error_body("SOMETHING key=" + fake->api_key() + " idToken " + token.toStdString()));
    worker->login("asha@example.test", password);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return results.count() == 3; }, 8000));
    fake->expire_tokens();
    fake->revoke_refresh_tokens();  // the renewal fails too: a warning line
    worker->save_message(QString::fromStdString(uid), token, "user", "hello");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return log.lines().size() >= 2; }, 8000));
    fake->fail(Route::SignIn, Failure::Refused);
    worker->login("asha@example.test", password);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return results.count() == 4; }, 8000));

    QStringList seen = log.lines() + results.errors;
    ASSERT_GE(seen.size(), 5);
    for (const QString& s : seen) {
        EXPECT_FALSE(s.contains(QString::fromStdString(fake->api_key()))) << s.toStdString();
        EXPECT_FALSE(s.contains(token)) << s.toStdString();
        EXPECT_FALSE(s.contains(password)) << s.toStdString();
    }
}

TEST_F(Worker, AWorkerGoneMidRequestEmitsNothing) {
    fake->add_user("asha@example.test", "s3cret-pw");
    fake->stall_ms = 600;
    fake->fail(Route::SignIn, Failure::Stall);
    worker->login("asha@example.test", "s3cret-pw");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !fake->calls().empty(); }, 8000));
    worker.reset();
    zuvo::test::wait_until([] { return false; }, 1200);
    EXPECT_EQ(results.count(), 0);
}

}  // namespace
}  // namespace gatrell_test
