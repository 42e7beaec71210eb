#pragma once
// How a session run failed, with the close code and reason kept apart from the text, and the
// reconnect loop's reading of it.
#include <QString>

namespace ovix {

struct LiveFailure {
    QString kind;          // the failure's class name, shown in the chat line
    QString text;          // never holds the URL or the key
    int close_code = 0;    // websocket close code; 0 when the failure is not a close
    QString close_reason;  // the peer's (or our) close reason
    bool closed = false;   // the connection is closed (as opposed to other failures)

    static LiveFailure connection_closed(int code, const QString& reason, bool sent_by_us);
    static LiveFailure make(const QString& kind, const QString& text) { return {kind, text, 0, {}, false}; }
};

// The standard name of a close code ("OK", "internal error", ...), empty when unknown.
QString close_code_name(int code);

bool is_key_rejected(const LiveFailure& f);     // "API key not valid", "API_KEY_INVALID"
bool is_quick_failure(const LiveFailure& f);    // 1011, 1007, 1008, 1013
bool is_audio_rejection(const LiveFailure& f);  // 1007, "CONTENT_TYPE_AUDIO", "audio content type"
bool is_expected_close(const LiveFailure& f);   // 1011, 1006, 1001, 1000, "goAway"

}  // namespace ovix
