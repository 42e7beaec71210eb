#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "scribbard/contract.h"
#include "tuneset/tuneset.h"
#include "zuvo_test/temp_home.h"

using namespace scribbard;
using zuvo::Json;

namespace {

class Contract : public zuvo::test::HomeTest {
protected:
    void TearDown() override {
        set_node_lookup({});
        qunsetenv("ZC_TEST_A");
        qunsetenv("GEMINI_API_KEY");
        HomeTest::TearDown();
    }
    QString module() { return home().path() + "/mod"; }
    void dotenv(const QByteArray& text) { home().write("mod/.env", text); }
    void append(const QString& pf, const QByteArray& bytes) {
        QFile f(pf);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    std::vector<std::string> types(const EventBatch& b) {
        std::vector<std::string> out;
        for (const Json& e : b.events) out.push_back(e.is_object() ? e.value("text", std::string("-")) : "?");
        return out;
    }
};

}  // namespace

TEST_F(Contract, DotenvLines) {
    dotenv("# GEMINI_API_KEY=hidden\n"
           "GEMINI_API_KEY = 'quoted value'  \r\n"
           "A=b=c\n"
           "no equals sign\n"
           "D=\"double\"\n"
           " = empty key\n"
           "E=\n");
    const auto lines = read_dotenv(module() + "/.env");
    ASSERT_TRUE(lines.has_value());
    const std::vector<std::pair<QString, QString>> want = {
        {"GEMINI_API_KEY", "quoted value"}, {"A", "b=c"}, {"D", "double"}, {"E", ""}};
    EXPECT_EQ(*lines, want);
    EXPECT_TRUE(read_dotenv(module() + "/missing.env")->empty());
    dotenv("A=\xff\xfe\n");
    EXPECT_FALSE(read_dotenv(module() + "/.env").has_value());
}

TEST_F(Contract, EnvironmentCarriesDotenvAndStoredKey) {
    qputenv("ZC_TEST_A", "inherited");
    dotenv("ZC_TEST_B=from-env-file\n");
    home().keys().entries[tuneset::KEY_TARGET] = "k-stored-42";
    ChildEnvironment env = child_environment(module());
    EXPECT_TRUE(env.error.isEmpty());
    EXPECT_EQ(env.env.value("ZC_TEST_A"), "inherited");
    EXPECT_EQ(env.env.value("ZC_TEST_B"), "from-env-file");
    EXPECT_EQ(env.env.value("GEMINI_API_KEY"), "k-stored-42");

    // A key in .env wins; an inherited key wins over the store.
    dotenv("GEMINI_API_KEY=k-dotenv\n");
    EXPECT_EQ(child_environment(module()).env.value("GEMINI_API_KEY"), "k-dotenv");
    dotenv("");
    qputenv("GEMINI_API_KEY", "k-inherited");
    EXPECT_EQ(child_environment(module()).env.value("GEMINI_API_KEY"), "k-inherited");
    // An empty .env entry hides the inherited key and leaves the store.
    dotenv("GEMINI_API_KEY=\n");
    EXPECT_EQ(child_environment(module()).env.value("GEMINI_API_KEY"), "k-stored-42");
    qunsetenv("GEMINI_API_KEY");

    // Nothing is written anywhere: the settings file never gets the key.
    EXPECT_FALSE(QFile::exists(home().file(".ovix/config.json")) &&
                 home().read(".ovix/config.json").contains("k-stored-42"));

    home().keys().entries.clear();
    dotenv("");
    EXPECT_FALSE(child_environment(module()).env.contains("GEMINI_API_KEY"));
    dotenv("X=\xc3\x28\n");
    EXPECT_FALSE(child_environment(module()).error.isEmpty());
}

// Where the agent's key comes from: .env, the inherited environment, the credential store, the
// settings file. An empty .env entry hides the inherited key, never the later sources.
TEST_F(Contract, AgentKeyOrder) {
    struct Case {
        const char* name;
        const char* dotenv;     // .env text
        const char* inherited;  // GEMINI_API_KEY of this process; null: unset
        const char* stored;     // credential store; null: none
        const char* settings;   // config.json text; null: no file
        const char* want;       // GEMINI_API_KEY the agent gets
    };
    const Case cases[] = {
        {"dotenv wins", "GEMINI_API_KEY=k1\n", "k0", "k2", R"({"api_key": "k3"})", "k1"},
        {"inherited wins", "", "k0", "k2", R"({"api_key": "k3"})", "k0"},
        {"empty entry, inherited, store", "GEMINI_API_KEY=\n", "k0", "k2", R"({"api_key": "k3"})", "k2"},
        {"empty entry, inherited, settings", "GEMINI_API_KEY=\n", "k0", nullptr, R"({"api_key": "k3"})", "k3"},
        {"quoted empty entry, inherited", "GEMINI_API_KEY = ''\n", "k0", nullptr, R"({"api_key": "k3"})", "k3"},
        {"empty entry, inherited, second name", "GEMINI_API_KEY=\n", "k0", nullptr,
         R"({"api_key": "", "gemini_api_key": "k4"})", "k4"},
        {"empty entry, inherited, nothing else", "GEMINI_API_KEY=\n", "k0", nullptr, nullptr, ""},
        {"empty entry, no inherited, store", "GEMINI_API_KEY=\n", nullptr, "k2", R"({"api_key": "k3"})", "k2"},
        {"empty entry, no inherited, settings", "GEMINI_API_KEY=\n", nullptr, nullptr,
         R"({"gemini_api_key": "k4"})", "k4"},
        {"empty inherited, settings", "", "", nullptr, R"({"api_key": "k3"})", "k3"},
        {"settings not an object", "GEMINI_API_KEY=\n", "k0", nullptr, R"(["k3"])", ""},
        {"key not a text", "GEMINI_API_KEY=\n", "k0", nullptr, R"({"api_key": 7})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dotenv(c.dotenv);
        if (c.inherited) qputenv("GEMINI_API_KEY", c.inherited);
        else qunsetenv("GEMINI_API_KEY");
        home().keys().entries.clear();
        if (c.stored) home().keys().entries[tuneset::KEY_TARGET] = c.stored;
        QFile::remove(home().file(".ovix/config.json"));
        QFile::remove(home().file(".ovix/config.json.bad"));
        if (c.settings) home().write(".ovix/config.json", c.settings);
        const ChildEnvironment env = child_environment(module());
        EXPECT_TRUE(env.error.isEmpty());
        EXPECT_EQ(env.env.value("GEMINI_API_KEY").toStdString(), c.want);
    }
}

TEST_F(Contract, NodeLookup) {
    home().write("p1/node.exe", "");
    home().write("p2/node.exe", "");
    home().write("nvm/node.exe", "");
    set_node_lookup({home().file("p1/node.exe"), home().file("p2/node.exe"), "~/nvm/node.exe"});
    EXPECT_EQ(_node(), home().file("p1/node.exe"));
    set_node_lookup({home().file("none/node.exe"), "~/nvm/node.exe"});
    EXPECT_EQ(_node(), QDir::homePath() + "/nvm/node.exe");
    set_node_lookup({home().file("none/node.exe")}, "zc-no-such-node");
    EXPECT_EQ(_node(), "zc-no-such-node");
    EXPECT_FALSE(program_exists("zc-no-such-node"));
    set_node_lookup({});
    EXPECT_EQ(_node(), "node");  // the fixed Windows paths do not exist here
    EXPECT_TRUE(program_exists("node"));
}

TEST_F(Contract, CommandArguments) {
    const QStringList base{"/a/cli.js", "run", "task", "--dir", "/out", "--progress-file", "/t/x_zc.jsonl",
                           "--provider"};
    EXPECT_EQ(command_arguments("/a/cli.js", "task", "/out", "/t/x_zc.jsonl", "gemini", QString("m1")),
              (base + QStringList{"gemini", "--model", "m1"}));
    EXPECT_EQ(command_arguments("/a/cli.js", "task", "/out", "/t/x_zc.jsonl", "openai", std::nullopt),
              (base + QStringList{"openai"}));
    EXPECT_EQ(command_arguments("/a/cli.js", "task", "/out", "/t/x_zc.jsonl", "gemini", QString("")),
              (base + QStringList{"gemini"}));
}

TEST_F(Contract, ProgressFileIsNewAndEmpty) {
    const QString a = create_progress_file(), b = create_progress_file();
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith("_zc.jsonl"));
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(a).size(), 0);
    QFile::remove(a);
    QFile::remove(b);
}

