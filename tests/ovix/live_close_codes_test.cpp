// The close code the server sent reaches the worker, those Qt's client refuses (1012, 1013, 1014)
// included: read from the frames themselves, however the bytes arrive.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "live/live_failure.h"
#include "live/live_setup.h"
#include "live/live_socket.h"
#include "live_fixture.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

QByteArray frame(int opcode, const QByteArray& payload, bool fin = true, const char* mask = nullptr) {
    QByteArray out;
    out.append(char((fin ? 0x80 : 0) | opcode));
    const char m = mask ? char(0x80) : char(0);
    const qint64 n = payload.size();
    if (n < 126) {
        out.append(char(m | char(n)));
    } else if (n < 65536) {
        out.append(char(m | 126)).append(char(n >> 8)).append(char(n & 0xff));
    } else {
        out.append(char(m | 127));
        for (int i = 7; i >= 0; --i) out.append(char((n >> (8 * i)) & 0xff));
    }
    if (!mask) return out + payload;
    out.append(mask, 4);
    for (int i = 0; i < payload.size(); ++i) out.append(char(payload[i] ^ mask[i % 4]));
    return out;
}

QByteArray close_payload(int code, const QByteArray& reason) {
    return QByteArray().append(char(code >> 8)).append(char(code & 0xff)) + reason;
}

const QByteArray UPGRADE = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

// Messages of every length form, a ping and a fragmented message before the close.
QByteArray before_close(int big) {
    return frame(2, "{\"a\":1}") + frame(2, QByteArray(300, 'x')) + frame(2, QByteArray(big, '\x88')) +
           frame(9, "p") + frame(1, "{\"b\":", false) + frame(0, "2}");
}

}  // namespace

