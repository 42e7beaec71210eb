#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <csignal>
#include <atomic>
#include <string>
#include <thread>

#include "zuvo/endpoints.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/user_data.h"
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

int mode_of(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A folder for the user's stores: owner-only, and so are the files in it and new ones; a file
// there keeps its mode through a save; files elsewhere get the usual mode.
TEST_F(Files, StoresInAPrivateFolderArePrivate) {
    const QString dir = home().file("store");
    home().write("store/a.json", "{}");
    home().write("store/b.db", "x");
    home().write("store/inner/c.txt", "x");
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    ::chmod(QFile::encodeName(dir + "/a.json").constData(), 0644);
    ::chmod(QFile::encodeName(dir + "/b.db").constData(), 0664);
    ::chmod(QFile::encodeName(dir + "/inner/c.txt").constData(), 0644);
    ASSERT_TRUE(make_private_folder(dir, "[TEST]"));
    EXPECT_EQ(mode_of(dir), 0700);
    EXPECT_EQ(mode_of(dir + "/a.json"), 0600);
    EXPECT_EQ(mode_of(dir + "/b.db"), 0600);
    EXPECT_EQ(mode_of(dir + "/inner/c.txt"), 0644) << "only the folder's own files";

    ASSERT_TRUE(write_file_atomic(dir + "/new.json", "{}"));
    EXPECT_EQ(mode_of(dir + "/new.json"), 0600);
    ::chmod(QFile::encodeName(dir + "/a.json").constData(), 0640);
    ASSERT_TRUE(write_file_atomic(dir + "/a.json", "{\"a\": 1}"));
    EXPECT_EQ(mode_of(dir + "/a.json"), 0640) << "a save keeps the mode";

    home().write("plain/x", "x");
    ::chmod(QFile::encodeName(home().file("plain")).constData(), 0755);
    ASSERT_TRUE(write_file_atomic(home().file("plain/out.txt"), "x"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(home().file("plain/out.txt")), int(0666 & ~mask));

    // Made when missing, parents too; what cannot be a folder says why.
    ASSERT_TRUE(make_private_folder(home().file("x/y/z"), "[TEST]"));
    EXPECT_EQ(mode_of(home().file("x/y/z")), 0700);
    ASSERT_TRUE(QFile::link(home().file("nowhere"), home().file("dangling")));
    const std::pair<const char*, QString> odd[] = {
        {"plain/x", home().file("plain/x") + " is a file, not a folder"},
        {"dangling", home().file("dangling") + " is a link to " + home().file("nowhere") + ", which does not exist"},
        {"plain/x/under", home().file("plain/x/under") + ": Not a directory"},
    };
    for (const auto& [where, why] : odd) {
        QString error;
        EXPECT_FALSE(make_private_folder(home().file(where), "[TEST]", &error)) << where;
        EXPECT_TRUE(error.startsWith(why)) << error.toStdString();
    }
}

// A settings file being rewritten by someone else: an empty or half-written read within the
// settle time keeps the last content that parsed, and the same bytes are not parsed again.
TEST_F(Files, AKeptStoreBeingRewrittenKeepsItsLastGoodContent) {
    const QString p = home().file("kept.json");
    const auto write_now = [&](const QByteArray& bytes) {
        home().write("kept.json", bytes);
        // Changed "just now" however slowly this test runs.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 600, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0);
    };
    write_now("{\"n\": 1}");
    const KeptJson first = read_json_file_kept(p);
    ASSERT_EQ(first.state, StoreState::Ok);
    for (const QByteArray& moment : {QByteArray(""), QByteArray("{\"n\": ")}) {
        write_now(moment);
        const KeptJson during = read_json_file_kept(p);
        EXPECT_EQ(during.state, StoreState::Ok) << moment.toStdString();
        EXPECT_EQ(during.json, first.json) << "the last good parse itself";
        EXPECT_EQ(read_json_file_kept(p).json, first.json);
    }
    write_now("{\"n\": 2}");
    const KeptJson after = read_json_file_kept(p);
    ASSERT_TRUE(after.json);
    EXPECT_EQ(*after.json, Json::parse("{\"n\": 2}"));
    EXPECT_EQ(read_json_file_kept(p).json, after.json) << "young, unchanged: not parsed again";
    forget_kept_json(p);
    write_now("{\"n\": ");
    EXPECT_EQ(read_json_file_kept(p).state, StoreState::Damaged) << "no good content to keep";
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

// While a rename puts a store's new file in place, a look by name may find the old file with no
// name left (QFile::exists() then calls it gone): the store is there all along, old or new, whole.
TEST_F(Files, AStoreBeingReplacedIsReadWholeNeverAsMissing) {
    const QString p = home().file("store.json");
    const QByteArray a = "[\"a\"]", b = "[\"b\", \"b\"]";
    ASSERT_TRUE(write_file_atomic(p, a));
    constexpr int WRITES = 1000;
    std::atomic<int> written{0};
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        for (int i = 0; i < WRITES && !failed; ++i, ++written) failed = !write_file_atomic(p, i % 2 ? a : b);
    });
    int reads = 0, wrong = 0;
    std::string first_wrong;
    while (written < WRITES && !failed) {
        Json now;
        const StoreState state = read_json_file(p, now);
        ++reads;
        if (state != StoreState::Ok || (now != Json::array({"a"}) && now != Json::array({"b", "b"}))) {
            if (!wrong++) first_wrong = "state " + std::to_string(int(state)) + ": " + now.dump();
        }
    }
    writer.join();
    ASSERT_FALSE(failed);
    EXPECT_EQ(wrong, 0) << wrong << " of " << reads << " reads while the file was replaced " << WRITES
                        << " times; the first: " << first_wrong;
}

namespace {

// Rewrites a store in place, as an editor does, each edit the same size: the first read keeps
// "a", the next must see "b". Returns how many edits left the file's times as they were (the
// file clock did not tick between the two writes); -1 when a read missed an edit.
int same_size_edits(const QString& path, int rounds) {
    auto write_in_place = [&](const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    auto times = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return std::make_pair(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                              qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
    };
    int same_tick = 0;
    for (int i = 0; i < rounds; ++i) {
        if (!write_in_place("{\"v\": \"a\"}")) return -1;
        const KeptJson first = read_json_file_kept(path);
        if (!first.json || first.json->value("v", std::string()) != "a") return -1;
        const auto before = times();
        if (!write_in_place("{\"v\": \"b\"}")) return -1;
        if (times() == before) ++same_tick;
        const KeptJson second = read_json_file_kept(path);
        if (!second.json || second.json->value("v", std::string()) != "b") return -1;
    }
    return same_tick;
}

}  // namespace

// An edit that keeps the size within one tick of the file clock leaves times, size and inode as
// they were: the kept content is not trusted until the file has settled, so the next read sees
// the edit. Where the file system keeps fine times (most do now) the edit always shows in them;
// ramfs keeps the kernel's coarse clock, so the case is made there, in a mount namespace of a
// child process of its own.
TEST_F(Files, AKeptStoreSeesASameSizeEditWithinOneClockTick) {
    EXPECT_GE(same_size_edits(home().file("kept.json"), 20), 0);

    const QString dir = home().file("coarse");
    ASSERT_TRUE(QDir().mkpath(dir));
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
            auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY);
                const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0) ::close(fd);
                return ok;
            };
            put("/proc/self/setgroups", "deny");
            if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(77);
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("zuvo-coarse", QFile::encodeName(dir).constData(), "ramfs", 0, nullptr) != 0)
            ::_exit(77);
        const int same_tick = same_size_edits(dir + "/kept.json", 200);
        ::_exit(same_tick < 0 ? 1 : same_tick == 0 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace with ramfs here";
    EXPECT_NE(WEXITSTATUS(status), 1) << "a read on ramfs kept the old content after a same-size edit";
    RecordProperty("edits_within_one_tick", WEXITSTATUS(status) == 2 ? "none" : "some");
}

