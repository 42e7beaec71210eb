// live_latency: a live worker of the program (its modules loaded from the real modules folder,
// the session wired to the real tool router with its memory hooks) against the fake live server
// on loopback, with the fake audio backend running at real-time pace. Prints p50 / p99 / max of
//   mic      a microphone frame handed over to the session -> that frame on the wire, for
//            utterances of 1-3 s of 20 ms frames with pauses between them; the first frame of
//            each utterance apart (it waits by design for the second loud frame); then the
//            frames of the worst utterance, how late each left and the gaps between them
//   speaker  an audio chunk written by the server -> its samples in the playback queue (the
//            program's receive path has handed them over), for answers of 1-3 s streamed at the
//            pace they play, each ended by a turn with its transcript (recorded in the
//            memories); the first chunk of each answer apart; the later chunks split, as the
//            wire watch below sees them, into the session thread's wake-up (on the wire -> taken
//            off its socket) and its own part (taken off -> samples in the queue); and, apart from
//            the latency, the audio waiting in the playback queue at each hand-over (min / median
//            / max)
//   tool     a toolCall on the wire (in the client's receive queue) -> the toolResponse on the
//            wire (in the server's), for get_datetime routed through the real router with its
//            memory note, one call every 100 ms. A watch thread of the bench polls both sockets
//            while a call is out (bounded), real-time on a core the rest of the bench keeps off,
//            so no wake-up of the measuring side is in the figure; what it misses is taken from
//            the server's side (the return of its write, its thread's read) and counted. Split
//            into the client's wake-up (on the wire -> taken off its socket) and its own part
//            (taken off the socket -> answer on the wire), where the watch saw both. Last, the
//            same calls as the fake server's thread timed them (its write -> its read, its
//            wake-ups included)
// Under each figure, its floor: a bare websocket client on a thread of its own, over the same TLS
// loopback to the same fake server, that only hands over (a frame another thread gives it goes
// out, a chunk is taken off the socket, a toolCall is answered at once), measured the same way.
// What lies above the floor is the program's own. For the speaker and tool phases, what the
// scheduler did with the session thread and with the floor's thread is printed per event (from
// /proc: wake-ups, preemptions, page faults, CPU time, run-queue wait per switch-in). The
// floor's client thread asks for the same short time slice as the session thread; both slices
// are printed. The machine's load (1-minute average) is printed at the start and the end.
// usage: live_latency [--utterances N] [--answers N] [--tools N]
#include <QAbstractSocket>
#include <QApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <poll.h>
#include <unistd.h>

#include "live/gemini_worker.h"
#include "live/live_receive.h"
#include "live/live_run.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo/thread_timing.h"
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

double pct(const std::vector<double>& sorted, double p) {
    return sorted[std::min(sorted.size() - 1, size_t(std::max(1.0, std::ceil(p * double(sorted.size())))) - 1)];
}

void report(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-26s no events\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-26s events %5zu   p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", name, ms.size(), pct(ms, 0.50),
                pct(ms, 0.99), ms.back());
}

QString load_average() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The core the wire watch spins on; every other thread of the bench keeps off it (-1: none).
int watch_core = -1;

// Keeps this thread, and every thread it starts from now on, off the last core it may use,
// which is left to the wire watch.
void set_watch_core() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 4) return;
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) last = c;
    CPU_CLR(last, &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0) watch_core = last;
}

// Watches the two ends of one call from a thread of its own, spinning while the call is out
// (at most `bound` seconds), so that no thread's wake-up on the measuring side is in the figure:
//   arrived   the toolCall's bytes are in the client's receive queue (it is on the wire)
//   read      the client has taken them off its socket
//   answered  the toolResponse's bytes are in the server's receive queue
// A time the watch did not see stays 0.
struct WireTimes {
    double arrived = 0, read = 0, answered = 0;
};

