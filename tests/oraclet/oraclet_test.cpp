#include <QMutex>
#include <deque>
#include <gtest/gtest.h>
#include <map>

#include "oraclet/oraclet.h"
#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"

using namespace oraclet;
using zuvo::Json;
using zuvo::test::FakeReply;

namespace {

const char* KEY = "test-key-ZX42";

const std::string OK_BODY = R"({"candidates": [{"content": {"parts": [{"text": " hello "}]}}]})";

// The fake model service: each model answers from its own script; the last reply repeats.
class ModelService {
public:
    ModelService() {
        srv.handle("/v1beta/models/", [this](const zuvo::test::RecordedRequest& r) {
            const std::string rest = r.path.substr(std::string("/v1beta/models/").size());
            const std::string model = rest.substr(0, rest.find(':'));
            QMutexLocker lock(&m);
            asked.push_back(model);
            auto& q = script[model];
            if (q.empty()) return FakeReply{200, OK_BODY};
            FakeReply rep = q.front();
            if (q.size() > 1) q.pop_front();
            return rep;
        });
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(srv.base_url()));
    }
    ~ModelService() { qunsetenv("ZUVO_ENDPOINT_GEMINI_REST"); }
    void set(const std::string& model, std::deque<FakeReply> replies) { script[model] = std::move(replies); }

    zuvo::test::FakeHttpServer srv;
    QMutex m;
    std::vector<std::string> asked;
    std::map<std::string, std::deque<FakeReply>> script;
};

Json hello_payload() { return Json::parse(R"({"contents": [{"parts": [{"text": "नमस्ते"}]}]})"); }

}  // namespace

class Generate : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        _reset_bad();
        zuvo::set_clock(&clock);
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }
    zuvo::test::SleepLog clock;
    ModelService svc;
};

TEST_F(Generate, NoKeyAnywhereRaisesWithoutARequest) {
    try {
        generate(hello_payload());
        FAIL();
    } catch (const GeminiError& e) {
        EXPECT_STREQ(e.what(), "API key set nahi hai");
    }
    EXPECT_TRUE(svc.srv.requests().empty());
}

TEST_F(Generate, RequestShapeAndFirstModelAnswer) {
    const auto [answer, model] = generate(hello_payload(), KEY);
    EXPECT_EQ(model, "gemini-3.5-flash-lite");
    EXPECT_EQ(text_of(answer), "hello");
    const auto reqs = svc.srv.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, std::string("/v1beta/models/gemini-3.5-flash-lite:generateContent?key=") + KEY);
    EXPECT_EQ(reqs[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(reqs[0].body, R"({"contents": [{"parts": [{"text": "\u0928\u092e\u0938\u094d\u0924\u0947"}]}]})");
}

TEST_F(Generate, TheKeyGoesIntoTheAddressAsItIs) {
    generate(hello_payload(), "k+y/z=");
    const auto reqs = svc.srv.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, "/v1beta/models/gemini-3.5-flash-lite:generateContent?key=k+y/z=");
}

TEST_F(Generate, FailureTable) {
    struct Case {
        const char* name;
        std::map<std::string, std::deque<FakeReply>> script;
        std::vector<std::string> asked;
        std::string result;  // model that answered, or the error message prefix
        size_t sleeps;
    };
    const FakeReply r503{503, "busy"}, r500{500, "oops"}, r404{404, "nf"}, r429{429, "quota"}, r400{400, "bad"};
    const std::vector<Case> cases = {
        {"503 then 200", {{"gemini-3.5-flash-lite", {r503, {200, OK_BODY}}}},
         {"gemini-3.5-flash-lite", "gemini-3.5-flash-lite"}, "gemini-3.5-flash-lite", 1},
        {"500 moves on", {{"gemini-3.5-flash-lite", {r500}}},
         {"gemini-3.5-flash-lite", "gemini-flash-lite-latest"}, "gemini-flash-lite-latest", 0},
        {"400 raised at once", {{"gemini-3.5-flash-lite", {r400}}}, {"gemini-3.5-flash-lite"},
         "HTTP 400 (gemini-3.5-flash-lite): bad", 0},
        {"403 raised at once", {{"gemini-3.5-flash-lite", {{403, "denied"}}}}, {"gemini-3.5-flash-lite"},
         "HTTP 403 (gemini-3.5-flash-lite): denied", 0},
        {"503 twice everywhere",
         {{"gemini-3.5-flash-lite", {r503}}, {"gemini-flash-lite-latest", {r503}}, {"gemini-3.5-flash", {r503}},
          {"gemini-3.8-flash", {r503}}, {"gemini-flash-latest", {r503}}},
         {"gemini-3.5-flash-lite", "gemini-3.5-flash-lite", "gemini-flash-lite-latest", "gemini-flash-lite-latest",
          "gemini-3.5-flash", "gemini-3.5-flash", "gemini-3.8-flash", "gemini-3.8-flash", "gemini-flash-latest",
          "gemini-flash-latest"},
         "HTTP 503 (gemini-flash-latest): busy", 5},
    };
    for (const Case& c : cases) {
        _reset_bad();
        svc.asked.clear();
        svc.script = c.script;
        clock.sleeps.clear();
        std::string got;
        try {
            got = generate(hello_payload(), KEY).second;
        } catch (const GeminiError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.result) << c.name;
        EXPECT_EQ(svc.asked, c.asked) << c.name;
        ASSERT_EQ(clock.sleeps.size(), c.sleeps) << c.name;
        for (double s : clock.sleeps) EXPECT_DOUBLE_EQ(s, 1.5);
    }
}

