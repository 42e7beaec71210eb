#include <QDir>
#include <cmath>
#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "tuneset/tuneset.h"
#include "zuvo/endpoints.h"
#include "zuvo/files.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using zuvo::Json;

class Prefs : public zuvo::test::HomeTest {
protected:
    QByteArray file() { return home().read(".ovix/config.json"); }
};

TEST_F(Prefs, NoFileGivesDefaultsAndFirstSetCreatesIt) {
    EXPECT_EQ(tuneset::get("guardian", false), Json(false));
    EXPECT_EQ(tuneset::get("missing"), Json(nullptr));
    tuneset::set_("guardian", true);
    EXPECT_EQ(file(), QByteArray("{\n  \"guardian\": true\n}"));
    EXPECT_EQ(tuneset::get("guardian", false), Json(true));
}

TEST_F(Prefs, WrittenFormKeepsOrderEscapesAndNests) {
    tuneset::set_("live_model", "3.1");
    tuneset::set_("float_orb_pos", Json::array({10, 20}));
    tuneset::set_("name", "zuvo ✓ 😀");
    tuneset::set_("live_model", "native");  // stays in its place
    tuneset::set_("nested", Json::parse(R"({"a": [], "b": {"c": 1.5}})"));
    EXPECT_EQ(file(), QByteArray("{\n"
                                 "  \"live_model\": \"native\",\n"
                                 "  \"float_orb_pos\": [\n    10,\n    20\n  ],\n"
                                 "  \"name\": \"zuvo \\u2713 \\ud83d\\ude00\",\n"
                                 "  \"nested\": {\n    \"a\": [],\n    \"b\": {\n      \"c\": 1.5\n    }\n  }\n"
                                 "}"));
    EXPECT_EQ(tuneset::get("name"), Json("zuvo ✓ 😀"));
}

TEST_F(Prefs, NullIsAValueNotADefault) {
    tuneset::set_("k", nullptr);
    EXPECT_EQ(tuneset::get("k", 5), Json(nullptr));
}

TEST_F(Prefs, ContentThatIsNotAnObjectIsKeptAsideBeforeTheNextWrite) {
    for (const char* content : {"[1, 2]", "null", "\"text\"", "{not json"}) {
        QDir(home().file(".ovix")).removeRecursively();
        home().write(".ovix/config.json", content);
        zuvo::test::LogCapture log;
        EXPECT_EQ(tuneset::get("guardian", false), Json(false)) << content;
        tuneset::set_("guardian", true);
        EXPECT_EQ(file(), QByteArray("{\n  \"guardian\": true\n}")) << content;
        EXPECT_EQ(home().read(".ovix/config.json.bad"), QByteArray(content));
        EXPECT_TRUE(log.contains("[PREFS] damaged file kept aside"));
    }
}

TEST_F(Prefs, ValueWithoutJsonFormIsLoggedAndFileUnchanged) {
    tuneset::set_("a", 1);
    const QByteArray before = file();
    zuvo::test::LogCapture log;
    tuneset::set_("blob", Json::binary({1, 2, 3}));
    EXPECT_EQ(file(), before);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[PREFS] save blob: "));
}

TEST_F(Prefs, RemoveRewritesEvenWhenNothingWasPresent) {
    home().write(".ovix/config.json", "{\"api_key\":\"k\",\"x\":1}");
    tuneset::remove_({"api_key", "gemini_api_key"});
    EXPECT_EQ(file(), QByteArray("{\n  \"x\": 1\n}"));
    home().write(".ovix/config.json", "{\"x\":1}");
    tuneset::remove_({"nothing"});
    EXPECT_EQ(file(), QByteArray("{\n  \"x\": 1\n}"));
}

TEST_F(Prefs, ConcurrentWritersOfDifferentKeysLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) tuneset::set_(QString("k%1_%2").arg(t).arg(i), i);
        });
    for (auto& th : threads) th.join();
    const Json all = tuneset::_read();
    EXPECT_EQ(all.size(), 200u);
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 25; ++i) EXPECT_EQ(all.value(QString("k%1_%2").arg(t).arg(i).toStdString(), -1), i);
}

