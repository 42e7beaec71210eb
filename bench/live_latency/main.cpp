// live_latency: a live worker of the program (its modules loaded from the real modules folder,
// the session wired to the real tool router with its memory hooks) against the fake live server
// on loopback, with the fake audio backend running at real-time pace. Prints p50 / p99 / max of
//   mic      a microphone frame handed over to the session -> that frame on the wire, for
//            utterances of 1-3 s of 20 ms frames with pauses between them; the first frame of
//            each utterance apart (it waits by design for the second loud frame)
//   speaker  an audio chunk sent by the server -> its samples handed to the speaker, for answers
//            of 1-3 s streamed at the pace they play, each ended by a turn with its transcript
//            (recorded in the memories); the first chunk of each answer apart
//   tool     a toolCall sent by the server -> the toolResponse received, for get_datetime routed
//            through the real router, one call every 100 ms
// usage: live_latency [--utterances N] [--answers N] [--tools N]
#include <QApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/test_ca.h"

using zuvo::Json;

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs the main thread's events until pred() holds or `seconds` pass.
template <typename P>
bool wait_for(P pred, double seconds) {
    const double end = now() + seconds;
    while (!pred()) {
        if (now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}
void wait_until(double t) {
    wait_for([t] { return now() >= t; }, t - now() + 1.0);
}

std::vector<int16_t> samples_of(const QByteArray& pcm) {
    std::vector<int16_t> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(quint8(pcm[int(2 * i)])) | uint16_t(quint8(pcm[int(2 * i + 1)])) << 8);
    return out;
}

void report(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-22s no events\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(std::ceil(p * double(ms.size()))) - 1)]; };
    std::printf("%-22s events %5zu   p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", name, ms.size(), pct(0.50),
                pct(0.99), ms.back());
}

// A fixed pseudo-random sequence, the same on every run.
struct Lengths {
    unsigned s = 12345;
    int between(int lo, int hi) {
        s = s * 1103515245u + 12345u;
        return lo + int((s >> 16) % unsigned(hi - lo + 1));
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int utterances = 20, answers = 20, tools = 100;
    const QStringList args = app.arguments();
    auto arg = [&](const char* name, int& v) {
        const int i = args.indexOf(QLatin1String(name));
        if (i >= 0 && i + 1 < args.size()) v = std::max(1, args[i + 1].toInt());
    };
    arg("--utterances", utterances);
    arg("--answers", answers);
    arg("--tools", tools);

    zuvo::test::TempHome home;
    zuvo::test::FakeLiveServer server(true);
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server.host().toUtf8());
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
    qputenv("GEMINI_API_KEY", "bench-key-42");
    ovix::Modules& m = ovix::mod();
    ovix::MIC_GAIN = 1.0;

    // Microphone: 20 ms frames in real time. A lead of silence while the session connects, then
    // utterances of 1-3 s with pauses of 0.6-1.5 s; loud frame k is a square wave of amplitude
    // 1000 + k, so its level names it; the pauses are far below the speech threshold.
    constexpr int FRAME = 320;
    constexpr int16_t QUIET = 3;
    Lengths len;
    std::vector<int16_t> mic_samples;
    auto quiet = [&](int frames) { mic_samples.insert(mic_samples.end(), size_t(frames * FRAME), QUIET); };
    std::set<int> first_loud;  // the first frame of each utterance
    int loud = 0;
    quiet(250);  // 5 s
    for (int u = 0; u < utterances; ++u) {
        first_loud.insert(loud);
        const int n = len.between(50, 150);
        for (int f = 0; f < n; ++f, ++loud)
            for (int i = 0; i < FRAME; ++i) mic_samples.push_back(int16_t((i % 2 ? -1 : 1) * (1000 + loud)));
        quiet(len.between(30, 75));
    }
    quiet(50);
    const double audio_seconds = double(mic_samples.size()) / 16000.0;

    auto fake = zuvo::test::FakeAudio::create();
    const int mic = fake->add_device("Headset Microphone (USB Audio)", 1, 0, 16000);
    fake->set_default_output(fake->add_device("Speakers (USB Audio)", 0, 2, 48000));
    fake->set_write_pacing(1.0);  // the speaker plays in real time
    zuvo::test::FakeAudio::Input in;
    in.frame_period = 0.020;
    in.idle_period = 0.020;
    in.samples = std::move(mic_samples);
    fake->set_input(mic, in);
    // The program's own wiring: real router, memory hooks, audio parts over the fake backend.
    ovix::wire_live_session(m, fake);

    std::mutex mx;
    std::map<int, double> handed;  // loud frame -> time handed over
    auto* worker = new ovix::GeminiWorker();
    QObject::connect(worker, &ovix::GeminiWorker::sig_energy, [&](double level) {
        const double t = now();
        if (level < 999.5) return;
        std::lock_guard<std::mutex> l(mx);
        handed.emplace(int(std::lround(level)) - 1000, t);
    });
    const double started = now();
    worker->set_listen_mode(QStringLiteral("continuous"));
    worker->set_mic(true);
    worker->start_thread();
    if (!wait_for([&] { return server.messages(0).size() >= 2; }, 20)) {
        std::fprintf(stderr, "live_latency: the session did not start\n");
        return 1;
    }
    if (now() - started > 4.5) std::fprintf(stderr, "live_latency: the session took %.1f s to start\n", now() - started);