TEST_F(Generate, SkipSetLastsAcrossCallsUntilEveryModelIsIn) {
    svc.set("gemini-3.5-flash-lite", {{404, "nf"}});
    svc.set("gemini-flash-lite-latest", {{429, "quota"}});
    EXPECT_EQ(generate(hello_payload(), KEY).second, "gemini-3.5-flash");
    EXPECT_EQ(_bad(), (std::set<std::string>{"gemini-3.5-flash-lite", "gemini-flash-lite-latest"}));
    svc.asked.clear();
    EXPECT_EQ(generate(hello_payload(), KEY).second, "gemini-3.5-flash");
    EXPECT_EQ(svc.asked, std::vector<std::string>{"gemini-3.5-flash"});

    // An order wholly inside the skip set is asked again, in order.
    svc.asked.clear();
    try {
        generate(hello_payload(), KEY, 60, {"gemini-3.5-flash-lite", "gemini-flash-lite-latest"});
        FAIL();
    } catch (const GeminiError& e) {
        EXPECT_STREQ(e.what(), "HTTP 429 (gemini-flash-lite-latest): quota");
    }
    EXPECT_EQ(svc.asked, (std::vector<std::string>{"gemini-3.5-flash-lite", "gemini-flash-lite-latest"}));
}

// The service's 429 for a per-minute quota, naming its wait as the service does.
std::string quota_body(const char* delay) {
    return std::string(R"({"error": {"code": 429, "message": "You exceeded your current quota, please check your plan and billing details.", "status": "RESOURCE_EXHAUSTED", "details": [{"@type": "type.googleapis.com/google.rpc.QuotaFailure", "violations": [{"quotaMetric": "generativelanguage.googleapis.com/generate_content_free_tier_requests", "quotaId": "GenerateRequestsPerMinutePerProjectPerModel-FreeTier"}]}, {"@type": "type.googleapis.com/google.rpc.Help", "links": [{"description": "Learn more about Gemini API quotas", "url": "https://ai.google.dev/gemini-api/docs/rate-limits"}]}, {"@type": "type.googleapis.com/google.rpc.RetryInfo", "retryDelay": ")") +
           delay + R"("}]}})";
}

