// live_latency: runs a live worker against the fake live server on loopback, with the fake
// audio backend, and prints p50 and p99 of three hand-overs:
//   mic     a microphone frame handed over to the session -> that frame on the wire
//   speaker an audio chunk sent by the server -> its samples handed to the speaker
//   tool    a toolCall sent by the server -> the toolResponse received (an instant tool)
// usage: live_latency [--events N]   (N per figure, at least 1000)
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_audio.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "zuvo/json.h"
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

std::vector<int16_t> samples_of(const QByteArray& pcm) {
    std::vector<int16_t> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(quint8(pcm[int(2 * i)])) | uint16_t(quint8(pcm[int(2 * i + 1)])) << 8);
    return out;
}

void report(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-8s no events\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(std::ceil(p * double(ms.size()))) - 1)]; };
    std::printf("%-8s events %5zu   p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", name, ms.size(), pct(0.50), pct(0.99),
                ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int events = 1000;
    const QStringList args = app.arguments();
    if (const int i = args.indexOf(QStringLiteral("--events")); i >= 0 && i + 1 < args.size())
        events = std::max(1000, args[i + 1].toInt());

    zuvo::test::TempHome home;
    zuvo::test::FakeLiveServer server(true);
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", server.host().toUtf8());
    qputenv("ZUVO_CA_FILE", QByteArray::fromStdString(zuvo::test::test_ca().ca_cert));
    qputenv("GEMINI_API_KEY", "bench-key-42");
    ovix::set_conv_memory(std::make_shared<ovix::ConversationMemory>());
    ovix::MIC_GAIN = 1.0;

    // Microphone: frame k is a square wave of amplitude 1000 + k, so its level names it.
    const int frames_in = events + 600;  // room for frames read before the microphone is on
    const double frame_period = 0.005;
    auto fake = zuvo::test::FakeAudio::create();
    const int mic = fake->add_device("Headset Microphone (USB Audio)", 1, 0, 16000);
    fake->set_default_output(fake->add_device("Speakers (USB Audio)", 0, 2, 48000));
    zuvo::test::FakeAudio::Input in;
    in.frame_period = frame_period;
    for (int k = 0; k < frames_in; ++k)
        for (int i = 0; i < 320; ++i) in.samples.push_back(int16_t((i % 2 ? -1 : 1) * (1000 + k)));
    fake->set_input(mic, in);

    ovix::LiveAudioTiming timing;
    ovix::set_live_parts(ovix::audio_live_parts(fake, timing));
    ovix::set_live_tool_dispatch([](const QString&, const Json&, QObject*, ovix::ToolDone done, ovix::ToolFailed) {
        done(QStringLiteral("✅ done"));
    });

    std::mutex m;
    std::map<int, double> handed;  // frame -> time handed over
    auto* worker = new ovix::GeminiWorker();
    QObject::connect(worker, &ovix::GeminiWorker::sig_energy, [&](double level) {
        const double t = now();
        std::lock_guard<std::mutex> l(m);
        handed.emplace(int(std::lround(level)) - 1000, t);
    });
    worker->set_listen_mode(QStringLiteral("continuous"));
    worker->set_mic(false);
    worker->start_thread();
    // Connected, and the greeting has gone out.
    if (!wait_for([&] { return server.messages(0).size() >= 2; }, 20)) {
        std::fprintf(stderr, "live_latency: the session did not start\n");
        return 1;
    }

    // ---- microphone -> wire
    worker->set_mic(true);
    wait_for([&] {
        std::lock_guard<std::mutex> l(m);
        return int(handed.size()) >= events + 10 || (!handed.empty() && handed.rbegin()->first >= frames_in - 1);
    }, frames_in * frame_period * 4 + 10);
    worker->set_mic(false);
    QThread::msleep(100);
    std::vector<double> mic_ms;
    {
        std::lock_guard<std::mutex> l(m);
        bool lead_in = true;
        for (const auto& f : server.frames(0)) {
            if (!f.payload.contains("\"realtimeInput\"") || !f.payload.contains("\"audio\"")) continue;
            Json j;
            if (!zuvo::json_parse(f.payload.toStdString(), j)) continue;
            const auto pcm = samples_of(QByteArray::fromBase64(QByteArray::fromStdString(j["realtimeInput"]["audio"]["data"].get<std::string>())));
            if (pcm.empty()) continue;
            const int k = int(pcm[0]) - 1000;
            const auto it = handed.find(k);
            // The lead-in frames of the utterance wait by design for the second loud frame.
            if (lead_in) {
                lead_in = false;
                continue;
            }
            if (it != handed.end()) mic_ms.push_back((f.at - it->second) * 1000.0);
        }
    }

    // ---- server audio chunk -> speaker
    const size_t writes_before = fake->write_count();
    for (int k = 0; k < events; ++k) {
        QByteArray pcm;
        for (int i = 0; i < 960; ++i) pcm.append(char((k + 1) & 0xff)).append(char(((k + 1) >> 8) & 0xff));
        Json part = {{"inlineData", {{"mimeType", "audio/pcm;rate=24000"}, {"data", pcm.toBase64().toStdString()}}}};
        server.send(0, Json{{"serverContent", {{"modelTurn", {{"parts", Json::array({part})}}}}}});
        wait_for([] { return false; }, 0.003);
    }
    fake->wait_writes(writes_before + size_t(events), 10000);
    std::map<int, double> chunk_sent;
    for (const auto& s : server.sent()) {
        if (!s.payload.contains("inlineData")) continue;
        Json j;
        if (!zuvo::json_parse(s.payload.toStdString(), j)) continue;
        const std::string data = j["serverContent"]["modelTurn"]["parts"][0]["inlineData"]["data"];
        const auto pcm = samples_of(QByteArray::fromBase64(QByteArray::fromStdString(data)));
        if (!pcm.empty()) chunk_sent.emplace(int(pcm[0]) - 1, s.at);
    }
    std::vector<double> spk_ms;
    const auto writes = fake->writes();
    for (size_t i = writes_before; i < writes.size(); ++i) {
        const int k = int(std::lround(writes[i].samples[0] * 32768.0f)) - 1;
        const auto it = chunk_sent.find(k);
        if (it != chunk_sent.end()) spk_ms.push_back((writes[i].t - it->second) * 1000.0);
    }

    // ---- toolCall -> toolResponse, one call after another
    std::atomic<int> answered{0};
    auto call = [&](int k) {
        Json fc = {{"id", "call-" + std::to_string(k)}, {"name", "bench_tool"}, {"args", Json::object()}};
        server.send(0, Json{{"toolCall", {{"functionCalls", Json::array({fc})}}}});
    };
    server.set_frame_observer([&](const zuvo::test::LiveClientFrame& f) {
        if (!f.payload.contains("\"toolResponse\"")) return;
        const int k = ++answered;
        if (k < events) call(k);
    });
    call(0);
    wait_for([&] { return answered.load() >= events; }, 60);
    server.set_frame_observer({});
    std::map<std::string, double> call_sent;
    for (const auto& s : server.sent()) {
        if (!s.payload.contains("toolCall")) continue;
        Json j;
        if (zuvo::json_parse(s.payload.toStdString(), j)) call_sent.emplace(j["toolCall"]["functionCalls"][0]["id"], s.at);
    }
    std::vector<double> tool_ms;
    for (const auto& f : server.frames(0)) {
        if (!f.payload.contains("\"toolResponse\"")) continue;
        Json j;
        if (!zuvo::json_parse(f.payload.toStdString(), j)) continue;
        const auto it = call_sent.find(j["toolResponse"]["functionResponses"][0]["id"].get<std::string>());
        if (it != call_sent.end()) tool_ms.push_back((f.at - it->second) * 1000.0);
    }

    worker->stop();
    wait_for([&] { return worker->thread_finished(); }, 20);
    delete worker;
    ovix::set_live_parts({});
    ovix::set_live_tool_dispatch({});
    ovix::set_conv_memory(nullptr);

    std::printf("live_latency: worker against fake_live (TLS, loopback), fake audio backend\n");
    report("mic", mic_ms);
    report("speaker", spk_ms);
    report("tool", tool_ms);
    return 0;
}
