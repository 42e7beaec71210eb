// The life memory: file form, limits, search order, recent context and damaged files.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <thread>

#include "fixture.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo_test/gated_writer.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "trevix_api.h"

namespace trevix::test {
namespace {

using zuvo::Json;

class TrevixMemory : public FeatureTest {
protected:
    void TearDown() override {
        gate.open();
        KESMARMemory::flush();
        KESMARMemory::set_file_writer({});
        FeatureTest::TearDown();
    }
    QByteArray file() const {
        QFile f(MEM_FILE());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Json on_disk() const {
        Json j;
        EXPECT_EQ(zuvo::read_json_file(MEM_FILE(), j), zuvo::StoreState::Ok);
        return j;
    }
    zuvo::test::GatedWriter gate;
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

TEST_F(TrevixMemory, TheLiveSessionsAddsReturnWhileTheFileWriteWaitsAndABurstIsOneWrite) {
    KESMARMemory::set_file_writer(gate.fn());
    gate.close();
    Memory& live = memory_api();
    live.add_note("T:first", "r", {"tool"});
    ASSERT_TRUE(gate.wait_held()) << "the writer thread took the first write";
    for (int i = 0; i < 40; ++i) live.add_note("T:burst", QString::number(i), {"tool"});
    live.add_conversation("user", "still here");
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 41) << "every add is in memory at once";
    EXPECT_EQ(gate.writes(), 0);
    gate.open();
    KESMARMemory::flush();
    EXPECT_LE(gate.writes(), 3) << "the burst behind the held write coalesces";
    const Json d = on_disk();
    ASSERT_EQ(d["notes"].size(), 41u);
    EXPECT_EQ(d["notes"][40]["id"], 41);
    EXPECT_EQ(d["notes"][40]["content"], "39");
    EXPECT_EQ(d["notes"][0]["tags"], Json::array({"tool"}));
    EXPECT_EQ(d["conversations"][0]["content"], "still here");
    EXPECT_EQ(file().toStdString(), zuvo::json_dumps_indented(KESMARMemory::data(), 2, false)) << "the exact file form";
}

// The live session adds from inside its event loop and sends the tool's answer right after: the
// writer thread is woken only once the loop has control again, and then writes the file.
TEST_F(TrevixMemory, AnAddInsideAnEventLoopWakesTheWriterWhenTheLoopHasControlAgain) {
    KESMARMemory::set_file_writer(gate.fn());
    memory_api().add_note("T:before", "r", {"tool"});  // the writer thread is up and idle
    ASSERT_TRUE(KESMARMemory::writer_sleeps(5000)) << "the first write is done and the writer waits";
    ASSERT_EQ(gate.writes(), 1);
    gate.close();
    bool ran = false, held_while_busy = true;
    QTimer::singleShot(0, [&] {
        memory_api().add_note("T:inside", "r", {"tool"});
        EXPECT_EQ(KESMARMemory::get_summary()["notes"], 2) << "the note is in memory at once";
        held_while_busy = gate.wait_held(300);  // the answer would go out meanwhile
        ran = true;
    });
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((ran && gate.held()) || t.elapsed() > 5000) loop.quit();
    });
    poll.start(2);
    loop.exec();
    ASSERT_TRUE(ran);
    EXPECT_FALSE(held_while_busy) << "the writer was woken while the adding thread was still busy";
    EXPECT_EQ(gate.held(), 1) << "back in the loop, the writer takes the write";
    gate.open();
    KESMARMemory::flush();
    ASSERT_EQ(on_disk()["notes"].size(), 2u);
    EXPECT_EQ(on_disk()["notes"][1]["title"], "T:inside");
}

TEST_F(TrevixMemory, AFailedBackgroundWriteIsLoggedAndTheNextOneCatchesUp) {
    zuvo::test::LogCapture logs;
    KESMARMemory::add_note("kept", "on disk");
    KESMARMemory::set_file_writer(gate.fn());
    gate.fail_with("No space left on device");
    memory_api().add_note("T:a", "1", {"tool"});
    KESMARMemory::flush();
    EXPECT_TRUE(logs.contains("[Memory] No space left on device"));
    ASSERT_EQ(on_disk()["notes"].size(), 1u) << "the old file stays whole";
    gate.fail_with(QString());
    memory_api().add_note("T:b", "2", {"tool"});
    KESMARMemory::flush();
    EXPECT_EQ(on_disk()["notes"].size(), 3u);
}

TEST_F(TrevixMemory, ReloadAndSaveWriteWhatTheWriterThreadOwesFirst) {
    KESMARMemory::set_file_writer(gate.fn());
    gate.close();
    memory_api().add_note("T:a", "1", {"tool"});
    ASSERT_TRUE(gate.wait_held());
    memory_api().add_note("T:b", "2", {"tool"});
    std::thread opener([this] {
        QThread::msleep(100);
        gate.open();
    });
    KESMARMemory::load();  // the worker's start reloads the store from the file
    opener.join();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 2) << "a reload loses no handed-over note";
    EXPECT_EQ(on_disk()["notes"].size(), 2u);
    memory_api().add_note("T:c", "3", {"tool"});
    memory_api().save();  // the window's close
    EXPECT_EQ(on_disk()["notes"].size(), 3u);
}

