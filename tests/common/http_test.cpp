#include <QByteArray>
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "zuvo/http.h"
#include "zuvo/retry.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/manual_clock.h"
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

// The wait a transient answer names: Retry-After as seconds or as an HTTP date (any case of the
// header's name), nothing for what cannot be read; the back-off doubles up to its cap.
TEST(Http, RetryAfterAndBackOff) {
    test::SleepLog clock;
    clock.wall_now = 1445412480;  // Wed, 21 Oct 2015 07:28:00 GMT
    set_clock(&clock);
    struct Case {
        const char* name;
        const char* value;
        std::optional<double> wait;
    };
    const Case cases[] = {
        {"Retry-After", "7", 7.0},
        {"retry-after", " 12 ", 12.0},
        {"Retry-After", "Wed, 21 Oct 2015 07:28:30 GMT", 30.0},
        {"Retry-After", "Wed, 21 Oct 2015 07:27:00 GMT", 0.0},
        {"Retry-After", "soon", std::nullopt},
        {"Retry-After", "-3", std::nullopt},
        {"X-Other", "7", std::nullopt},
    };
    for (const Case& c : cases) {
        HttpResponse r;
        r.status = 429;
        r.headers.emplace(c.name, c.value);
        EXPECT_EQ(retry_after_s(r), c.wait) << c.value;
    }
    const Backoff b{4, 2, 10};
    EXPECT_EQ((std::vector<double>{b.wait(0), b.wait(1), b.wait(2), b.wait(3), b.wait(1, 3.0)}),
              (std::vector<double>{2, 4, 8, 10, 3}));
    EXPECT_TRUE(b.fits(10.0));
    EXPECT_FALSE(b.fits(11.0));

    // Two busy answers and a lost connection are waited out; the fourth try is answered.
    test::FakeHttpServer srv;
    test::FakeReply busy{429, "{}"};
    busy.headers = {{"Retry-After", "5"}};
    srv.queue("/q", busy);
    srv.queue("/q", {503, "{}"});
    srv.queue("/q", {200, "{\"ok\": true}"});
    HttpRequest req;
    req.url = srv.base_url() + "/q";
    int tries = 0;
    QStringList heard;
    const HttpResponse r = send_waiting(
        b,
        [&] {
            if (++tries == 3) throw HttpError("ConnectionError", "lost");
            return http_request(req);
        },
        [&](const QString& why, double wait) { heard << why + " " + QString::number(wait); });
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(heard, (QStringList{"the service answered 429 5", "the service answered 503 4", "no answer 8"}));
    EXPECT_EQ(clock.sleeps, (std::vector<double>{5, 4, 8}));
    busy.headers = {{"Retry-After", "60"}};
    srv.clear();
    srv.queue("/q", busy);
    EXPECT_EQ(send_waiting(b, [&] { return http_request(req); }).status, 429) << "a wait over the cap is not waited";
    set_clock(nullptr);
}
