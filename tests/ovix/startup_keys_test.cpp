// Key discovery: environment, credential store, settings-file and older-file migration, .env.
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "startup/keys.h"
#include "tuneset/tuneset.h"
#include "zuvo/json.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using zuvo::Json;

namespace {

const char* const KEY_TARGET = "ZUVO_GEMINI_API_KEY";

class StartupKeys : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(progdir_.isValid());
    }
    void TearDown() override {
        for (const char* v : {"GEMINI_API_KEY", "ZUVO_T_ONE", "ZUVO_T_TWO", "ZUVO_T_QUOTED", "export ZUVO_T_EXP"})
            qunsetenv(v);
        HomeTest::TearDown();
    }
    QString env() const { return qEnvironmentVariable("GEMINI_API_KEY"); }
    QString stored() { return home().keys().entries[QLatin1String(KEY_TARGET)]; }
    Json json_at(const QString& rel) {
        Json j;
        EXPECT_TRUE(zuvo::json_parse(home().read(rel).toStdString(), j)) << rel.toStdString();
        return j;
    }
    void write_env(const char* name, const QByteArray& text) {
        QFile f(progdir_.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void load() { ovix::load_env(progdir_.path()); }
    QTemporaryDir progdir_;
};

TEST_F(StartupKeys, EnvironmentKeyWinsAndNothingIsTouched) {
    qputenv("GEMINI_API_KEY", "zk-env-key-AAAA");
    home().write(".OVIX_config.json", R"({"api_key": "zk-old-key-BBBB"})");
    write_env(".env", "ZUVO_T_ONE=x\n");
    load();
    EXPECT_EQ(env(), "zk-env-key-AAAA");
    EXPECT_FALSE(QFileInfo::exists(home().file(".ovix"))) << "no folder is created";
    EXPECT_EQ(home().keys().writes, 0);
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ZUVO_T_ONE"));
    EXPECT_TRUE(home().read(".OVIX_config.json").contains("zk-old-key-BBBB"));
}

TEST_F(StartupKeys, StoredKeyIsUsed) {
    home().keys().entries[QLatin1String(KEY_TARGET)] = "zk-stored-CCCC";
    home().write(".ovix/config.json", R"({"api_key": "zk-file-DDDD"})");
    load();
    EXPECT_EQ(env(), "zk-stored-CCCC");
    EXPECT_TRUE(home().read(".ovix/config.json").contains("zk-file-DDDD")) << "not read, not moved";
}

TEST_F(StartupKeys, SettingsFileKeyMovesIntoTheStore) {
    home().write(".ovix/config.json", R"({"voice": "male", "gemini_api_key": "zk-second-EEEE", "api_key": "zk-first-FFFF", "splash": false})");
    load();
    EXPECT_EQ(env(), "zk-first-FFFF");
    EXPECT_EQ(stored(), "zk-first-FFFF");
    const Json cfg = json_at(".ovix/config.json");
    EXPECT_EQ(cfg, Json::parse(R"({"voice": "male", "splash": false})"));
    EXPECT_EQ(cfg.begin().key(), "voice") << "other members keep their order";
}

TEST_F(StartupKeys, RefusedStoreLeavesTheKeyInTheFileForNow) {
    home().keys().fail_writes = true;
    home().write(".ovix/config.json", R"({"api_key": "zk-file-GGGG"})");
    load();
    EXPECT_EQ(env(), "zk-file-GGGG");
    EXPECT_TRUE(home().read(".ovix/config.json").contains("zk-file-GGGG"));
}

TEST_F(StartupKeys, OlderFilesPreferGeminiKeyAndLoseBothMembers) {
    home().write(".OVIX_config.json", R"({"theme": "dark", "api_key": "zk-api-HHHH", "gemini_api_key": "zk-gem-IIII"})");
    home().write(".KESMAR_config.json", R"({"api_key": "zk-kesmar-JJJJ"})");
    load();
    EXPECT_EQ(env(), "zk-gem-IIII");
    EXPECT_EQ(stored(), "zk-gem-IIII");
    EXPECT_EQ(json_at(".OVIX_config.json"), Json::parse(R"({"theme": "dark"})"));
    EXPECT_TRUE(home().read(".KESMAR_config.json").contains("zk-kesmar-JJJJ")) << "the search ended earlier";
}

TEST_F(StartupKeys, SecondOlderFileIsTriedWhenTheFirstHasNoKey) {
    home().write(".OVIX_config.json", R"({"theme": "dark"})");
    home().write(".KESMAR_config.json", R"({"api_key": "zk-kesmar-KKKK"})");
    load();
    EXPECT_EQ(env(), "zk-kesmar-KKKK");
    EXPECT_EQ(json_at(".KESMAR_config.json"), Json::object());
}

TEST_F(StartupKeys, DamagedSettingsFileEndsTheSearch) {
    zuvo::test::LogCapture log;
    home().write(".ovix/config.json", "{not json");
    home().write(".OVIX_config.json", R"({"api_key": "zk-old-LLLL"})");
    write_env(".env", "GEMINI_API_KEY=zk-envfile-MMMM\n");
    load();
    EXPECT_TRUE(env().isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[ENV] ")) << log.lines()[0].toStdString();
    EXPECT_EQ(home().read(".ovix/config.json"), "{not json") << "left as it was";
}

TEST_F(StartupKeys, EnvFilesAreReadInOrderAndLocalWins) {
    write_env(".env", "  # a comment\nZUVO_T_ONE = first\r\nZUVO_T_TWO=a=b # tail\n\nnot a pair\n");
    write_env(".env.local", "ZUVO_T_ONE=second\nGEMINI_API_KEY=zk-local-NNNN\nZUVO_T_QUOTED=\"q v\"\nexport ZUVO_T_EXP=1\n");
    load();
    EXPECT_EQ(env(), "zk-local-NNNN");
    EXPECT_EQ(qEnvironmentVariable("ZUVO_T_ONE"), "second");
    EXPECT_EQ(qEnvironmentVariable("ZUVO_T_TWO"), "a=b # tail");
    EXPECT_EQ(qEnvironmentVariable("ZUVO_T_QUOTED"), "\"q v\"");
    EXPECT_EQ(qEnvironmentVariable("export ZUVO_T_EXP"), "1");
    EXPECT_EQ(home().keys().writes, 0) << "a key from a .env file is not moved";
}

TEST_F(StartupKeys, CommentedKeyLinesAreSkipped) {
    write_env(".env", "# GEMINI_API_KEY=zk-commented\nGEMINI_API_KEY=zk-real\n");
    load();
    EXPECT_EQ(env(), "zk-real");
    EXPECT_FALSE(qEnvironmentVariableIsSet("# GEMINI_API_KEY"));
    qunsetenv("# GEMINI_API_KEY");
    qunsetenv("GEMINI_API_KEY");

    write_env(".env", "# GEMINI_API_KEY=zk-commented\n");
    load();
    EXPECT_FALSE(qEnvironmentVariableIsSet("GEMINI_API_KEY"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("# GEMINI_API_KEY"));
    qunsetenv("# GEMINI_API_KEY");
}

TEST_F(StartupKeys, BlanksAroundTheEqualsSignAreNotPartOfNameOrValue) {
    write_env(".env", "GEMINI_API_KEY = zk-spaced-PPPP\nZUVO_T_ONE\t=\tfirst \n");
    load();
    EXPECT_EQ(qEnvironmentVariable("GEMINI_API_KEY"), "zk-spaced-PPPP");
    EXPECT_EQ(env(), "zk-spaced-PPPP");
    EXPECT_EQ(qEnvironmentVariable("ZUVO_T_ONE"), "first");
}

TEST_F(StartupKeys, EnvWithTheKeyStopsBeforeLocal) {
    write_env(".env", "GEMINI_API_KEY=zk-env-OOOO\n");
    write_env(".env.local", "ZUVO_T_ONE=never\n");
    load();
    EXPECT_EQ(env(), "zk-env-OOOO");
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ZUVO_T_ONE"));
    EXPECT_TRUE(ovix::_load_api_key().isEmpty()) << "the entry program still asks for a key";
}

TEST_F(StartupKeys, EmptyNameFailsTheSearchKeepingEarlierLines) {
    zuvo::test::LogCapture log;
    write_env(".env", "ZUVO_T_ONE=kept\n=oops\nZUVO_T_TWO=never\n");
    load();
    EXPECT_EQ(qEnvironmentVariable("ZUVO_T_ONE"), "kept");
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ZUVO_T_TWO"));
    EXPECT_TRUE(log.lines().value(0).startsWith("[ENV] "));
}

TEST_F(StartupKeys, NoKeyAnywherePrintsNothing) {
    zuvo::test::LogCapture log;
    load();
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("GEMINI_API_KEY"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(StartupKeys, UnreadableStoreCountsAsNoKeySaysSoAndTheSearchGoesOn) {
    zuvo::test::LogCapture log;
    load();
    EXPECT_EQ(ovix::stored_key_problem(), "") << "a store that answers has no problem";
    home().keys().fail_reads = true;
    home().keys().entries[QLatin1String(KEY_TARGET)] = "zk-unread-VVVV";
    home().write(".ovix/config.json", R"({"api_key": "zk-file-WWWW"})");
    load();
    EXPECT_EQ(env(), "zk-file-WWWW");
    EXPECT_EQ(ovix::stored_key_problem(), "credential store refused the read");
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines()[0], "[ENV] credential store not readable (credential store refused the read), no saved key this run");
    // The environment key needs no store: an earlier problem is not carried over.
    qputenv("GEMINI_API_KEY", "zk-env-XXXX");
    load();
    EXPECT_EQ(ovix::stored_key_problem(), "");
}

TEST_F(StartupKeys, LoadApiKeyReadsStoreThenOnlyApiKeyMember) {
    home().write(".ovix/config.json", R"({"gemini_api_key": "zk-gem-PPPP"})");
    EXPECT_EQ(ovix::_load_api_key(), "");
    home().write(".ovix/config.json", R"({"api_key": "zk-api-QQQQ"})");
    EXPECT_EQ(ovix::_load_api_key(), "zk-api-QQQQ");
    home().keys().entries[QLatin1String(KEY_TARGET)] = "zk-stored-RRRR";
    EXPECT_EQ(ovix::_load_api_key(), "zk-stored-RRRR");
    home().keys().entries.clear();
    zuvo::test::LogCapture log;
    home().write(".ovix/config.json", "[1, 2");
    EXPECT_EQ(ovix::_load_api_key(), "");
    EXPECT_TRUE(log.lines().value(0).startsWith("[CONFIG] Error loading API key: "));
}

TEST_F(StartupKeys, SaveConfigStoresTheKeyAndCleansTheFile) {
    zuvo::test::LogCapture log;
    home().write(".ovix/config.json", R"({"api_key": "zk-old-SSSS", "voice": "female"})");
    EXPECT_TRUE(ovix::_save_config("zk-new-TTTT"));
    EXPECT_EQ(stored(), "zk-new-TTTT");
    EXPECT_EQ(env(), "zk-new-TTTT");
    EXPECT_EQ(json_at(".ovix/config.json"), Json::parse(R"({"voice": "female"})"));
    EXPECT_EQ(log.lines().value(0), "[CONFIG] Saved config to " + home().file(".ovix/config.json"));
}

TEST_F(StartupKeys, RefusedSaveKeepsTheKeyForThisRunOnly) {
    zuvo::test::LogCapture log;
    home().keys().fail_writes = true;
    home().write(".ovix/config.json", R"({"voice": "female"})");
    EXPECT_FALSE(ovix::_save_config("zk-new-UUUU"));
    EXPECT_EQ(env(), "zk-new-UUUU") << "still used for this run";
    EXPECT_EQ(home().read(".ovix/config.json"), R"({"voice": "female"})") << "never written in the clear";
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].startsWith("[CONFIG] Error saving config: "));
    EXPECT_EQ(log.lines()[1], "[CONFIG] " + ovix::KEY_KEPT_FOR_RUN_TEXT);
}

// Each place the search finds the key in is named as its source; a key moved into the store
// comes from the store from then on.
TEST_F(StartupKeys, TheSourceOfTheKeyInUseIsKept) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<QString()> source;
    };
    const Case cases[] = {
        {"environment", [] { qputenv("GEMINI_API_KEY", "zk-env-1111"); },
         [] { return QString("GEMINI_API_KEY environment variable se"); }},
        {"store", [&] { home().keys().entries[QLatin1String(KEY_TARGET)] = "zk-stored-2222"; },
         [] { return QString("credential store se"); }},
        {"settings file, moved", [&] { home().write(".ovix/config.json", R"({"api_key": "zk-file-3333"})"); },
         [] { return QString("credential store se"); }},
        {"settings file, store refused",
         [&] {
             home().keys().fail_writes = true;
             home().write(".ovix/config.json", R"({"api_key": "zk-file-4444"})");
         },
         [&] { return home().file(".ovix/config.json") + " se"; }},
        {".env.local", [&] { write_env(".env.local", "# GEMINI_API_KEY=zk-no\nGEMINI_API_KEY=zk-local-5555\n"); },
         [&] { return progdir_.path() + "/.env.local se"; }},
        {"nowhere", [] {}, [] { return QString(); }},
    };
    for (const Case& c : cases) {
        qunsetenv("GEMINI_API_KEY");
        home().keys().entries.clear();
        home().keys().fail_writes = false;
        QFile::remove(home().file(".ovix/config.json"));
        QFile::remove(progdir_.path() + "/.env.local");
        c.arrange();
        load();
        EXPECT_EQ(ovix::key_source(), c.source()) << c.name;
    }
    qunsetenv("GEMINI_API_KEY");
    EXPECT_EQ(ovix::key_source(), "") << "no key, no source";
    home().keys().fail_writes = true;
    ovix::_save_config("zk-typed-6666");
    EXPECT_EQ(ovix::key_source(), "sirf is session ke liye");
    home().keys().fail_writes = false;
    ovix::_save_config("zk-typed-7777");
    EXPECT_EQ(ovix::key_source(), "credential store se");
}

TEST_F(StartupKeys, ConfigPathCreatesTheFolderOrThrows) {
    EXPECT_EQ(ovix::_get_config_path(), home().file(".ovix/config.json"));
    EXPECT_TRUE(QFileInfo(home().file(".ovix")).isDir());
    QDir(home().file(".ovix")).removeRecursively();
    home().write(".ovix", "a file where the folder should be");
    EXPECT_THROW(ovix::_get_config_path_early(), std::runtime_error);
}

}  // namespace
