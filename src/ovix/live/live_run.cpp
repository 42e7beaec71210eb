#include "live/live_run.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <cmath>
#include <mutex>

#include "live/gemini_worker.h"
#include "live/live_receive.h"
#include "live/live_setup.h"
#include "live/live_socket.h"
#include "zuvo/endpoints.h"
#include "zuvo/log.h"

namespace ovix {

// ---- loop ----------------------------------------------------------------------------------

bool LiveLoop::submit(std::function<void()> fn) {
    if (closed_.load()) return false;
    // What `fn` changes that a wait reads pokes the loop itself; a poke for every submitted
    // function (each microphone frame's wake-up) would only rebuild the wait's loop and timer.
    return QMetaObject::invokeMethod(
        this, [this, fn = std::move(fn)] {
            if (!closed_.load()) fn();
        },
        Qt::QueuedConnection);
}

bool LiveLoop::wait(const std::function<bool()>& pred, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (left <= 0) return pred();
        QEventLoop loop;
        QEventLoop* outer = current_;
        current_ = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(std::min(std::ceil(left * 1000.0), 3600.0 * 1000.0)));
        loop.exec();
        current_ = outer;
    }
    return true;
}

void LiveLoop::poke() {
    if (current_) current_->quit();
}

// ---- tasks ---------------------------------------------------------------------------------

LiveTask::LiveTask(LiveRun* run) : run_(run) {}
LiveTask::~LiveTask() = default;

void LiveTask::cancel() {
    cancelled_ = true;
    for (QTimer* t : findChildren<QTimer*>()) t->stop();
}

void LiveTask::finish(std::optional<LiveFailure> failure) {
    if (finished_ || cancelled_) return;
    finished_ = true;
    failure_ = std::move(failure);
    for (QTimer* t : findChildren<QTimer*>()) t->stop();
    run_->loop().poke();
}

// ---- parts ---------------------------------------------------------------------------------

namespace {
std::mutex& parts_mutex() { static std::mutex m; return m; }
LiveParts& parts_store() { static LiveParts p; return p; }
}  // namespace

void set_live_parts(LiveParts parts) {
    std::lock_guard<std::mutex> l(parts_mutex());
    parts_store() = std::move(parts);
}

LiveParts live_parts() {
    std::lock_guard<std::mutex> l(parts_mutex());
    return parts_store();
}

// ---- run -----------------------------------------------------------------------------------

LiveRun::LiveRun(GeminiWorker* worker, LiveLoop* loop, int id, double session_start, std::optional<QString> handle,
                 const LiveTiming& timing)
    : worker_(worker), loop_(loop), id_(id), session_start_(session_start), handle_(std::move(handle)), timing_(timing) {}

LiveRun::~LiveRun() { release_socket(); }

bool LiveRun::is_live() const {
    return worker_->current_run().get() == this && ws_ && opened_ && !disconnected_ &&
           ws_->state() == QAbstractSocket::ConnectedState;
}

void LiveRun::open(const QString& url) {
    auto* raw = new LiveSocket;
    ws_ = std::shared_ptr<LiveSocket>(raw, [](LiveSocket* s) { s->deleteLater(); });
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QString ca = zuvo::ca_file();
    if (!ca.isEmpty()) conf.setCaCertificates(conf.caCertificates() + QSslCertificate::fromPath(ca));
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    raw->setSslConfiguration(conf);
    // A bigger frame or message closes the socket with 1009 before its payload is kept.
    raw->setMaxAllowedIncomingMessageSize(quint64(MAX_SERVER_MESSAGE_BYTES));
    raw->setMaxAllowedIncomingFrameSize(quint64(MAX_SERVER_MESSAGE_BYTES));

    // Texts that come from the network layer never carry the address or the key.
    const QUrl parsed(url);
    const QString key = QUrlQuery(parsed).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    auto clean = [url, key](QString text) {
        text.replace(url, QStringLiteral("<live endpoint>"));
        if (!key.isEmpty()) text.replace(key, QStringLiteral("***"));
        return zuvo::scrub_secrets(text);
    };

    connect(raw, &QWebSocket::connected, this, [this, raw] {
        opened_ = true;
        // Microphone frames are small messages 20 ms apart: each leaves at once instead of
        // waiting for the acknowledgement of the one before (Nagle's algorithm).
        if (auto* tcp = raw->findChild<QAbstractSocket*>()) tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (open_timer_) open_timer_->stop();
        loop_->poke();
    });
    // Emitted when a closing handshake begins, from either side; a dropped connection has none.
    connect(raw, &QWebSocket::aboutToClose, this, [this] { close_frame_ = true; });
    connect(raw, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, raw, clean](QAbstractSocket::SocketError) {
                if (opened_) return;
                const QString err = raw->errorString();
                static const QRegularExpression status(QStringLiteral("status code:\\s*(\\d{3})"));
                const auto m = status.match(err);
                if (m.hasMatch())  // the status wins over the transport error that may come first
                    failure_ = LiveFailure::make(QStringLiteral("InvalidStatus"),
                                                 QStringLiteral("server rejected WebSocket connection: HTTP ") + m.captured(1));
                else if (!failure_)
                    failure_ = LiveFailure::make(QStringLiteral("OSError"), clean(err));
                loop_->poke();
            });
    connect(raw, &QWebSocket::sslErrors, this, [this, clean](const QList<QSslError>& errors) {
        if (failure_ || errors.isEmpty()) return;
        failure_ = LiveFailure::make(QStringLiteral("SSLCertVerificationError"), clean(errors.first().errorString()));
    });
    connect(raw, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& b) { on_payload(b); });
    connect(raw, &QWebSocket::textMessageReceived, this, [this](const QString& t) { on_payload(t.toUtf8()); });
    connect(raw, &QWebSocket::disconnected, this, [this] { on_disconnected(); });

    open_timer_ = new QTimer(this);
    open_timer_->setSingleShot(true);
    open_timer_->setTimerType(Qt::PreciseTimer);
    connect(open_timer_, &QTimer::timeout, this, [this] {
        if (opened_ || failure_) return;
        failure_ = LiveFailure::make(QStringLiteral("TimeoutError"), QStringLiteral("timed out during opening handshake"));
        if (ws_) ws_->abort();
        loop_->poke();
    });
    open_timer_->start(int(std::ceil(timing_.open_timeout * 1000.0)));
    raw->open_watched(QNetworkRequest(parsed));
}

