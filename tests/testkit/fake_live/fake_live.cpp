#include "zuvo_test/fake_live.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/test_ca.h"

namespace zuvo::test {
namespace {

double now_mono() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QByteArray frame_bytes(int opcode, const QByteArray& payload) {
    QByteArray out;
    out.append(char(0x80 | (opcode & 0x0f)));
    const qint64 n = payload.size();
    if (n < 126) {
        out.append(char(n));
    } else if (n < 65536) {
        out.append(char(126));
        out.append(char((n >> 8) & 0xff));
        out.append(char(n & 0xff));
    } else {
        out.append(char(127));
        for (int i = 7; i >= 0; --i) out.append(char((n >> (8 * i)) & 0xff));
    }
    out.append(payload);
    return out;
}

QByteArray close_payload(int code, const QString& reason) {
    QByteArray p;
    if (code >= 0) {
        p.append(char((code >> 8) & 0xff));
        p.append(char(code & 0xff));
        p.append(reason.toUtf8());
    }
    return p;
}

Json go_away_message(const Json& time_left) {
    Json notice = Json::object();
    if (!time_left.is_null()) notice["timeLeft"] = time_left;
    return Json{{"goAway", notice}};
}

Json cancellation_message(const Json& ids) { return Json{{"toolCallCancellation", {{"ids", ids}}}}; }

}  // namespace

class LiveCore;

// One client connection.
class LiveConn : public QObject {
public:
    LiveConn(LiveCore* core, QTcpSocket* socket, int index, Json entry);
    void send_json(const Json& msg);
    // Several messages in one write, so that the client reads them together.
    void send_together(const Json& msgs);
    void send_raw(const QByteArray& text);
    void server_close(int code, const QString& reason);
    void drop();
    // Sends an answer's messages in the service's order, then calls `then`.
    void answer(const Json& spec, std::function<void()> then = {});
    // Streams one frame of spec.bytes without holding it, then calls `then`.
    void send_huge(const Json& spec, std::function<void()> then = {});
    int index() const { return index_; }
    qintptr descriptor() const { return socket_ ? socket_->socketDescriptor() : -1; }

private:
    void on_ready();
    void on_handshake();
    void on_frame(int opcode, const QByteArray& payload);
    void on_message(int opcode, const QByteArray& payload);
    void after_setup();
    void run_steps(size_t i) { run_steps(entry_.value("steps", Json::array()), i); }
    void run_steps(const Json& steps, size_t i);
    void write_frame(int opcode, const QByteArray& payload);
    void send_timed(std::vector<std::pair<int, Json>> msgs, size_t i, std::function<void()> then);
    void pump_huge();

    LiveCore* core_;
    QTcpSocket* socket_;
    int index_;
    Json entry_;
    QByteArray buf_;
    double read_at_ = 0;  // when the last read came in
    bool upgraded_ = false;
    bool got_setup_ = false;
    bool close_sent_ = false;
    bool close_received_ = false;
    int frag_opcode_ = 0;
    QByteArray frag_;
    // The frame send_huge is streaming.
    qint64 huge_left_ = 0;
    QByteArray huge_fill_, huge_suffix_;
    std::function<void()> huge_then_;
    QMetaObject::Connection huge_pump_[2];
};

class LiveCore : public QTcpServer {
public:
    bool tls = true;
    QSslCertificate cert;
    QSslKey key;
    mutable std::mutex m;
    Json scenario = Json::object();
    std::vector<LiveClientFrame> frames;
    std::vector<LiveServerMessage> sent;
    std::function<void(const LiveClientFrame&)> observer;
    std::vector<LiveConnectionRecord> conns;
    std::map<int, QPointer<LiveConn>> live;
    bool keep = true;  // frames and sent messages are kept for frames() and sent()

