#include "glimmet/live_send.h"

#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <memory>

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
    if (QObject* loop = c->loop.data()) QTimer::singleShot(c->gap_ms, Qt::PreciseTimer, loop, [c] { step(c); });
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