class WireWatch {
public:
    WireWatch() : thread_([this] { run(); }) {}
    bool realtime() const { return realtime_.load(); }
    ~WireWatch() {
        {
            std::lock_guard<std::mutex> l(m_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // Starts watching; returns once the watch is spinning. With `until_read` the watch ends
    // once the client has taken the bytes off its socket (a message that needs no answer).
    void arm(int client_fd, int server_fd, double bound, bool until_read = false) {
        {
            std::lock_guard<std::mutex> l(m_);
            client_fd_ = client_fd;
            server_fd_ = server_fd;
            bound_ = bound;
            until_read_ = until_read;
            spinning_ = false;
            done_ = false;
            armed_ = true;
        }
        cv_.notify_all();
        while (!spinning_.load()) std::this_thread::yield();
    }
    // Waits for the watch to end and gives what it saw.
    WireTimes take() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return done_; });
        return times_;
    }

private:
    // Readable or not, for both sockets in one call; poll takes no socket lock, so the watch never
    // waits on a socket the client or the server is using.
    static void readable(int cfd, int sfd, bool* client, bool* server) {
        pollfd fds[2] = {{cfd, POLLIN, 0}, {sfd, POLLIN, 0}};
        *client = *server = false;
        if (::poll(fds, 2, 0) < 0) return;
        *client = fds[0].revents & POLLIN;
        *server = fds[1].revents & POLLIN;
    }
    void run() {
        // On the core the rest of the bench keeps off, as a real-time thread that the builds
        // beside it do not preempt; it spins only while a call is out, never longer than the bound.
        if (watch_core >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(watch_core, &one);
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        }
        sched_param fifo{};
        fifo.sched_priority = 1;
        realtime_ = watch_core >= 0 && pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0;
        std::unique_lock<std::mutex> l(m_);
        while (true) {
            cv_.wait(l, [this] { return armed_ || quit_; });
            if (quit_) return;
            armed_ = false;
            const int cfd = client_fd_, sfd = server_fd_;
            const bool until_read = until_read_;
            const double end = now() + bound_;
            l.unlock();
            WireTimes t;
            spinning_ = true;
            while (now() < end) {
                bool client, server;
                readable(cfd, sfd, &client, &server);
                const double at = now();
                if (t.arrived == 0) {
                    if (client) t.arrived = at;
                } else if (t.read == 0) {
                    if (!client) t.read = at;
                }
                if (until_read && t.read != 0) break;
                if (server && !until_read) {
                    t.answered = at;
                    break;
                }
            }
            l.lock();
            times_ = t;
            done_ = true;
            cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    bool armed_ = false, done_ = false, quit_ = false, until_read_ = false;
    std::atomic<bool> spinning_{false};
    std::atomic<bool> realtime_{false};
    int client_fd_ = -1, server_fd_ = -1;
    double bound_ = 0;
    WireTimes times_;
    std::thread thread_;
};

// The calls of one connection, in ms: from the toolCall on the wire (as the watch saw it, else
// when the server's write of it returned) to the toolResponse on the wire (as the watch saw it,
// else when the server's thread read it).
struct ToolFigures {
    std::map<std::string, WireTimes> calls;  // by call id
    std::vector<double> wire, wake, own;
    int calls_unseen = 0, answers_unseen = 0, reads_unseen = 0;
    void finish(const zuvo::test::FakeLiveServer& server, int conn) {
        std::map<std::string, double> written, read_by_server;
        for (const auto& s : server.sent()) {
            if (s.conn != conn || !s.payload.contains("\"toolCall\"")) continue;
            Json j;
            if (zuvo::json_parse(s.payload.toStdString(), j)) written.emplace(j["toolCall"]["functionCalls"][0]["id"], s.written);
        }
        for (const auto& f : server.frames(conn)) {
            if (!f.payload.contains("\"toolResponse\"")) continue;
            Json j;
            if (zuvo::json_parse(f.payload.toStdString(), j))
                read_by_server.emplace(j["toolResponse"]["functionResponses"][0]["id"].get<std::string>(), f.at);
        }
        for (const auto& [id, t] : calls) {
            const auto w = written.find(id);
            if (w == written.end()) continue;
            double answered = t.answered;
            if (answered == 0) {
                const auto r = read_by_server.find(id);
                if (r == read_by_server.end()) continue;
                answered = r->second;
                ++answers_unseen;
            }
            const double on_wire = t.arrived ? t.arrived : w->second;
            calls_unseen += t.arrived == 0;
            wire.push_back((answered - on_wire) * 1000.0);
            if (t.arrived == 0 || t.read == 0 || t.answered == 0) {
                ++reads_unseen;
                continue;
            }
            wake.push_back((t.read - t.arrived) * 1000.0);
            own.push_back((t.answered - t.read) * 1000.0);
        }
    }
};

// A chunk's hand-over split where the watch saw both ends: the client's wake-up (on the wire ->
// taken off its socket) and its own part (taken off the socket -> samples handed over).
struct ChunkSplit {
    std::vector<double> wake, own;
    int unseen = 0;
    void add(const WireTimes& t, double handed) {
        if (t.arrived == 0 || t.read == 0 || handed < t.read) {
            ++unseen;
            return;
        }
        wake.push_back((t.read - t.arrived) * 1000.0);
        own.push_back((handed - t.read) * 1000.0);
    }
};

// What the scheduler did with one thread over a phase, from /proc: its wake-ups (switches it
// asked for by sleeping), the times it was preempted, its wait on a run queue per switch-in and
// its page faults.
struct ThreadStats {
    long long run_ns = 0, wait_ns = 0, slices = 0, voluntary = 0, preempted = 0, faults = 0;
    static ThreadStats of(int tid) {
        ThreadStats t;
        if (tid <= 0) return t;
        const QString dir = QStringLiteral("/proc/self/task/%1/").arg(tid);
        QFile f(dir + QStringLiteral("schedstat"));
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> v = f.readAll().simplified().split(' ');
            if (v.size() >= 3) t.run_ns = v[0].toLongLong(), t.wait_ns = v[1].toLongLong(), t.slices = v[2].toLongLong();
        }
        QFile st(dir + QStringLiteral("stat"));
        if (st.open(QIODevice::ReadOnly)) {
            const QByteArray all = st.readAll();
            const QList<QByteArray> v = all.mid(all.lastIndexOf(')') + 2).split(' ');
            if (v.size() > 7) t.faults = v[7].toLongLong();
        }
        QFile status(dir + QStringLiteral("status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:")) t.voluntary = line.mid(24).trimmed().toLongLong();
                if (line.startsWith("nonvoluntary_ctxt_switches:")) t.preempted = line.mid(27).trimmed().toLongLong();
            }
        return t;
    }
    ThreadStats since(const ThreadStats& a) const {
        return {run_ns - a.run_ns, wait_ns - a.wait_ns, slices - a.slices, voluntary - a.voluntary, preempted - a.preempted,
                faults - a.faults};
    }
    void print(const char* name, int events) const {
        if (events <= 0 || slices <= 0) return;
        std::printf("  %-24s per event: %.2f wake-ups, %.3f preempted, %.2f page faults, %.1f us on the CPU; %.1f us on a run queue per switch-in\n",
                    name, double(voluntary) / events, double(preempted) / events, double(faults) / events,
                    double(run_ns) / 1000.0 / events, double(wait_ns) / 1000.0 / double(slices));
    }
};
std::atomic<int> program_tid{0};