void LiveRun::on_payload(const QByteArray& payload) {
    if (message_sink_) {
        message_sink_(payload);
    } else {
        pending_.push_back(payload);
        loop_->poke();
    }
}

LiveFailure LiveRun::close_failure() const {
    int code = 1006;
    QString reason;
    if (ws_ && close_frame_) {
        code = ws_->close_code();
        reason = ws_->close_reason();
    }
    // 1009 is the socket's own close of a message over the bound.
    return LiveFailure::connection_closed(code, reason, close_sent_ || code == QWebSocketProtocol::CloseCodeTooMuchData);
}

void LiveRun::on_disconnected() {
    if (disconnected_) return;
    disconnected_ = true;
    if (!opened_ && !failure_)
        failure_ = LiveFailure::make(QStringLiteral("OSError"), QStringLiteral("connection closed during the opening handshake"));
    if (opened_ && close_sink_) close_sink_(close_failure());
    loop_->poke();
}

std::optional<QByteArray> LiveRun::take_message() {
    if (pending_.empty()) return std::nullopt;
    QByteArray b = std::move(pending_.front());
    pending_.pop_front();
    return b;
}

void LiveRun::set_message_sink(std::function<void(const QByteArray&)> sink) {
    message_sink_ = std::move(sink);
    while (message_sink_ && !pending_.empty()) {
        QByteArray b = std::move(pending_.front());
        pending_.pop_front();
        message_sink_(b);
    }
}

void LiveRun::set_close_sink(std::function<void(const LiveFailure&)> sink) { close_sink_ = std::move(sink); }

bool LiveRun::send(const Json& msg, QString* error, bool* closed) {
    QByteArray data;
    try {
        data = _enc(msg);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        if (closed) *closed = false;
        return false;
    }
    return send_bytes(data, error, closed);
}

bool LiveRun::send_bytes(const QByteArray& data, QString* error, bool* closed) {
    if (!ws_ || !opened_ || disconnected_ || ws_->state() != QAbstractSocket::ConnectedState) {
        if (error) *error = ws_ && opened_ ? close_failure().text : QStringLiteral("no open connection");
        if (closed) *closed = true;
        return false;
    }
    const qint64 n = ws_->sendBinaryMessage(data);
    if (n != data.size()) {
        if (error) *error = zuvo::scrub_secrets(ws_->errorString());
        if (closed) *closed = false;
        return false;
    }
    // Out now, not at the loop's next turn (the encrypted write is otherwise queued).
    ws_->flush();
    if (closed) *closed = false;
    return true;
}

std::shared_ptr<QWebSocket> LiveRun::socket() const { return ws_; }

void LiveRun::close(int code, const QString& reason) {
    if (!ws_ || disconnected_) return;
    close_sent_ = true;
    ws_->close(QWebSocketProtocol::CloseCode(code), reason);
}

void LiveRun::release_socket() {
    if (!ws_) return;
    QObject::disconnect(ws_.get(), nullptr, this, nullptr);
    if (ws_->state() != QAbstractSocket::UnconnectedState) ws_->abort();
    ws_.reset();
}

}  // namespace ovix
#include "moc_live_run.cpp"