    Json entry_for(int index) {
        std::lock_guard<std::mutex> l(m);
        const Json list = scenario.value("connections", Json::array());
        if (!list.is_array() || list.empty()) return Json::object();
        return list[std::min(size_t(index), list.size() - 1)];
    }
    bool binary_frames() {
        std::lock_guard<std::mutex> l(m);
        return !scenario.value("text_frames", false);
    }
    void record_frame(LiveClientFrame f) {
        std::function<void(const LiveClientFrame&)> obs;
        {
            std::lock_guard<std::mutex> l(m);
            if (keep) frames.push_back(f);
            obs = observer;
        }
        if (obs) obs(f);
    }
    template <typename F>
    void update(int index, F fn) {
        std::lock_guard<std::mutex> l(m);
        if (index >= 0 && size_t(index) < conns.size()) fn(conns[size_t(index)]);
    }

protected:
    void incomingConnection(qintptr fd) override {
        int index;
        {
            std::lock_guard<std::mutex> l(m);
            index = int(conns.size());
            LiveConnectionRecord r;
            r.index = index;
            r.accepted_at = now_mono();
            conns.push_back(r);
        }
        QTcpSocket* s;
        if (tls) {
            auto* ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(fd);
            ssl->setLocalCertificate(cert);
            ssl->setPrivateKey(key);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->startServerEncryption();
            s = ssl;
        } else {
            s = new QTcpSocket(this);
            s->setSocketDescriptor(fd);
        }
        // Like a real service, each message leaves at once (no Nagle delay behind an
        // unacknowledged one), so what is measured is the client's own latency.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* c = new LiveConn(this, s, index, entry_for(index));
        std::lock_guard<std::mutex> l(m);
        live[index] = c;
    }
};

LiveConn::LiveConn(LiveCore* core, QTcpSocket* socket, int index, Json entry)
    : QObject(socket), core_(core), socket_(socket), index_(index), entry_(std::move(entry)) {
    connect(socket_, &QTcpSocket::readyRead, this, &LiveConn::on_ready);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        core_->update(index_, [](LiveConnectionRecord& r) { r.closed_at = now_mono(); });
        socket_->deleteLater();
    });
}

void LiveConn::on_ready() {
    buf_.append(socket_->readAll());
    // Frames this read completes arrived by now, however long their decoding takes.
    read_at_ = now_mono();
    if (!upgraded_) {
        if (!buf_.contains("\r\n\r\n")) return;
        on_handshake();
        if (!upgraded_) return;
    }
    // Client frames: always masked.
    while (true) {
        if (buf_.size() < 2) return;
        const auto b0 = quint8(buf_[0]), b1 = quint8(buf_[1]);
        const bool fin = b0 & 0x80;
        const int opcode = b0 & 0x0f;
        const bool masked = b1 & 0x80;
        qint64 len = b1 & 0x7f;
        int pos = 2;
        if (len == 126) {
            if (buf_.size() < 4) return;
            len = (qint64(quint8(buf_[2])) << 8) | quint8(buf_[3]);
            pos = 4;
        } else if (len == 127) {
            if (buf_.size() < 10) return;
            len = 0;
            for (int i = 0; i < 8; ++i) len = (len << 8) | quint8(buf_[2 + i]);
            pos = 10;
        }
        const int mask_len = masked ? 4 : 0;
        if (buf_.size() < pos + mask_len + len) return;
        QByteArray payload = buf_.mid(pos + mask_len, int(len));
        if (masked) {
            char* p = payload.data();
            const char* key = buf_.constData() + pos;
            for (int i = 0; i < payload.size(); ++i) p[i] = char(p[i] ^ key[i % 4]);
        }
        buf_.remove(0, int(pos + mask_len + len));
        if (opcode == 0) {
            frag_.append(payload);
            if (fin) {
                on_frame(frag_opcode_, frag_);
                frag_.clear();
            }
        } else if ((opcode == 1 || opcode == 2) && !fin) {
            frag_opcode_ = opcode;
            frag_ = payload;
        } else {
            on_frame(opcode, payload);
        }
        if (!socket_) return;
    }
}