// A folder of an older build beside the program moves into the user's data folder, also when an
// empty folder of that name waits there; one that holds data there already is never merged over.
TEST_F(Files, AFolderBesideTheProgramMovesInPastAnEmptyOneNeverOverData) {
    const QString program = home().file("program");
    home().write("program/KESMAR_notes/old.txt", "purani baat");
    const QString target = user_data_dir() + "/KESMAR_notes";
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_EQ(user_data_folder("KESMAR_notes", program, "[T]"), target);
    EXPECT_FALSE(QFileInfo::exists(program + "/KESMAR_notes"));
    QFile moved(target + "/old.txt");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("purani baat"));

    home().write("program/KESMAR_faces/old.txt", "older");
    const QString taken = user_data_dir() + "/KESMAR_faces";
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile mine(taken + "/mine.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("nayi");
    mine.close();
    EXPECT_EQ(user_data_folder("KESMAR_faces", program, "[T]"), taken);
    EXPECT_TRUE(QFileInfo::exists(program + "/KESMAR_faces/old.txt"));
    EXPECT_EQ(QDir(taken).entryList(QDir::Files), QStringList{"mine.txt"});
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
        "Authorization: token 3f1e9c0b7a2d4e6f8091a2b3c4d5e6f708192a3b",
    };
    for (const QString& l : leaks) log_line("[T]", l);
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 7);
    for (const char* secret : {"AbCdEf123", "xyz987654", "hunter22", "qwerty-12345", "abcdefghijklmnop",
                               "SECRETKEY-98765", "AIzaSyA1234567890", "3f1e9c0b7a2d4e6f8091"})
        EXPECT_FALSE(lines.join("\n").contains(secret)) << secret;
    EXPECT_EQ(lines[0], "[T] GET https://h/v1beta/models/m:generateContent?key=*** failed");
    EXPECT_EQ(scrub_secrets("plain words, 1011 and monkey=business"), "plain words, 1011 and monkey=business");
}

