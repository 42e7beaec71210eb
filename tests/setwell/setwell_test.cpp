#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "setwell/setwell.h"
#include "tuneset/tuneset.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using setwell::Json;

namespace {

class Settings : public zuvo::test::HomeTest {
protected:
    void dotenv(const QByteArray& text) {
        QFile f(program.path() + "/.env");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir program;
};

TEST_F(Settings, ValidateKeysNamesWhatIsMissing) {
    struct Case {
        const char* token;
        const char* user;
        const char* hosting;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"t", "u", "h", {}},
        {"", "u", "h", {"GITHUB_TOKEN"}},
        {"t", "", "", {"GITHUB_USERNAME", "HOSTING_TOKEN"}},
        {"", "", "", {"GITHUB_TOKEN", "GITHUB_USERNAME", "HOSTING_TOKEN"}},
    };
    for (const Case& c : cases) {
        setwell::Values v;
        v.GITHUB_TOKEN = c.token;
        v.GITHUB_USERNAME = c.user;
        v.HOSTING_TOKEN = c.hosting;
        const Json r = setwell::validate_keys(v);
        EXPECT_EQ(r["ok"], c.missing.empty());
        EXPECT_EQ(r["missing"], Json(c.missing));
    }
}

TEST_F(Settings, DefaultsLiveUnderTheBuildersFolder) {
    const setwell::Values v = setwell::load(program.path());
    const QString base = home().path() + "/.ovix/hexaloom";
    EXPECT_TRUE(QDir(base).exists());
    EXPECT_EQ(v.PROJECTS_DIR, base + "/projects");
    EXPECT_EQ(v.DB_PATH, base + "/projects.json");
    EXPECT_EQ(v.HTTP_TIMEOUT, 30);
    EXPECT_EQ(v.DEPLOY_POLL, 3);
    EXPECT_EQ(v.DEPLOY_TIMEOUT, 900) << "room for a build queued on a free plan";
    EXPECT_EQ(v.ALIAS_WAIT, 60);
    EXPECT_TRUE(v.HOSTING_TEAM_ID.isEmpty());
    EXPECT_EQ(v.PREVIEW_PORT_START, 8000);
    EXPECT_EQ(v.PREVIEW_PORT_END, 8100);
    EXPECT_TRUE(v.GITHUB_TOKEN.isEmpty());
    EXPECT_EQ(setwell::validate_keys(v)["ok"], false);
}

TEST_F(Settings, SettingsFileAndCredentialStoreAreTheSources) {
    tuneset::set_("GITHUB_USERNAME", "zuvo-dev");
    tuneset::set_("PROJECTS_DIR", "~/Sites");
    tuneset::set_("DB_PATH", "/tmp/hx-records.json");
    tuneset::set_("HOSTING_POLL_INTERVAL", 0.5);
    tuneset::set_("PREVIEW_PORT_START", 9100);
    tuneset::set_("PREVIEW_PORT_END", 9000);  // not a range: the defaults stay
    home().keys().entries[setwell::GITHUB_TOKEN_TARGET] = "gh-stored";
    home().keys().entries[setwell::HOSTING_TOKEN_TARGET] = "host-stored";
    const setwell::Values v = setwell::load(program.path());
    EXPECT_EQ(v.GITHUB_USERNAME, "zuvo-dev");
    EXPECT_EQ(v.PROJECTS_DIR, home().path() + "/Sites");
    EXPECT_EQ(v.DB_PATH, "/tmp/hx-records.json");
    EXPECT_EQ(v.DEPLOY_POLL, 0.5);
    EXPECT_EQ(v.PREVIEW_PORT_START, 8000);
    EXPECT_EQ(v.GITHUB_TOKEN, "gh-stored");
    EXPECT_EQ(v.HOSTING_TOKEN, "host-stored");
    EXPECT_EQ(setwell::validate_keys(v)["ok"], true);
}

// Loaded without the store, the values hold only what the imported file gave; the tokens read
// later are those a whole load gives (the store's first, else the file's).
TEST_F(Settings, TokensReadLaterAreThoseOfAWholeLoad) {
    home().keys().entries[setwell::HOSTING_TOKEN_TARGET] = "host-stored";
    setwell::Values v = setwell::load_without_tokens(program.path());
    EXPECT_TRUE(home().keys().reads.empty()) << "the store is not read";
    EXPECT_TRUE(v.HOSTING_TOKEN.isEmpty());
    setwell::read_tokens(v);
    EXPECT_EQ(home().keys().reads, (std::vector<QString>{setwell::GITHUB_TOKEN_TARGET, setwell::HOSTING_TOKEN_TARGET}));
    EXPECT_EQ(v.HOSTING_TOKEN, "host-stored");

    home().keys().fail_writes = true;  // the file's token stays in the file
    dotenv("GITHUB_TOKEN=ghp_fileToken9\n");
    v = setwell::load_without_tokens(program.path());
    EXPECT_EQ(v.GITHUB_TOKEN, "ghp_fileToken9");
    setwell::read_tokens(v);
    const setwell::Values whole = setwell::load(program.path());
    EXPECT_EQ(v.GITHUB_TOKEN, "ghp_fileToken9") << "nothing stored: the file's";
    EXPECT_EQ(whole.GITHUB_TOKEN, v.GITHUB_TOKEN);
    EXPECT_EQ(whole.HOSTING_TOKEN, v.HOSTING_TOKEN);
    home().keys().entries[setwell::GITHUB_TOKEN_TARGET] = "gh-stored";
    setwell::read_tokens(v);
    EXPECT_EQ(v.GITHUB_TOKEN, "gh-stored") << "the store's first";
}

TEST_F(Settings, DotenvTokensLandInTheCredentialStoreOnly) {
    tuneset::set_("GITHUB_USERNAME", "from-settings");
    dotenv("GITHUB_TOKEN=ghp_dotenvSecret42\nHOSTING_TOKEN='hst_dotenvSecret42'\nGITHUB_USERNAME=from-dotenv\n"
           "PROJECTS_DIR=/tmp/hx-projects\nOTHER=x\n");
    zuvo::test::LogCapture logs;
    const setwell::Values v = setwell::load(program.path());
    EXPECT_EQ(home().keys().entries[setwell::GITHUB_TOKEN_TARGET], "ghp_dotenvSecret42");
    EXPECT_EQ(home().keys().entries[setwell::HOSTING_TOKEN_TARGET], "hst_dotenvSecret42");
    EXPECT_EQ(v.GITHUB_TOKEN, "ghp_dotenvSecret42");
    EXPECT_EQ(v.HOSTING_TOKEN, "hst_dotenvSecret42");
    // The settings file keeps its own name and takes the missing folder; no token is written there.
    EXPECT_EQ(v.GITHUB_USERNAME, "from-settings");
    EXPECT_EQ(v.PROJECTS_DIR, "/tmp/hx-projects");
    const QByteArray config = home().read(".ovix/config.json");
    EXPECT_FALSE(config.contains("dotenvSecret")) << config.toStdString();
    EXPECT_FALSE(config.contains("OTHER"));
    EXPECT_TRUE(logs.contains("[Hexaloom] Imported from .env: GITHUB_TOKEN, HOSTING_TOKEN, PROJECTS_DIR"));
    for (const QString& line : logs.lines()) EXPECT_FALSE(line.contains("dotenvSecret")) << line.toStdString();
    // Nothing under HOME but the settings file holds the token either.
    QFile dot(program.path() + "/.env");
    ASSERT_TRUE(dot.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dot.readAll().contains("ghp_dotenvSecret42")) << "the user's .env is left as it was";

    // A second start finds the store already holding it: no write.
    const int writes = home().keys().writes;
    setwell::load(program.path());
    EXPECT_EQ(home().keys().writes, writes);
}

TEST_F(Settings, VercelTokenComesFromTheEnvironmentOrMovesFromDotenvIntoTheStore) {
    home().keys().entries[setwell::HOSTING_TOKEN_TARGET] = "host-stored";
    qputenv("VERCEL_TOKEN", " vc_envSecret31 ");
    zuvo::test::LogCapture logs;
    setwell::Values v = setwell::load(program.path());
    qunsetenv("VERCEL_TOKEN");
    EXPECT_EQ(v.HOSTING_TOKEN, "vc_envSecret31") << "the environment's first, as for the model key";
    EXPECT_EQ(setwell::validate_keys(v)["missing"], Json::parse(R"(["GITHUB_TOKEN", "GITHUB_USERNAME"])"));
    EXPECT_EQ(home().keys().entries[setwell::HOSTING_TOKEN_TARGET], "host-stored") << "the store is left as it was";
    zuvo::log_line("[T]", "token " + v.HOSTING_TOKEN);
    for (const QString& line : logs.lines()) EXPECT_FALSE(line.contains("vc_envSecret31")) << line.toStdString();

    dotenv("VERCEL_TOKEN=vc_dotenvSecret32\n");
    v = setwell::load(program.path());
    EXPECT_EQ(home().keys().entries[setwell::HOSTING_TOKEN_TARGET], "vc_dotenvSecret32");
    EXPECT_EQ(v.HOSTING_TOKEN, "vc_dotenvSecret32");
    EXPECT_TRUE(logs.contains("[Hexaloom] Imported from .env: VERCEL_TOKEN"));
    for (const QString& line : logs.lines()) EXPECT_FALSE(line.contains("vc_dotenvSecret32")) << line.toStdString();
}

// A team token acts for its team: the team's id from the environment, the settings file, or a
// .env that moves it into the settings file.
TEST_F(Settings, TheTeamIdComesFromTheEnvironmentTheSettingsOrDotenv) {
    tuneset::set_("HOSTING_ALIAS_TIMEOUT", 15);
    EXPECT_EQ(setwell::load(program.path()).ALIAS_WAIT, 15);

    dotenv("VERCEL_TEAM_ID=team_fromFile\n");
    zuvo::test::LogCapture logs;
    EXPECT_EQ(setwell::load(program.path()).HOSTING_TEAM_ID, "team_fromFile");
    EXPECT_TRUE(logs.contains("[Hexaloom] Imported from .env: VERCEL_TEAM_ID"));
    EXPECT_EQ(tuneset::get("HOSTING_TEAM_ID"), "team_fromFile");

    tuneset::set_("HOSTING_TEAM_ID", "team_settings");
    dotenv("HOSTING_TEAM_ID=team_other\n");
    EXPECT_EQ(setwell::load(program.path()).HOSTING_TEAM_ID, "team_settings") << "the settings file keeps its own";
    qputenv("VERCEL_TEAM_ID", " team_env ");
    EXPECT_EQ(setwell::load(program.path()).HOSTING_TEAM_ID, "team_env");
    qunsetenv("VERCEL_TEAM_ID");
}

TEST_F(Settings, RefusingCredentialStoreKeepsTheTokenOutOfFiles) {
    home().keys().fail_writes = true;
    dotenv("GITHUB_TOKEN=ghp_refusedSecret7\nVERCEL_TOKEN=vc_refusedSecret8\n");
    zuvo::test::LogCapture logs;
    const setwell::Values v = setwell::load(program.path());
    EXPECT_EQ(v.GITHUB_TOKEN, "ghp_refusedSecret7") << "used for this run";
    EXPECT_EQ(v.HOSTING_TOKEN, "vc_refusedSecret8") << "used for this run";
    EXPECT_TRUE(logs.contains("GITHUB_TOKEN could not be kept in the credential store"));
    EXPECT_TRUE(logs.contains("VERCEL_TOKEN could not be kept in the credential store"));
    for (const QString& line : logs.lines()) EXPECT_FALSE(line.contains("refusedSecret")) << line.toStdString();
    EXPECT_FALSE(home().read(".ovix/config.json").contains("refusedSecret"));
}

}  // namespace