void LiveConn::on_handshake() {
    const int end = buf_.indexOf("\r\n\r\n");
    const QByteArray head = buf_.left(end);
    buf_.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    QByteArray target, ws_key;
    if (!lines.isEmpty()) {
        const QList<QByteArray> parts = lines[0].trimmed().split(' ');
        if (parts.size() >= 2) target = parts[1];
    }
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-key") ws_key = line.mid(colon + 1).trimmed();
    }
    core_->update(index_, [&](LiveConnectionRecord& r) { r.target = QString::fromUtf8(target); });
    if (entry_.value("stall", false)) return;  // never answers
    if (entry_.contains("refuse")) {
        const int status = entry_["refuse"].get<int>();
        socket_->write("HTTP/1.1 " + QByteArray::number(status) + " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // The client reads the status before the connection goes.
        QPointer<QTcpSocket> s(socket_);
        QTimer::singleShot(500, this, [s] {
            if (s) s->disconnectFromHost();
        });
        return;
    }
    const QByteArray accept =
        QCryptographicHash::hash(ws_key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket_->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    upgraded_ = true;
    core_->update(index_, [](LiveConnectionRecord& r) { r.upgraded_at = now_mono(); });
    if (entry_.contains("on_open")) {
        // Steps that start at once, before any setup.
        const Json steps = entry_["on_open"];
        entry_["steps"] = steps;
        entry_["ack"] = "none";
        run_steps(0);
    }
}

void LiveConn::on_frame(int opcode, const QByteArray& payload) {
    LiveClientFrame f;
    f.conn = index_;
    f.at = read_at_;
    f.opcode = opcode;
    f.payload = payload;
    if (opcode == 8 && payload.size() >= 2) {
        f.close_code = (quint8(payload[0]) << 8) | quint8(payload[1]);
        f.close_reason = QString::fromUtf8(payload.mid(2));
        f.payload = payload.mid(2);
    }
    core_->record_frame(f);
    if (opcode == 9) {
        write_frame(10, payload);
    } else if (opcode == 8) {
        close_received_ = true;
        if (huge_left_ > 0) close_sent_ = true;  // no close frame into the middle of another frame
        if (!close_sent_) {
            close_sent_ = true;
            write_frame(8, payload.left(2));
        }
        socket_->flush();
        socket_->disconnectFromHost();
    } else if (opcode == 1 || opcode == 2) {
        on_message(opcode, payload);
    }
}

void LiveConn::on_message(int, const QByteArray& payload) {
    if (got_setup_) {
        // Replies to the end of the user's audio.
        if (entry_.contains("on_audio_end") && payload.contains("audioStreamEnd")) {
            Json j;
            if (json_parse(payload.toStdString(), j) && j.is_object() && j.contains("realtimeInput") &&
                j["realtimeInput"].is_object() && j["realtimeInput"].value("audioStreamEnd", false))
                run_steps(entry_["on_audio_end"], 0);
        }
        return;
    }
    got_setup_ = true;
    core_->update(index_, [&](LiveConnectionRecord& r) { r.setup = payload; });
    after_setup();
}

void LiveConn::after_setup() {
    const int delay = entry_.value("ack_delay_ms", 0);
    QPointer<LiveConn> self(this);
    QTimer::singleShot(delay, this, [self] {
        if (!self || !self->socket_) return;
        const Json ack = self->entry_.value("ack", Json("setupComplete"));
        if (self->entry_.contains("ack_raw")) {
            self->send_raw(QByteArray::fromStdString(self->entry_["ack_raw"].get<std::string>()));
        } else if (ack.is_object()) {
            self->send_json(ack);
        } else if (ack.is_string() && ack.get<std::string>() != "none") {
            Json msg = Json::object();
            msg[ack.get<std::string>()] = Json::object();
            self->send_json(msg);
        }
        self->run_steps(0);
    });
}

void LiveConn::run_steps(const Json& steps, size_t i) {
    if (!steps.is_array() || i >= steps.size()) return;
    const Json step = steps[i];
    QPointer<LiveConn> self(this);
    QTimer::singleShot(step.value("after_ms", 0), this, [self, steps, step, i] {
        if (!self || !self->socket_ || self->socket_->state() != QAbstractSocket::ConnectedState) return;
        if (step.contains("send")) self->send_json(step["send"]);
        if (step.contains("send_together")) self->send_together(step["send_together"]);
        if (step.contains("go_away")) self->send_json(go_away_message(step["go_away"]));
        if (step.contains("cancel_calls")) self->send_json(cancellation_message(step["cancel_calls"]));
        if (step.contains("send_raw")) self->send_raw(QByteArray::fromStdString(step["send_raw"].get<std::string>()));
        if (step.contains("close")) {
            const Json c = step["close"];
            self->server_close(c.value("code", 1000), zuvo::qs(c.value("reason", std::string())));
            return;
        }
        if (step.value("drop", false)) {
            self->drop();
            return;
        }
        auto next = [self, steps, i] {
            if (self) self->run_steps(steps, i + 1);
        };
        if (step.contains("answer")) return self->answer(step["answer"], next);
        if (step.contains("send_huge")) return self->send_huge(step["send_huge"], next);
        next();
    });
}

namespace {

Json content(Json sc) { return Json{{"serverContent", std::move(sc)}}; }

std::vector<std::string> strings(const Json& spec, const char* key) {
    std::vector<std::string> out;
    if (spec.contains(key) && spec[key].is_array())
        for (const Json& v : spec[key])
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// One answer as the service sends it: the audio with the output transcript's fragments but its
// last, then generationComplete (or, for a barge-in while generating, interrupted), then the
// remaining output and the input transcript's fragments, and after the playback wait
// turnComplete. A barge-in during the playback: the question's words come before
// generationComplete, and the user's new words when the wait is over, then interrupted and
// turnComplete.
std::vector<std::pair<int, Json>> answer_messages(const Json& spec) {
    const std::vector<std::string> audio = strings(spec, "audio"), output = strings(spec, "output"),
                                   input = strings(spec, "input");
    const bool interrupted = spec.value("interrupted", false);
    std::vector<std::pair<int, Json>> out;
    const size_t early = output.empty() ? 0 : output.size() - 1;
    for (size_t k = 0; k < std::max(audio.size(), early); ++k) {
        Json sc = Json::object();
        if (k < audio.size())
            sc["modelTurn"] = {{"parts", Json::array({Json{{"inlineData", {{"mimeType", "audio/pcm;rate=24000"}, {"data", audio[k]}}}}})}};
        if (k < early) sc["outputTranscription"] = {{"text", output[k]}};
        out.emplace_back(0, content(sc));
    }
    const bool barge_in = spec.contains("barge_in");
    auto user_words = [&] {
        for (const std::string& f : input) out.emplace_back(0, content(Json{{"inputTranscription", {{"text", f}}}}));
    };
    if (barge_in) user_words();
    out.emplace_back(0, content(Json{{interrupted ? "interrupted" : "generationComplete", true}}));
    if (!interrupted && !output.empty()) out.emplace_back(0, content(Json{{"outputTranscription", {{"text", output.back()}}}}));
    if (!barge_in) user_words();
    int wait = spec.value("playback_ms", 50);
    if (barge_in) {
        for (const std::string& f : strings(spec, "barge_in")) {
            out.emplace_back(wait, content(Json{{"inputTranscription", {{"text", f}}}}));
            wait = 0;
        }
        out.emplace_back(wait, content(Json{{"interrupted", true}}));
        wait = 0;
    }
    out.emplace_back(wait, content(Json{{"turnComplete", true}}));
    return out;
}

}  // namespace

void LiveConn::answer(const Json& spec, std::function<void()> then) { send_timed(answer_messages(spec), 0, std::move(then)); }

void LiveConn::send_timed(std::vector<std::pair<int, Json>> msgs, size_t i, std::function<void()> then) {
    while (i < msgs.size() && msgs[i].first <= 0) send_json(msgs[i++].second);
    if (i >= msgs.size()) {
        if (then) then();
        return;
    }
    QPointer<LiveConn> self(this);
    const int delay = msgs[i].first;
    msgs[i].first = 0;
    QTimer::singleShot(delay, this, [self, msgs = std::move(msgs), i, then = std::move(then)]() mutable {
        if (self && self->socket_ && self->socket_->state() == QAbstractSocket::ConnectedState)
            self->send_timed(std::move(msgs), i, std::move(then));
    });
}

void LiveConn::send_huge(const Json& spec, std::function<void()> then) {
    const QByteArray prefix = QByteArray::fromStdString(spec.value("prefix", std::string()));
    huge_suffix_ = QByteArray::fromStdString(spec.value("suffix", std::string()));
    huge_fill_ = QByteArray(64 * 1024, spec.value("fill", std::string("a")).c_str()[0]);
    const qint64 total = std::max<qint64>(spec.value("bytes", qint64(0)), prefix.size() + huge_suffix_.size());
    huge_left_ = total - prefix.size() - huge_suffix_.size();
    huge_then_ = std::move(then);
    // The header of one frame of `total` bytes, then the payload as the socket takes it.
    QByteArray head = frame_bytes(core_->binary_frames() ? 2 : 1, QByteArray());
    head.truncate(1);
    head.append(char(127));
    for (int i = 7; i >= 0; --i) head.append(char((total >> (8 * i)) & 0xff));
    socket_->write(head + prefix);
    huge_pump_[0] = connect(socket_, &QIODevice::bytesWritten, this, &LiveConn::pump_huge);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_))
        huge_pump_[1] = connect(ssl, &QSslSocket::encryptedBytesWritten, this, &LiveConn::pump_huge);
    {
        std::lock_guard<std::mutex> l(core_->m);
        core_->sent.push_back({index_, now_mono(), prefix + "…", now_mono()});
    }
    pump_huge();
}