// The descriptor of the TCP socket under a websocket.
int descriptor_of(QWebSocket* ws) {
    auto* tcp = ws ? ws->findChild<QAbstractSocket*>() : nullptr;
    return tcp ? int(tcp->socketDescriptor()) : -1;
}

// The first sample of a chunk the bench sent names it (chunk k carries k + 1).
int chunk_of_b64(std::string_view data) {
    const QByteArray pcm = QByteArray::fromBase64(QByteArray(data.data(), int(std::min<size_t>(4, data.size()))));
    if (pcm.size() < 2) return -1;
    return int(int16_t(uint16_t(quint8(pcm[0])) | uint16_t(quint8(pcm[1])) << 8)) - 1;
}
int chunk_of(const Json& sc) {
    if (!sc.contains("modelTurn")) return -1;
    const Json& parts = sc["modelTurn"]["parts"];
    if (!parts.is_array() || parts.empty() || !parts[0].contains("inlineData")) return -1;
    return chunk_of_b64(parts[0]["inlineData"]["data"].get<std::string>());
}

// The program's receive path, timed: when it returns, a chunk's samples are in the playback
// queue, and the queue's length then is what waits to play before them.
struct HandOver {
    double at = 0;
    size_t queued = 0;  // blocks in the playback queue, this one included
};
std::mutex handover_mutex;
std::map<int, HandOver> handovers;
std::atomic<int> program_fd{-1};  // the session's socket, for the wire watch