TEST_F(Contract, ReadsOnlyCompleteLines) {
    const QString pf = home().file("p_zc.jsonl");
    EXPECT_EQ(read_event_lines(pf, 7).pos, 7);  // missing file: nothing, position kept

    append(pf, "{\"type\":\"notice\",\"text\":\"a\"}\n\n   \nplain text\n[1]\n{\"type\":\"notice\",\"text\":\"b\"}\r\n");
    EventBatch first = read_event_lines(pf, 0);
    EXPECT_EQ(types(first), (std::vector<std::string>{"a", "?", "b"}));  // [1] is JSON, not an object
    EXPECT_EQ(first.pos, QFileInfo(pf).size());
    EventBatch again = read_event_lines(pf, first.pos);
    EXPECT_TRUE(again.events.empty());
    EXPECT_EQ(again.pos, first.pos);

    // A half-written line waits until it is complete.
    append(pf, "{\"type\":\"notice\",\"te");
    EventBatch half = read_event_lines(pf, first.pos);
    EXPECT_TRUE(half.events.empty());
    EXPECT_EQ(half.pos, first.pos);
    append(pf, "xt\":\"c\"}\n");
    EXPECT_EQ(types(read_event_lines(pf, half.pos)), std::vector<std::string>{"c"});

    // Unreadable bytes drop their own line only; earlier lines are not handed out again.
    const qint64 before = QFileInfo(pf).size();
    append(pf, "{\"type\":\"notice\",\"text\":\"d\"}\n\xff\xfe\x80\n{\"type\":\"notice\",\"text\":\"e\"}\n");
    EventBatch mixed = read_event_lines(pf, before);
    EXPECT_EQ(types(mixed), (std::vector<std::string>{"d", "e"}));
    EXPECT_TRUE(read_event_lines(pf, mixed.pos).events.empty());

    // The final read takes a last line without its line end.
    append(pf, "{\"type\":\"notice\",\"text\":\"f\"}");
    EXPECT_TRUE(read_event_lines(pf, mixed.pos).events.empty());
    EventBatch last = read_event_lines(pf, mixed.pos, true);
    EXPECT_EQ(types(last), std::vector<std::string>{"f"});
    EXPECT_EQ(last.pos, QFileInfo(pf).size());

    // _read_events hands the same events to its receiver; a line it cannot take is dropped.
    std::vector<std::string> got;
    const qint64 end = _read_events(pf, 0, [&](const Json& e) {
        if (e.value("text", "") == "b") throw std::runtime_error("x");  // arrays throw too
        got.push_back(e.value("text", "-"));
    });
    EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(end, mixed.pos);
}
