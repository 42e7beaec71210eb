// Text tools answered from the utterance alone, and the list of quick features.
#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>

#include "internal.h"

namespace quenlo {

namespace {

QString op_name(const Match& m) { return m.group(QStringLiteral("op")).value_or(QString()).toLower().remove(QLatin1Char(' ')); }

class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard base64 decoding that skips characters outside the alphabet and stops at a
// complete pad sequence; a wrong length or padding fails as binascii does.
QByteArray b64decode(const QByteArray& in) {
    auto value = [](unsigned char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    QByteArray out;
    int quad_pos = 0, pads = 0;
    unsigned char left = 0;
    for (const char ch : in) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '=') {
            if (quad_pos >= 2 && quad_pos + ++pads >= 4) return out;
            continue;
        }
        const int v = value(c);
        if (v < 0) continue;
        pads = 0;
        switch (quad_pos) {
            case 0: quad_pos = 1; left = static_cast<unsigned char>(v); break;
            case 1: quad_pos = 2; out += char((left << 2) | (v >> 4)); left = v & 0x0f; break;
            case 2: quad_pos = 3; out += char((left << 4) | (v >> 2)); left = v & 0x03; break;
            default: quad_pos = 0; out += char((left << 6) | v); left = 0; break;
        }
    }
    if (quad_pos == 1)
        throw EncodeError("Invalid base64-encoded string: number of data characters (" +
                          std::to_string(out.size() / 3 * 4 + 1) + ") cannot be 1 more than a multiple of 4");
    if (quad_pos != 0) throw EncodeError("Incorrect padding");
    return out;
}

}  // namespace

QString Quick::f_text(const Match& m) {
    const QString op = op_name(m);
    const QString body = m.group(QStringLiteral("body")).value_or(QString());
    if (op == QLatin1String("upper") || op == QLatin1String("uppercase")) return body.toUpper();
    if (op == QLatin1String("lower") || op == QLatin1String("lowercase")) return body.toLower();
    if (op == QLatin1String("reverse")) {
        QVector<uint> cps = body.toUcs4();
        std::reverse(cps.begin(), cps.end());
        return QString::fromUcs4(cps.constData(), cps.size());
    }
    if (op == QLatin1String("title") || op == QLatin1String("titlecase")) return zuvo::title(body);
    return QString();
}

QString Quick::f_wordcount(const Match& m) {
    const QString body = m.group(QStringLiteral("body")).value_or(QString());
    int words = 0;
    bool in_word = false;
    for (uint c : body.toUcs4()) {
        const bool blank = zuvo::is_py_space(c);
        if (!blank && !in_word) ++words;
        in_word = !blank;
    }
    static const QRegularExpression ends(QStringLiteral("[.!?]+"));
    int sentences = 0;
    for (auto it = ends.globalMatch(body); it.hasNext(); it.next()) ++sentences;
    return QStringLiteral("🔢 Words: %1, Characters: %2, Sentences: %3")
        .arg(QString::number(words), QString::number(zuvo::len_chars(body)), QString::number(sentences ? sentences : 1));
}

QString Quick::f_encode(const Match& m) {
    const QString op = op_name(m);
    const QByteArray bytes = zuvo::strip(m.group(QStringLiteral("body")).value_or(QString())).toUtf8();
    try {
        if (op == QLatin1String("base64encode")) return QStringLiteral("🔒 ") + QString::fromLatin1(bytes.toBase64());
        if (op == QLatin1String("base64decode")) {
            const QByteArray raw = b64decode(bytes);
            return QStringLiteral("🔓 ") + zuvo::decode_utf8_lossy(std::string(raw.constData(), size_t(raw.size())));
        }
        QCryptographicHash::Algorithm algo;
        if (op == QLatin1String("md5")) algo = QCryptographicHash::Md5;
        else if (op == QLatin1String("sha1")) algo = QCryptographicHash::Sha1;
        else if (op == QLatin1String("sha256")) algo = QCryptographicHash::Sha256;
        else throw EncodeError("unsupported hash type " + zuvo::u8(op));
        return QString::fromUtf8("#\xEF\xB8\x8F\xE2\x83\xA3 ") + op + QStringLiteral(": ") +
               QString::fromLatin1(QCryptographicHash::hash(bytes, algo).toHex());
    } catch (const std::exception& e) {
        return QStringLiteral("Encode error: ") + QString::fromUtf8(e.what());
    }
}

QString Quick::f_help(const Match&) {
    static const char* const lines[] = {
        "⚡ ZUVO Quick Features (naye):",
        "⏰ 'alarm 7:30 am uthna', 'alarm roz 9 baje medicine', 'alarms dikhao', 'alarm clear' | 🍅 'pomodoro start/stop' | ⏱️ 'stopwatch start/lap/stop'",
        "💸 'kharcha 200 chai', 'total kharcha', 'aaj ka kharcha' | 💧 'paani piya', 'water status'",
        "🌱 'habit add gym', 'habit done gym', 'habits' | 📅 'event add birthday 15-08', 'events' | 📔 'journal: aaj ...', 'journal dikhao'",
        "🌅 'daily briefing' | 🔖 'bookmark add yt youtube.com', 'bookmark open yt'",
        "💽 'disk space' | ⏲️ 'uptime' | 📶 'wifi info' | 🏓 'ping google.com'",
        "📁 'downloads ka size' | 🐘 'biggest files in downloads' | ♻️ 'duplicate files downloads' | 🕘 'recent files downloads'",
        "🌤️ 'weather in Delhi' | 💱 '100 usd to inr' | 🪙 'bitcoin price'",
        "🔒 'base64 encode x', 'sha256 x' | 🔠 'uppercase: text', 'word count: text'",
    };
    QStringList out;
    for (const char* l : lines) out << QString::fromUtf8(l);
    return out.join(QLatin1Char('\n'));
}

}  // namespace quenlo
