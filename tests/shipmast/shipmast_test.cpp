#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "shipmast/shipmast.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_sites.h"
#include "zuvo_test/temp_home.h"

using shipmast::Json;

namespace {

class Deploy : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qputenv("ZUVO_ENDPOINT_HOSTING_API", QByteArray::fromStdString(host.base_url()));
    }
    void TearDown() override {
        qunsetenv("ZUVO_ENDPOINT_HOSTING_API");
        HomeTest::TearDown();
    }
    Json deploy(const QString& token = "host-test-token", double deadline = 2) {
        shipmast::Config c = shipmast::config(token, "zuvo");
        c.poll_s = 0.02;
        c.deadline_s = deadline;
        c.timeout_s = 2;
        return shipmast::Shipmast(c).deploy_from_github("chai-site", "chai-site");
    }
    static std::string error(const Json& r) { return r.value("error", std::string()); }
    zuvo::test::FakeHosting host;
};

TEST_F(Deploy, ReadyAfterQueuedAndBuilding) {
    host.script({"queued", "building", "ready"}, "https://chai-site.example.app");
    EXPECT_EQ(deploy(), Json::parse(R"({"ok": true, "vercel_url": "https://chai-site.example.app",
                                        "live_url": "https://chai-site.example.app"})"));
    const auto reqs = host.requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].method + " " + reqs[0].target, "POST /v1/deployments");
    EXPECT_EQ(reqs[0].headers.find("Authorization")->second, "Bearer host-test-token");
    EXPECT_EQ(reqs[0].body, R"({"project":"chai-site","repository":{"owner":"zuvo","name":"chai-site","ref":"main"}})");
    for (size_t i = 1; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].method + " " + reqs[i].target, "GET /v1/deployments/dep_1");
    EXPECT_GE(reqs[2].at - reqs[1].at, 0.015) << "the state is read at the poll interval";
}

TEST_F(Deploy, FailuresAnswerOkFalseWithoutAddress) {
    host.script({"building", "error"}, "", "Build failed: npm exited 1");
    Json r = deploy();
    EXPECT_EQ(r["ok"], false);
    EXPECT_FALSE(r.contains("vercel_url") || r.contains("live_url"));
    EXPECT_EQ(error(r), "deployment failed: Build failed: npm exited 1");

    r = deploy("wrong-token");
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(error(r).find("401"), std::string::npos) << error(r);
    EXPECT_EQ(error(r).find("wrong-token"), std::string::npos);

    host.script({"building"});
    QElapsedTimer t;
    t.start();
    r = deploy("host-test-token", 0.2);
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(error(r).find("not ready"), std::string::npos) << error(r);
    EXPECT_LT(t.elapsed(), 1500);

    qputenv("ZUVO_ENDPOINT_HOSTING_API", "http://127.0.0.1:9");
    r = deploy();
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(error(r).find("could not connect"), std::string::npos) << error(r);
}

TEST_F(Deploy, NoRequestWithoutTokenForABadNameOrOverPlainHttp) {
    EXPECT_EQ(error(deploy("")), "HOSTING_TOKEN missing");
    shipmast::Shipmast ship(shipmast::config("host-test-token", "zuvo"));
    EXPECT_EQ(error(ship.deploy_from_github("x", "../x")), "invalid repository name");
    qputenv("ZUVO_ENDPOINT_HOSTING_API", "http://hosting.example");
    EXPECT_NE(error(deploy()).find("plain http"), std::string::npos);
    qputenv("ZUVO_ENDPOINT_HOSTING_API", "");
    EXPECT_EQ(deploy()["ok"], false);
    EXPECT_TRUE(host.requests().empty());
}

}  // namespace
