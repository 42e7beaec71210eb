#include "glimmet/live_send.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>
#include <functional>
#include <memory>

#ifdef __linux__
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

#include "zuvo/log.h"
#include "zuvo/text.h"

namespace glimmet {

QByteArray encode_message(const zuvo::Json& message) {
    const std::string text = zuvo::json_dumps(message);
    return QByteArray(text.data(), int(text.size()));
}

zuvo::Json video_message(const QString& b64_jpeg) {
    zuvo::Json video;
    video["mimeType"] = "image/jpeg";
    video["data"] = zuvo::u8(b64_jpeg);
    zuvo::Json ri;
    ri["video"] = video;
    zuvo::Json msg;
    msg["realtimeInput"] = ri;
    return msg;
}

zuvo::Json user_turn_message(const QString& text) {
    zuvo::Json part;
    part["text"] = zuvo::u8(text);
    zuvo::Json turn;
    turn["role"] = "user";
    turn["parts"] = zuvo::Json::array({part});
    zuvo::Json cc;
    cc["turns"] = zuvo::Json::array({turn});
    cc["turnComplete"] = true;
    zuvo::Json msg;
    msg["clientContent"] = cc;
    return msg;
}

namespace {

struct Chain {
    QPointer<QWebSocket> ws;
    QPointer<QObject> loop;
    std::vector<QByteArray> messages;
    size_t next = 0;
    int gap_ms = 0;
    QString tag, prefix;

    void fail(const QString& why) const { zuvo::log_line(tag, prefix + why); }
};

// Bytes of `ws` not yet handed to the kernel: the websocket's socket buffers (TLS: before and after
// encryption).
bool buffered(QWebSocket* ws, QAbstractSocket* sock) {
    if (!sock) return ws->bytesToWrite() > 0;
    if (sock->bytesToWrite() > 0) return true;
#ifndef QT_NO_SSL
    if (auto* ssl = qobject_cast<QSslSocket*>(sock)) return ssl->encryptedBytesToWrite() > 0;
#endif
    return false;
}

// Bytes the kernel still holds for the peer (not sent, or not yet acknowledged); 0 where the
// system cannot say.
int in_kernel(QAbstractSocket* sock) {
#ifdef __linux__
    int n = 0;
    const qintptr fd = sock ? sock->socketDescriptor() : -1;
    if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &n) == 0) return n;
#else
    Q_UNUSED(sock);
#endif
    return 0;
}

// Calls `then` once what was sent on `ws` so far has reached the peer: sendBinaryMessage only
// queues it, the socket writes it when its thread next gets round to it, and the kernel sends it
// as fast as the peer takes it. The socket's own signals tell when its buffers are empty; the
// kernel's queue is looked at every millisecond after that, for at most 10 s. A socket that
// disconnects meanwhile calls `then` too (the next send reports it); one deleted drops it.
void when_written(QWebSocket* ws, std::function<void()> then) {
    // The websocket writes through a TCP (or TLS) socket it owns.
    QAbstractSocket* sock = ws->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
    ws->flush();
    if (ws->state() != QAbstractSocket::ConnectedState || (!buffered(ws, sock) && in_kernel(sock) == 0)) {
        then();
        return;
    }
    // Lives as the socket's child: a socket deleted meanwhile takes the wait with it.
    auto* waiter = new QObject(ws);
    auto* poll = new QTimer(waiter);
    poll->setTimerType(Qt::PreciseTimer);
    poll->setInterval(1);
    QElapsedTimer since;
    since.start();
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    auto check = [waiter, poll, pending, ws, sock, since](bool force) {
        if (!*pending) return;
        if (!force) {
            if (buffered(ws, sock)) return;  // the socket's signals come back here
            if (in_kernel(sock) > 0 && since.elapsed() < 10000) {
                if (!poll->isActive()) poll->start();
                return;
            }
        }
        const std::function<void()> t = std::move(*pending);
        *pending = nullptr;
        poll->stop();
        waiter->deleteLater();
        t();
    };
    QObject::connect(poll, &QTimer::timeout, waiter, [check] { check(false); });
    if (sock) {
        QObject::connect(sock, &QAbstractSocket::bytesWritten, waiter, [check] { check(false); });
#ifndef QT_NO_SSL
        if (auto* ssl = qobject_cast<QSslSocket*>(sock))
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, waiter, [check] { check(false); });
#endif
    } else {
        QObject::connect(ws, &QWebSocket::bytesWritten, waiter, [check] { check(false); });
    }
    QObject::connect(ws, &QWebSocket::disconnected, waiter, [check] { check(true); });
    check(false);
}

// Runs on the socket's thread.
void step(const std::shared_ptr<Chain>& c) {
    QWebSocket* ws = c->ws.data();
    if (!ws) return;
    const QByteArray& data = c->messages[c->next];
    if (ws->state() != QAbstractSocket::ConnectedState) {
        c->fail(QStringLiteral("connection is closed"));
        return;
    }
    const qint64 n = ws->sendBinaryMessage(data);
    if (n != data.size()) {
        c->fail(QStringLiteral("short write (%1 of %2 bytes)").arg(n).arg(data.size()));
        return;
    }
    if (++c->next >= c->messages.size()) return;
    when_written(ws, [c] {
        if (QObject* loop = c->loop.data()) QTimer::singleShot(c->gap_ms, Qt::PreciseTimer, loop, [c] { step(c); });
    });
}

}  // namespace

bool post_binary(QObject* ws, QObject* loop, std::vector<QByteArray> messages, int gap_ms, const QString& tag,
                 const QString& prefix) {
    auto c = std::make_shared<Chain>();
    c->ws = qobject_cast<QWebSocket*>(ws);
    c->loop = loop;
    c->messages = std::move(messages);
    c->gap_ms = gap_ms;
    c->tag = tag;
    c->prefix = prefix;
    if (!c->ws) {
        c->fail(QStringLiteral("the session's connection is not a websocket"));
        return false;
    }
    if (c->messages.empty()) return true;
    if (!loop || !QMetaObject::invokeMethod(loop, [c] { step(c); }, Qt::QueuedConnection)) {
        c->fail(QStringLiteral("the session's thread refused the send"));
        return false;
    }
    return true;
}

bool session_pair(const WsGetter& get_ws, const LoopGetter& get_loop, QObject*& ws, QObject*& loop,
                  const QString& tag, const QString& prefix) {
    ws = nullptr;
    loop = nullptr;
    try {
        if (get_ws) ws = get_ws();
    } catch (const std::exception& e) {
        zuvo::log_line(tag, prefix + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        ws = nullptr;
    } catch (...) {
        zuvo::log_line(tag, prefix + QStringLiteral("unknown error"));
        ws = nullptr;
    }
    try {
        if (get_loop) loop = get_loop();
    } catch (const std::exception& e) {
        zuvo::log_line(tag, prefix + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        loop = nullptr;
    } catch (...) {
        zuvo::log_line(tag, prefix + QStringLiteral("unknown error"));
        loop = nullptr;
    }
    return ws && loop;
}

}  // namespace glimmet
