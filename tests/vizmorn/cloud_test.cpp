// The cloud copy against the fake document store; the connection made once.
#include <optional>

#include "fixture.h"
#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "skyledger/skyledger.h"
#include "zuvo_test/fake_firebase.h"
#include "zuvo_test/manual_clock.h"

using namespace vizmorn;
using zuvo::test::FakeFirebase;

class Cloud : public vt::FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        fake = std::make_unique<FakeFirebase>();
        fake->install();
        home().keys().entries[QString::fromLatin1(gatrell::API_KEY_TARGET)] = QString::fromStdString(fake->api_key());
        home().write(".ovix/config.json", R"({"firebase": {"projectId": "demo", "appId": "1:2:web:3"}})");
        gatrell::_reload_settings();
        gatrell::timing().store_timeout_s = 2;
        gatrell::Session::set(gatrell::UserMap{}, nullptr);
    }
    void TearDown() override {
        gatrell::Session::set(gatrell::UserMap{}, nullptr);
        fake.reset();
        FaceTest::TearDown();
    }
    std::unique_ptr<FakeFirebase> fake;
};

TEST_F(Cloud, UploadSendsTheRecord) {
    zuvo::test::LogCapture log;
    zuvo::test::ClockGuard clock;
    QByteArray bytes(30000, '\x5a');
    home().write("face.jpg", bytes);
    ASSERT_TRUE(FaceFirebase::upload(home().file("face.jpg"), QStringLiteral("al ice_DESK/1"), QStringLiteral("fp"),
                                     QStringLiteral("al ice")));
    const auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& req = calls[0].request;
    EXPECT_EQ(req.method, "PATCH");
    EXPECT_EQ(req.target, "/v1/projects/demo/databases/(default)/documents/KESMAR_faces/al%20ice_DESK%2F1?key=" +
                              fake->api_key());
    const zuvo::Json body = calls[0].body;
    std::vector<std::string> keys;
    for (auto it = body["fields"].begin(); it != body["fields"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"face_b64", "device_fp", "os_user", "registered_at", "hostname"}));
    EXPECT_EQ(body["fields"]["face_b64"]["stringValue"].get<std::string>().size(), 40000u);
    EXPECT_EQ(body["fields"]["registered_at"]["stringValue"], "2023-11-14T22:13:20");
    EXPECT_EQ(body["fields"]["hostname"]["stringValue"], "DESK-1");
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[FaceFirebase] Uploaded uid=al ice_DESK/1 os_user=al ice")));
    // With a session the user's token is the credential.
    const std::string uid = fake->add_user("a@b.test", "pw123456");
    gatrell::Session::set(gatrell::UserMap{QString::fromStdString(uid), "a@b.test", "", QString::fromStdString(fake->token_for(uid))}, nullptr);
    ASSERT_TRUE(FaceFirebase::upload(home().file("face.jpg")));
    EXPECT_NE(fake->calls().back().request.target.find("/KESMAR_faces/default?access_token="), std::string::npos);
    // A missing file.
    EXPECT_FALSE(FaceFirebase::upload(home().file("none.jpg")));
    EXPECT_EQ(vt::matching(log.lines(), QStringLiteral("[FaceFirebase] Upload error: ")).size(), 1);
}

TEST_F(Cloud, TheSessionTokenIsRenewedWhenTheStoreRefusesIt) {
    zuvo::test::LogCapture log;
    home().write("face.jpg", QByteArray(3000, '\x5a'));
    fake->add_user("a@b.test", "pw123456");
    std::optional<gatrell::UserMap> user;
    {
        gatrell::FirebaseWorker worker;
        QObject::connect(&worker, &gatrell::FirebaseWorker::sig_success, [&](const gatrell::UserMap& u) { user = u; });
        worker._login("a@b.test", "pw123456");
    }
    ASSERT_TRUE(user);
    gatrell::Session::set(*user, nullptr);
    fake->expire_tokens();
    fake->clear_calls();
    EXPECT_TRUE(FaceFirebase::upload(home().file("face.jpg")));
    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"PATCH KESMAR_faces/default", "token", "PATCH KESMAR_faces/default"}));
    const auto calls = fake->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].request.target.find(user->idToken.toStdString()), std::string::npos);
    EXPECT_TRUE(fake->document("KESMAR_faces/default").has_value());
    // The record reads back under the renewed token, with no second renewal.
    fake->clear_calls();
    EXPECT_TRUE(FaceFirebase::download(QStringLiteral("default")));
    EXPECT_EQ(fake->sequence(), (std::vector<std::string>{"GET KESMAR_faces/default"}));
    gatrell::_forget_grants();
}

TEST_F(Cloud, DownloadOutcomes) {
    zuvo::test::LogCapture log;
    EXPECT_FALSE(FaceFirebase::download(QStringLiteral("bob_PC")));  // 404: none, silent
    EXPECT_TRUE(vt::matching(log.lines(), QStringLiteral("[FaceFirebase]")).isEmpty());
    fake->put_document("KESMAR_faces/bob_PC", zuvo::Json{{"os_user", {{"stringValue", "bob"}}},
                                                          {"face_b64", {{"stringValue", "QUJD"}}}});
    std::optional<zuvo::Json> rec = FaceFirebase::download(QStringLiteral("bob_PC"));
    ASSERT_TRUE(rec);
    EXPECT_EQ((*rec)["os_user"], "bob");
    EXPECT_EQ((*rec)["face_b64"], "QUJD");
    EXPECT_EQ(fake->sequence().back(), "GET KESMAR_faces/bob_PC");
    fake->fail(FakeFirebase::Route::Get, FakeFirebase::Failure::Html500);
    EXPECT_FALSE(FaceFirebase::download(QStringLiteral("bob_PC")));
    fake->fail(FakeFirebase::Route::Get, FakeFirebase::Failure::NotJson);
    EXPECT_FALSE(FaceFirebase::download(QStringLiteral("bob_PC")));
    fake->fail(FakeFirebase::Route::Get, FakeFirebase::Failure::JsonList);
    EXPECT_FALSE(FaceFirebase::download(QStringLiteral("bob_PC")));
    const QStringList errors = vt::matching(log.lines(), QStringLiteral("[FaceFirebase] Download error: "));
    EXPECT_EQ(errors.size(), 3);
    for (const QString& e : errors) EXPECT_FALSE(e.contains(QStringLiteral("127.0.0.1"))) << e.toStdString();
}

TEST_F(Cloud, EmptySettingsConnectOnceInLocalMode) {
    home().write(".ovix/config.json", "{}");
    gatrell::_reload_settings();
    zuvo::test::LogCapture log;
    EXPECT_FALSE(FaceFirebase::upload(home().file("x.jpg")));
    EXPECT_FALSE(FaceFirebase::download());
    EXPECT_FALSE(FaceFirebase::download());
    const QStringList lines = vt::matching(log.lines(), QStringLiteral("[Firebase] "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" \u2014 vizmorn uses local mode")));
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_EQ(skyledger::get_cloud_db(), nullptr);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[CloudDB] Vizmorn cloud database initialized")));
}
