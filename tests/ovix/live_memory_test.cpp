// The conversation memory and its file.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "live/conversation_memory.h"
#include "zuvo/json.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using namespace ovix;
using zuvo::Json;

namespace {

class LiveMemory : public zuvo::test::HomeTest {
protected:
    void write_records(int n) {
        Json arr = Json::array();
        for (int i = 1; i <= n; ++i) arr.push_back(Json{{"role", i % 2 ? "user" : "ovix"}, {"text", "t" + std::to_string(i)}});
        const std::string s = arr.dump();
        home().write(".ovix/zuvo_session_memory.json", QByteArray::fromStdString(s));
    }
    Json file() {
        Json j;
        zuvo::json_parse(home().read(".ovix/zuvo_session_memory.json").toStdString(), j);
        return j;
    }
};

}  // namespace

TEST_F(LiveMemory, LoadKeepsTheNewestFiftyAndAddsStayWithinTheLimit) {
    write_records(80);
    zuvo::test::LogCapture logs;
    ConversationMemory m;
    EXPECT_TRUE(logs.contains("[MEMORY] Loaded 50 turns from disk"));
    EXPECT_EQ(m.size(), 50);
    EXPECT_EQ(m.last(1)[0].text, "t80");
    EXPECT_EQ(file().size(), 80u);  // loading never writes

    m.add("ovix", "  t81\n");
    const Json j = file();
    ASSERT_EQ(j.size(), 50u);
    EXPECT_EQ(j[0]["text"], "t32");
    EXPECT_EQ(j[49], (Json{{"role", "ovix"}, {"text", "t81"}}));
}

TEST_F(LiveMemory, FileFormatAndBlankTexts) {
    ConversationMemory m;
    EXPECT_FALSE(QDir(home().file(".ovix")).exists());  // construction makes no folder
    m.add("user", " \n\t ");
    EXPECT_FALSE(QFile::exists(ConversationMemory::path()));
    m.add("User", QString::fromUtf8(" नमस्ते \"x\" "));
    EXPECT_EQ(home().read(".ovix/zuvo_session_memory.json"),
              QByteArray("[\n  {\n    \"role\": \"User\",\n    \"text\": \"नमस्ते \\\"x\\\"\"\n  }\n]"));
}

// The last turns of both sides are the user's alone, also a file an older run left open.
TEST_F(LiveMemory, TheTurnsAreTheUsersAlone) {
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    {
        ConversationMemory m;
        m.add("user", "pehli baat");
    }
    EXPECT_EQ(mode(home().file(".ovix")), 0700);
    EXPECT_EQ(mode(ConversationMemory::path()), 0600);
    ::chmod(QFile::encodeName(home().file(".ovix")).constData(), 0755);
    ::chmod(QFile::encodeName(ConversationMemory::path()).constData(), 0644);
    ConversationMemory m;
    m.add("ovix", "doosri baat");
    EXPECT_EQ(mode(home().file(".ovix")), 0700);
    EXPECT_EQ(mode(ConversationMemory::path()), 0600);
    EXPECT_EQ(file().size(), 2u);
}

TEST_F(LiveMemory, ContextBlockUsesTheLastThirtyTurns) {
    ConversationMemory m;
    EXPECT_EQ(m.get_context_prompt(), QString());
    for (int i = 1; i <= 45; ++i) m.add(i == 45 ? "User" : "user", QStringLiteral("t%1").arg(i));
    const QString ctx = m.get_context_prompt();
    EXPECT_TRUE(ctx.startsWith(QString::fromUtf8("\n\n## IMPORTANT — CONVERSATION HISTORY (Session reconnected — memory preserved):\n"
                                                 "## Continue EXACTLY from where we left off. Do NOT re-greet. Do NOT start over.\n"
                                                 "## If a task was in progress, RESUME it immediately.\n\nUser: t16\n")));
    EXPECT_FALSE(ctx.contains("t15\n"));
    // Only the exact role "user" is the user.
    EXPECT_TRUE(ctx.endsWith(QString::fromUtf8(
        "User: t44\nZUVO: t45\n\n[SESSION RESUMED — Continue naturally as if nothing happened. Do NOT say Hello/Hi again.]")));
}

