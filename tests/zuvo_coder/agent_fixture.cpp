#include "agent_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "zuvo/text.h"

namespace coder_test {

using zuvo::test::FakeReply;
using zuvo::test::RecordedRequest;

namespace {

std::vector<Json> read_events(const QString& path) {
    std::vector<Json> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        Json j;
        if (zuvo::json_parse(line.toStdString(), j)) out.push_back(j);
        else out.push_back(Json{{"type", "<not json>"}, {"line", line.toStdString()}});
    }
    return out;
}

FakeReply invalid(const std::string& message) { return service_error(400, "INVALID_ARGUMENT", message); }

std::vector<const Json*> parts_with(const Json& content, const char* key) {
    std::vector<const Json*> out;
    if (!content.is_object() || !content.contains("parts") || !content["parts"].is_array()) return out;
    for (const Json& p : content["parts"])
        if (p.is_object() && p.contains(key)) out.push_back(&p);
    return out;
}

}  // namespace

bool have_agent() { return QFileInfo(QStringLiteral(ZUVO_CODER_CLI)).isFile(); }

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_bytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(data);
}

Json call(const std::string& name, Json args) { return Json{{"name", name}, {"args", std::move(args)}}; }

Turn calls(std::vector<Json> list) {
    Turn t;
    t.calls = std::move(list);
    return t;
}

Turn text(const std::string& s) {
    Turn t;
    t.text = s;
    return t;
}

Turn finish_only(const std::string& reason) {
    Turn t;
    t.finish = reason;
    return t;
}

Turn reply(FakeReply r) {
    Turn t;
    t.reply = std::move(r);
    return t;
}

FakeReply service_error(int code, const std::string& status, const std::string& message, Json details) {
    Json err = Json::object();
    err["code"] = code;
    err["message"] = message;
    err["status"] = status;
    err["details"] = std::move(details);
    FakeReply r;
    r.status = code;
    r.body = zuvo::json_dumps(Json{{"error", err}});
    return r;
}

std::vector<Json> responses_of(const Json& body) {
    std::vector<Json> out;
    if (!body.contains("contents") || body["contents"].empty()) return out;
    for (const Json* p : parts_with(body["contents"].back(), "functionResponse"))
        out.push_back((*p)["functionResponse"]);
    return out;
}

ToolModel::ToolModel(zuvo::test::FakeHttpServer& server) : server_(server) { clear_requests(); }

void ToolModel::clear_requests() {
    server_.clear();
    server_.handle("/v1beta/models/", [this](const RecordedRequest& r) { return answer(r); });
}

void ToolModel::script(std::vector<Turn> turns) {
    std::lock_guard<std::mutex> l(m_);
    turns_ = std::move(turns);
    cursor_ = 0;
}

void ToolModel::busy(std::vector<FakeReply> replies) {
    std::lock_guard<std::mutex> l(m_);
    busy_.assign(replies.begin(), replies.end());
}

std::vector<Json> ToolModel::bodies() const {
    std::vector<Json> out;
    for (const RecordedRequest& r : server_.requests()) {
        Json j;
        out.push_back(zuvo::json_parse(r.body, j) ? j : Json());
    }
    return out;
}