// Counts the opens of one file of a folder, seen by the kernel.
class OpenCounter {
public:
    OpenCounter(const QString& dir, const QByteArray& name) : name_(name) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Closes too: the kernel merges an event into an equal one still unread before it.
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter() { ::close(fd_); }
    bool ok() const { return fd_ >= 0; }
    // Opens since the last call.
    int take() {
        alignas(inotify_event) char buf[64 * 1024];
        int n = 0;
        for (ssize_t k; (k = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + k;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_OPEN) && e->len && name_ == e->name) ++n;
                p += sizeof(inotify_event) + e->len;
            }
        return n;
    }

private:
    int fd_ = -1;
    QByteArray name_;
};

// Sets a file's modification time `seconds` back from now.
void age(const QString& path, int seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(Prefs, LookUpsReadTheFileOnlyWhenItChangedOnDisk) {
    const QString path = home().file(".ovix/config.json");
    const QByteArray pad(5 << 20, 'x');
    home().write(".ovix/config.json", "{\"pad\": \"" + pad + "\", \"guardian\": true, "
                                      "\"endpoints\": {\"probe\": \"http://127.0.0.1:9/x/\"}}");
    age(path, 60);
    OpenCounter opens(home().file(".ovix"), "config.json");
    ASSERT_TRUE(opens.ok());
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(tuneset::get("guardian", false), Json(true));
        ASSERT_EQ(zuvo::endpoint("probe"), "http://127.0.0.1:9/x");
    }
    EXPECT_EQ(opens.take(), 1) << "200 look-ups, one read";

    // Edits from outside: another size; the same size at once (within the file clock's tick:
    // a file that fresh is read again); the same size, its time set back.
    home().write(".ovix/config.json", "{\"guardian\": false}");
    EXPECT_EQ(tuneset::get("guardian", true), Json(false));
    EXPECT_EQ(zuvo::endpoint("probe"), "") << "no such endpoint anywhere";
    home().write(".ovix/config.json", "{\"guardian\": 12345}");
    EXPECT_EQ(tuneset::get("guardian", 0), Json(12345));
    age(path, 3600);
    EXPECT_EQ(tuneset::get("guardian", 0), Json(12345));
    home().write(".ovix/config.json", "{\"guardian\": 67890}");
    age(path, 1800);
    EXPECT_EQ(tuneset::get("guardian", 0), Json(67890));
    opens.take();
    EXPECT_EQ(tuneset::get("guardian", 0), Json(67890));
    EXPECT_EQ(opens.take(), 0) << "kept again once settled";

    // A write of this process is seen at once.
    tuneset::set_("guardian", false);
    EXPECT_EQ(tuneset::get("guardian", true), Json(false));
}

// An editor or `echo ... > config.json` empties the file before it writes it again: a look-up in
// that moment keeps what the file held, and the same bytes are not parsed again; only a file
// that stays damaged past the settle time is taken for damaged (and kept aside at the next write).
TEST_F(Prefs, AFileBeingRewrittenKeepsItsLastGoodContent) {
    const QString path = home().file(".ovix/config.json");
    const QByteArray good = "{\"guardian\": true, \"endpoints\": {\"probe\": \"http://127.0.0.1:9/live\"}}";
    home().write(".ovix/config.json", good);
    age(path, 60);
    ASSERT_EQ(zuvo::endpoint("probe"), "http://127.0.0.1:9/live");
    const auto rewrite = [&](const QByteArray& bytes) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the same file, emptied first
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        age(path, -600);  // changed "just now" however slowly this test runs
    };
    for (const QByteArray& moment : {QByteArray(), QByteArray("{\"guardian\": tr"), QByteArray("  \n")}) {
        SCOPED_TRACE(moment.toStdString());
        rewrite(moment);
        EXPECT_EQ(zuvo::endpoint("probe"), "http://127.0.0.1:9/live") << "not the built-in host";
        EXPECT_EQ(tuneset::get("guardian", false), Json(true));
        const auto first = zuvo::read_json_file_kept(path).json;
        EXPECT_EQ(zuvo::read_json_file_kept(path).json, first) << "the same bytes are not parsed again";
    }
    // A write of this process in that moment goes on from the last good content.
    rewrite("{\"guardian");
    tuneset::set_("orb_ui_scale", 120);
    EXPECT_FALSE(QFile::exists(path + ".bad"));
    EXPECT_EQ(file(), QByteArray("{\n  \"guardian\": true,\n  \"endpoints\": {\n    \"probe\": \"http://127.0.0.1:9/live\"\n"
                                 "  },\n  \"orb_ui_scale\": 120\n}"));

    // The new content is seen once it is written; a young file that parses needs no settling.
    rewrite("{\"guardian\": false}");
    EXPECT_EQ(tuneset::get("guardian", true), Json(false));
    EXPECT_EQ(zuvo::endpoint("probe"), "");

    // Damaged and settled: damaged, and kept aside before the next write.
    rewrite("{\"guardian\": fal");
    EXPECT_EQ(tuneset::get("guardian", true), Json(false)) << "still being written";
    age(path, 3);
    EXPECT_EQ(tuneset::get("guardian", true), Json(true)) << "the default once settled";
    zuvo::test::LogCapture log;
    tuneset::set_("guardian", true);
    EXPECT_EQ(home().read(".ovix/config.json.bad"), QByteArray("{\"guardian\": fal"));
    EXPECT_TRUE(log.contains("[PREFS] damaged file kept aside"));
    EXPECT_EQ(file(), QByteArray("{\n  \"guardian\": true\n}"));
}