TEST_F(TrevixMemory, ReloadsWhileTheLiveSessionAddsLoseNothing) {
    KESMARMemory::set_file_writer([](const QString& path, const QByteArray& data, QString* error) {
        QThread::usleep(300);  // a slow disk keeps writes owed while the reloads come
        return zuvo::write_file_atomic(path, data, error);
    });
    std::thread notes([] { for (int i = 0; i < 300; ++i) memory_api().add_note("T:n", QString::number(i), {"tool"}); });
    std::thread turns([] { for (int i = 0; i < 300; ++i) memory_api().add_conversation("user", QString::number(i)); });
    for (int i = 0; i < 30; ++i) {
        KESMARMemory::load();
        QThread::usleep(300);
    }
    notes.join();
    turns.join();
    KESMARMemory::load();
    const Json d = KESMARMemory::data();
    EXPECT_EQ(d["notes"].size(), 300u);
    EXPECT_EQ(d["conversations"].size(), 300u);
    EXPECT_EQ(d["notes"][299]["id"], 300);
}

// Another process of the user writes the same file between this one's adds: its records stay,
// and this process's follow them with the next ids.
TEST_F(TrevixMemory, AFileAnotherProcessWroteSinceIsMergedWithNotOverwritten) {
    KESMARMemory::add_note("mine 1", "a");
    Json theirs = on_disk();
    Json other = theirs["notes"][0];
    other["id"] = 2;
    other["title"] = "theirs";
    theirs["notes"].push_back(other);
    theirs["facts"].push_back(Json{{"fact", "their fact"}, {"source", ""}, {"timestamp", "t"}});
    theirs["events"].push_back("their event");
    const std::string text = zuvo::json_dumps_indented(theirs, 2, false);
    ASSERT_TRUE(zuvo::write_file_atomic(MEM_FILE(), QByteArray(text.data(), int(text.size()))));

    KESMARMemory::add_note("mine 2", "b");
    memory_api().add_conversation("user", "turn");
    KESMARMemory::flush();
    const Json d = on_disk();
    ASSERT_EQ(d["notes"].size(), 3u);
    EXPECT_EQ(d["notes"][1]["title"], "theirs");
    EXPECT_EQ(d["notes"][2]["title"], "mine 2");
    EXPECT_EQ(d["notes"][2]["id"], 3);
    EXPECT_EQ(d["facts"][0]["fact"], "their fact");
    EXPECT_EQ(d["events"], Json::array({"their event"}));
    EXPECT_EQ(d["conversations"].size(), 1u);
    EXPECT_EQ(KESMARMemory::data(), d) << "the store now holds what the file holds";
    EXPECT_FALSE(QFileInfo::exists(MEM_FILE() + ".bad"));
}