class TimedReceiver : public ovix::LiveReceiver {
public:
    explicit TimedReceiver(std::unique_ptr<ovix::LiveReceiver> inner) : inner_(std::move(inner)) {}
    void on_server_content(ovix::LiveRun& run, const Json& sc) override {
        inner_->on_server_content(run, sc);
        const double t = now();
        note(run, t, chunk_of(sc));
    }
    bool on_audio_parts(ovix::LiveRun& run, const std::vector<ovix::InlinePart>& parts) override {
        if (!inner_->on_audio_parts(run, parts)) return false;
        const double t = now();
        note(run, t, parts.empty() ? -1 : chunk_of_b64(parts[0].data));
        return true;
    }

private:
    void note(ovix::LiveRun& run, double t, int k) {
        if (program_fd.load() < 0) program_fd = descriptor_of(run.socket().get());
        if (!program_tid.load()) program_tid = int(gettid());
        const size_t queued = run.aq->size();
        if (k < 0) return;
        std::lock_guard<std::mutex> l(handover_mutex);
        handovers.emplace(k, HandOver{t, queued});
    }
    std::unique_ptr<ovix::LiveReceiver> inner_;
};

// The first sample of an audio frame the bench made names it (frame k: 1000 + k); -1 otherwise.
int frame_of(const QByteArray& payload) {
    if (!payload.contains("\"realtimeInput\"") || !payload.contains("\"audio\"")) return -1;
    Json j;
    if (!zuvo::json_parse(payload.toStdString(), j)) return -1;
    const auto pcm = samples_of(QByteArray::fromBase64(
        QByteArray::fromStdString(j["realtimeInput"]["audio"]["data"].get<std::string>())));
    return pcm.empty() || pcm[0] < 1000 ? -1 : int(pcm[0]) - 1000;
}

// The floor's client: lives on its own thread, does nothing but the hand-overs.
class BareClient : public QObject {
public:
    std::mutex m;
    std::map<int, double> chunk_at;  // chunk -> time taken off the socket
    std::atomic<bool> ready{false};
    std::atomic<int> answered{0};
    std::atomic<int> fd{-1};
    std::atomic<int> tid{0};

    void open(const QString& host) {
        ws_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(conf.caCertificates() +
                               QSslCertificate::fromPath(QString::fromStdString(zuvo::test::test_ca().ca_cert)));
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ws_->setSslConfiguration(conf);
        connect(ws_, &QWebSocket::connected, this, [this] {
            if (auto* tcp = ws_->findChild<QAbstractSocket*>()) tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            fd = descriptor_of(ws_);
            send("{\"setup\": {}}");
        });
        connect(ws_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& b) { on_message(b); });
        ws_->open(QUrl(QStringLiteral("wss://") + host + QStringLiteral("/floor")));
    }
    void send(const QByteArray& data) {
        ws_->sendBinaryMessage(data);
        ws_->flush();
    }
    void close() { ws_->abort(); }