// A 429 skips its model only until the wait it names (or a short one when it names none); a
// 404 skips it for good. A burst of quota answers over the whole chain is waited out.
TEST_F(Generate, AQuotaAnswerSkipsItsModelUntilItsWaitHasPassed) {
    const std::string lite = "gemini-3.5-flash-lite", latest = "gemini-flash-lite-latest", flash = "gemini-3.5-flash";
    const FakeReply ok{200, OK_BODY};
    const auto ask = [&](double after) {
        clock.advance(after);
        svc.asked.clear();
        return generate(hello_payload(), KEY).second;
    };
    struct Case {
        const char* name;
        FakeReply quota;
        double wait;
    };
    for (const Case& c : {Case{"named wait", {429, quota_body("17s")}, 17}, Case{"fractional wait", {429, quota_body("0.250s")}, 0.25},
                          Case{"no wait named", {429, R"({"error": {"code": 429, "status": "RESOURCE_EXHAUSTED"}})"}, 10},
                          Case{"not JSON", {429, "quota"}, 10}}) {
        SCOPED_TRACE(c.name);
        _reset_bad();
        svc.script = {{lite, {c.quota, ok}}};
        EXPECT_EQ(ask(0), latest);
        EXPECT_EQ(svc.asked, (std::vector<std::string>{lite, latest}));
        EXPECT_EQ(_bad(), std::set<std::string>{lite});
        EXPECT_EQ(ask(c.wait * 0.9), latest) << "still waiting";
        EXPECT_EQ(svc.asked, std::vector<std::string>{latest});
        EXPECT_EQ(ask(c.wait * 0.1 + 0.001), lite) << "the wait has passed";
        EXPECT_EQ(svc.asked, std::vector<std::string>{lite});
        EXPECT_TRUE(_bad().empty());
        EXPECT_TRUE(clock.sleeps.empty()) << "nobody waits for a quota; the chain goes on";
    }

    // A model the service does not know stays skipped, however long it is.
    _reset_bad();
    svc.script = {{lite, {{404, "nf"}, ok}}};
    EXPECT_EQ(ask(0), latest);
    EXPECT_EQ(ask(86400), latest);
    EXPECT_EQ(svc.asked, std::vector<std::string>{latest});

    // Every model over its quota at once: the call fails, and once the waits pass the chain
    // answers again, from its first model, without a restart.
    _reset_bad();
    svc.script.clear();
    for (const std::string& m : CHAIN) svc.script[m] = {{429, quota_body("30s")}, ok};
    try {
        ask(0);
        FAIL();
    } catch (const GeminiError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("HTTP 429 (gemini-flash-latest): ", 0), 0u) << e.what();
    }
    EXPECT_EQ(svc.asked, CHAIN);
    EXPECT_EQ(_bad().size(), CHAIN.size());
    svc.script.clear();
    EXPECT_EQ(ask(31), lite);
    EXPECT_EQ(svc.asked, std::vector<std::string>{lite});
    // A part of the chain over quota: the others answer meanwhile, in order.
    svc.script = {{lite, {{429, quota_body("5s")}, ok}}, {latest, {{429, quota_body("60s")}, ok}}};
    EXPECT_EQ(ask(0), flash);
    EXPECT_EQ(ask(6), lite);
    EXPECT_EQ(_bad(), std::set<std::string>{latest});
}

TEST_F(Generate, ErrorBodyCutByCodePointsAndDecodedLossily) {
    std::string body;
    for (int i = 0; i < 150; ++i) body += "é😀";  // 300 code points, 900 bytes
    svc.set("gemini-3.5-flash-lite", {{400, body}});
    try {
        generate(hello_payload(), KEY);
        FAIL();
    } catch (const GeminiError& e) {
        const QString msg = e.message();
        const QString prefix = "HTTP 400 (gemini-3.5-flash-lite): ";
        ASSERT_TRUE(msg.startsWith(prefix));
        EXPECT_EQ(zuvo::len_chars(msg.mid(prefix.size())), 200);
        EXPECT_TRUE(msg.endsWith(QString::fromUtf8("é😀")));
    }
    svc.set("gemini-3.5-flash-lite", {{400, "bad \xff\xfe byte"}});
    try {
        generate(hello_payload(), KEY);
        FAIL();
    } catch (const GeminiError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("HTTP 400 (gemini-3.5-flash-lite): bad \uFFFD\uFFFD byte"));
    }
}