void LiveConn::pump_huge() {
    auto* ssl = qobject_cast<QSslSocket*>(socket_);
    auto queued = [&] { return socket_->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0); };
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState || close_received_) {
        huge_left_ = 0;
    } else {
        while (huge_left_ > 0 && queued() < 512 * 1024) {
            const qint64 n = std::min<qint64>(huge_left_, huge_fill_.size());
            socket_->write(huge_fill_.constData(), n);
            huge_left_ -= n;
        }
        if (huge_left_ > 0) return;
        socket_->write(huge_suffix_);
    }
    for (auto& c : huge_pump_) disconnect(c);
    huge_fill_.clear();
    if (auto then = std::move(huge_then_)) {
        huge_then_ = nullptr;
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState && !close_received_) then();
    }
}

void LiveConn::write_frame(int opcode, const QByteArray& payload) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    const double at = now_mono();
    socket_->write(frame_bytes(opcode, payload));
    socket_->flush();
    if (opcode == 1 || opcode == 2) {
        std::lock_guard<std::mutex> l(core_->m);
        if (core_->keep) core_->sent.push_back({index_, at, payload, now_mono()});
    }
}

void LiveConn::send_json(const Json& msg) {
    const std::string s = msg.dump();
    write_frame(core_->binary_frames() ? 2 : 1, QByteArray::fromStdString(s));
}

