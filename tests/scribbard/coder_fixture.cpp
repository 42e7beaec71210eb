#include "coder_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "scribbard/contract.h"
#include "zuvo/text.h"
#include "zuvo_test/wait.h"

namespace scribbard::test {

void Recorder::attach(ZuvoCoderEngine* e) {
    auto add = [this](const QString& s) { seen << s; };
    QObject::connect(e, &ZuvoCoderEngine::sig_started, [add](const QString& p, const QString& m) { add("started: " + p + " | " + m); });
    QObject::connect(e, &ZuvoCoderEngine::sig_tool, [add](const QString& l) { add("tool: " + l); });
    QObject::connect(e, &ZuvoCoderEngine::sig_tool_result, [add](const QString& s, bool ok) {
        add("tool_result: " + s + " | " + (ok ? "true" : "false"));
    });
    QObject::connect(e, &ZuvoCoderEngine::sig_todos, [this, add](const QVariantList& t) {
        todos << t;
        add(QStringLiteral("todos: %1").arg(t.size()));
    });
    QObject::connect(e, &ZuvoCoderEngine::sig_notice, [add](const QString& t) { add("notice: " + t); });
    QObject::connect(e, &ZuvoCoderEngine::sig_code_line, [add](const QString& l) { add("line: " + l); });
    QObject::connect(e, &ZuvoCoderEngine::sig_done, [add](const QString& s) { add("done: " + s); });
    QObject::connect(e, &ZuvoCoderEngine::sig_error, [add](const QString& m) { add("error: " + m); });
}

bool Recorder::ended() const { return count("done: ") + count("error: ") > 0; }

int Recorder::count(const QString& prefix) const {
    int n = 0;
    for (const QString& s : seen)
        if (s.startsWith(prefix)) ++n;
    return n;
}

void CoderTest::SetUp() {
    HomeTest::SetUp();
    module_ = home().file("app");
    QDir().mkpath(module_ + "/zuvo_coder/dist");
    ASSERT_TRUE(QFile::copy(ZUVO_FAKE_AGENT_JS, module_ + "/zuvo_coder/dist/cli.js"));
    set_module_dir(module_);
    scenario_path_ = home().file("scenario.json");
    out_ = home().file("out");
    qputenv("FAKE_AGENT_SCENARIO", QFile::encodeName(scenario_path_));
    // Progress files stay in the temporary folder; keep them inside this test's home.
    old_tmp_ = qgetenv("TMPDIR");
    QDir().mkpath(home().file("tmp"));
    qputenv("TMPDIR", QFile::encodeName(home().file("tmp")));
    scenario(Json::array({Json::array()}));
}

void CoderTest::TearDown() {
    set_module_dir(QString());
    set_node_lookup({});
    qunsetenv("FAKE_AGENT_SCENARIO");
    if (old_tmp_.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old_tmp_);
    HomeTest::TearDown();
}

void CoderTest::scenario(const Json& attempts) {
    QFile f(scenario_path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(zuvo::json_dumps(Json{{"attempts", attempts}})));
}

std::vector<Json> CoderTest::calls() const {
    std::vector<Json> out;
    QFile f(scenario_path_ + ".log");
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        Json j;
        if (!line.isEmpty() && zuvo::json_parse(line.toStdString(), j)) out.push_back(j);
    }
    return out;
}

std::unique_ptr<ZuvoCoderEngine> CoderTest::engine() {
    auto e = std::make_unique<ZuvoCoderEngine>();
    e->timing.tail_ms = 15;
    e->timing.retry_pause_ms = 20;
    e->timing.stop_wait_ms = 300;
    return e;
}

QStringList CoderTest::progress_files_left() {
    return QDir(home().file("tmp")).entryList({"*_zc.jsonl"}, QDir::Files | QDir::Hidden);
}

bool CoderTest::wait_end(Recorder& r, int ms) {
    return zuvo::test::wait_until([&] { return r.ended(); }, ms);
}

bool pid_alive(long long pid) {
    if (pid <= 0) return false;
    // Gone, or a zombie waiting to be reaped, counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && close + 2 < s.size() && s[close + 2] != 'Z';
}

}  // namespace scribbard::test