// The settings folder and its files are the user's alone, also those an older run left open.
TEST_F(Prefs, TheSettingsFolderIsTheUsersAlone) {
    const auto mode = [&](const char* relative) {
        struct stat st {};
        return ::stat(QFile::encodeName(home().file(relative)).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    tuneset::set_("guardian", true);
    EXPECT_EQ(mode(".ovix"), 0700);
    EXPECT_EQ(mode(".ovix/config.json"), 0600);

    zuvo::test::TempHome older;  // a home an older run left open
    older.write(".ovix/config.json", "{\"guardian\": true}");
    older.write(".ovix/zuvo_session_memory.json", "[]");
    for (const char* f : {".ovix/config.json", ".ovix/zuvo_session_memory.json"})
        ::chmod(QFile::encodeName(older.file(f)).constData(), 0644);
    ::chmod(QFile::encodeName(older.file(".ovix")).constData(), 0755);
    EXPECT_EQ(tuneset::get("guardian", false), Json(true));
    for (const char* f : {".ovix", ".ovix/config.json", ".ovix/zuvo_session_memory.json"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(older.file(f)).constData(), &st), 0);
        EXPECT_EQ(int(st.st_mode & 077), 0) << f;
    }
}

TEST(Clamp, ConvertsLikePythonInt) {
    struct { Json v; int want; } cases[] = {
        {"abc", 15}, {500, 300}, {20.7, 20}, {7.9, 15}, {" 42 ", 42}, {"12.5", 15}, {nullptr, 15},
        {Json::array({1}), 15}, {true, 15}, {"+100", 100}, {"-5", 15}, {"1_00", 100}, {"1__0", 15},
        {"99999999999999999999999", 300}, {-20.9, 15}, {Json(std::nan("")), 15}, {Json(1e300), 300}, {Json(INFINITY), 15},
    };
    for (const auto& c : cases) EXPECT_EQ(tuneset::clamp(c.v, 15, 300), c.want) << c.v.dump();
    EXPECT_EQ(tuneset::clamp(50, 100, 10), 100);  // low wins when low > high
    EXPECT_EQ(tuneset::clamp(false, -1, 1), 0);
}

TEST_F(Prefs, StoredKeyGoesToTheCredentialStore) {
    EXPECT_EQ(tuneset::read_stored_key(), QString());
    tuneset::write_stored_key("abc-key-123");
    EXPECT_EQ(tuneset::read_stored_key(), "abc-key-123");
    EXPECT_EQ(home().keys().entries.at(tuneset::KEY_TARGET), "abc-key-123");
    EXPECT_FALSE(QFile::exists(home().file(".ovix/config.json")));
    home().keys().fail_reads = true;
    EXPECT_EQ(tuneset::read_stored_key(), QString());
    home().keys().fail_writes = true;
    EXPECT_THROW(tuneset::write_stored_key("x"), zuvo::platform::CredentialError);
}
