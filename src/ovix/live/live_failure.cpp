#include "live/live_failure.h"

namespace ovix {

QString close_code_name(int code) {
    switch (code) {
    case 1000: return QStringLiteral("OK");
    case 1001: return QStringLiteral("going away");
    case 1002: return QStringLiteral("protocol error");
    case 1003: return QStringLiteral("unsupported data");
    case 1005: return QStringLiteral("no status received [internal]");
    case 1006: return QStringLiteral("connection closed abnormally [internal]");
    case 1007: return QStringLiteral("invalid frame payload data");
    case 1008: return QStringLiteral("policy violation");
    case 1009: return QStringLiteral("message too big");
    case 1010: return QStringLiteral("mandatory extension");
    case 1011: return QStringLiteral("internal error");
    case 1012: return QStringLiteral("service restart");
    case 1013: return QStringLiteral("try again later");
    case 1014: return QStringLiteral("bad gateway");
    default: return QString();
    }
}

LiveFailure LiveFailure::connection_closed(int code, const QString& reason, bool sent_by_us) {
    LiveFailure f;
    f.closed = true;
    f.close_code = code;
    f.close_reason = reason;
    f.kind = (code == 1000 || code == 1001) ? QStringLiteral("ConnectionClosedOK") : QStringLiteral("ConnectionClosedError");
    if (code == 1006 || code == 0) {
        f.close_code = 1006;
        f.text = QStringLiteral("no close frame received or sent");
    } else {
        const QString name = close_code_name(code);
        f.text = QString(sent_by_us ? QStringLiteral("sent %1") : QStringLiteral("received %1")).arg(code) +
                 (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')')) +
                 (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    }
    return f;
}

bool is_key_rejected(const LiveFailure& f) {
    const QString& r = f.close_reason;
    return r.contains(QLatin1String("API key not valid")) || r.contains(QLatin1String("API_KEY_INVALID"));
}

bool is_quick_failure(const LiveFailure& f) {
    const int c = f.close_code;
    return c == 1011 || c == 1007 || c == 1008 || c == 1013;
}

bool is_audio_rejection(const LiveFailure& f) {
    return f.close_code == 1007 || f.close_reason.contains(QLatin1String("CONTENT_TYPE_AUDIO")) ||
           f.close_reason.toLower().contains(QLatin1String("audio content type"));
}

bool is_expected_close(const LiveFailure& f) {
    const int c = f.close_code;
    return c == 1011 || c == 1006 || c == 1001 || c == 1000 || f.close_reason.contains(QLatin1String("goAway"));
}

}  // namespace ovix
