#include "zuvo/log.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace zuvo {
namespace {

QMutex& mutex() {
    static QMutex m;
    return m;
}
QStringList& secrets() {
    static QStringList s;
    return s;
}
LogSink& sink() {
    static LogSink s;
    return s;
}

}  // namespace

void register_secret(const QString& value) {
    if (value.size() < 6) return;  // too short to hunt for without mangling text
    QMutexLocker lock(&mutex());
    if (!secrets().contains(value)) secrets().append(value);
}

namespace {

// Every pattern below needs one of these words, in any case; a line with none of them can hold
// no secret's shape, and no pattern is compiled or run for it. The search folds case as the
// patterns do (the Kelvin sign is a "k", the long s an "s").
bool may_hold_secret_shape(const QString& text) {
    static const char* const words[] = {"key", "token", "passw", "secret", "auth", "bearer", "aiza", "gh"};
    for (const char* w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

QString scrub_secrets(const QString& text) {
    QString out = text;
    QStringList known;
    {
        QMutexLocker lock(&mutex());
        known = secrets();
    }
    for (const QString& s : known) out.replace(s, QStringLiteral("***"));
    if (!may_hold_secret_shape(out)) return out;
    static const QRegularExpression pairs(
        QStringLiteral("\\b((?:api[_-]?)?key|token|access_token|id_token|refresh_token|password|passwd|"
                       "secret|auth)=[^&\\s\"'<>]+"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(pairs, QStringLiteral("\\1=***"));
    static const QRegularExpression json_pairs(
        QStringLiteral("(\"(?:api[_-]?key|key|token|idToken|refreshToken|password|secret)\"\\s*:\\s*\")"
                       "[^\"]*\""),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(json_pairs, QStringLiteral("\\1***\""));
    // What follows "Bearer" or "token" where it has a secret's shape: a long run without spaces
    // of the characters tokens are written in (JWT and base64url ones included). An ordinary word
    // ("The token provided is expired") stays.
    static const QRegularExpression bearer(QStringLiteral("(Bearer|token)\\s+[A-Za-z0-9._~+/=_-]{16,}"),
                                           QRegularExpression::CaseInsensitiveOption);
    out.replace(bearer, QStringLiteral("\\1 ***"));
    static const QRegularExpression google_key(QStringLiteral("AIza[0-9A-Za-z_-]{20,}"));
    out.replace(google_key, QStringLiteral("***"));
    static const QRegularExpression gh_token(QStringLiteral("\\bgh[pousr]_[A-Za-z0-9]{20,}"));
    out.replace(gh_token, QStringLiteral("***"));
    return out;
}

void set_log_sink(LogSink s) {
    QMutexLocker lock(&mutex());
    sink() = std::move(s);
}

void log_line(const QString& tag, const QString& text) {
    const QString line = tag.isEmpty() ? scrub_secrets(text) : tag + QLatin1Char(' ') + scrub_secrets(text);
    const QByteArray bytes = line.toUtf8() + '\n';
    LogSink s;
    {
        QMutexLocker lock(&mutex());
        s = sink();
    }
    if (s) s(line);
    static QMutex out_mutex;
    QMutexLocker lock(&out_mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace zuvo
