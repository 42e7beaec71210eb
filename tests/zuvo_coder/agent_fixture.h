#pragma once
// The real coding agent run against a fake model service, in a fresh home.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/temp_home.h"

namespace coder_test {

using zuvo::Json;

constexpr const char* KEY = "zc-test-key-QQQQ";
constexpr const char* MODEL = "gemini-test-model";

// A generateContent answer whose text is `payload` as JSON (or `raw` as it stands).
zuvo::test::FakeReply model_answer(const Json& payload);
zuvo::test::FakeReply model_text(const std::string& raw);
// A plan answer and a files answer, from (path, content) pairs.
Json plan(const QStringList& files, const std::string& summary = "A small site");
Json files(const std::vector<std::pair<std::string, std::string>>& list, const std::string& summary = "Site ready");

struct AgentRun {
    int exit_code = -1;
    bool finished = false;
    std::vector<Json> events;
    QString out;  // standard output and error
    QStringList types() const;
    std::vector<Json> of(const char* type) const;
};

class AgentTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers the plan request with `p` and the files request with `f`.
    void answer(zuvo::test::FakeReply p, zuvo::test::FakeReply f);
    // Runs dist/cli.js as the bridge would, in the agent folder, with the model service of
    // `server` (through the settings file) unless `env` says otherwise.
    AgentRun run(const QString& task, const QString& dir, QProcessEnvironment env = QProcessEnvironment());
    QProcessEnvironment base_env() const;
    // Points the settings file's model service at `url`.
    void use_service(const std::string& url);

    std::unique_ptr<zuvo::test::FakeHttpServer> server;
    QString work;  // a folder for outputs, inside the home
    int runs_ = 0;
};

bool have_agent();

}  // namespace coder_test