FakeReply ToolModel::answer(const RecordedRequest& r) {
    Json body;
    if (!zuvo::json_parse(r.body, body) || !body.is_object()) return invalid("Invalid JSON payload received.");
    if (!body.contains("contents") || !body["contents"].is_array() || body["contents"].empty())
        return invalid("* GenerateContentRequest.contents: contents is not specified");
    const Json& contents = body["contents"];
    // Each turn of calls is answered by the next turn, one response per call, same names, and
    // hands back the signature the service gave it.
    int model_turns = 0;
    for (size_t i = 0; i < contents.size(); ++i) {
        const Json& c = contents[i];
        if (c.value("role", std::string()) != "model") continue;
        const auto fcs = parts_with(c, "functionCall");
        const int at = model_turns++;
        if (fcs.empty()) continue;
        if ((*fcs[0]).value("thoughtSignature", std::string()) != "sig-" + std::to_string(at))
            return invalid(
                "Function call is missing a thought_signature in functionCall parts. This is required for "
                "tools to work correctly, and missing thought_signature may lead to degraded model "
                "performance.");
        const auto frs =
            i + 1 < contents.size() ? parts_with(contents[i + 1], "functionResponse") : std::vector<const Json*>();
        if (frs.size() != fcs.size())
            return invalid(
                "Please ensure that the number of function response parts is equal to the number of "
                "function call parts of the function call turn.");
        for (size_t k = 0; k < fcs.size(); ++k)
            if ((*frs[k])["functionResponse"].value("name", std::string()) !=
                (*fcs[k])["functionCall"].value("name", std::string()))
                return invalid(
                    "Please ensure that function response turn comes immediately after a function call turn.");
    }
    Turn t;
    {
        std::lock_guard<std::mutex> l(m_);
        if (!busy_.empty()) {
            FakeReply b = busy_.front();
            busy_.pop_front();
            return b;
        }
        t = cursor_ < turns_.size() ? turns_[cursor_++] : text("Done.");
    }
    if (t.reply) return *t.reply;
    Json parts = Json::array();
    if (!t.text.empty()) parts.push_back(Json{{"text", t.text}});
    for (size_t k = 0; k < t.calls.size(); ++k) {
        Json p = Json{{"functionCall", t.calls[k]}};
        if (k == 0) p["thoughtSignature"] = "sig-" + std::to_string(model_turns);
        parts.push_back(p);
    }
    Json cand = Json::object();
    if (!parts.empty()) cand["content"] = Json{{"parts", parts}, {"role", "model"}};
    cand["finishReason"] = t.finish;
    cand["index"] = 0;
    FakeReply out;
    out.body = zuvo::json_dumps(Json{{"candidates", Json::array({cand})}, {"modelVersion", MODEL}});
    return out;
}

QStringList AgentRun::types() const {
    QStringList out;
    for (const Json& e : events) out << zuvo::qs(e.value("type", std::string("?")));
    return out;
}

std::vector<Json> AgentRun::of(const char* type) const {
    std::vector<Json> out;
    for (const Json& e : events)
        if (e.value("type", std::string()) == type) out.push_back(e);
    return out;
}

QStringList AgentRun::labels() const {
    QStringList out;
    for (const Json& e : of("tool")) out << zuvo::qs(e.value("label", std::string()));
    return out;
}

QStringList AgentRun::summaries() const {
    QStringList out;
    for (const Json& e : of("tool_result")) out << zuvo::qs(e.value("summary", std::string()));
    return out;
}

void AgentTest::SetUp() {
    HomeTest::SetUp();
    if (!have_agent()) GTEST_SKIP() << "the coding agent is not built (no Node.js)";
    server = std::make_unique<zuvo::test::FakeHttpServer>(false);
    model = std::make_unique<ToolModel>(*server);
    use_service(server->base_url());
    work = home().file("work");
    QDir().mkpath(work);
}

void AgentTest::TearDown() {
    model.reset();
    server.reset();
    HomeTest::TearDown();
}

void AgentTest::use_service(const std::string& url) {
    Json cfg = Json::object();
    cfg["endpoints"] = Json{{"gemini_rest", url}};
    home().write(".ovix/config.json", QByteArray::fromStdString(zuvo::json_dumps(cfg)));
}

QProcessEnvironment AgentTest::base_env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QDir::homePath());
    env.insert("GEMINI_API_KEY", KEY);
    env.insert("ZUVO_CODER_RETRY_MS", "20");
    env.remove("ZUVO_ENDPOINT_GEMINI_REST");
    env.remove("ZUVO_CA_FILE");
    return env;
}

AgentRun AgentTest::run(const QString& task, const QString& dir, QProcessEnvironment env) {
    if (env.isEmpty()) env = base_env();
    AgentRun out;
    const QString pf = home().file(QStringLiteral("progress_%1_zc.jsonl").arg(++runs_));
    QFile(pf).open(QIODevice::WriteOnly);
    const QString cli = QStringLiteral(ZUVO_CODER_CLI);
    QProcess p;
    p.setProgram(QStringLiteral(ZUVO_NODE));
    p.setArguments({cli, "run", task, "--dir", dir, "--progress-file", pf, "--provider", "gemini", "--model", MODEL});
    p.setWorkingDirectory(QFileInfo(cli).absolutePath() + "/..");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    out.finished = p.waitForFinished(60000);
    if (!out.finished) p.kill();
    out.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    out.out = QString::fromUtf8(p.readAll());
    out.events = read_events(pf);
    return out;
}

}  // namespace coder_test
