// The life memory: file form, limits, search order, recent context and damaged files.
#include <QDir>
#include <QFileInfo>
#include <thread>

#include "fixture.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo_test/manual_clock.h"

namespace trevix::test {
namespace {

using zuvo::Json;

class TrevixMemory : public FeatureTest {
protected:
    QByteArray file() const {
        QFile f(MEM_FILE());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(TrevixMemory, WritesTheExactFileForm) {
    zuvo::test::ClockGuard clock;
    clock.clock.wall_now = 1700000000.25;
    KESMARMemory::add_note("नोट 🎉", "body", {"a", "b"});
    clock.clock.wall_now = 1700000001.0;
    KESMARMemory::add_conversation("user", "hi");
    const QString t1 = zuvo::iso_local_micro(1700000000.25), t2 = zuvo::iso_local_micro(1700000001.0);
    EXPECT_TRUE(t1.endsWith(".250000"));
    EXPECT_FALSE(t2.contains('.'));
    const QByteArray expected = QStringLiteral(
        "{\n  \"conversations\": [\n    {\n      \"role\": \"user\",\n      \"content\": \"hi\",\n      \"context\": \"\",\n"
        "      \"timestamp\": \"%2\"\n    }\n  ],\n  \"notes\": [\n    {\n      \"id\": 1,\n      \"title\": \"नोट 🎉\",\n"
        "      \"content\": \"body\",\n      \"tags\": [\n        \"a\",\n        \"b\"\n      ],\n      \"created\": \"%1\"\n"
        "    }\n  ],\n  \"facts\": [],\n  \"events\": [],\n  \"preferences\": []\n}").arg(t1, t2).toUtf8();
    EXPECT_EQ(file().toStdString(), expected.toStdString());
}

TEST_F(TrevixMemory, KeepsUnknownKeysAndAddsMissingListsInOrder) {
    write(MEM_FILE(), R"({"notes": [{"id": 1, "title": "a", "content": "b", "tags": [], "created": "x"},)"
                      R"({"id": 2}, {"id": 3}], "mine": {"k": 1}})");
    KESMARMemory::load();
    KESMARMemory::add_note("t", "c");
    const Json d = KESMARMemory::data();
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"notes", "mine", "conversations", "facts", "events", "preferences"}));
    EXPECT_EQ(d["notes"][3]["id"], 4);
    EXPECT_EQ(d["notes"][3]["tags"], Json::array());
    Json on_disk;
    ASSERT_EQ(zuvo::read_json_file(MEM_FILE(), on_disk), zuvo::StoreState::Ok);
    EXPECT_EQ(on_disk["mine"]["k"], 1);
}

TEST_F(TrevixMemory, KeepsTheNewest500Conversations) {
    for (int i = 0; i < 501; ++i) KESMARMemory::add_conversation("user", QString::number(i));
    Json on_disk;
    ASSERT_EQ(zuvo::read_json_file(MEM_FILE(), on_disk), zuvo::StoreState::Ok);
    ASSERT_EQ(on_disk["conversations"].size(), 500u);
    EXPECT_EQ(on_disk["conversations"][0]["content"], "1");
    EXPECT_EQ(on_disk["conversations"][499]["content"], "500");
}

TEST_F(TrevixMemory, SearchOrderLimitsAndFields) {
    for (int i = 0; i < 205; ++i) KESMARMemory::add_conversation(i == 204 ? "Apple" : "user", i == 0 ? "old apple" : "x");
    KESMARMemory::add_conversation("ZUVO", "I like APPLE pie");
    KESMARMemory::add_note("apple note", "apple body");
    KESMARMemory::add_fact("apples are red");
    const auto found = KESMARMemory::search("APPLE");
    ASSERT_EQ(found.size(), 3u) << "not the old one, not by role, one per note";
    EXPECT_EQ(found[0]["type"], "conversation");
    EXPECT_EQ(found[0]["content"], "I like APPLE pie");
    EXPECT_EQ(found[1]["type"], "note");
    EXPECT_EQ(found[1].begin().key(), "type");
    EXPECT_EQ(found[2]["fact"], "apples are red");
    EXPECT_EQ(KESMARMemory::search("", 10).size(), 10u);
    EXPECT_TRUE(KESMARMemory::search("apple", 0).empty());
}

TEST_F(TrevixMemory, RecentContextAndSummary) {
    EXPECT_EQ(KESMARMemory::get_recent_context(), "");
    EXPECT_EQ(zuvo::json_dumps(KESMARMemory::get_summary()),
              R"({"conversations": 0, "notes": 0, "facts": 0, "events": 0})");
    KESMARMemory::add_conversation("User", QString(300, 'a'));
    KESMARMemory::add_conversation("user", "b");
    EXPECT_EQ(KESMARMemory::get_recent_context(), "KESMAR: " + QString(200, 'a') + "\nUser: b");
    EXPECT_EQ(KESMARMemory::get_recent_context(1), "User: b");
}

TEST_F(TrevixMemory, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    write(MEM_FILE(), "{\"notes\": [oops");
    KESMARMemory::load();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 0);
    EXPECT_TRUE(QFileInfo::exists(MEM_FILE() + ".bad"));
    KESMARMemory::add_fact("new");
    QFile bad(MEM_FILE() + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), "{\"notes\": [oops");
}

TEST_F(TrevixMemory, AWriteFailureIsLoggedAndAddsGoOn) {
    QDir(MEM_DIR()).removeRecursively();
    write(MEM_DIR(), "a file where the folder was");
    KESMARMemory::add_note("t", "c");  // must not throw
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 1);
}

TEST_F(TrevixMemory, AddsFromTwoThreadsWhileTheGuiThreadReloads) {
    std::thread a([] { for (int i = 0; i < 100; ++i) KESMARMemory::add_conversation("user", "a"); });
    std::thread b([] { for (int i = 0; i < 100; ++i) KESMARMemory::add_note("n", "b"); });
    for (int i = 0; i < 20; ++i) {
        KESMARMemory::get_summary();
        KESMARMemory::search("a");
    }
    a.join();
    b.join();
    KESMARMemory::load();
    EXPECT_EQ(KESMARMemory::get_summary()["conversations"], 100);
    EXPECT_EQ(KESMARMemory::data()["notes"][99]["id"], 100);
}

}  // namespace
}  // namespace trevix::test
