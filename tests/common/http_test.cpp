#include <QByteArray>
#include <gtest/gtest.h>

#include "zuvo/http.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/test_ca.h"

using namespace zuvo;

TEST(Http, PlainExchangeIsRecorded) {
    test::FakeHttpServer srv;
    srv.queue("/x", {201, "{\"ok\": true}"});
    HttpRequest req;
    req.method = "POST";
    req.url = srv.base_url() + "/x/y?key=abc";
    req.headers = {{"Content-Type", "application/json"}, {"X-Test", "1"}};
    req.body = "{\"q\": 1}";
    const HttpResponse res = http_request(req);
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.body, "{\"ok\": true}");
    const auto reqs = srv.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/x/y");
    EXPECT_EQ(reqs[0].target, "/x/y?key=abc");
    EXPECT_EQ(reqs[0].body, "{\"q\": 1}");
    EXPECT_EQ(reqs[0].headers.find("Content-Type")->second, "application/json");
}

TEST(Http, TlsIsVerifiedAgainstTheConfiguredCa) {
    test::FakeHttpServer srv(true);
    srv.queue("/", {200, "hi", "text/plain"});
    HttpRequest req;
    req.url = srv.base_url() + "/";
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(test::test_ca().ca_cert));
    EXPECT_EQ(http_request(req).body, "hi");
    qunsetenv("ZUVO_CA_FILE");
    try {
        http_request(req);
        FAIL() << "an unknown CA must be refused";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), "SSLError");
        EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos);
    }
}

TEST(Http, FailuresCarryKindButNoAddress) {
    test::FakeHttpServer srv;
    srv.queue("/slow", {200, "late", "text/plain", 1500});
    srv.queue("/drop", {200, "cut", "text/plain", 0, true});
    HttpRequest req;
    req.timeout_s = 0.3;
    for (const char* path : {"/slow?key=SECRET", "/drop?key=SECRET"}) {
        req.url = srv.base_url() + path;
        try {
            http_request(req);
            FAIL() << path;
        } catch (const HttpError& e) {
            EXPECT_FALSE(e.kind().empty());
            const std::string text = e.what();
            EXPECT_EQ(text.find("SECRET"), std::string::npos);
            EXPECT_EQ(text.find(std::to_string(srv.port())), std::string::npos);
        }
    }
    const int port = srv.port();
    req.url = "http://127.0.0.1:" + std::to_string(port) + "0/";  // nobody listens there
    EXPECT_THROW(http_request(req), HttpError);
}

TEST(Http, RawTargetLeavesAsWritten) {
    test::FakeHttpServer srv;
    srv.queue("/", {200, "{}"});
    const std::string target = "/data/2.5/find?q=New+York,us&units=metric&x=%2C%20a";
    HttpRequest req;
    req.url = srv.base_url() + target;
    req.raw_target = true;
    EXPECT_EQ(http_request(req).status, 200);
    req.raw_target = false;
    http_request(req);
    const auto reqs = srv.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, target);
    // Without it the client re-encodes what it thinks needs it.
    EXPECT_NE(reqs[1].target, target);

    // A raw target cannot smuggle a header or a second request line.
    for (const char* bad : {"/a b", "/a\r\nX-Evil: 1", "/a\tb"}) {
        req.url = srv.base_url() + bad;
        req.raw_target = true;
        try {
            http_request(req);
            ADD_FAILURE() << bad;
        } catch (const HttpError& e) {
            EXPECT_EQ(e.kind(), "InvalidURL");
        }
    }
    EXPECT_EQ(srv.requests().size(), 2u);
}
