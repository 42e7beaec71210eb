#include "live/live_socket.h"

#include <QAbstractSocket>
#include <QEvent>
#include <QNetworkRequest>
#include <algorithm>

namespace ovix {

bool is_valid_close_code(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// ---- stream --------------------------------------------------------------------------------

namespace {
constexpr int MAX_UPGRADE_ANSWER = 64 * 1024;
}

qint64 ServerStreamScan::skippable() const {
    return state_ == State::payload && !close_frame_ ? payload_left_ : 0;
}

void ServerStreamScan::skip(qint64 n) {
    if (n <= 0) return;
    if (n > skippable()) return lose();
    payload_left_ -= n;
    if (payload_left_ == 0) state_ = State::head;
}

void ServerStreamScan::feed(const char* data, qint64 n) {
    while (n > 0) {
        switch (state_) {
        case State::upgrade: {
            const int from = std::max(0, held_.size() - 3);
            const qint64 room = MAX_UPGRADE_ANSWER - held_.size();
            held_.append(data, int(std::min(n, room)));
            const int end = held_.indexOf("\r\n\r\n", from);
            if (end < 0) {
                if (n >= room) return lose();
                return;
            }
            // What follows the answer's blank line is the first frame.
            const qint64 used = qint64(end + 4) - (held_.size() - std::min(n, room));
            held_.clear();
            state_ = State::head;
            data += used;
            n -= used;
            break;
        }
        case State::head:
            held_.append(*data++);
            --n;
            take_head();
            break;
        case State::payload: {
            const qint64 k = std::min(n, payload_left_);
            if (close_frame_) held_.append(data, int(k));
            data += k;
            n -= k;
            payload_left_ -= k;
            if (payload_left_ == 0) {
                if (close_frame_) finish_close();
                else state_ = State::head;
            }
            break;
        }
        case State::closed:
        case State::lost:
            return;
        }
    }
}

void ServerStreamScan::take_head() {
    if (held_.size() < 2) return;
    const quint8 b0 = quint8(held_[0]), b1 = quint8(held_[1]);
    const int len7 = b1 & 0x7f;
    masked_ = (b1 & 0x80) != 0;
    const int need = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + (masked_ ? 4 : 0);
    if (held_.size() < need) return;
    const int opcode = b0 & 0x0f;
    const bool fin = (b0 & 0x80) != 0;
    // No extension is negotiated, so no reserved bit may be set.
    if ((b0 & 0x70) != 0 || !(opcode <= 2 || (opcode >= 8 && opcode <= 10))) return lose();
    quint64 len = quint64(len7);
    int at = 2;
    if (len7 == 126) {
        len = (quint64(quint8(held_[2])) << 8) | quint8(held_[3]);
        at = 4;
    } else if (len7 == 127) {
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | quint8(held_[2 + i]);
        at = 10;
        if (len >> 63) return lose();
    }
    if (masked_) std::copy(held_.constData() + at, held_.constData() + at + 4, mask_);
    close_frame_ = opcode == 8;
    if (opcode >= 8 && (!fin || len > 125)) return lose();
    held_.clear();
    payload_left_ = qint64(len);
    state_ = State::payload;
    if (payload_left_ == 0) {
        if (close_frame_) finish_close();
        else state_ = State::head;
    }
}

void ServerStreamScan::finish_close() {
    if (masked_)
        for (int i = 0; i < held_.size(); ++i) held_[i] = char(held_[i] ^ mask_[i % 4]);
    if (held_.size() == 1) return lose();
    PeerClose c;
    if (held_.size() >= 2) {
        c.code = (quint8(held_[0]) << 8) | quint8(held_[1]);
        c.reason = QString::fromUtf8(held_.constData() + 2, held_.size() - 2);
    }
    close_ = c;
    held_.clear();
    state_ = State::closed;
}

// ---- socket --------------------------------------------------------------------------------

LiveSocket::LiveSocket() : QWebSocket(QString(), QWebSocketProtocol::VersionLatest) {}

void LiveSocket::open_watched(const QNetworkRequest& request) {
    open(request);
    socket_ = findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (!socket_) return scan_.lose();  // only Qt's own report is known then
    known_ = socket_->bytesAvailable();
    connect(socket_, &QIODevice::readyRead, this, [this] { on_arrival(); }, Qt::DirectConnection);
}

// Runs before the websocket's own (queued) read of the same bytes: what the buffer holds beyond
// what was there last time has just arrived.
void LiveSocket::on_arrival() {
    if (!socket_ || scan_.done()) return;
    const qint64 avail = socket_->bytesAvailable();
    qint64 fresh = avail - known_;
    known_ = avail;
    if (fresh < 0) return scan_.lose();
    const qint64 passed = std::min(fresh, scan_.skippable());
    scan_.skip(passed);
    fresh -= passed;
    if (fresh == 0) return;
    const QByteArray buffered = socket_->peek(avail);
    if (buffered.size() != avail) return scan_.lose();
    scan_.feed(buffered.constData() + (avail - fresh), fresh);
}

bool LiveSocket::event(QEvent* e) {
    const bool handled = QWebSocket::event(e);
    // What the websocket took in that call is gone from the buffer.
    if (e->type() == QEvent::MetaCall && socket_ && !scan_.done()) known_ = socket_->bytesAvailable();
    return handled;
}

bool LiveSocket::replaced() const {
    const auto& c = scan_.close();
    return closeCode() == QWebSocketProtocol::CloseCodeProtocolError && c && c->code != int(closeCode()) &&
           is_valid_close_code(c->code);
}

int LiveSocket::close_code() const { return replaced() ? scan_.close()->code : int(closeCode()); }

QString LiveSocket::close_reason() const { return replaced() ? scan_.close()->reason : closeReason(); }

}  // namespace ovix
