#include "peer.h"

#include <QByteArray>
#include <cmath>

namespace soak_bench {

using zuvo::Json;

namespace {

// `ms` of a quiet 440 Hz tone, 24 kHz 16-bit little-endian mono, in base64.
std::string tone_b64(int ms) {
    const int n = 24 * ms;
    QByteArray pcm(n * 2, '\0');
    for (int i = 0; i < n; ++i) {
        const auto v = qint16(std::lround(800.0 * std::sin(2.0 * M_PI * 440.0 * i / 24000.0)));
        pcm[2 * i] = char(v & 0xff);
        pcm[2 * i + 1] = char((v >> 8) & 0xff);
    }
    return pcm.toBase64().toStdString();
}

const char* const USER_WORDS[] = {"aaj ", "ka ", "time ", "kya ", "hai ", "yaar ", "batao ", "please "};
const char* const OVIX_WORDS[] = {"Abhi ", "time ", "ho ", "raha ", "hai ", "shaam ", "ke ", "saat ",
                                  "baj ", "kar ", "das ", "minute, ", "aur ", "kuch ", "chahiye? "};

}  // namespace

BusyPeer::BusyPeer(zuvo::test::FakeLiveServer& server, unsigned seed) : server_(server), rng_(seed) {
    chunk_b64_[0] = tone_b64(20);
    chunk_b64_[1] = tone_b64(30);
    chunk_b64_[2] = tone_b64(40);
    for (QTimer* t : {&audio_, &fragment_, &turn_, &tool_, &go_away_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&audio_, &QTimer::timeout, this, &BusyPeer::on_audio);
    connect(&fragment_, &QTimer::timeout, this, &BusyPeer::on_fragment);
    connect(&turn_, &QTimer::timeout, this, &BusyPeer::on_turn_end);
    connect(&tool_, &QTimer::timeout, this, &BusyPeer::on_tool_call);
    connect(&go_away_, &QTimer::timeout, this, &BusyPeer::on_go_away);
}

BusyPeer::~BusyPeer() { server_.set_frame_observer({}); }

void BusyPeer::start() {
    server_.keep_records(false);
    server_.set_frame_observer([this](const zuvo::test::LiveClientFrame& f) {
        if (f.opcode != 1 && f.opcode != 2) return;
        bool first = false;
        {
            std::lock_guard<std::mutex> l(seen_m_);
            first = seen_.insert(f.conn).second;
        }
        if (first) {  // the setup: the server acknowledges it, the session is open
            conn_ = f.conn;
            ++sessions_;
            return;
        }
        if (!f.payload.contains("\"toolResponse\"")) return;
        Json j;
        if (!zuvo::json_parse(f.payload.toStdString(), j)) return;
        answered_ += int(j["toolResponse"].value("functionResponses", Json::array()).size());
    });
    arm(audio_, 20, 40);
    arm(fragment_, 150, 400);
    arm(turn_, 2000, 5000);
    arm(tool_, 3000, 6000);
    go_away_.start(90000);
}

PeerCounts BusyPeer::counts() const {
    PeerCounts c = sent_;
    c.sessions = sessions_;
    c.answered = answered_;
    return c;
}

int BusyPeer::rand_ms(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

void BusyPeer::arm(QTimer& t, int lo, int hi) { t.start(rand_ms(lo, hi)); }

void BusyPeer::send(const Json& msg) {
    const int c = conn_;
    if (c >= 0) server_.send(c, msg);
}

void BusyPeer::on_audio() {
    const int ms = rand_ms(20, 40);
    const std::string& data = chunk_b64_[ms < 27 ? 0 : ms < 35 ? 1 : 2];
    Json part{{"inlineData", {{"mimeType", "audio/pcm;rate=24000"}, {"data", data}}}};
    send(Json{{"serverContent", {{"modelTurn", {{"parts", Json::array({part})}}}}}});
    ++sent_.audio;
    audio_.start(ms);
}

void BusyPeer::on_fragment() {
    // Two fragments of what the user said open each turn, the answer's transcript follows.
    if (turn_fragments_ < 2) {
        const char* w = USER_WORDS[rand_ms(0, int(std::size(USER_WORDS)) - 1)];
        send(Json{{"serverContent", {{"inputTranscription", {{"text", w}}}}}});
    } else {
        const char* w = OVIX_WORDS[rand_ms(0, int(std::size(OVIX_WORDS)) - 1)];
        send(Json{{"serverContent", {{"outputTranscription", {{"text", w}}}}}});
    }
    ++turn_fragments_;
    ++sent_.fragments;
    arm(fragment_, 150, 400);
}

void BusyPeer::on_turn_end() {
    send(Json{{"serverContent", {{"generationComplete", true}}}});
    ++turn_no_;
    const std::string handle = "soak-h-" + std::to_string(turn_no_);
    QTimer::singleShot(rand_ms(100, 300), this, [this, handle] {
        send(Json{{"serverContent", {{"turnComplete", true}}}});
        send(Json{{"sessionResumptionUpdate", {{"resumable", true}, {"newHandle", handle}}}});
        turn_fragments_ = 0;
    });
    ++sent_.turns;
    arm(turn_, 2000, 5000);
}

void BusyPeer::on_tool_call() {
    Json call{{"id", "soak-" + std::to_string(++call_no_)}, {"name", "get_datetime"}, {"args", Json::object()}};
    send(Json{{"toolCall", {{"functionCalls", Json::array({call})}}}});
    ++sent_.calls;
    arm(tool_, 3000, 6000);
}

void BusyPeer::on_go_away() {
    const int c = conn_;
    send(Json{{"goAway", {{"timeLeft", "10s"}}}});
    ++sent_.go_aways;
    // The client reconnects by itself well before; a session still open then is closed.
    QTimer::singleShot(10000, this, [this, c] {
        if (conn_ == c) server_.close(c, 1000, QStringLiteral("session over"));
    });
    go_away_.start(90000);
}

}  // namespace soak_bench
