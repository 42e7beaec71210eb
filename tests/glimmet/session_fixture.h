#pragma once
// A live session's socket on a thread of its own, connected to the fake live server: what the
// worker's get_ws and get_loop hand to camera vision.
#include <QThread>
#include <QUrl>
#include <QWebSocket>

#include "zuvo_test/fake_live.h"
#include "zuvo_test/wait.h"

namespace camtest {

class Session {
public:
    Session() : server(false) {
        server.set_scenario(zuvo::Json::parse(R"({"connections": [{"ack": "none"}]})"));
        loop = new QObject;
        ws = new QWebSocket;
        loop->moveToThread(&thread);
        ws->moveToThread(&thread);
        thread.start();
        const QUrl url(QStringLiteral("ws://%1/").arg(server.host()));
        QWebSocket* s = ws;
        QMetaObject::invokeMethod(ws, [s, url] { s->open(url); }, Qt::QueuedConnection);
        connected = zuvo::test::wait_until([this] { return server.upgraded_count() == 1; }, 10000) &&
                    zuvo::test::wait_until([this] { return state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    ~Session() {
        QObject* l = loop;
        QWebSocket* s = ws;
        QMetaObject::invokeMethod(loop, [l, s] {
            s->abort();
            delete s;
            delete l;
        }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    void close_socket() {
        QWebSocket* s = ws;
        QMetaObject::invokeMethod(ws, [s] { s->close(); }, Qt::BlockingQueuedConnection);
        zuvo::test::wait_until([this] { return state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
    // The socket's state, read on its own thread.
    QAbstractSocket::SocketState state() const {
        QAbstractSocket::SocketState st = QAbstractSocket::UnconnectedState;
        QWebSocket* s = ws;
        QMetaObject::invokeMethod(ws, [s, &st] { st = s->state(); }, Qt::BlockingQueuedConnection);
        return st;
    }
    // Binary messages the server got, in order.
    std::vector<zuvo::test::LiveClientFrame> binary() const {
        std::vector<zuvo::test::LiveClientFrame> out;
        for (const auto& f : server.frames(0))
            if (f.opcode == 2) out.push_back(f);
        return out;
    }

    zuvo::test::FakeLiveServer server;
    QThread thread;
    QObject* loop = nullptr;
    QWebSocket* ws = nullptr;
    bool connected = false;
};

}  // namespace camtest
