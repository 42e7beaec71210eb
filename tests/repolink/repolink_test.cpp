#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "repolink/repolink.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_sites.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"

using repolink::Json;
using zuvo::test::FakeReply;
using zuvo::test::RecordedRequest;

namespace {

class Push : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qputenv("ZUVO_ENDPOINT_GITHUB_API", QByteArray::fromStdString(gh.base_url()));
        qputenv("ZUVO_ENDPOINT_GITHUB_WEB", "https://github.example");
        write("index.html", "<h1>Chai</h1>");
        write("css/style.css", "body{}");
        write("js/script.js", "console.log(1)");
        write("README.md", "# Chai — café");
    }
    void TearDown() override {
        qunsetenv("ZUVO_ENDPOINT_GITHUB_API");
        qunsetenv("ZUVO_ENDPOINT_GITHUB_WEB");
        HomeTest::TearDown();
    }
    void write(const QString& rel, const QByteArray& data) {
        const QString path = site.path() + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    repolink::Repolink link(const QString& token = "gh-test-token", const QString& user = "zuvo", double timeout = 5) {
        return repolink::Repolink(repolink::config(token, user, timeout));
    }
    static std::vector<std::string> lines(const std::vector<RecordedRequest>& reqs) {
        std::vector<std::string> out;
        for (const auto& r : reqs) out.push_back(r.method + " " + r.target);
        return out;
    }
    static std::string header(const RecordedRequest& r, const std::string& name) {
        auto it = r.headers.find(name);
        return it == r.headers.end() ? "<none>" : it->second;
    }

    zuvo::test::FakeGitHub gh;
    QTemporaryDir site;
};