    // ---- microphone -> wire, while the utterances play
    wait_until(started + audio_seconds + 1.0);
    std::vector<double> mic_first, mic_rest;
    {
        std::lock_guard<std::mutex> l(mx);
        for (const auto& f : server.frames(0)) {
            if (!f.payload.contains("\"realtimeInput\"") || !f.payload.contains("\"audio\"")) continue;
            Json j;
            if (!zuvo::json_parse(f.payload.toStdString(), j)) continue;
            const auto pcm = samples_of(QByteArray::fromBase64(
                QByteArray::fromStdString(j["realtimeInput"]["audio"]["data"].get<std::string>())));
            if (pcm.empty() || pcm[0] < 1000) continue;
            const int k = int(pcm[0]) - 1000;
            const auto it = handed.find(k);
            if (it == handed.end()) continue;
            (first_loud.count(k) ? mic_first : mic_rest).push_back((f.at - it->second) * 1000.0);
        }
    }
    worker->set_mic(false);

    // ---- server audio -> speaker: answers of 1-3 s in 40 ms chunks at the pace they play
    constexpr int CHUNK = 960;  // 40 ms at 24 kHz
    const size_t writes_before = fake->write_count();
    std::set<int> first_chunk;
    int chunk = 0;
    for (int a = 0; a < answers; ++a) {
        first_chunk.insert(chunk);
        const int n = len.between(25, 75);
        const double t0 = now();
        for (int c = 0; c < n; ++c, ++chunk) {
            wait_until(t0 + c * 0.040);
            QByteArray pcm;
            for (int i = 0; i < CHUNK; ++i) pcm.append(char((chunk + 1) & 0xff)).append(char(((chunk + 1) >> 8) & 0xff));
            Json part = {{"inlineData", {{"mimeType", "audio/pcm;rate=24000"}, {"data", pcm.toBase64().toStdString()}}}};
            Json sc = {{"modelTurn", {{"parts", Json::array({part})}}}};
            if (c == 0) sc["outputTranscription"] = {{"text", "Haan, yeh raha jawab number " + std::to_string(a + 1) + "."}};
            server.send(0, Json{{"serverContent", sc}});
        }
        wait_until(t0 + n * 0.040);
        server.send(0, Json{{"serverContent", {{"turnComplete", true}}}});
        wait_until(now() + 0.5 + 0.05 * len.between(0, 20));
    }
    fake->wait_writes(writes_before + size_t(chunk), 10000);
    std::map<int, double> chunk_sent;
    for (const auto& s : server.sent()) {
        if (!s.payload.contains("inlineData")) continue;
        Json j;
        if (!zuvo::json_parse(s.payload.toStdString(), j)) continue;
        const std::string data = j["serverContent"]["modelTurn"]["parts"][0]["inlineData"]["data"];
        const auto pcm = samples_of(QByteArray::fromBase64(QByteArray::fromStdString(data)));
        if (!pcm.empty()) chunk_sent.emplace(int(pcm[0]) - 1, s.at);
    }
    std::vector<double> spk_first, spk_rest;
    const auto writes = fake->writes();
    for (size_t i = writes_before; i < writes.size(); ++i) {
        if (writes[i].samples.empty()) continue;
        const int k = int(std::lround(writes[i].samples[0] * 32768.0f)) - 1;
        const auto it = chunk_sent.find(k);
        if (it == chunk_sent.end()) continue;
        (first_chunk.count(k) ? spk_first : spk_rest).push_back((writes[i].t - it->second) * 1000.0);
        chunk_sent.erase(it);  // a block split over writes counts once
    }

    // ---- toolCall -> toolResponse through the real router
    std::atomic<int> answered{0};
    server.set_frame_observer([&](const zuvo::test::LiveClientFrame& f) {
        if (f.payload.contains("\"toolResponse\"")) ++answered;
    });
    for (int k = 0; k < tools; ++k) {
        Json fc = {{"id", "call-" + std::to_string(k)}, {"name", "get_datetime"}, {"args", Json::object()}};
        server.send(0, Json{{"toolCall", {{"functionCalls", Json::array({fc})}}}});
        wait_for([&] { return answered.load() > k; }, 10);
        wait_until(now() + 0.100);
    }
    server.set_frame_observer({});
    std::map<std::string, double> call_sent;
    for (const auto& s : server.sent()) {
        if (!s.payload.contains("toolCall")) continue;
        Json j;
        if (zuvo::json_parse(s.payload.toStdString(), j)) call_sent.emplace(j["toolCall"]["functionCalls"][0]["id"], s.at);
    }
    std::vector<double> tool_ms;
    QString sample_result;
    for (const auto& f : server.frames(0)) {
        if (!f.payload.contains("\"toolResponse\"")) continue;
        Json j;
        if (!zuvo::json_parse(f.payload.toStdString(), j)) continue;
        const Json& r = j["toolResponse"]["functionResponses"][0];
        if (sample_result.isEmpty() && r.contains("response")) sample_result = zuvo::qs(zuvo::json_dumps(r["response"]));
        const auto it = call_sent.find(r["id"].get<std::string>());
        if (it != call_sent.end()) tool_ms.push_back((f.at - it->second) * 1000.0);
    }

    worker->stop();
    wait_for([&] { return worker->thread_finished(); }, 20);
    delete worker;
    ovix::set_live_parts({});

    std::printf("live_latency: worker against fake_live (TLS, loopback), fake audio at real-time pace, real router\n");
    std::printf("  %d utterances (%d loud frames), %d answers (%d chunks), %d tool calls; tools from %s\n", utterances, loud,
                answers, chunk, tools, m.TOOL_MAP.contains(QStringLiteral("get_datetime")) ? "the base tool component" : "its substitute");
    report("mic first of utterance", mic_first);
    report("mic later frames", mic_rest);
    report("speaker first of answer", spk_first);
    report("speaker later chunks", spk_rest);
    report("tool (get_datetime)", tool_ms);
    if (!sample_result.isEmpty()) std::printf("  a tool response: %s\n", qPrintable(zuvo::cut_chars(sample_result, 120)));
    std::fflush(stdout);
    std::_Exit(0);  // plugin threads are not waited for
}
