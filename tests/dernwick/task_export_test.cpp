#include <gtest/gtest.h>

#include <ctime>

#include "dernwick/task_tools.h"
#include "fixture.h"
#include "zuvo_test/fake_http.h"

#include <QUrl>

using namespace dernwick;
using zuvo::test::FakeHttpServer;
using zuvo::test::FakeReply;

namespace {

// The process's local zone for one scope.
class Zone {
public:
    explicit Zone(const char* tz) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~Zone() {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

class TaskExport : public dernwick_test::TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        qputenv("ZUVO_ENDPOINT_NOTION_API", server_.base_url().c_str());
        qputenv("ZUVO_ENDPOINT_TRELLO_API", server_.base_url().c_str());
    }
    void TearDown() override {
        qunsetenv("ZUVO_ENDPOINT_NOTION_API");
        qunsetenv("ZUVO_ENDPOINT_TRELLO_API");
        TaskTest::TearDown();
    }
    static std::string header(const zuvo::test::RecordedRequest& r, const char* name) {
        auto it = r.headers.find(name);
        return it == r.headers.end() ? std::string() : it->second;
    }
    FakeHttpServer server_;
};

const Json TASK = {{"id", "0a1b2c3d"},      {"title", "Rent dena ₹ & more"}, {"description", "flat 4/2"},
                   {"due", "2025-03-04T15:00:00"}, {"priority", "HIGH"},  {"status", "pending"}};

TEST_F(TaskExport, NotionPageRequest) {
    qputenv("NOTION_TOKEN", "secret_nt_4242");
    EXPECT_EQ(_notion_add(TASK), QStringLiteral("⚠️ Set NOTION_TOKEN + NOTION_DB_ID"));
    EXPECT_TRUE(server_.requests().empty());

    qputenv("NOTION_DB_ID", "db77");
    server_.queue("/v1/pages", FakeReply{200, "{}"});
    EXPECT_EQ(_notion_add(TASK), QStringLiteral("✅ Notion mein add hua!"));
    ASSERT_EQ(server_.requests().size(), 1u);
    const auto r = server_.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/pages");
    EXPECT_EQ(header(r, "Authorization"), "Bearer secret_nt_4242");
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    EXPECT_EQ(header(r, "Notion-Version"), "2022-06-28");
    EXPECT_EQ(r.body,
              "{\"parent\": {\"database_id\": \"db77\"}, \"properties\": {\"Name\": {\"title\": [{\"text\": "
              "{\"content\": \"Rent dena \\u20b9 & more\"}}]}, \"Priority\": {\"select\": {\"name\": \"High\"}}, "
              "\"Date\": {\"date\": {\"start\": \"2025-03-04\"}}}}");

    Json undated = TASK;
    undated["due"] = "";
    server_.clear();
    server_.queue("/v1/pages", FakeReply{401, "{}"});
    EXPECT_EQ(_notion_add(undated), QStringLiteral("⚠️ Notion: 401"));
    EXPECT_EQ(server_.requests()[0].body.find("Date"), std::string::npos);

    Json untitled = TASK;
    untitled.erase("title");
    EXPECT_TRUE(_notion_add(untitled).startsWith(QStringLiteral("⚠️ Notion: ")));
    qunsetenv("NOTION_TOKEN");
    qunsetenv("NOTION_DB_ID");
}

TEST_F(TaskExport, TrelloCardRequestKeepsKeysOutOfTheAnswer) {
    Zone zone("Asia/Kolkata");
    qputenv("TRELLO_API_KEY", "trk5");
    qputenv("TRELLO_TOKEN", "trt9");
    EXPECT_EQ(_trello_add(TASK), QStringLiteral("⚠️ Set TRELLO_API_KEY + TRELLO_TOKEN + TRELLO_LIST_ID"));
    qputenv("TRELLO_LIST_ID", "list3");
    server_.queue("/1/cards", FakeReply{200, "{}"});
    EXPECT_EQ(_trello_add(TASK), QStringLiteral("✅ Trello mein add hua!"));
    ASSERT_EQ(server_.requests().size(), 1u);
    const auto r = server_.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target,
              "/1/cards?name=Rent%20dena%20%E2%82%B9%20%26%20more&desc=flat%204%2F2&idList=list3&key=trk5&token=trt9"
              "&due=2025-03-04T15%3A00%3A00%2B05%3A30");
    EXPECT_TRUE(r.body.empty());

