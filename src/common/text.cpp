#include "zuvo/text.h"

#include <QTextCodec>
#include <QVector>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zuvo {

int len_chars(const QString& text) {
    int n = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

QString cut_chars(const QString& text, int n) {
    if (n <= 0) return QString();
    int i = 0, count = 0;
    while (i < text.size() && count < n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) i += 2;
        else ++i;
        ++count;
    }
    return text.left(i);
}

QString last_chars(const QString& text, int n) {
    const int total = len_chars(text);
    if (n >= total) return text;
    if (n <= 0) return QString();
    const QString head = cut_chars(text, total - n);
    return text.mid(head.size());
}

QString decode_utf8_lossy(const std::string& bytes) {
    // QString::fromUtf8 already replaces each bad sequence with U+FFFD.
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

std::string sanitize_utf8(const std::string& bytes) { return u8(decode_utf8_lossy(bytes)); }

bool is_py_space(uint cp) {
    if (cp >= 0x09 && cp <= 0x0D) return true;
    if (cp >= 0x1C && cp <= 0x20) return true;
    switch (cp) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000: return true;
        default: break;
    }
    return cp >= 0x2000 && cp <= 0x200A;
}

namespace {
QVector<uint> cps(const QString& s) { return s.toUcs4(); }
QString from_cps(const QVector<uint>& v, int from, int to) {
    if (to <= from) return QString();
    return QString::fromUcs4(v.constData() + from, to - from);
}
template <typename Pred>
QString strip_impl(const QString& text, bool left, bool right, Pred is_strip) {
    const QVector<uint> v = cps(text);
    int a = 0, b = v.size();
    if (left) while (a < b && is_strip(v[a])) ++a;
    if (right) while (b > a && is_strip(v[b - 1])) --b;
    if (a == 0 && b == v.size()) return text;
    return from_cps(v, a, b);
}
}  // namespace

QString strip(const QString& text) { return strip_impl(text, true, true, is_py_space); }
QString lstrip(const QString& text) { return strip_impl(text, true, false, is_py_space); }
QString rstrip(const QString& text) { return strip_impl(text, false, true, is_py_space); }

QString strip_chars(const QString& text, const QString& chars) {
    const QVector<uint> set = cps(chars);
    return strip_impl(text, true, true, [&](uint c) { return set.contains(c); });
}

QString title(const QString& text) {
    const QVector<uint> v = cps(text);
    QString out;
    out.reserve(text.size());
    bool prev_cased = false;
    for (uint c : v) {
        const QChar::Category cat = QChar::category(c);
        const bool cased = cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase ||
                           cat == QChar::Letter_Titlecase;
        uint mapped = c;
        if (cased) mapped = prev_cased ? QChar::toLower(c) : QChar::toTitleCase(c);
        prev_cased = cased;
        out += QString::fromUcs4(&mapped, 1);
    }
    return out;
}

QString py_repr(const QString& text) {
    const bool dq = text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'));
    const QChar quote = dq ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(quote);
    const QVector<uint> cps = text.toUcs4();
    for (uint cp : cps) {
        if (cp == '\\' || cp == quote.unicode()) {
            out += QLatin1Char('\\');
            out += QChar(cp);
        } else if (cp == '\n') {
            out += QLatin1String("\\n");
        } else if (cp == '\r') {
            out += QLatin1String("\\r");
        } else if (cp == '\t') {
            out += QLatin1String("\\t");
        } else {
            // Python's printable: every category but Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs (space excepted).
            const QChar::Category c = QChar::category(cp);
            const bool printable = cp == ' ' || !(c == QChar::Other_Control || c == QChar::Other_Format || c == QChar::Other_Surrogate ||
                                                  c == QChar::Other_PrivateUse || c == QChar::Other_NotAssigned || c == QChar::Separator_Line ||
                                                  c == QChar::Separator_Paragraph || c == QChar::Separator_Space);
            if (printable) {
                out += QString::fromUcs4(&cp, 1);
            } else {
                char buf[16];
                if (cp < 0x100) std::snprintf(buf, sizeof buf, "\\x%02x", cp);
                else if (cp < 0x10000) std::snprintf(buf, sizeof buf, "\\u%04x", cp);
                else std::snprintf(buf, sizeof buf, "\\U%08x", cp);
                out += QLatin1String(buf);
            }
        }
    }
    out += quote;
    return out;
}

std::string py_float(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci is [-]d[.ddd]e(+|-)XX: split into digits and decimal exponent.
    bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    const size_t epos = sci.find('e');
    const int exp = std::atoi(sci.c_str() + epos + 1);
    std::string digits = sci.substr(0, epos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int nd = int(digits.size());
    std::string out = neg ? "-" : "";
    if (exp >= -4 && exp < 16) {
        if (exp < 0) {
            out += "0.";
            out.append(size_t(-exp - 1), '0');
            out += digits;
        } else if (exp + 1 >= nd) {
            out += digits;
            out.append(size_t(exp + 1 - nd), '0');
            out += ".0";
        } else {
            out += digits.substr(0, size_t(exp + 1));
            out += '.';
            out += digits.substr(size_t(exp + 1));
        }
    } else {
        out += digits[0];
        if (nd > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += e;
    }
    return out;
}

std::string format_fixed(double value, int ndigits) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // glibc prints the exact binary value rounded half to even, as Python does.
    const int n = std::snprintf(nullptr, 0, "%.*f", ndigits, value);
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", ndigits, value);
    out.resize(size_t(n));
    return out;
}

double round_half_even(double value, int ndigits) {
    if (!std::isfinite(value)) return value;
    return std::strtod(format_fixed(value, ndigits < 0 ? 0 : ndigits).c_str(), nullptr);
}

long long round_to_int(double value) { return (long long)std::nearbyint(value); }

std::optional<QString> decode_utf8_strict(const QByteArray& bytes) {
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) return std::nullopt;
    return text;
}

}  // namespace zuvo