void LiveConn::send_together(const Json& msgs) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState || !msgs.is_array()) return;
    const int opcode = core_->binary_frames() ? 2 : 1;
    const double at = now_mono();
    QByteArray bytes;
    std::vector<QByteArray> payloads;
    for (const Json& m : msgs) {
        payloads.push_back(QByteArray::fromStdString(m.dump()));
        bytes += frame_bytes(opcode, payloads.back());
    }
    socket_->write(bytes);
    socket_->flush();
    std::lock_guard<std::mutex> l(core_->m);
    if (core_->keep)
        for (const QByteArray& p : payloads) core_->sent.push_back({index_, at, p, now_mono()});
}

void LiveConn::send_raw(const QByteArray& text) { write_frame(core_->binary_frames() ? 2 : 1, text); }

void LiveConn::server_close(int code, const QString& reason) {
    if (close_sent_) return;
    close_sent_ = true;
    core_->update(index_, [&](LiveConnectionRecord& r) { r.server_close_code = code; });
    write_frame(8, close_payload(code, reason));
    socket_->flush();
    QPointer<QTcpSocket> s(socket_);
    QTimer::singleShot(2000, this, [s] {
        if (s && s->state() == QAbstractSocket::ConnectedState) s->disconnectFromHost();
    });
}

void LiveConn::drop() {
    if (socket_) socket_->abort();
}