    Json bare = {{"title", "t"}};
    server_.clear();
    server_.queue("/1/cards", FakeReply{500, "{}"});
    EXPECT_EQ(_trello_add(bare), QStringLiteral("⚠️ Trello: 500"));
    EXPECT_EQ(server_.requests()[0].target, "/1/cards?name=t&desc=&idList=list3&key=trk5&token=trt9");

    // An unreachable host: the error text, never the query.
    int closed_port = 0;
    {
        FakeHttpServer gone;
        closed_port = gone.port();
    }
    qputenv("ZUVO_ENDPOINT_TRELLO_API", QByteArray("http://127.0.0.1:") + QByteArray::number(closed_port));
    const QString answer = _trello_add(TASK);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("⚠️ Trello: "))) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("trk5")) || answer.contains(QStringLiteral("trt9")));
    for (const char* v : {"TRELLO_API_KEY", "TRELLO_TOKEN", "TRELLO_LIST_ID"}) qunsetenv(v);
}

std::string due_sent(FakeHttpServer& server) {
    const std::string target = server.requests().back().target;
    const size_t at = target.find("&due=");
    return at == std::string::npos ? std::string() : QUrl::fromPercentEncoding(QByteArray::fromStdString(target.substr(at + 5))).toStdString();
}

TEST_F(TaskExport, TrelloDueTimesCarryTheLocalOffsetOfTheirDay) {
    qputenv("TRELLO_API_KEY", "k");
    qputenv("TRELLO_TOKEN", "t");
    qputenv("TRELLO_LIST_ID", "l");
    server_.queue("/1/cards", FakeReply{200, "{}"});
    struct Case { const char* tz; const char* due; const char* sent; };
    const Case cases[] = {
        {"Asia/Kolkata", "2026-12-17T15:00:00", "2026-12-17T15:00:00+05:30"},
        {"Europe/Berlin", "2026-07-01T09:30:00", "2026-07-01T09:30:00+02:00"},  // summer time
        {"Europe/Berlin", "2026-12-01T09:30:00", "2026-12-01T09:30:00+01:00"},
        {"America/St_Johns", "2026-12-01T23:59:00", "2026-12-01T23:59:00-03:30"},
        {"UTC", "2026-12-17T15:00:00", "2026-12-17T15:00:00+00:00"},
        {"Asia/Kolkata", "2026-12-17", "2026-12-17T00:00:00+05:30"},
        {"Asia/Kolkata", "2026-12-17T15:00:00Z", "2026-12-17T15:00:00Z"},         // already zoned
        {"Asia/Kolkata", "2026-12-17T15:00:00-02:00", "2026-12-17T15:00:00-02:00"},
        {"Asia/Kolkata", "kal subah", "kal subah"},                               // not a date: as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.due);
        Zone zone(c.tz);
        EXPECT_EQ(_trello_add(Json{{"title", "x"}, {"due", c.due}}), QStringLiteral("✅ Trello mein add hua!"));
        EXPECT_EQ(due_sent(server_), c.sent);
    }

    // A task made for Trello: the card carries the offset, the stored task its local time.
    Zone zone("Asia/Kolkata");
    server_.clear();
    server_.queue("/1/cards", FakeReply{200, "{}"});
    const QString answer = task_create(QStringLiteral("bill"), {}, QStringLiteral("kal 3pm"), QStringLiteral("normal"),
                                       QStringLiteral("trello"));
    EXPECT_TRUE(answer.endsWith(QStringLiteral("✅ Trello mein add hua!"))) << answer.toStdString();
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(due_sent(server_), "2026-12-15T15:00:00+05:30");
    EXPECT_EQ(_tasks_load().back()["due"], "2026-12-15T15:00:00");
    for (const char* v : {"TRELLO_API_KEY", "TRELLO_TOKEN", "TRELLO_LIST_ID"}) qunsetenv(v);
}

}  // namespace