// Partly usable: kept aside, and what could be read is in the file at once, for the next start
// (the program line, or a start after a crash) before any add.
TEST_F(TrevixMemory, APartlyUsableFileIsKeptAsideAndWhatWasReadIsWrittenBackAtOnce) {
    const QByteArray hand_edited =
        R"({"notes": [{"id": 1, "title": "keep me", "content": "c", "tags": [], "created": "x"}], )"
        R"("facts": [{"fact": "f", "source": "", "timestamp": "t"}], "preferences": {"tea": "no sugar"}})";
    write(MEM_FILE(), hand_edited);
    KESMARMemory::load();
    QFile bad(MEM_FILE() + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), hand_edited);
    const Json d = on_disk();
    ASSERT_EQ(d["notes"].size(), 1u);
    EXPECT_EQ(d["notes"][0]["title"], "keep me");
    EXPECT_EQ(d["facts"][0]["fact"], "f");
    EXPECT_EQ(d["preferences"], Json::array());
    KESMARMemory::_reset();  // the next start
    KESMARMemory::load();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 1);
    EXPECT_FALSE(QFileInfo::exists(MEM_FILE() + ".bad.2")) << "the written-back file is whole";
}

// One note per tool call: beyond the bound the oldest tool notes drop out, the user's own notes
// stay, and ids go on without repeating; a file grown larger is brought within it at load.
TEST_F(TrevixMemory, ToolNotesAreBoundedOldestOutAndTheUsersNotesStay) {
    const size_t kept = KESMARMemory::TOOL_NOTES_KEPT;
    Json big = Json::object();
    big["notes"] = Json::array();
    for (size_t i = 1; i <= kept + 50; ++i) {
        const bool mine = i % 100 == 0;
        big["notes"].push_back(Json{{"id", i},
                                    {"title", mine ? "mine" : "T:tool"},
                                    {"content", std::to_string(i)},
                                    {"tags", mine ? Json::array() : Json::array({"tool"})},
                                    {"created", "x"}});
    }
    const std::string text = zuvo::json_dumps_indented(big, 2, false);
    write(MEM_FILE(), QByteArray(text.data(), int(text.size())));
    KESMARMemory::load();
    for (int i = 0; i < 5; ++i) memory_api().add_note("T:new", QString::number(i), {"tool"});
    KESMARMemory::add_note("mine", "after");
    KESMARMemory::flush();
    const Json d = on_disk();
    size_t tool = 0, mine = 0;
    long long last_id = 0;
    for (const Json& n : d["notes"]) {
        (n["title"] == "mine" ? mine : tool) += 1;
        EXPECT_GT(n["id"].get<long long>(), last_id) << "ids only grow";
        last_id = n["id"].get<long long>();
    }
    EXPECT_EQ(tool, kept);
    EXPECT_EQ(mine, (kept + 50) / 100 + 1) << "every note of the user's own stays";
    EXPECT_EQ(last_id, (long long)kept + 56);
    EXPECT_EQ(d["notes"].back()["content"], "after");
    EXPECT_EQ(KESMARMemory::data()["notes"].size(), d["notes"].size()) << "the memory holds no more than the file";
}

// The child writes through a slow disk and ends with exit(): the store's writer thread still
// owes the file the last adds then.
TEST_F(TrevixMemory, ACleanExitWritesWhatIsPending) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again in a new process; the folder is handed over by name.
    if (qEnvironmentVariableIsEmpty("TREVIX_EXIT_TEST_ROOT")) qputenv("TREVIX_EXIT_TEST_ROOT", root().toUtf8());
    const QString shared = qEnvironmentVariable("TREVIX_EXIT_TEST_ROOT");
    EXPECT_EXIT(
        {
            qputenv("XDG_DATA_HOME", QFile::encodeName(shared + "/data"));
            set_root(shared);
            KESMARMemory::load();
            KESMARMemory::set_file_writer([](const QString& path, const QByteArray& data, QString* error) {
                QThread::msleep(150);
                return zuvo::write_file_atomic(path, data, error);
            });
            for (int i = 1; i <= 30; ++i) memory_api().add_note("T:exit", QString::number(i), {"tool"});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv("TREVIX_EXIT_TEST_ROOT");
    Json d;
    ASSERT_EQ(zuvo::read_json_file(shared + "/data/zuvo/KESMAR_memory/life_memory.json", d), zuvo::StoreState::Ok);
    ASSERT_EQ(d["notes"].size(), 30u);
    EXPECT_EQ(d["notes"][29]["content"], "30");
}

}  // namespace
}  // namespace trevix::test