// ---- server --------------------------------------------------------------------------------

struct FakeLiveServer::Impl {
    QThread thread;
    LiveCore* core = nullptr;
    int port = 0;

    template <typename F>
    void on_thread(F fn) {
        QMetaObject::invokeMethod(core, fn, Qt::BlockingQueuedConnection);
    }
};

FakeLiveServer::FakeLiveServer(bool tls, const QString& cert, const QString& key, int port) : impl_(new Impl) {
    impl_->core = new LiveCore;
    impl_->core->tls = tls;
    if (tls) {
        const QString cert_path = cert.isEmpty() ? QString::fromStdString(test_ca().server_cert) : cert;
        const QString key_path = key.isEmpty() ? QString::fromStdString(test_ca().server_key) : key;
        QFile cf(cert_path), kf(key_path);
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
            throw std::runtime_error("fake live server: cannot read certificate or key");
        impl_->core->cert = QSslCertificate(cf.readAll(), QSsl::Pem);
        impl_->core->key = QSslKey(kf.readAll(), QSsl::Rsa, QSsl::Pem);
    }
    impl_->core->moveToThread(&impl_->thread);
    impl_->thread.start();
    int bound = 0;
    impl_->on_thread([&] {
        for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
            if (!impl_->core->listen(QHostAddress::LocalHost, quint16(port))) break;
            const int p = impl_->core->serverPort();
            if (port || port_is_clean(p)) bound = p;
            else impl_->core->close();
        }
    });
    if (!bound) {
        impl_->thread.quit();
        impl_->thread.wait();
        delete impl_->core;
        throw std::runtime_error("fake live server could not bind");
    }
    impl_->port = bound;
}

FakeLiveServer::~FakeLiveServer() {
    LiveCore* core = impl_->core;
    impl_->on_thread([core] {
        core->close();
        // Sockets go first and quietly: their signals must not reach a half-destroyed server.
        for (QTcpSocket* s : core->findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            QObject::disconnect(s, nullptr, nullptr, nullptr);
            s->abort();
            delete s;
        }
        delete core;
    });
    impl_->thread.quit();
    impl_->thread.wait();
}

void FakeLiveServer::set_scenario(const Json& scenario) {
    std::lock_guard<std::mutex> l(impl_->core->m);
    impl_->core->scenario = scenario.is_object() ? scenario : Json::object();
}

bool FakeLiveServer::load_scenario(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    Json j;
    if (!json_parse(f.readAll().toStdString(), j) || !j.is_object()) {
        if (error) *error = QStringLiteral("scenario is not a JSON object");
        return false;
    }
    set_scenario(j);
    return true;
}

int FakeLiveServer::port() const { return impl_->port; }
QString FakeLiveServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(impl_->port); }

std::vector<LiveClientFrame> FakeLiveServer::frames() const {
    std::lock_guard<std::mutex> l(impl_->core->m);
    return impl_->core->frames;
}

std::vector<LiveServerMessage> FakeLiveServer::sent() const {
    std::lock_guard<std::mutex> l(impl_->core->m);
    return impl_->core->sent;
}

void FakeLiveServer::keep_records(bool keep) {
    std::lock_guard<std::mutex> l(impl_->core->m);
    impl_->core->keep = keep;
}

void FakeLiveServer::set_frame_observer(std::function<void(const LiveClientFrame&)> observer) {
    std::lock_guard<std::mutex> l(impl_->core->m);
    impl_->core->observer = std::move(observer);
}

std::vector<LiveClientFrame> FakeLiveServer::frames(int conn) const {
    std::vector<LiveClientFrame> out;
    for (const LiveClientFrame& f : frames())
        if (f.conn == conn) out.push_back(f);
    return out;
}

std::vector<Json> FakeLiveServer::messages(int conn) const {
    std::vector<Json> out;
    for (const LiveClientFrame& f : frames(conn)) {
        if (f.opcode != 1 && f.opcode != 2) continue;
        Json j;
        if (json_parse(f.payload.toStdString(), j)) out.push_back(j);
        else out.push_back(Json(f.payload.toStdString()));
    }
    return out;
}

