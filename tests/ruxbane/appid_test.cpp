// Steam app-id lookup: installed games, aliases, and the store search against a fake store.
#include "fixture.h"
#include "zuvo_test/fake_http.h"

namespace ruxbane_test {
namespace {

using namespace ruxbane;
using Lookup = RuxbaneTest;

AppIdPair pair(const char* id, const char* name) { return {QString(id), QString(name)}; }
const AppIdPair none{std::nullopt, std::nullopt};

TEST_F(Lookup, TableHoldsFortyAliasesInOrder) {
    ASSERT_EQ(KNOWN_APPIDS().size(), 40u);
    EXPECT_EQ(KNOWN_APPIDS()[9].alias, "counter-strike 2");
    EXPECT_EQ(KNOWN_APPIDS()[39].name, "New World: Aeternum");
}

TEST_F(Lookup, InstalledGamesThenExactThenWholeWordAliases) {
    struct Case { const char* key; AppIdPair want; const char* line; };
    const Case cases[] = {
        {"CS2 ", pair("730", "Counter-Strike 2"), "[VoruDivodar] 📖 Bilinen: Counter-Strike 2 (730)"},
        {"Counter", pair("730", "Counter-Strike 2"), "[VoruDivodar] 📖 Kısmi eşleşme: Counter-Strike 2 (730)"},
        {"elden ring deluxe edition", pair("1245620", "ELDEN RING"), "[VoruDivodar] 📖 Kısmi eşleşme: ELDEN RING (1245620)"},
        {"  ", pair("578080", "PUBG: Battlegrounds"), "[VoruDivodar] 📖 Kısmi eşleşme: PUBG: Battlegrounds (578080)"},
    };
    for (const Case& c : cases) {
        zuvo::test::LogCapture log;
        EXPECT_EQ(_search_steam_appid(c.key), c.want) << c.key;
        EXPECT_EQ(log.lines(), QStringList{c.line}) << c.key;
    }
    // An installed game whose name holds the key wins over the table, without a log line.
    make_steam();
    game("999", "Counter Hero", 4);
    zuvo::test::LogCapture log;
    EXPECT_EQ(_search_steam_appid("counter"), pair("999", "Counter Hero"));
    EXPECT_TRUE(log.lines().isEmpty());
}

class Store : public Lookup {
protected:
    void SetUp() override {
        Lookup::SetUp();
        qputenv("ZUVO_ENDPOINT_GAME_STORE", QByteArray::fromStdString(server.base_url()));
        EXPECT_EQ(store_timeout_s(), 6.0);
        home().write(".ovix/config.json", R"({"game_store_timeout_s": 0.5})");
        EXPECT_EQ(store_timeout_s(), 0.5);
    }
    void TearDown() override {
        qunsetenv("ZUVO_ENDPOINT_GAME_STORE");
        Lookup::TearDown();
    }
    zuvo::test::FakeHttpServer server;
};

TEST_F(Store, RequestGoesOutAsWritten) {
    server.queue("/api/storesearch/", {200, R"({"items":[{"id":367520,"name":"Hollow Knight"}]})"});
    EXPECT_EQ(_search_steam_appid("Hollow Knight/ä"), pair("367520", "Hollow Knight"));
    EXPECT_TRUE(logs().contains("[VoruDivodar] 🌐 Store API: Hollow Knight (367520)"));
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/api/storesearch/?term=Hollow%20Knight/%C3%A4&l=english&cc=US");
    EXPECT_EQ(reqs[0].headers.find("User-Agent")->second, "Mozilla/5.0");
}

TEST_F(Store, EveryReplyMode) {
    // "trust" holds "rust" only inside a word: no alias matches, the store is asked.
    const std::vector<std::tuple<const char*, zuvo::test::FakeReply, AppIdPair, bool>> cases = {
        {"hit", {200, R"({"items":[{"id":578080,"name":"X"},{"id":1,"name":"Y"}]})"}, pair("578080", "X"), false},
        {"empty", {200, R"({"items":[]})"}, none, false},
        {"no items", {200, R"({"total":0})"}, none, false},
        {"status 500", {500, "<html>oops</html>", "text/html"}, none, true},
        {"bad json", {200, "{items:"}, none, true},
        {"array", {200, "[1]"}, none, true},
        {"hit without id", {200, R"({"items":[{"name":"X"}]})"}, none, true},
        {"slow", {200, R"({"items":[]})", "application/json", 2000}, none, true},
    };
    for (const auto& [name, reply, want, warns] : cases) {
        server.clear();
        server.queue("/api/storesearch/", reply);
        zuvo::test::LogCapture log;
        EXPECT_EQ(_search_steam_appid("trust"), want) << name;
        EXPECT_EQ(log.contains("[VoruDivodar] ⚠️ AppID arama başarısız: "), warns) << name;
        if (!warns && !std::get<0>(want)) {
            EXPECT_TRUE(log.lines().isEmpty()) << name;
        }
    }
}

TEST_F(Lookup, NoNetworkWarns) {
    qputenv("ZUVO_ENDPOINT_GAME_STORE", "http://127.0.0.1:9");
    EXPECT_EQ(_search_steam_appid("Unheard Of"), none);
    EXPECT_TRUE(logs().contains("[VoruDivodar] ⚠️ AppID arama başarısız: "));
    qunsetenv("ZUVO_ENDPOINT_GAME_STORE");
}

}  // namespace
}  // namespace ruxbane_test
