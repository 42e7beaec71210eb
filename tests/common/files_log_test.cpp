#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>

#include "zuvo/endpoints.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using namespace zuvo;

class Files : public test::HomeTest {};

TEST_F(Files, AtomicWriteReplacesWholeAndFailsCleanly) {
    const QString p = home().file("store.json");
    ASSERT_TRUE(write_file_atomic(p, "{\"a\": 1}"));
    ASSERT_TRUE(write_file_atomic(p, "{\"b\": 2}"));
    EXPECT_EQ(home().read("store.json"), QByteArray("{\"b\": 2}"));
    EXPECT_EQ(QDir(home().path()).entryList(QDir::Files), QStringList{"store.json"});  // no temp left

    QString error;
    EXPECT_FALSE(write_file_atomic(home().file("no/such/dir/x.json"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Files, AtomicWriteThatRunsOutOfSpaceKeepsTheOldFile) {
    const QString p = home().file("store.json");
    ASSERT_TRUE(write_file_atomic(p, "{\"old\": true}"));
    // The file-size limit binds root too: writes past 4 bytes fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool ok = write_file_atomic(p, QByteArray(100, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(home().read("store.json"), QByteArray("{\"old\": true}"));
    EXPECT_EQ(QDir(home().path()).entryList(QDir::Files), QStringList{"store.json"});
}

TEST_F(Files, DamagedStoreIsKeptAsideNeverLost) {
    test::LogCapture log;
    home().write("s.json", "{broken");
    Json out = 5;
    EXPECT_EQ(read_json_file(home().file("s.json"), out), StoreState::Damaged);
    EXPECT_EQ(out, Json(5));
    EXPECT_TRUE(keep_damaged_aside(home().file("s.json"), "[TEST]"));
    EXPECT_EQ(home().read("s.json.bad"), QByteArray("{broken"));
    EXPECT_FALSE(QFile::exists(home().file("s.json")));
    EXPECT_TRUE(log.contains("[TEST] damaged file kept aside"));

    home().write("s.json", "also broken");
    EXPECT_TRUE(keep_damaged_aside(home().file("s.json"), "[TEST]"));
    EXPECT_EQ(home().read("s.json.bad.2"), QByteArray("also broken"));
    EXPECT_EQ(home().read("s.json.bad"), QByteArray("{broken"));

    home().write("ok.json", "[1, 2]");
    EXPECT_FALSE(keep_damaged_aside(home().file("ok.json"), "[TEST]"));
    EXPECT_EQ(read_json_file(home().file("ok.json"), out), StoreState::Ok);
    EXPECT_EQ(read_json_file(home().file("none.json"), out), StoreState::Missing);
}

TEST(Log, ScrubsSecretsFromEveryLine) {
    test::LogCapture log;
    register_secret("SECRETKEY-98765");
    const QString leaks[] = {
        "GET https://h/v1beta/models/m:generateContent?key=AbCdEf123 failed",
        "token=xyz987654 password=hunter22",
        "{\"apiKey\": \"qwerty-12345\"}",
        "Authorization: Bearer abcdefghijklmnop",
        "the key SECRETKEY-98765 leaked",
        "AIzaSyA1234567890abcdefghijklmnopqrstu",
    };
    for (const QString& l : leaks) log_line("[T]", l);
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 6);
    for (const char* secret : {"AbCdEf123", "xyz987654", "hunter22", "qwerty-12345", "abcdefghijklmnop",
                               "SECRETKEY-98765", "AIzaSyA1234567890"})
        EXPECT_FALSE(lines.join("\n").contains(secret)) << secret;
    EXPECT_EQ(lines[0], "[T] GET https://h/v1beta/models/m:generateContent?key=*** failed");
    EXPECT_EQ(scrub_secrets("plain words, 1011 and monkey=business"), "plain words, 1011 and monkey=business");
}

// After "token" or "Bearer" only what has a secret's shape is scrubbed: the services' own error
// texts read as they were sent, real-shaped tokens never show, and registered secrets never do.
TEST(Log, TokensAreScrubbedByTheirShapeNotByTheWordBeforeThem) {
    // The services' own words, as they answer.
    for (const char* text : {
             "The token provided is expired",
             "HTTP 403: {\"error\": {\"code\": \"forbidden\", \"message\": \"The token provided is expired\", \"invalidToken\": true}}",
             "Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid "
             "authentication credential.",
             "INVALID_ID_TOKEN", "TOKEN_EXPIRED", "INVALID_REFRESH_TOKEN : Invalid refresh token",
             "Resource not accessible by personal access token", "Token has been expired or revoked.",
             "The request is missing an authentication token", "Bearer token required",
             "API key not valid. Please pass a valid API key.",
         })
        EXPECT_EQ(scrub_secrets(QString::fromUtf8(text)), QString::fromUtf8(text));

    // Real-shaped tokens: an ID token (a JWT in base64url, "-" and "_" in it), a refresh token,
    // a hosting token, a repository token.
    const QString jwt = QStringLiteral(
        "eyJhbGciOiJSUzI1NiIsImtpZCI6ImY4NzZiNzIxNDAwYmZhZmEyOWQ0MTFmZTYwODE2YmRhZWMyM2IzODIiLCJ0eXAiOiJKV1QifQ."
        "eyJpc3MiOiJodHRwczovL3NlY3VyZXRva2VuLmdvb2dsZS5jb20venV2by10ZXN0IiwiYXVkIjoienV2by10ZXN0Iiwic3ViIjoiVTEifQ."
        "Kx_9fQm-2Lw8_ZpT3vN-aYqRc0_Hd5Ue-7sJbGk_4XoP1tWn-yVzM6iC2rE_8lD");
    const QString refresh = QStringLiteral("AMf-vBwq7Kc3_Xz9L2pQ-rT5yU8iO1aS4dF6gH0jK_lZxCvBnM3qW7eR9tY2uI5oP8");
    const QString hosting = QStringLiteral("Xq7Lk2Pz9Wm4Rt6Yb1Nc3Vd8");
    const struct {
        QString text, want;
    } leaks[] = {
        {"Authorization: Bearer " + jwt, "Authorization: Bearer ***"},
        {"refresh failed for token " + refresh + " (400)", "refresh failed for token *** (400)"},
        {"deploy refused: Bearer " + hosting, "deploy refused: Bearer ***"},
        {"push with token ghp_Zq8Lm3Nx7Vb2Kc9Wd4Rf6Tg1Yh5Uj0Ik3OpA: 401", "push with token ***: 401"},
        {"id token " + jwt + " expired", "id token *** expired"},
    };
    for (const auto& l : leaks) {
        const QString got = scrub_secrets(l.text);
        EXPECT_EQ(got, l.want) << l.text.toStdString();
        for (const QString& secret : {jwt, refresh, hosting})
            for (const QString& piece : secret.split(QRegularExpression("[._-]"), Qt::SkipEmptyParts))
                if (piece.size() >= 6) EXPECT_FALSE(got.contains(piece)) << got.toStdString();
    }

    // A registered secret goes wherever it stands, short words after "token" or not.
    register_secret("hosting-Q7-key");
    EXPECT_EQ(scrub_secrets("token hosting-Q7-key was refused"), "token *** was refused");
    EXPECT_EQ(scrub_secrets("key: hosting-Q7-key"), "key: ***");
}

TEST(Assets, TheyAreReadBesideTheLibrariesNeverFromASourceTree) {
    ASSERT_FALSE(qEnvironmentVariableIsSet("ZUVO_ASSETS_DIR"));
    const QString dir = assets_dir();
    EXPECT_TRUE(dir.endsWith(QStringLiteral("/ovix_modules/assets"))) << dir.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/endpoints.json"))) << dir.toStdString();
    EXPECT_FALSE(dir.contains(QStringLiteral("/src/"))) << dir.toStdString();
}
