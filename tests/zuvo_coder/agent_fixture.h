#pragma once
// The real coding agent run against a fake model service that calls the agent's tools, in a
// fresh home.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/temp_home.h"

namespace coder_test {

using zuvo::Json;

constexpr const char* KEY = "zc-test-key-QQQQ";
constexpr const char* MODEL = "gemini-test-model";

// One answer of the model: function calls, or a closing text, or a refusal of the request.
struct Turn {
    std::vector<Json> calls;  // {"name": …, "args": {…}}
    std::string text;
    std::string finish = "STOP";
    std::optional<zuvo::test::FakeReply> reply;  // answered as it stands
};
Json call(const std::string& name, Json args);
Turn calls(std::vector<Json> list);
Turn text(const std::string& t);
Turn finish_only(const std::string& reason);
Turn reply(zuvo::test::FakeReply r);
// An error answer as the service sends it: {"error": {code, message, status, details}}.
zuvo::test::FakeReply service_error(int code, const std::string& status, const std::string& message,
                                    Json details = Json::array());

// The model REST service with function calling, as the service answers: each request gets the
// next answer of the script ("Done." when it is used up). A request whose function
// calls are not each answered by a function response in the next turn, or that does not hand
// back the model's thought signature with its calls, is refused with 400 INVALID_ARGUMENT.
// `busy` answers are given first, one per request.
class ToolModel {
public:
    explicit ToolModel(zuvo::test::FakeHttpServer& server);
    void script(std::vector<Turn> turns);
    void busy(std::vector<zuvo::test::FakeReply> replies);
    // Forgets the requests received (the script and its handler stay).
    void clear_requests();
    // The parsed bodies of the requests, in order.
    std::vector<Json> bodies() const;

private:
    zuvo::test::FakeReply answer(const zuvo::test::RecordedRequest& r);
    zuvo::test::FakeHttpServer& server_;
    mutable std::mutex m_;
    std::vector<Turn> turns_;
    size_t cursor_ = 0;
    std::deque<zuvo::test::FakeReply> busy_;
};

// The function responses of the request's last turn, in order.
std::vector<Json> responses_of(const Json& body);

struct AgentRun {
    int exit_code = -1;
    bool finished = false;
    std::vector<Json> events;
    QString out;  // standard output and error
    QStringList types() const;
    std::vector<Json> of(const char* type) const;
    QStringList labels() const;     // of the "tool" events
    QStringList summaries() const;  // of the "tool_result" events
};

class AgentTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs dist/cli.js as the bridge would, in the agent folder, with the model service of
    // `server` (through the settings file) unless `env` says otherwise.
    AgentRun run(const QString& task, const QString& dir, QProcessEnvironment env = QProcessEnvironment());
    QProcessEnvironment base_env() const;
    // Points the settings file's model service at `url`.
    void use_service(const std::string& url);

    std::unique_ptr<zuvo::test::FakeHttpServer> server;
    std::unique_ptr<ToolModel> model;
    QString work;  // a folder for outputs, inside the home
    int runs_ = 0;
};

bool have_agent();
QByteArray read_bytes(const QString& path);
void write_bytes(const QString& path, const QByteArray& data);

}  // namespace coder_test
