// Weather, currency and crypto against fake services on 127.0.0.1.
#include <QTcpServer>
#include <gtest/gtest.h>

#include "fixture.h"
#include "zuvo_test/fake_http.h"

namespace quenlo::test {
namespace {

class QuenloWeb : public QuickTest {
protected:
    void SetUp() override {
        QuickTest::SetUp();
        for (const char* name : {"WEATHER", "EXCHANGE_RATES", "CRYPTO_PRICES"})
            qputenv((std::string("ZUVO_ENDPOINT_") + name).c_str(), QByteArray::fromStdString(srv.base_url()));
    }
    void TearDown() override {
        for (const char* name : {"WEATHER", "EXCHANGE_RATES", "CRYPTO_PRICES"}) qunsetenv((std::string("ZUVO_ENDPOINT_") + name).c_str());
        QuickTest::TearDown();
    }
    // Points every service at a port where nobody listens.
    void offline() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(s.serverPort());
        s.close();
        for (const char* name : {"WEATHER", "EXCHANGE_RATES", "CRYPTO_PRICES"}) qputenv((std::string("ZUVO_ENDPOINT_") + name).c_str(), url);
    }
    zuvo::test::FakeHttpServer srv;
};

TEST_F(QuenloWeb, WeatherTargetLeavesAsWritten) {
    srv.queue("/", {200, " New Delhi: ☀️ +21°C (feels +20°C), humidity 40%, wind ↗9km/h \n", "text/plain"});
    EXPECT_EQ(ask("weather in New Delhi?"), "🌤️ New Delhi: ☀️ +21°C (feels +20°C), humidity 40%, wind ↗9km/h");
    const auto reqs = srv.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "/New%20Delhi?format=%l:+%c+%t+(feels+%f),+humidity+%h,+wind+%w");
    const auto ua = reqs[0].headers.find("User-Agent");
    ASSERT_NE(ua, reqs[0].headers.end());
    EXPECT_EQ(ua->second, "curl");
    ask("mausam kanpur");
    EXPECT_EQ(srv.requests().back().path, "/kanpur");
}

TEST_F(QuenloWeb, WeatherFailureTexts) {
    srv.queue("/", {503, "busy", "text/plain"});
    EXPECT_EQ(ask("weather in delhi"), "Weather service abhi available nahi.");
    offline();
    EXPECT_EQ(ask("weather in delhi"), "Weather ke liye internet chahiye.");
}

TEST_F(QuenloWeb, CurrencyConvertsAtTheLiveRate) {
    srv.queue("/v6/latest/", {200, R"({"result": "success", "rates": {"USD": 1, "INR": 83.1234, "EUR": 0.9}})"});
    EXPECT_EQ(ask("1,000 usd to inr"), "💱 1000 USD = 83,123.40 INR (live rate 83.1234)");
    EXPECT_EQ(srv.requests().back().target, "/v6/latest/USD");
    EXPECT_EQ(ask("2.5 eur ko inr"), "💱 2.50 EUR = 207.81 INR (live rate 83.1234)");
    EXPECT_EQ(srv.requests().back().target, "/v6/latest/EUR");
    EXPECT_EQ(ask("50gbp into usd"), "💱 50 GBP = 50.00 USD (live rate 1.0000)");
    EXPECT_EQ(ask("100 usd mein usd"), "💱 100 USD = 100.00 USD (live rate 1.0000)");
    const size_t asked = srv.requests().size();
    EXPECT_EQ(ask("100 abc to inr"), "<none>") << "a code outside the list: no reply, no request";
    EXPECT_EQ(ask("100 usd to xyz"), "<none>");
    EXPECT_EQ(srv.requests().size(), asked);
    EXPECT_EQ(ask("100 dollars to inr"), "<none>");
}

TEST_F(QuenloWeb, CurrencyStaysSilentOnFailures) {
    srv.queue("/v6/latest/", {200, "not json"});
    EXPECT_EQ(ask("100 usd to inr"), "<none>");
    srv.clear();
    srv.queue("/v6/latest/", {200, R"({"rates": {"EUR": 0.9}})"});
    EXPECT_EQ(ask("100 usd to inr"), "<none>");
    offline();
    EXPECT_EQ(ask("100 usd to inr"), "<none>");
}

TEST_F(QuenloWeb, CryptoPrices) {
    srv.handle("/api/v3/simple/price", [](const zuvo::test::RecordedRequest& r) {
        if (r.target.find("ids=bitcoin&") != std::string::npos)
            return zuvo::test::FakeReply{200, R"({"bitcoin": {"usd": 67890.123, "inr": 5650000.6, "usd_24h_change": 2.46}})"};
        if (r.target.find("ids=ripple&") != std::string::npos)
            return zuvo::test::FakeReply{200, R"({"ripple": {"usd": 0.5, "inr": 41.4, "usd_24h_change": -0.8}})"};
        if (r.target.find("ids=binancecoin&") != std::string::npos)
            return zuvo::test::FakeReply{200, R"({"binancecoin": {"usd": 600, "inr": 50000}})"};
        if (r.target.find("ids=ethereum&") != std::string::npos)
            return zuvo::test::FakeReply{200, R"({"ethereum": {"inr": 1}})"};
        return zuvo::test::FakeReply{200, "{}"};
    });
    EXPECT_EQ(ask("BTC price"), "🪙 Bitcoin: $67,890.12 / ₹5,650,001 (+2.5% 24h)");
    EXPECT_EQ(srv.requests().back().target, "/api/v3/simple/price?ids=bitcoin&vs_currencies=usd%2Cinr&include_24hr_change=true");
    EXPECT_EQ(ask("xrp ka bhav"), "🪙 Ripple: $0.50 / ₹41 (-0.8% 24h)");
    EXPECT_EQ(ask("price of bnb"), "🪙 Binancecoin: $600.00 / ₹50,000 (+0.0% 24h)");
    EXPECT_EQ(ask("doge ka price"), "Crypto price ke liye internet chahiye.") << "no entry for the coin";
    zuvo::test::LogCapture log;
    EXPECT_EQ(ask("rate of eth"), "<none>") << "an entry without usd fails in the handler";
    EXPECT_TRUE(log.lines().contains("[QUICK] <lambda> error: 'usd'")) << log.lines().join('\n').toStdString();
    offline();
    EXPECT_EQ(ask("solana price"), "Crypto price ke liye internet chahiye.");
}

TEST_F(QuenloWeb, Tables) {
    EXPECT_EQ(CUR().size(), 28);
    EXPECT_TRUE(CUR().contains("NOK"));
    EXPECT_EQ(COINS().size(), 13u);
}

}  // namespace
}  // namespace quenlo::test