TEST_F(Push, MissingRepositoryIsCreatedThenEveryFileGetThenPut) {
    zuvo::test::LogCapture logs;
    const Json r = link().push_project("chai-site", site.path());
    EXPECT_EQ(r, Json::parse(R"({"ok": true, "github_url": "https://github.example/zuvo/chai-site", "pushed": 4, "failed": []})"));
    const auto reqs = gh.requests();
    const std::vector<std::string> want = {
        "GET /repos/zuvo/chai-site",
        "POST /user/repos",
        "GET /repos/zuvo/chai-site/contents/README.md",
        "PUT /repos/zuvo/chai-site/contents/README.md",
        "GET /repos/zuvo/chai-site/contents/index.html",
        "PUT /repos/zuvo/chai-site/contents/index.html",
        "GET /repos/zuvo/chai-site/contents/css/style.css",
        "PUT /repos/zuvo/chai-site/contents/css/style.css",
        "GET /repos/zuvo/chai-site/contents/js/script.js",
        "PUT /repos/zuvo/chai-site/contents/js/script.js",
    };
    EXPECT_EQ(lines(reqs), want);
    for (const auto& q : reqs) {
        EXPECT_EQ(header(q, "Authorization"), "token gh-test-token") << q.target;
        EXPECT_EQ(header(q, "Accept"), "application/vnd.github.v3+json") << q.target;
        EXPECT_EQ(header(q, "Content-Type"), "application/json") << q.target;
    }
    EXPECT_EQ(reqs[1].body, R"({"name":"chai-site","description":"ZUVO Hexaloom — chai-site","private":false,"auto_init":false})");
    const Json put = Json::parse(reqs[3].body);
    EXPECT_EQ(put, Json::parse(R"({"message": "ZUVO Hexaloom update: chai-site", "content": ")" +
                               QByteArray("# Chai — café").toBase64().toStdString() + "\"}"))
        << "a new file goes without sha";
    EXPECT_EQ(gh.file("chai-site", "README.md"), "# Chai — café");
    EXPECT_TRUE(logs.contains("[GitHub] Pushed 4 files → https://github.example/zuvo/chai-site"));
}

TEST_F(Push, ExistingFileIsPutWithItsVersionAndTextIsUtf8) {
    gh.add_repo("chai-site");
    gh.add_file("chai-site", "notes.txt", "abc123");
    auto l = link();
    EXPECT_TRUE(l.push_file("chai-site", "notes.txt", QStringLiteral("é"), "m"));
    const auto reqs = gh.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(Json::parse(reqs[1].body), Json::parse(R"({"message": "m", "content": "w6k=", "sha": "abc123"})"));
    EXPECT_TRUE(l.push_file("chai-site", "bytes.bin", QByteArray("\xff\x00", 2), "m"));
    EXPECT_EQ(Json::parse(gh.requests().back().body)["content"], "/wA=");
}

TEST_F(Push, RefusalsAndFailuresPerFile) {
    gh.add_repo("chai-site");
    FakeReply conflict;
    conflict.status = 409;
    conflict.body = R"({"message": "conflict"})";
    gh.status("PUT", "/repos/zuvo/chai-site/contents/css/", conflict);
    FakeReply slow;
    slow.delay_ms = 1500;
    gh.status("GET", "/repos/zuvo/chai-site/contents/js/", slow);
    const Json r = link("gh-test-token", "zuvo", 0.4).push_project("chai-site", site.path());
    EXPECT_EQ(r["ok"], false) << "a repository missing files is no finished push";
    EXPECT_EQ(r["pushed"], 2);
    ASSERT_EQ(r["failed"].size(), 2u);
    EXPECT_EQ(r["failed"][0], "css/style.css");
    const std::string timed_out = r["failed"][1];
    EXPECT_EQ(timed_out.rfind("js/script.js(", 0), 0u) << timed_out;
    EXPECT_EQ(timed_out.back(), ')');
    EXPECT_GT(timed_out.size(), std::string("js/script.js()").size());
    EXPECT_EQ(r["error"], "2 of 4 files not written: css/style.css, " + timed_out);
}

// GitHub's secondary rate limit names its wait; the file is sent again after it.
TEST_F(Push, ASecondaryRateLimitIsWaitedOutAndTheFileSentAgain) {
    zuvo::test::SleepLog clock;
    zuvo::set_clock(&clock);
    zuvo::test::LogCapture logs;
    gh.secondary_limit("PUT", "/repos/zuvo/chai-site/contents/index.html", 1, 5);
    gh.secondary_limit("GET", "/repos/zuvo/chai-site/contents/css/", 1, -1, clock.wall_now + 12, 429);
    const Json r = link().push_project("chai-site", site.path());
    EXPECT_EQ(r, Json::parse(R"({"ok": true, "github_url": "https://github.example/zuvo/chai-site", "pushed": 4, "failed": []})"));
    EXPECT_EQ(clock.sleeps, (std::vector<double>{5, 7})) << "Retry-After; then up to the reset time, 5 s later";
    EXPECT_EQ(gh.file("chai-site", "index.html"), "<h1>Chai</h1>");
    EXPECT_EQ(gh.file("chai-site", "css/style.css"), "body{}");
    EXPECT_TRUE(logs.contains("[GitHub] rate limited (403); trying again in 5 s"));

    // A refusal without the limit's headers, a limit that does not end and one too long to wait
    // leave their files unwritten: a failed push that names them.
    clock.sleeps.clear();
    FakeReply denied;
    denied.status = 403;
    denied.body = R"({"message": "Resource not accessible by personal access token"})";
    gh.status("PUT", "/repos/zuvo/chai-site/contents/README.md", denied);
    gh.secondary_limit("PUT", "/repos/zuvo/chai-site/contents/index.html", -1, 5);
    gh.secondary_limit("PUT", "/repos/zuvo/chai-site/contents/js/", 1, 3600);
    const Json failed = link().push_project("chai-site", site.path());
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["pushed"], 1);
    EXPECT_EQ(failed["error"], "3 of 4 files not written: README.md, index.html, js/script.js");
    EXPECT_EQ(clock.sleeps, (std::vector<double>{5, 5, 5})) << "three more tries, then the file is given up";
    zuvo::set_clock(nullptr);
}

TEST_F(Push, CreationRefusedGivesTheBodysFirst200Characters) {
    struct Case {
        int status;
        std::string body;
    };
    const std::string long_body = std::string(150, 'x') + "é" + std::string(150, 'y');
    for (const Case& c : {Case{401, long_body}, Case{422, R"({"message": "Repository creation failed."})"}}) {
        zuvo::test::FakeGitHub other;
        qputenv("ZUVO_ENDPOINT_GITHUB_API", QByteArray::fromStdString(other.base_url()));
        FakeReply refuse;
        refuse.status = c.status;
        refuse.body = c.body;
        other.status("POST", "/user/repos", refuse);
        const Json r = link().push_project("chai-site", site.path());
        EXPECT_EQ(r, Json({{"ok", false}, {"error", zuvo::u8(zuvo::cut_chars(zuvo::qs(c.body), 200))}})) << c.status;
        EXPECT_EQ(other.requests().size(), 2u) << "no file is pushed";
    }
}

TEST_F(Push, NothingIsSentWithoutSettingsOrForABadName) {
    const Json missing = Json::parse(R"({"ok": false, "error": "GITHUB_TOKEN or GITHUB_USERNAME missing in .env"})");
    EXPECT_EQ(link("", "zuvo").push_project("chai-site", site.path()), missing);
    EXPECT_EQ(link("gh-test-token", "").push_project("chai-site", site.path()), missing);
    for (const char* bad : {"../etc", "chai site", "a/b", "x.git", "..", ""}) {
        EXPECT_EQ(link().push_project(bad, site.path()), Json::parse(R"({"ok": false, "error": "invalid repository name"})")) << bad;
        EXPECT_FALSE(link().push_file(bad, "index.html", QByteArray("x"), "m")) << bad;
    }
    // A token never travels over plain http to another machine.
    qputenv("ZUVO_ENDPOINT_GITHUB_API", "http://api.github.example");
    const Json plain = link().push_project("chai-site", site.path());
    EXPECT_EQ(plain["ok"], false);
    EXPECT_NE(zuvo::qs(plain["error"].get<std::string>()).indexOf("plain http"), -1);
    EXPECT_TRUE(gh.requests().empty());
}

TEST_F(Push, HiddenEntriesAgentFolderAndLinksStayHome) {
    write(".env", "GITHUB_TOKEN=x");
    write(".zuvo-coder/plan.json", "{}");
    write(".git/config", "x");
    write("my file.txt", "spaced");
    QTemporaryDir outside;
    QFile secret(outside.path() + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    ASSERT_EQ(::symlink(secret.fileName().toLocal8Bit().constData(), (site.path() + "/link.txt").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(outside.path().toLocal8Bit().constData(), (site.path() + "/linked").toLocal8Bit().constData()), 0);
    const Json r = link().push_project("chai-site", site.path());
    EXPECT_EQ(r["pushed"], 5);
    std::vector<std::string> puts;
    for (const auto& q : gh.requests())
        if (q.method == "PUT") puts.push_back(q.target);
    EXPECT_EQ(puts, (std::vector<std::string>{"/repos/zuvo/chai-site/contents/README.md",
                                              "/repos/zuvo/chai-site/contents/index.html",
                                              "/repos/zuvo/chai-site/contents/my%20file.txt",
                                              "/repos/zuvo/chai-site/contents/css/style.css",
                                              "/repos/zuvo/chai-site/contents/js/script.js"}));
    EXPECT_EQ(gh.file("chai-site", "my file.txt"), "spaced");
}

TEST_F(Push, EmptyOrMissingFolderPushesNothing) {
    zuvo::test::LogCapture logs;
    QTemporaryDir empty;
    const Json want = Json::parse(R"({"ok": false, "github_url": "https://github.example/zuvo/chai-site", "pushed": 0, "failed": []})");
    EXPECT_EQ(link().push_project("chai-site", empty.path()), want);
    EXPECT_TRUE(gh.has_repo("chai-site")) << "the repository was still made";
    EXPECT_EQ(link().push_project("chai-site", empty.path() + "/gone"), want);
    EXPECT_TRUE(logs.contains("[GitHub] Pushed 0 files → https://github.example/zuvo/chai-site"));
}

TEST_F(Push, ClosedPortReachesTheCaller) {
    qputenv("ZUVO_ENDPOINT_GITHUB_API", "http://127.0.0.1:9");
    EXPECT_THROW(link().push_project("chai-site", site.path()), std::exception);
}

}  // namespace