private:
    void on_message(const QByteArray& b) {
        const double t = now();
        if (!tid.load()) tid = int(gettid());
        if (b.contains("setupComplete")) {
            ready = true;
            return;
        }
        if (b.contains("\"toolCall\"")) {
            Json j;
            if (!zuvo::json_parse(b.toStdString(), j)) return;
            Json fr = {{"id", j["toolCall"]["functionCalls"][0]["id"]}, {"name", "get_datetime"},
                       {"response", {{"result", "floor"}}}};
            send(QByteArray::fromStdString(zuvo::json_dumps(Json{{"toolResponse", {{"functionResponses", Json::array({fr})}}}})));
            ++answered;
            return;
        }
        Json j;
        if (!zuvo::json_parse(b.toStdString(), j) || !j.contains("serverContent")) return;
        const int k = chunk_of(j["serverContent"]);
        std::lock_guard<std::mutex> l(m);
        if (k >= 0) chunk_at.emplace(k, t);
    }
    QWebSocket* ws_ = nullptr;
};

struct Floors {
    std::vector<double> mic, chunk, tool;
    ChunkSplit chunk_split;
    ThreadStats chunk_thread, tool_thread;
    ToolFigures watched;
    unsigned long long slice_ns = 0;  // the client thread's time slice
};

