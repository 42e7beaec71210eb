#pragma once
// The live session's websocket: a QWebSocket that also reads the server's close frame itself.
// Qt 5's client refuses the close codes it does not know (1012 service restart, 1013 try again
// later, 1014 bad gateway), answers with its own 1002 and reports that in their place; the code
// and reason the server sent are read here from the bytes the websocket's own socket receives.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include <QtGlobal>
#include <optional>

class QAbstractSocket;
class QNetworkRequest;

namespace ovix {

struct PeerClose {
    int code = 0;  // 0: the close frame carried no code
    QString reason;
};

// A close code a peer may send (RFC 6455 and its registry: 1000-1003, 1007-1014, 3000-4999).
bool is_valid_close_code(int code);

// Follows what a websocket server sends, from the upgrade answer on, and keeps the first close
// frame. Bytes inside a payload that is not looked at may be skipped unseen.
class ServerStreamScan {
public:
    // How many of the next bytes may be passed to skip() instead of feed().
    qint64 skippable() const;
    void skip(qint64 n);
    void feed(const char* data, qint64 n);
    void feed(const QByteArray& b) { feed(b.constData(), b.size()); }
    // Nothing more is read: the stream broke the framing rules, or its bytes were not all seen.
    void lose() { state_ = State::lost; }
    bool lost() const { return state_ == State::lost; }
    bool done() const { return state_ == State::closed || state_ == State::lost; }
    const std::optional<PeerClose>& close() const { return close_; }

private:
    enum class State { upgrade, head, payload, closed, lost };
    void take_head();
    void finish_close();

    State state_ = State::upgrade;
    QByteArray held_;          // the upgrade answer, a frame head or a close payload, in the making
    qint64 payload_left_ = 0;  // of the frame being read or passed over
    bool close_frame_ = false;
    bool masked_ = false;
    char mask_[4] = {};
    std::optional<PeerClose> close_;
};

class LiveSocket : public QWebSocket {
public:
    LiveSocket();
    // QWebSocket::open, and the watch on the socket it opens.
    void open_watched(const QNetworkRequest& request);
    // The server's close frame, once it has arrived whole.
    std::optional<PeerClose> peer_close() const { return scan_.close(); }
    // The close code and reason of the closing handshake: Qt's, or the server's own where Qt
    // put its 1002 in place of a valid code it does not know.
    int close_code() const;
    QString close_reason() const;

protected:
    // The websocket takes what arrived only in a queued call of its own, delivered here.
    bool event(QEvent* e) override;

private:
    void on_arrival();
    bool replaced() const;

    QPointer<QAbstractSocket> socket_;
    qint64 known_ = 0;  // bytes in the socket's buffer when it was last looked at
    ServerStreamScan scan_;
};

}  // namespace ovix
