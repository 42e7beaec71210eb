#include "live_fixture.h"

#include <QMutexLocker>

#include "zuvo/clock.h"
#include "zuvo_test/test_ca.h"

using namespace ovix;

namespace live_test {

SignalLog::SignalLog(GeminiWorker* w) {
    auto add = [this](const QString& line) { lines_ << line; };
    auto s1 = [add](const char* name) { return [add, name](const QString& a) { add(QString::fromLatin1(name) + "|" + a); }; };
    connect(w, &GeminiWorker::sig_status, this, [add](const QString& a, const QString& b) { add("sig_status|" + a + "|" + b); });
    connect(w, &GeminiWorker::sig_user_live, this, s1("sig_user_live"));
    connect(w, &GeminiWorker::sig_ovix_live, this, s1("sig_ovix_live"));
    connect(w, &GeminiWorker::sig_user_msg, this, s1("sig_user_msg"));
    connect(w, &GeminiWorker::sig_ovix_msg, this, s1("sig_ovix_msg"));
    connect(w, &GeminiWorker::sig_sys_msg, this, s1("sig_sys_msg"));
    connect(w, &GeminiWorker::sig_error_msg, this, s1("sig_error_msg"));
    connect(w, &GeminiWorker::sig_warn_msg, this, s1("sig_warn_msg"));
    connect(w, &GeminiWorker::sig_tool_call, this, s1("sig_tool_call"));
    connect(w, &GeminiWorker::sig_tool_result, this, s1("sig_tool_result"));
    connect(w, &GeminiWorker::sig_build_website, this, s1("sig_build_website"));
    connect(w, &GeminiWorker::sig_model_fallback, this, s1("sig_model_fallback"));
    connect(w, &GeminiWorker::sig_connected, this, [add](bool on) { add(on ? "sig_connected|true" : "sig_connected|false"); });
    connect(w, &GeminiWorker::sig_mic_state, this, [add](bool on) { add(on ? "sig_mic_state|true" : "sig_mic_state|false"); });
}

QStringList SignalLog::of(const QString& name) const {
    QStringList out;
    for (const QString& l : lines_)
        if (l.startsWith(name + "|")) out << l.mid(name.size() + 1);
    return out;
}

void LiveTest::SetUp() {
    HomeTest::SetUp();
    server = std::make_unique<zuvo::test::FakeLiveServer>(true);
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server->host().toUtf8());
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
    qputenv("GEMINI_API_KEY", TEST_KEY);
    set_conv_memory(std::make_shared<ConversationMemory>());
    LIVE_MODEL_KEY.set("3.1");
    CURRENT_VOICE.set("female");
    set_live_parts({});
    set_live_tools_source({});
    set_live_tool_dispatch({});
    set_live_memory_hooks({});
    set_live_persona_prompt_source({});
    set_live_api_key_source({});
    logs = std::make_unique<zuvo::test::LogCapture>();
}

void LiveTest::TearDown() {
    if (worker) {
        worker->stop();
        EXPECT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 15000));
        sig.reset();
        delete worker;
        worker = nullptr;
    }
    server.reset();
    logs.reset();
    set_conv_memory(nullptr);
    qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
    qunsetenv("ZUVO_CA_FILE");
    qunsetenv("GEMINI_API_KEY");
    LIVE_MODEL_KEY.set("3.1");
    HomeTest::TearDown();
}

LiveTiming LiveTest::fast() const {
    LiveTiming t = LiveTiming().scaled(0.01);
    t.open_timeout = 10;
    t.close_timeout = 5;
    t.setup_ack_timeout = 5;
    t.recv_timeout = 60;
    t.session_renew_after = 3000;
    t.quick_fail_age = 1.0;  // a threshold: kept well above a slow connect
    return t;
}

GeminiWorker* LiveTest::start_worker(const LiveTiming* timing) {
    worker = new GeminiWorker();
    worker->set_timing(timing ? *timing : fast());
    worker->set_pause_observer([this](const QString& what, double s) {
        QMutexLocker l(&pause_mutex_);
        pauses_.push_back({what, s, zuvo::clock().monotonic()});
    });
    sig = std::make_unique<SignalLog>(worker);
    worker->set_listen_mode("continuous");
    worker->start_thread();
    return worker;
}

std::vector<Pause> LiveTest::pauses() const {
    QMutexLocker l(&pause_mutex_);
    return pauses_;
}

std::vector<double> LiveTest::pauses_of(const QString& what) const {
    std::vector<double> out;
    for (const Pause& p : pauses())
        if (p.what == what) out.push_back(p.seconds);
    return out;
}

std::vector<double> LiveTest::connect_starts() const {
    std::vector<double> out;
    for (const Pause& p : pauses())
        if (p.what == "connect") out.push_back(p.at);
    return out;
}

bool LiveTest::wait_for_upgrades(int n, int ms) {
    return zuvo::test::wait_until([&] { return server->upgraded_count() >= n; }, ms);
}

bool LiveTest::wait_for_messages(int conn, int n, int ms) {
    return zuvo::test::wait_until([&] { return int(server->messages(conn).size()) >= n; }, ms);
}

bool LiveTest::wait_for_log(const QString& needle, int ms) {
    return zuvo::test::wait_until([&] { return logs->contains(needle); }, ms);
}

bool LiveTest::wait_for_signal(const QString& line, int ms) {
    return zuvo::test::wait_until([&] { return sig->has(line); }, ms);
}

}  // namespace live_test
