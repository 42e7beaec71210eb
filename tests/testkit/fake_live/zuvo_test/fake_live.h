#pragma once
// A fake live-model websocket server on 127.0.0.1 (TLS or plain), driven by a JSON scenario
// (see README.md). It records every client frame with a monotonic time stamp.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "zuvo/json.h"

namespace zuvo::test {

struct LiveClientFrame {
    int conn = 0;          // connection index, from 0
    double at = 0;         // monotonic seconds (steady clock) of the read that completed it
    int opcode = 0;        // 1 text, 2 binary, 8 close, 9 ping, 10 pong
    QByteArray payload;    // whole message (continuations joined); close: the reason bytes
    int close_code = -1;   // close frames only; -1 when none was given
    QString close_reason;
};

// A data message the server wrote, with the monotonic time of the write.
struct LiveServerMessage {
    int conn = 0;
    double at = 0;         // the write began
    QByteArray payload;
    double written = 0;    // the bytes had been handed to the operating system (on the wire)
};

struct LiveConnectionRecord {
    int index = 0;
    double accepted_at = 0;   // TCP (and TLS) accepted
    double upgraded_at = 0;   // 101 sent; 0 when refused or stalled
    double closed_at = 0;     // TCP gone; 0 while open
    QString target;           // request path and query as sent
    QByteArray setup;         // first data message
    int server_close_code = -1;  // close code the server sent, if any
};

class FakeLiveServer {
public:
    explicit FakeLiveServer(bool tls = true, const QString& cert = QString(), const QString& key = QString(),
                            int port = 0);
    ~FakeLiveServer();
    FakeLiveServer(const FakeLiveServer&) = delete;
    FakeLiveServer& operator=(const FakeLiveServer&) = delete;

    void set_scenario(const Json& scenario);
    bool load_scenario(const QString& path, QString* error = nullptr);

    int port() const;
    QString host() const;  // "127.0.0.1:PORT"

    std::vector<LiveClientFrame> frames() const;
    // Data messages the server sent, in order.
    std::vector<LiveServerMessage> sent() const;
    // Sees every client frame as it is recorded, on the server's thread.
    void set_frame_observer(std::function<void(const LiveClientFrame&)> observer);
    // Off: frames and sent messages are no longer kept (a long run's record would only grow);
    // the observer and the connection records go on.
    void keep_records(bool keep);
    std::vector<LiveClientFrame> frames(int conn) const;
    // Data messages (text or binary) of one connection, parsed as JSON where they parse.
    std::vector<Json> messages(int conn) const;
    std::vector<LiveConnectionRecord> connections() const;
    int connection_count() const;
    // The server side's socket of an open connection (-1 when there is none), for a bench that
    // watches the bytes arrive.
    qintptr socket_descriptor(int conn) const;
    int upgraded_count() const;
    Json record() const;  // everything above as JSON

    // Acting on an open connection by index.
    void send(int conn, const Json& msg);
    // One model answer in the service's order (the "answer" step of a scenario).
    void answer(int conn, const Json& spec);
    void close(int conn, int code, const QString& reason);
    void drop(int conn);
    // Several messages in one write: the client reads them together.
    void send_together(int conn, const std::vector<Json>& msgs);
    // The service's go-away notice; `time_left` as the service writes it ("10s"), none when null.
    void go_away(int conn, const QString& time_left = QString());
    // The calls (by id) the service no longer wants answered, as after a barge-in.
    void cancel_tool_calls(int conn, const QStringList& ids);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::test