// The words the patterns look for, in any case (letters outside ASCII that fold to them too),
// beside text outside ASCII or none: each line is scrubbed as the patterns say.
TEST(Log, SecretsAreFoundWhateverTheCaseOfTheirWords) {
    const struct {
        QString text, want;
    } lines[] = {
        {"PASSWD=hunter22x", "PASSWD=***"},
        {"retry with Auth=q8w7e6r5", "retry with Auth=***"},
        {"{\"Secret\": \"s3cr3t-value\"}", "{\"Secret\": \"***\"}"},
        {"BEARER Zq8Lm3Nx7Vb2Kc9Wd4Rf", "BEARER ***"},
        {QString::fromUtf8("Bhai token=abc12345 mil gaya \u2705"), QString::fromUtf8("Bhai token=*** mil gaya \u2705")},
        {QString::fromUtf8("{\"\u212Aey\": \"abc123456\"}"), QString::fromUtf8("{\"\u212Aey\": \"***\"}")},
        {QString::fromUtf8("[ZUVO] Camera vision module loaded \u2705"),
         QString::fromUtf8("[ZUVO] Camera vision module loaded \u2705")},
        {"a plain line: 12 plugins loaded", "a plain line: 12 plugins loaded"},
    };
    for (const auto& l : lines) EXPECT_EQ(scrub_secrets(l.text), l.want) << l.text.toStdString();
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
            for (const QString& piece : secret.split(QRegularExpression("[._-]"), Qt::SkipEmptyParts)) {
                if (piece.size() >= 6) {
                    EXPECT_FALSE(got.contains(piece)) << got.toStdString();
                }
            }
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
    // Not the source tree's own folder, wherever the checkout stands (its path may hold "/src/").
    const QString sources = QDir::cleanPath(QStringLiteral(ZUVO_TESTKIT_DIR "/../.."));
    EXPECT_FALSE(dir.startsWith(sources + QStringLiteral("/src/"))) << dir.toStdString();
}