std::vector<LiveConnectionRecord> FakeLiveServer::connections() const {
    std::lock_guard<std::mutex> l(impl_->core->m);
    return impl_->core->conns;
}

int FakeLiveServer::connection_count() const { return int(connections().size()); }

qintptr FakeLiveServer::socket_descriptor(int conn) const {
    LiveCore* core = impl_->core;
    qintptr fd = -1;
    impl_->on_thread([core, conn, &fd] {
        QPointer<LiveConn> c;
        { std::lock_guard<std::mutex> l(core->m); c = core->live.count(conn) ? core->live[conn] : nullptr; }
        if (c) fd = c->descriptor();
    });
    return fd;
}

int FakeLiveServer::upgraded_count() const {
    int n = 0;
    for (const auto& c : connections()) n += c.upgraded_at > 0;
    return n;
}

Json FakeLiveServer::record() const {
    Json out = Json::object();
    Json conns = Json::array();
    for (const auto& c : connections())
        conns.push_back(Json{{"index", c.index}, {"accepted_at", c.accepted_at}, {"upgraded_at", c.upgraded_at},
                             {"closed_at", c.closed_at}, {"target", u8(c.target)},
                             {"setup", sanitize_utf8(c.setup.toStdString())}, {"server_close_code", c.server_close_code}});
    Json frames_j = Json::array();
    for (const auto& f : frames())
        frames_j.push_back(Json{{"conn", f.conn}, {"at", f.at}, {"opcode", f.opcode},
                                {"payload", sanitize_utf8(f.payload.toStdString())}, {"close_code", f.close_code}});
    out["connections"] = conns;
    out["frames"] = frames_j;
    return out;
}

void FakeLiveServer::send(int conn, const Json& msg) {
    LiveCore* core = impl_->core;
    QMetaObject::invokeMethod(core, [core, conn, msg] {
        QPointer<LiveConn> c;
        { std::lock_guard<std::mutex> l(core->m); c = core->live.count(conn) ? core->live[conn] : nullptr; }
        if (c) c->send_json(msg);
    });
}

void FakeLiveServer::close(int conn, int code, const QString& reason) {
    LiveCore* core = impl_->core;
    QMetaObject::invokeMethod(core, [core, conn, code, reason] {
        QPointer<LiveConn> c;
        { std::lock_guard<std::mutex> l(core->m); c = core->live.count(conn) ? core->live[conn] : nullptr; }
        if (c) c->server_close(code, reason);
    });
}

void FakeLiveServer::answer(int conn, const Json& spec) {
    LiveCore* core = impl_->core;
    QMetaObject::invokeMethod(core, [core, conn, spec] {
        QPointer<LiveConn> c;
        { std::lock_guard<std::mutex> l(core->m); c = core->live.count(conn) ? core->live[conn] : nullptr; }
        if (c) c->answer(spec);
    });
}

void FakeLiveServer::send_together(int conn, const std::vector<Json>& msgs) {
    LiveCore* core = impl_->core;
    const Json list(msgs);
    QMetaObject::invokeMethod(core, [core, conn, list] {
        QPointer<LiveConn> c;
        { std::lock_guard<std::mutex> l(core->m); c = core->live.count(conn) ? core->live[conn] : nullptr; }
        if (c) c->send_together(list);
    });
}

void FakeLiveServer::go_away(int conn, const QString& time_left) {
    send(conn, go_away_message(time_left.isNull() ? Json() : Json(u8(time_left))));
}

void FakeLiveServer::cancel_tool_calls(int conn, const QStringList& ids) {
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(u8(id));
    send(conn, cancellation_message(list));
}

void FakeLiveServer::drop(int conn) {
    LiveCore* core = impl_->core;
    QMetaObject::invokeMethod(core, [core, conn] {
        QPointer<LiveConn> c;
        { std::lock_guard<std::mutex> l(core->m); c = core->live.count(conn) ? core->live[conn] : nullptr; }
        if (c) c->drop();
    });
}

}  // namespace zuvo::test
