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

}  // namespace

bool have_agent() { return QFileInfo(QStringLiteral(ZUVO_CODER_CLI)).isFile(); }

FakeReply model_text(const std::string& raw) {
    Json part = Json::object();
    part["text"] = raw;
    Json content = Json::object();
    content["parts"] = Json::array({part});
    content["role"] = "model";
    Json cand = Json::object();
    cand["content"] = content;
    cand["finishReason"] = "STOP";
    FakeReply r;
    r.body = zuvo::json_dumps(Json{{"candidates", Json::array({cand})}});
    return r;
}

FakeReply model_answer(const Json& payload) { return model_text(zuvo::json_dumps(payload)); }

Json plan(const QStringList& files, const std::string& summary) {
    Json list = Json::array();
    for (const QString& f : files) list.push_back(zuvo::u8(f));
    return Json{{"summary", summary}, {"steps", Json::array({"Lay out the page", "Style it"})}, {"files", list}};
}

Json files(const std::vector<std::pair<std::string, std::string>>& list, const std::string& summary) {
    Json out = Json::array();
    for (const auto& [p, c] : list) out.push_back(Json{{"path", p}, {"content", c}});
    return Json{{"files", out}, {"summary", summary}};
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

void AgentTest::SetUp() {
    HomeTest::SetUp();
    if (!have_agent()) GTEST_SKIP() << "the coding agent is not built (no Node.js)";
    server = std::make_unique<zuvo::test::FakeHttpServer>(false);
    use_service(server->base_url());
    work = home().file("work");
    QDir().mkpath(work);
}

void AgentTest::TearDown() {
    server.reset();
    HomeTest::TearDown();
}

void AgentTest::use_service(const std::string& url) {
    Json cfg = Json::object();
    cfg["endpoints"] = Json{{"gemini_rest", url}};
    home().write(".ovix/config.json", QByteArray::fromStdString(zuvo::json_dumps(cfg)));
}

void AgentTest::answer(FakeReply p, FakeReply f) {
    server->handle("/v1beta/models/", [p, f](const RecordedRequest& r) {
        return r.body.find("STEP 1 of 2") != std::string::npos ? p : f;
    });
}

QProcessEnvironment AgentTest::base_env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QDir::homePath());
    env.insert("GEMINI_API_KEY", KEY);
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