TEST_F(LiveMemory, DamagedFileIsKeptAsideBeforeTheFirstWrite) {
    zuvo::test::LogCapture logs;
    home().write(".ovix/zuvo_session_memory.json", "[{\"role\": \"user\", \"te");
    ConversationMemory m;
    EXPECT_TRUE(logs.contains("[MEMORY] Load failed: "));
    EXPECT_EQ(m.size(), 0);
    EXPECT_EQ(home().read(".ovix/zuvo_session_memory.json"), QByteArray("[{\"role\": \"user\", \"te"));
    m.add("user", "naya");
    EXPECT_EQ(home().read(".ovix/zuvo_session_memory.json.bad"), QByteArray("[{\"role\": \"user\", \"te"));
    EXPECT_EQ(file().size(), 1u);
}

TEST_F(LiveMemory, ForeignElementsAreSkippedAndClearRemovesTheFile) {
    home().write(".ovix/zuvo_session_memory.json", R"([1, {"role": "user"}, {"role": "ovix", "text": "ok"}, []])");
    ConversationMemory m;
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m.get_context_prompt().contains("ZUVO: ok"));
    m.clear();
    EXPECT_FALSE(QFile::exists(ConversationMemory::path()));
    EXPECT_EQ(m.get_context_prompt(), QString());
    m.add("user", "again");
    EXPECT_TRUE(QFile::exists(ConversationMemory::path()));
}

// A write that fails is said: one console line and one chat notice for each cause, not one for
// every turn; the turns stay and reach the file with the next write that works.
TEST_F(LiveMemory, AFailedWriteIsSaidOncePerCauseAndTheTurnsFollowLater) {
    zuvo::test::LogCapture logs;
    home().write(".ovix", "a file where the folder goes");
    ConversationMemory m;
    m.add("user", "one");
    m.add("ovix", "two");
    const QString no_folder = m.take_notice();
    EXPECT_TRUE(no_folder.startsWith("❌ Conversation memory save nahi hui: ")) << no_folder.toStdString();
    EXPECT_TRUE(no_folder.endsWith("/.ovix is a file, not a folder")) << no_folder.toStdString();
    EXPECT_EQ(m.take_notice(), QString()) << "taken once";
    EXPECT_EQ(logs.lines().filter("[MEMORY] Save failed: ").size(), 1);

    // Another cause: the file's place is taken by a folder.
    QFile::remove(home().file(".ovix"));
    QDir().mkpath(ConversationMemory::path());
    m.add("user", "three");
    m.add("ovix", "four");
    const QString taken = m.take_notice();
    EXPECT_TRUE(taken.startsWith("❌ Conversation memory save nahi hui: ")) << taken.toStdString();
    EXPECT_NE(taken, no_folder);
    EXPECT_EQ(m.take_notice(), QString());
    EXPECT_EQ(logs.lines().filter("[MEMORY] Save failed: ").size(), 2);

    QDir(ConversationMemory::path()).removeRecursively();
    m.add("user", "five");
    EXPECT_EQ(m.take_notice(), QString());
    const Json j = file();
    ASSERT_EQ(j.size(), 5u);
    EXPECT_EQ(j[0]["text"], "one");
    // After a write that worked, the same fault is said again.
    QFile::remove(ConversationMemory::path());
    QDir().mkpath(ConversationMemory::path());
    m.add("ovix", "six");
    EXPECT_EQ(m.take_notice(), taken);
}

// Partly usable: kept aside, and the turns that could be read are written back at once.
TEST_F(LiveMemory, APartlyUsableFileIsKeptAsideAndWhatWasReadIsWrittenBack) {
    const QByteArray odd = R"([{"role": "user", "text": "ek"}, 7, {"role": "ovix", "text": "do"}])";
    home().write(".ovix/zuvo_session_memory.json", odd);
    ConversationMemory m;
    EXPECT_EQ(m.size(), 2);
    EXPECT_EQ(home().read(".ovix/zuvo_session_memory.json.bad"), odd);
    const Json j = file();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[1], (Json{{"role", "ovix"}, {"text", "do"}}));
    EXPECT_EQ(ConversationMemory().size(), 2) << "the next start reads them";
}

// Another process of the user wrote the file since: its turns stay, this one's follow.
TEST_F(LiveMemory, TurnsAnotherProcessWroteAreKept) {
    ConversationMemory mine;
    mine.add("user", "mine 1");
    ConversationMemory other;
    other.add("ovix", "theirs");
    mine.add("user", "mine 2");
    const Json j = file();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["text"], "mine 1");
    EXPECT_EQ(j[1]["text"], "theirs");
    EXPECT_EQ(j[2]["text"], "mine 2");
    EXPECT_EQ(mine.size(), 3);
}