TEST(LiveCloseFrame, TheScanFindsTheCloseWhereverTheBytesAreCut) {
    const char mask[4] = {'\x12', '\x34', '\x56', '\x78'};
    struct Case {
        QByteArray close;
        int code;
        QString reason;
    } cases[] = {
        {frame(8, close_payload(1013, "Service is overloaded")), 1013, "Service is overloaded"},
        {frame(8, close_payload(1012, "")), 1012, ""},
        {frame(8, close_payload(1014, "g\xc3\xa4teway \xe2\x9c\x93")), 1014, QString::fromUtf8("gäteway ✓")},
        {frame(8, close_payload(1008, "masked"), true, mask), 1008, "masked"},
        {frame(8, ""), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Whole, with a message longer than 64 KiB that is skipped unseen.
        {
            const QByteArray body = before_close(70000) + c.close;
            ServerStreamScan s;
            s.feed(UPGRADE);
            qint64 at = 0;
            while (at < body.size()) {
                const qint64 k = std::min(s.skippable(), body.size() - at);
                if (k > 0) s.skip(k);
                else s.feed(body.constData() + at, 1);
                at += std::max<qint64>(k, 1);
            }
            ASSERT_TRUE(s.close().has_value());
            EXPECT_EQ(s.close()->code, c.code);
            EXPECT_EQ(s.close()->reason, c.reason);
        }
        // Cut in two at every place, the upgrade answer included.
        const QByteArray all = UPGRADE + before_close(130) + c.close;
        for (int cut = 0; cut <= all.size(); ++cut) {
            ServerStreamScan s;
            s.feed(all.left(cut));
            s.feed(all.mid(cut));
            ASSERT_TRUE(s.close().has_value()) << "cut at " << cut;
            EXPECT_EQ(s.close()->code, c.code) << "cut at " << cut;
            EXPECT_EQ(s.close()->reason, c.reason) << "cut at " << cut;
        }
    }
}

TEST(LiveCloseFrame, AStreamThatBreaksTheFramingIsNotRead) {
    const QByteArray bad[] = {
        QByteArray("\xc2\x01x", 3),                                  // a reserved bit set
        QByteArray("\x83\x01x", 3),                                  // an unknown opcode
        frame(8, close_payload(1013, "x"), false),                   // a control frame in pieces
        frame(9, QByteArray(126, 'p')),                              // a control frame over 125 bytes
        frame(8, "\x03"),                                            // half a close code
    };
    for (const QByteArray& b : bad) {
        ServerStreamScan s;
        s.feed(UPGRADE + b + frame(8, close_payload(1000, "")));
        EXPECT_TRUE(s.lost()) << b.toHex().toStdString();
        EXPECT_FALSE(s.close().has_value());
    }
    ServerStreamScan endless;
    endless.feed(QByteArray(70 * 1024, 'h'));  // an upgrade answer that never ends
    EXPECT_TRUE(endless.lost());
    EXPECT_FALSE(is_valid_close_code(1006));
    EXPECT_FALSE(is_valid_close_code(1015));
    EXPECT_TRUE(is_valid_close_code(1014));
    EXPECT_TRUE(is_valid_close_code(4000));
}

// Each close the service sends, after a small message and a large one that arrives in many
// reads, and in a read of its own: the worker sees the code and reason that were sent, never
// Qt's own 1002.
TEST_F(LiveTest, EveryCloseCodeTheServiceSendsReachesTheWorker) {
    const int codes[] = {1000, 1007, 1008, 1011, 1012, 1013, 1014};
    const Json large = {{"prefix", "{\"usageMetadata\": {\"note\": \""}, {"fill", "a"}, {"suffix", "\"}}"},
                        {"bytes", 1 << 20}};
    Json conns = Json::array();
    for (int code : codes)
        conns.push_back(Json{{"steps", Json::array({Json{{"send", {{"usageMetadata", {{"totalTokenCount", 7}}}}}},
                                                     Json{{"send_huge", large}},
                                                     Json{{"after_ms", 30},
                                                          {"close", {{"code", code}, {"reason", "why " + std::to_string(code)}}}}})}});
    conns.push_back(Json::object());
    server->set_scenario(Json{{"connections", conns}});
    start_worker();
    ASSERT_TRUE(wait_for_messages(int(std::size(codes)), 1, 20000));
    ASSERT_TRUE(wait_for_log("[ZUVO] Session error: ConnectionClosedError: received 1014 (bad gateway) why 1014"));
    // Signals reach this thread queued: the last one seen, every one before it has come too.
    ASSERT_TRUE(wait_for_signal("sig_error_msg|Connection closed: 1014"));

    const auto records = server->connections();
    for (size_t i = 0; i < std::size(codes); ++i) {
        const int code = codes[i];
        SCOPED_TRACE(code);
        EXPECT_EQ(records[i].server_close_code, code);  // what the fake put on the wire
        const QString text = QStringLiteral("received %1 (%2) why %1").arg(code).arg(close_code_name(code));
        const QString kind = code == 1000 ? "ConnectionClosedOK" : "ConnectionClosedError";
        EXPECT_TRUE(logs->contains("[ZUVO] Session error: " + kind + ": " + text));
        if (code != 1007) {
            EXPECT_TRUE(logs->contains("[ZUVO] Connection closed: " + text));
        }
    }
    EXPECT_EQ(sig->of("sig_error_msg").filter(QRegularExpression("^Connection closed: ")),
              (QStringList{"Connection closed: 1008", "Connection closed: 1012", "Connection closed: 1013",
                           "Connection closed: 1014"}));
    EXPECT_TRUE(logs->contains("[ZUVO] Audio type error (1007) — graceful reconnect"));
    for (const QString& line : sig->all()) EXPECT_FALSE(line.contains("1002")) << line.toStdString();
    EXPECT_FALSE(logs->contains("1002"));
}

// "Try again later" is a quick failure: twice within the age on another model falls back to the
// default one, and the chat shows the code the service sent.
TEST_F(LiveTest, TryAgainLaterTwiceOnAnotherModelFallsBack) {
    LIVE_MODEL_KEY.set("native");
    home().write(".ovix/config.json", R"({"live_model": "native"})");
    server->set_scenario(Json::parse(R"({"connections": [
        {"steps": [{"after_ms": 20, "close": {"code": 1013, "reason": "The service is busy, try again later."}}]},
        {"steps": [{"after_ms": 20, "close": {"code": 1013, "reason": "The service is busy, try again later."}}]},
        {}]})"));
    start_worker();
    ASSERT_TRUE(wait_for_messages(2, 1));
    ASSERT_TRUE(wait_for_signal("sig_model_fallback|3.1"));
    EXPECT_EQ(sig->of("sig_model_fallback"), QStringList{"3.1"});
    EXPECT_TRUE(sig->has("sig_warn_msg|2.5 Flash Native Audio abhi server par stable nahi (error) — Gemini 3.1 par wapas aa gaye"));
    EXPECT_EQ(sig->of("sig_error_msg").filter(QRegularExpression("^Connection closed: ")),
              (QStringList{"Connection closed: 1013", "Connection closed: 1013"}));
    EXPECT_EQ(_load_live_model_key(), "3.1");
    EXPECT_TRUE(server->connections()[2].target.contains(".v1beta."));
    EXPECT_EQ(server->messages(2)[0]["setup"]["model"], "models/gemini-3.1-flash-live-preview");
}