TEST_F(Generate, TimeoutRetriedAtOnceThenNextModel) {
    svc.set("gemini-3.5-flash-lite", {{200, OK_BODY, "application/json", 800}});
    svc.set("gemini-flash-lite-latest", {{200, OK_BODY}});
    EXPECT_EQ(generate(hello_payload(), KEY, 0.2).second, "gemini-flash-lite-latest");
    EXPECT_EQ(svc.asked, (std::vector<std::string>{"gemini-3.5-flash-lite", "gemini-3.5-flash-lite",
                                                   "gemini-flash-lite-latest"}));
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(Generate, SuccessBodyThatIsNotJsonIsAGeminiError) {
    svc.set("gemini-3.5-flash-lite", {{200, "<html>", "text/html"}});
    EXPECT_THROW(generate(hello_payload(), KEY), GeminiError);
    EXPECT_EQ(svc.asked.size(), 1u);
}

TEST_F(Generate, NoTextEverCarriesTheKeyOrTheUrl) {
    zuvo::test::LogCapture log;
    std::vector<std::string> messages;
    svc.set("gemini-3.5-flash-lite", {{400, std::string("echo key=") + KEY}});
    svc.set("gemini-flash-lite-latest", {{200, OK_BODY, "application/json", 0, true}});
    for (int i = 0; i < 2; ++i) {
        try {
            generate(hello_payload(), KEY, 0.5, {i == 0 ? "gemini-3.5-flash-lite" : "gemini-flash-lite-latest"});
        } catch (const std::exception& e) {
            messages.push_back(e.what());
        }
    }
    qputenv("ZUVO_ENDPOINT_GEMINI_REST", "http://127.0.0.1:9");  // nothing listens
    try {
        generate(hello_payload(), KEY, 0.5, {"gemini-3.5-flash"});
    } catch (const std::exception& e) {
        messages.push_back(e.what());
    }
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& m : messages) {
        EXPECT_EQ(m.find(KEY), std::string::npos) << m;
        EXPECT_EQ(m.find("127.0.0.1"), std::string::npos) << m;
        EXPECT_EQ(m.find("generateContent"), std::string::npos) << m;
    }
    EXPECT_NE(messages[1].find(": "), std::string::npos);
    for (const QString& l : log.lines()) EXPECT_FALSE(l.contains(KEY));
}

TEST_F(Generate, KeyComesFromEnvironmentStoreThenSettings) {
    tuneset::set_("gemini_api_key", "from-file-2");
    EXPECT_EQ(get_api_key(), "from-file-2");
    tuneset::set_("api_key", "from-file-1");
    EXPECT_EQ(get_api_key(), "from-file-1");
    tuneset::write_stored_key("from-store");
    EXPECT_EQ(get_api_key(), "from-store");
    qputenv("GEMINI_API_KEY", "from-env");
    EXPECT_EQ(get_api_key(), "from-env");
    qunsetenv("GEMINI_API_KEY");
    home().keys().fail_reads = true;  // an unreadable store counts as empty
    EXPECT_EQ(get_api_key(), "from-file-1");
    generate(hello_payload());
    EXPECT_NE(svc.srv.requests().back().target.find("key=from-file-1"), std::string::npos);
}

TEST(TextOf, PartsJoinedAndMissingPiecesEmpty) {
    EXPECT_EQ(text_of(Json::parse(R"({"candidates": [{"content": {"parts": [
        {"text": "one"}, {"inline_data": {"mime_type": "image/png", "data": "AA"}}, {"text": "two\n"}]}}]})")),
              "one  two");
    for (const char* bad : {R"({})", R"({"candidates": []})", R"({"candidates": [{"content": {}}]})",
                            R"({"candidates": [{"content": {"parts": ["x"]}}]})", R"([1])", R"({"candidates": 5})"})
        EXPECT_EQ(text_of(Json::parse(bad)), "") << bad;
}

TEST(Facade, ConfigurationRules) {
    struct { Json cfg; const char* gen; } cases[] = {
        {nullptr, nullptr},
        {Json::object(), nullptr},
        {Json{{"temperature", 0}}, R"({"temperature": 0})"},
        {Json{{"top_p", 0.9}}, nullptr},
        {Json{{"temperature", 0.7}, {"max_output_tokens", 2048}, {"x", 1}}, R"({"temperature": 0.7, "maxOutputTokens": 2048})"},
        {Json{{"temperature", nullptr}, {"max_output_tokens", 0}}, R"({"maxOutputTokens": 0})"},
    };
    for (const auto& c : cases) {
        const Json p = FallbackModel::_payload("hi", c.cfg);
        EXPECT_EQ(p["contents"], Json::parse(R"([{"parts": [{"text": "hi"}]}])"));
        if (c.gen) EXPECT_EQ(zuvo::json_dumps(p["generationConfig"]), c.gen) << c.cfg.dump();
        else EXPECT_FALSE(p.contains("generationConfig")) << c.cfg.dump();
    }
}

TEST_F(Generate, FacadeUsesTheChainAndAnObjectConfig) {
    svc.set("gemini-3.5-flash-lite", {{200, R"({"candidates": []})"}});
    GenerationConfig cfg;
    cfg.max_output_tokens = 100;
    const Resp r = FallbackModel(KEY).generate_content("hi", cfg);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(svc.srv.requests().back().body,
              R"({"contents": [{"parts": [{"text": "hi"}]}], "generationConfig": {"maxOutputTokens": 100}})");
    EXPECT_THROW(FallbackModel().generate_content("hi"), GeminiError);
}