// The same three hand-overs without the program, at the same pace, over the same server.
Floors measure_floors(zuvo::test::FakeLiveServer& server, int frames, int chunks, int calls) {
    Floors out;
    const int conn = server.connection_count();
    QThread thread;
    thread.setObjectName(QStringLiteral("floor-client"));
    thread.start();
    auto* client = new BareClient;
    client->moveToThread(&thread);
    const QString host = server.host();
    QMetaObject::invokeMethod(client, [client, host, &out] {
        zuvo::platform::prefer_prompt_wakeups();  // as the session thread does: a woken client goes first
        out.slice_ns = zuvo::platform::own_time_slice_ns();
        client->open(host);
    }, Qt::BlockingQueuedConnection);
    if (!wait_for([&] { return client->ready.load(); }, 20)) {
        std::fprintf(stderr, "live_latency: the floor client did not connect\n");
    } else {
        // A frame handed over from another thread every 20 ms, as the microphone does.
        std::map<int, double> handed;
        std::thread mic([&] {
            const double t0 = now();
            for (int k = 0; k < frames; ++k) {
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(t0 + k * 0.020))));
                QByteArray pcm;
                for (int i = 0; i < 320; ++i) {
                    const int v = (i % 2 ? -1 : 1) * (1000 + k);
                    pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
                }
                Json audio = {{"mimeType", "audio/pcm;rate=16000"}, {"data", pcm.toBase64().toStdString()}};
                const QByteArray msg = QByteArray::fromStdString(zuvo::json_dumps(Json{{"realtimeInput", {{"audio", audio}}}}));
                const double t = now();
                QMetaObject::invokeMethod(client, [client, msg] { client->send(msg); });
                std::lock_guard<std::mutex> l(client->m);
                handed.emplace(k, t);
            }
        });
        mic.join();
        wait_until(now() + 0.2);
        for (const auto& f : server.frames(conn)) {
            const int k = frame_of(f.payload);
            std::lock_guard<std::mutex> l(client->m);
            if (k >= 0 && handed.count(k)) out.mic.push_back((f.at - handed[k]) * 1000.0);
        }
        // Chunks of 40 ms of audio, 40 ms apart.
        std::map<int, WireTimes> chunk_watched;
        {
            WireWatch watch;
            const int sfd = int(server.socket_descriptor(conn));
            const ThreadStats before = ThreadStats::of(client->tid.load());
            const double t0 = now();
            for (int c = 0; c < chunks; ++c) {
                wait_until(t0 + c * 0.040);
                QByteArray pcm;
                for (int i = 0; i < 960; ++i) pcm.append(char((c + 1) & 0xff)).append(char(((c + 1) >> 8) & 0xff));
                Json part = {{"inlineData", {{"mimeType", "audio/pcm;rate=24000"}, {"data", pcm.toBase64().toStdString()}}}};
                watch.arm(client->fd.load(), sfd, 0.030, true);
                server.send(conn, Json{{"serverContent", {{"modelTurn", {{"parts", Json::array({part})}}}}}});
                chunk_watched[c] = watch.take();
            }
            out.chunk_thread = ThreadStats::of(client->tid.load()).since(before);
        }
        wait_until(now() + 0.2);
        std::map<int, double> sent_at;
        for (const auto& s : server.sent()) {
            if (s.conn != conn || !s.payload.contains("inlineData")) continue;
            Json j;
            if (zuvo::json_parse(s.payload.toStdString(), j)) sent_at.emplace(chunk_of(j["serverContent"]), s.at);
        }
        {
            std::lock_guard<std::mutex> l(client->m);
            for (const auto& [k, t] : client->chunk_at) {
                if (sent_at.count(k)) out.chunk.push_back((t - sent_at[k]) * 1000.0);
                if (chunk_watched.count(k)) out.chunk_split.add(chunk_watched[k], t);
            }
        }
        // Tool calls 100 ms apart, each answered at once.
        WireWatch watch;
        const int sfd = int(server.socket_descriptor(conn));
        const ThreadStats before = ThreadStats::of(client->tid.load());
        for (int k = 0; k < calls; ++k) {
            Json fc = {{"id", "floor-" + std::to_string(k)}, {"name", "get_datetime"}, {"args", Json::object()}};
            watch.arm(client->fd.load(), sfd, 0.050);
            server.send(conn, Json{{"toolCall", {{"functionCalls", Json::array({fc})}}}});
            wait_for([&] { return client->answered.load() > k; }, 10);
            out.watched.calls["floor-" + std::to_string(k)] = watch.take();
            wait_until(now() + 0.100);
        }
        out.tool_thread = ThreadStats::of(client->tid.load()).since(before);
        wait_until(now() + 0.1);
        out.watched.finish(server, conn);
        std::map<std::string, double> call_at;
        for (const auto& s : server.sent()) {
            if (s.conn != conn || !s.payload.contains("toolCall")) continue;
            Json j;
            if (zuvo::json_parse(s.payload.toStdString(), j)) call_at.emplace(j["toolCall"]["functionCalls"][0]["id"], s.at);
        }
        for (const auto& f : server.frames(conn)) {
            if (!f.payload.contains("\"toolResponse\"")) continue;
            Json j;
            if (!zuvo::json_parse(f.payload.toStdString(), j)) continue;
            const auto it = call_at.find(j["toolResponse"]["functionResponses"][0]["id"].get<std::string>());
            if (it != call_at.end()) out.tool.push_back((f.at - it->second) * 1000.0);
        }
    }
    QMetaObject::invokeMethod(client, [client] { client->close(); delete client; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return out;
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
    set_watch_core();  // before any thread starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString load_before = load_average();
    int utterances = 24, answers = 22, tools = 300;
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
    // The life memory's file goes into the temporary home, not beside the modules.
    if (qEnvironmentVariableIsEmpty("ZUVO_TREVIX_ROOT")) qputenv("ZUVO_TREVIX_ROOT", home.file("program").toUtf8());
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
    {
        ovix::LiveParts parts = ovix::live_parts();
        parts.make_receiver = [](ovix::LiveRun& run) -> std::unique_ptr<ovix::LiveReceiver> {
            // Made on the session thread when its run starts, so the scheduler's figures of every
            // phase count from the phase's start, the first message or not.
            program_tid = int(gettid());
            return std::make_unique<TimedReceiver>(ovix::make_receive_path(run));
        };
        ovix::set_live_parts(std::move(parts));
    }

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
    // The fake microphone's pace drifts behind the clock on a busy machine: the last loud frame
    // is waited for, then a second for the frames on their way.
    wait_for([&] {
        std::lock_guard<std::mutex> l(mx);
        return handed.count(loud - 1) > 0;
    }, audio_seconds + 30.0);
    wait_until(std::max(now(), started + audio_seconds) + 1.0);
    std::vector<double> mic_first, mic_rest;
    std::map<int, std::pair<double, double>> wire;  // loud frame -> (late ms, time on the wire)
    {
        std::lock_guard<std::mutex> l(mx);
        for (const auto& f : server.frames(0)) {
            const int k = frame_of(f.payload);
            if (k < 0) continue;
            const auto it = handed.find(k);
            if (it == handed.end()) continue;
            const double late = (f.at - it->second) * 1000.0;
            (first_loud.count(k) ? mic_first : mic_rest).push_back(late);
            wire.emplace(k, std::make_pair(late, f.at));
        }
    }
    // The utterance whose later frames left latest, frame by frame.
    int worst_from = -1, worst_to = -1;
    double worst = -1;
    for (auto it = first_loud.begin(); it != first_loud.end(); ++it) {
        const int from = *it, to = std::next(it) == first_loud.end() ? loud : *std::next(it);
        for (int k = from + 1; k < to; ++k)
            if (wire.count(k) && wire[k].first > worst) {
                worst = wire[k].first;
                worst_from = from;
                worst_to = to;
            }
    }
    worker->set_mic(false);

    // ---- server audio -> speaker: answers of 1-3 s in 40 ms chunks at the pace they play
    constexpr int CHUNK = 960;  // 40 ms at 24 kHz
    const size_t writes_before = fake->write_count();
    std::set<int> first_chunk;
    int chunk = 0;
    if (program_fd.load() < 0) program_fd = descriptor_of(worker->get_ws().get());
    std::map<int, WireTimes> chunk_watched;  // chunk -> what the watch saw
    auto chunk_watch = std::make_unique<WireWatch>();
    const int chunk_sfd = int(server.socket_descriptor(0));
    const ThreadStats spk_before = ThreadStats::of(program_tid.load());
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
            chunk_watch->arm(program_fd.load(), chunk_sfd, 0.030, true);
            server.send(0, Json{{"serverContent", sc}});
            chunk_watched[chunk] = chunk_watch->take();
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
        const int k = chunk_of(j["serverContent"]);
        if (k >= 0) chunk_sent.emplace(k, s.at);
    }
    chunk_watch.reset();
    const ThreadStats spk_thread = ThreadStats::of(program_tid.load()).since(spk_before);
    std::vector<double> spk_first, spk_rest, spk_depth;
    ChunkSplit spk_split;
    {
        std::lock_guard<std::mutex> l(handover_mutex);
        for (const auto& [k, h] : handovers) {
            const auto it = chunk_sent.find(k);
            if (it == chunk_sent.end()) continue;
            (first_chunk.count(k) ? spk_first : spk_rest).push_back((h.at - it->second) * 1000.0);
            spk_depth.push_back(double(h.queued) * 1000.0 * CHUNK / ovix::SPK_RATE);
            if (!first_chunk.count(k)) spk_split.add(chunk_watched[k], h.at);
        }
    }
    int played = 0;  // chunks that reached the speaker
    {
        std::set<int> seen;
        const auto writes = fake->writes();
        for (size_t i = writes_before; i < writes.size(); ++i)
            if (!writes[i].samples.empty()) seen.insert(int(std::lround(writes[i].samples[0] * 32768.0f)) - 1);
        for (int k = 0; k < chunk; ++k) played += int(seen.count(k));
    }

    // ---- toolCall -> toolResponse through the real router
    std::atomic<int> answered{0};
    server.set_frame_observer([&](const zuvo::test::LiveClientFrame& f) {
        if (f.payload.contains("\"toolResponse\"")) ++answered;
    });
    ToolFigures watched;
    ThreadStats tool_before;
    {
        WireWatch watch;
        const int sfd = int(server.socket_descriptor(0));
        tool_before = ThreadStats::of(program_tid.load());
        for (int k = 0; k < tools; ++k) {
            Json fc = {{"id", "call-" + std::to_string(k)}, {"name", "get_datetime"}, {"args", Json::object()}};
            watch.arm(program_fd.load(), sfd, 0.050);
            server.send(0, Json{{"toolCall", {{"functionCalls", Json::array({fc})}}}});
            wait_for([&] { return answered.load() > k; }, 10);
            watched.calls["call-" + std::to_string(k)] = watch.take();
            if (k == 0 && !watch.realtime()) std::fprintf(stderr, "live_latency: the wire watch runs without real-time priority\n");
            wait_until(now() + 0.100);
        }
    }
    const ThreadStats tool_thread = ThreadStats::of(program_tid.load()).since(tool_before);
    const unsigned long long session_slice_ns = zuvo::platform::time_slice_ns_of(program_tid.load());
    server.set_frame_observer({});
    watched.finish(server, 0);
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
    const Floors floor = measure_floors(server, 750, 375, std::min(tools, 150));

    std::printf("live_latency: worker against fake_live (TLS, loopback), fake audio at real-time pace, real router\n");
    std::printf("  load average (1/5/15 min): %s at the start, %s at the end\n", qPrintable(load_before),
                qPrintable(load_average()));
    std::printf("  %d utterances (%d loud frames), %d answers (%d chunks, %d played), %d tool calls; tools from %s\n",
                utterances, loud, answers, chunk, played, tools,
                m.TOOL_MAP().contains(QStringLiteral("get_datetime")) ? "the base tool component" : "its substitute");
    std::printf("  time slice of the session thread %.2f ms, of the floor's thread %.2f ms, of this bench's main thread %.2f ms\n",
                double(session_slice_ns) / 1e6, double(floor.slice_ns) / 1e6,
                double(zuvo::platform::own_time_slice_ns()) / 1e6);
    report("mic first of utterance", mic_first);
    report("mic later frames", mic_rest);
    report("  floor", floor.mic);
    if (worst_from >= 0) {
        std::printf("  worst utterance: loud frames %d-%d; ms each left after its hand-over, then ms since the one before:\n   ",
                    worst_from, worst_to - 1);
        for (int k = worst_from; k < worst_to; ++k) std::printf(" %.1f", wire.count(k) ? wire[k].first : -1.0);
        std::printf("\n   ");
        for (int k = worst_from + 1; k < worst_to; ++k)
            std::printf(" %.1f", wire.count(k) && wire.count(k - 1) ? (wire[k].second - wire[k - 1].second) * 1000.0 : -1.0);
        std::printf("\n");
    }
    report("speaker first of answer", spk_first);
    report("speaker later chunks", spk_rest);
    report("  floor", floor.chunk);
    report("  on the wire -> read", spk_split.wake);
    report("    floor", floor.chunk_split.wake);
    report("  read -> in the queue", spk_split.own);
    report("    floor (read -> taken)", floor.chunk_split.own);
    std::printf("  the watch missed %d chunks; floor %d\n", spk_split.unseen, floor.chunk_split.unseen);
    spk_thread.print("the session thread", chunk);
    floor.chunk_thread.print("the floor's thread", int(floor.chunk.size()));
    if (!spk_depth.empty()) {
        std::sort(spk_depth.begin(), spk_depth.end());
        std::printf("%-26s events %5zu   min %6.0f ms   median %6.0f ms   max %6.0f ms (audio waiting to play)\n",
                    "speaker queue depth", spk_depth.size(), spk_depth.front(), pct(spk_depth, 0.5), spk_depth.back());
    }
    report("tool (get_datetime)", watched.wire);
    report("  floor", floor.watched.wire);
    report("  on the wire -> read", watched.wake);
    report("    floor", floor.watched.wake);
    report("  read -> answer on wire", watched.own);
    report("    floor", floor.watched.own);
    std::printf("  the watch missed %d calls, %d answers, %d reads; floor %d, %d, %d\n", watched.calls_unseen,
                watched.answers_unseen, watched.reads_unseen, floor.watched.calls_unseen, floor.watched.answers_unseen,
                floor.watched.reads_unseen);
    tool_thread.print("the session thread", tools);
    floor.tool_thread.print("the floor's thread", std::min(tools, 150));
    report("tool, server thread's view", tool_ms);
    report("  floor", floor.tool);
    if (!sample_result.isEmpty()) std::printf("  a tool response: %s\n", qPrintable(zuvo::cut_chars(sample_result, 120)));
    std::fflush(stdout);
    std::_Exit(0);  // plugin threads are not waited for
}
