#pragma once
// Hands binary messages to the live session's socket on the session's own thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

#include "glimmet_api.h"
#include "zuvo/json.h"

namespace glimmet {

// Compact JSON with \u escapes, as UTF-8 bytes: one binary websocket message.
QByteArray encode_message(const zuvo::Json& message);
// {"realtimeInput": {"video": {"mimeType": "image/jpeg", "data": b64}}}
zuvo::Json video_message(const QString& b64_jpeg);
// {"clientContent": {"turns": [{"role": "user", "parts": [{"text": text}]}], "turnComplete": true}}
zuvo::Json user_turn_message(const QString& text);

// Hands `messages` to the thread of `loop` (the session's), where each is written on the socket
// `ws` (a QWebSocket) with sendBinaryMessage; the gap of `gap_ms` before the next one starts once
// the one before has been written to the network, not when it was queued. The caller never waits. A failed or short write is
// logged as `tag` + " " + `prefix` + the reason and ends the rest. A socket deleted meanwhile
// drops what is left. False (and logged) when the hand-over itself was refused.
bool post_binary(QObject* ws, QObject* loop, std::vector<QByteArray> messages, int gap_ms, const QString& tag,
                 const QString& prefix);

// Calls both getters, in this order; a throwing getter is logged (`tag` + " " + `prefix` +
// the reason) and counts as empty. False when either is empty.
bool session_pair(const WsGetter& get_ws, const LoopGetter& get_loop, QObject*& ws, QObject*& loop,
                  const QString& tag, const QString& prefix);

}  // namespace glimmet
