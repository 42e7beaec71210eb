#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shipmast/shipmast.h"
#include "zuvo/endpoints.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_sites.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"

using shipmast::Json;

namespace {

using zuvo::test::SleepLog;

class Deploy : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qputenv("ZUVO_ENDPOINT_HOSTING_API", QByteArray::fromStdString(host.base_url()));
        zuvo::set_clock(&clock);
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        qunsetenv("ZUVO_ENDPOINT_HOSTING_API");
        HomeTest::TearDown();
    }
    Json deploy(const QString& token = "host-test-token", const QString& folder = QString()) {
        shipmast::Config c = shipmast::config(token, "zuvo");
        c.poll_s = 3;
        c.deadline_s = 300;
        c.timeout_s = 5;
        c.folder_of = [folder](const QString& repo) { return repo == "chai-site" ? folder : QString(); };
        return shipmast::Shipmast(c).deploy_from_github("chai-site", "chai-site");
    }
    std::vector<std::string> seen() const {
        std::vector<std::string> out;
        for (const auto& r : host.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    static std::string error(const Json& r) { return r.value("error", std::string()); }
    void put(const QString& rel, const QByteArray& data) {
        const QString p = site.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    zuvo::test::FakeHosting host;
    SleepLog clock;
    QTemporaryDir site;
};

const std::string kCreate = "POST /v13/deployments?skipAutoDetectionConfirmation=1";
const std::string kState = "GET /v13/deployments/dpl_1";

TEST_F(Deploy, AProductionDeploymentFromTheRepositoryAnswersItsProductionAlias) {
    const std::string unique = "https://" + zuvo::test::FakeHosting::deployment_host("chai-site");
    struct Case {
        std::vector<std::string> alias;
        Json answer;
    };
    const std::vector<Case> cases = {
        {{"chai-site-zuvo.vercel.app", "chai-site.example.app"},
         {{"ok", true}, {"vercel_url", "https://chai-site.example.app"}, {"live_url", "https://chai-site.example.app"}}},
        {{},
         {{"ok", true}, {"vercel_url", unique}, {"live_url", unique},
          {"warning", "no production alias came in time; " + unique +
                          " may ask visitors to log in (Deployment Protection)"}}},
    };
    int made = 0;
    for (const Case& c : cases) {
        host.forget_requests();
        clock.sleeps.clear();
        host.script({"QUEUED", "BUILDING", "READY"}, c.alias);
        EXPECT_EQ(deploy(), c.answer);
        const auto reqs = host.requests();
        const std::string state = "GET /v13/deployments/dpl_" + std::to_string(++made);
        EXPECT_EQ(seen(), (std::vector<std::string>{kCreate, state, state, state}));
        ASSERT_FALSE(reqs.empty());
        EXPECT_EQ(reqs[0].headers.find("Authorization")->second, "Bearer host-test-token");
        EXPECT_EQ(reqs[0].body, R"({"name":"chai-site","target":"production",)"
                                R"("gitSource":{"type":"github","org":"zuvo","repo":"chai-site","ref":"main"}})");
        EXPECT_EQ(clock.sleeps, (std::vector<double>{3, 3, 3})) << "one wait of the poll interval before each read";
        EXPECT_TRUE(host.uploads().empty());
    }
}

TEST_F(Deploy, FailuresAnswerTheServicesOwnMessageWithoutAddress) {
    host.refuse_token("expired-token", 401);
    host.refuse_token("narrow-token", 403);
    struct Case {
        std::vector<std::string> states;
        QString token;
        std::string error;
        size_t requests;
    };
    const std::vector<Case> cases = {
        {{"BUILDING", "ERROR"}, "host-test-token", "Command \"npm run build\" exited with 1", 3},
        {{"QUEUED", "CANCELED"}, "host-test-token", "the deployment was canceled", 3},
        {{"READY"}, "expired-token", "The token has expired. Create a new one.", 1},
        {{"READY"}, "narrow-token", "You don't have permission to create a deployment for this scope.", 1},
        {{"READY"}, "wrong-token", "Not authorized", 1},
    };
    put("index.html", "<h1>chai</h1>");
    for (const Case& c : cases) {
        host.forget_requests();
        host.script(c.states, {"chai-site.example.app"}, "Command \"npm run build\" exited with 1");
        const Json r = deploy(c.token, site.path());
        EXPECT_EQ(r, (Json{{"ok", false}, {"error", c.error}})) << c.token.toStdString();
        EXPECT_EQ(host.requests().size(), c.requests) << "a refused token takes no files road";
    }
    EXPECT_TRUE(host.uploads().empty());
}

TEST_F(Deploy, ARefusedGitSourceDeploysTheFolderFilesByDigest) {
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    put("index.html", "<h1>chai</h1>");
    put("css/style.css", "body{}");
    put("js/script.js", "body{}");  // same bytes: one upload
    put("img/logo.png", png);
    put(".env", "HOSTING_TOKEN=never-uploaded");
    host.refuse_git_source();
    host.script({"BUILDING", "READY"}, {"chai-site.example.app"});

    EXPECT_EQ(deploy("host-test-token", site.path())["vercel_url"], "https://chai-site.example.app");

    auto sha = [](const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex().toStdString(); };
    const std::map<std::string, std::string> want = {{sha("<h1>chai</h1>"), "<h1>chai</h1>"},
                                                     {sha("body{}"), "body{}"},
                                                     {sha(png), png.toStdString()}};
    EXPECT_EQ(host.uploads(), want) << "every upload's digest matches its bytes, hidden files stay home";
    const Json files = Json::parse(R"([
        {"file": "index.html", "sha": ")" + sha("<h1>chai</h1>") + R"(", "size": 13},
        {"file": "css/style.css", "sha": ")" + sha("body{}") + R"(", "size": 6},
        {"file": "img/logo.png", "sha": ")" + sha(png) + R"(", "size": 16},
        {"file": "js/script.js", "sha": ")" + sha("body{}") + R"(", "size": 6}])");
    EXPECT_EQ(host.deployed_files(), files);
    EXPECT_EQ(seen(), (std::vector<std::string>{kCreate, "POST /v2/files", "POST /v2/files", "POST /v2/files", kCreate,
                                                kState, kState}));
    const Json second = Json::parse(host.requests()[4].body);
    EXPECT_EQ(second["target"], "production");
    EXPECT_EQ(second["projectSettings"], Json::parse(R"({"framework": null})"));
    EXPECT_FALSE(second.contains("gitSource"));

    // Nothing to upload: the refusal is the answer.
    host.forget_requests();
    const Json r = deploy("host-test-token", QString());
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(error(r).rfind("Failed to link zuvo/chai-site.", 0), 0u) << error(r);
    EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(Deploy, ADeployThatNeverFinishesEndsAtTheDeadline) {
    host.script({"BUILDING"});
    shipmast::Config c = shipmast::config("host-test-token", "zuvo");
    c.poll_s = 3;
    c.deadline_s = 10;
    const double start = clock.monotonic();
    const Json r = shipmast::Shipmast(c).deploy_from_github("chai-site", "chai-site");
    EXPECT_EQ(r, (Json{{"ok", false}, {"error", "the deployment was not ready after 10 s (BUILDING)"}}));
    EXPECT_EQ(clock.sleeps, (std::vector<double>{3, 3, 3, 1})) << "the last wait ends at the deadline";
    EXPECT_EQ(clock.monotonic() - start, 10);
    EXPECT_EQ(seen(), (std::vector<std::string>{kCreate, kState, kState, kState, kState}));
}

// The first READY may come before the production aliases; their order says nothing.
TEST_F(Deploy, AfterReadyTheAliasesAreAwaitedAndThePublicOneHandedOut) {
    host.alias_late(2);
    host.script({"BUILDING", "READY"},
                {"chai-site-git-main-zuvo.vercel.app", "chai-site-zuvo.vercel.app", "chai-site.vercel.app"});
    EXPECT_EQ(deploy(), (Json{{"ok", true}, {"vercel_url", "https://chai-site.vercel.app"},
                              {"live_url", "https://chai-site.vercel.app"}}));
    EXPECT_EQ(seen(), (std::vector<std::string>{kCreate, kState, kState, kState, kState}));

    struct Case {
        std::vector<std::string> alias;
        std::string url;
    };
    const std::vector<Case> cases = {
        {{"chai-site-zuvo.vercel.app", "chai-site.vercel.app"}, "https://chai-site.vercel.app"},
        {{"chai-site-git-main-zuvo.vercel.app", "chai.example.com", "chai-site.vercel.app"}, "https://chai-site.vercel.app"},
        {{"chai-site-git-main-zuvo.vercel.app", "chai-site-zuvo.vercel.app", "chai.example.com"}, "https://chai.example.com"},
        {{"chai-site-git-main-zuvo.vercel.app", "chai-site-three.vercel.app"}, "https://chai-site-three.vercel.app"},
    };
    for (const Case& c : cases) {
        host.script({"READY"}, c.alias);
        EXPECT_EQ(deploy()["vercel_url"], c.url) << c.alias.front();
    }

    // Never assigned: the unique url after a bounded wait, with the warning.
    host.forget_requests();
    clock.sleeps.clear();
    host.alias_late(-1);
    host.script({"READY"}, {"chai-site.vercel.app"});
    shipmast::Config c = shipmast::config("host-test-token", "zuvo");
    c.poll_s = 3;
    c.alias_wait_s = 10;
    const Json r = shipmast::Shipmast(c).deploy_from_github("chai-site", "chai-site");
    const std::string unique = "https://" + zuvo::test::FakeHosting::deployment_host("chai-site");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["vercel_url"], unique);
    EXPECT_NE(r.value("warning", std::string()).find("may ask visitors to log in"), std::string::npos) << r.dump();
    EXPECT_EQ(clock.sleeps, (std::vector<double>{3, 3, 3, 3, 1})) << "the first READY, then the alias wait of 10 s";
}

TEST_F(Deploy, TransientAnswersAreWaitedOutAndAFailedReadFailsNothing) {
    zuvo::test::LogCapture logs;
    host.fail_next("create", 429, 1, "7");
    host.fail_next("create", 503, 1);
    host.fail_next("state", 500, 2);
    host.script({"BUILDING", "READY"}, {"chai-site.vercel.app"});
    EXPECT_EQ(deploy()["vercel_url"], "https://chai-site.vercel.app");
    EXPECT_EQ(seen(), (std::vector<std::string>{kCreate, kCreate, kCreate, kState, kState, kState, kState}));
    EXPECT_EQ(clock.sleeps, (std::vector<double>{7, 4, 3, 3, 4, 3}))
        << "Retry-After, then a doubling wait; reads go on at the poll interval or longer";
    EXPECT_TRUE(logs.contains("[Vercel] the service answered 429; trying again in 7 s"));

    // Uploads too; then the reads fail until the deadline.
    host.forget_requests();
    clock.sleeps.clear();
    put("index.html", "<h1>chai</h1>");
    host.refuse_git_source();
    host.fail_next("files", 502, 1);
    host.fail_next("state", 503, -1);
    shipmast::Config c = shipmast::config("host-test-token", "zuvo");
    c.poll_s = 3;
    c.deadline_s = 20;
    c.folder_of = [this](const QString&) { return site.path(); };
    const Json r = shipmast::Shipmast(c).deploy_from_github("chai-site", "chai-site");
    EXPECT_EQ(r, (Json{{"ok", false},
                       {"error", "the deployment state could not be read for 20 s: An unexpected internal error occurred"}}));
    const std::string second = "GET /v13/deployments/dpl_2";
    EXPECT_EQ(seen(), (std::vector<std::string>{kCreate, "POST /v2/files", "POST /v2/files", kCreate, second, second,
                                                second, second, second}));
    EXPECT_EQ(host.uploads().size(), 1u);
}

TEST_F(Deploy, APlanLimitAnUnknownProjectOrALongBanIsTheAnswer) {
    put("index.html", "<h1>chai</h1>");
    struct Case {
        int status;
        std::string retry_after;
        std::string error;
    };
    const std::vector<Case> cases = {
        {402, "", "You have reached the limit of deployments per day on your plan."},
        {404, "", "Project not found"},
        {429, "86400", "Rate limit exceeded"},
    };
    for (const Case& c : cases) {
        host.forget_requests();
        clock.sleeps.clear();
        host.fail_next("create", c.status, 1, c.retry_after);
        EXPECT_EQ(deploy("host-test-token", site.path()), (Json{{"ok", false}, {"error", c.error}})) << c.status;
        EXPECT_EQ(seen(), std::vector<std::string>{kCreate}) << "no files road, no day-long wait";
        EXPECT_TRUE(clock.sleeps.empty());
    }
    EXPECT_TRUE(host.uploads().empty());
}

TEST_F(Deploy, ProjectNamesAreMadeFitTheRepositoryKeepsItsName) {
    const std::vector<std::pair<QString, QString>> names = {
        {"Chai-Site", "chai-site"},
        {"chai---site", "chai-site"},
        {"Chai Stall & Café", "chai-stall-caf-"},
        {"a.b_c-9", "a.b_c-9"},
        {QString(120, 'x'), QString(100, 'x')},
    };
    for (const auto& [in, out] : names) EXPECT_EQ(shipmast::project_name(in), out) << in.toStdString();

    host.script({"READY"}, {"chai---site-zuvo.vercel.app", "chai-site_v2.vercel.app"});
    shipmast::Config c = shipmast::config("host-test-token", "zuvo");
    const Json r = shipmast::Shipmast(c).deploy_from_github("Chai---Site_V2", "Chai---Site_V2");
    EXPECT_EQ(r["vercel_url"], "https://chai-site_v2.vercel.app") << r.dump();
    const Json body = Json::parse(host.requests().front().body);
    EXPECT_EQ(body["name"], "chai-site_v2");
    EXPECT_EQ(body["gitSource"]["repo"], "Chai---Site_V2");
}

TEST_F(Deploy, ATeamTokenNamesItsTeamOnEveryCall) {
    host.team("team_zuvo7");
    host.refuse_git_source();
    put("index.html", "<h1>chai</h1>");
    host.script({"BUILDING", "READY"}, {"chai-site.vercel.app"});
    EXPECT_EQ(deploy("host-test-token", site.path())["ok"], false) << "without the team: refused";
    host.forget_requests();
    shipmast::Config c = shipmast::config("host-test-token", "zuvo", "team_zuvo7");
    c.folder_of = [this](const QString&) { return site.path(); };
    EXPECT_EQ(shipmast::Shipmast(c).deploy_from_github("chai-site", "chai-site")["vercel_url"], "https://chai-site.vercel.app");
    const std::vector<std::string> want = {kCreate + "&teamId=team_zuvo7", "POST /v2/files?teamId=team_zuvo7",
                                           kCreate + "&teamId=team_zuvo7", kState + "?teamId=team_zuvo7",
                                           kState + "?teamId=team_zuvo7"};
    EXPECT_EQ(seen(), want);
}

TEST_F(Deploy, NoRequestWithoutTokenForABadNameOrOverPlainHttp) {
    const Json none = deploy("");
    EXPECT_EQ(none["ok"], false);
    EXPECT_EQ(error(none), "no Vercel token: a deploy needs VERCEL_TOKEN (kept in the credential store)");
    shipmast::Shipmast ship(shipmast::config("host-test-token", "zuvo"));
    EXPECT_EQ(error(ship.deploy_from_github("x", "../x")), "invalid repository name");
    qputenv("ZUVO_ENDPOINT_HOSTING_API", "http://hosting.example");
    EXPECT_NE(error(deploy()).find("plain http"), std::string::npos);
    EXPECT_TRUE(host.requests().empty());

    qputenv("ZUVO_ENDPOINT_HOSTING_API", "http://127.0.0.1:9");
    const Json r = deploy("host-unreachable-token");
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(error(r).find("could not connect"), std::string::npos) << error(r);
    EXPECT_EQ(error(r).find("host-unreachable-token"), std::string::npos);

    qunsetenv("ZUVO_ENDPOINT_HOSTING_API");
    EXPECT_EQ(zuvo::token_endpoint("hosting_api"), "https://api.vercel.com");
}

}  // namespace
