#pragma once
// Text helpers. "Characters" are Unicode code points, never UTF-16 units or bytes.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace zuvo {

// The one pair of conversions between QString and UTF-8 std::string.
inline QString qs(const std::string& utf8) { return QString::fromUtf8(utf8.data(), int(utf8.size())); }
inline std::string u8(const QString& text) { const QByteArray b = text.toUtf8(); return std::string(b.constData(), size_t(b.size())); }

int len_chars(const QString& text);
// First `n` code points (never splits a surrogate pair).
QString cut_chars(const QString& text, int n);
// Last `n` code points.
QString last_chars(const QString& text, int n);

// Decodes bytes as UTF-8, each undecodable sequence becoming U+FFFD.
QString decode_utf8_lossy(const std::string& bytes);
// Strict UTF-8 decoding; nullopt when the bytes are not UTF-8.
std::optional<QString> decode_utf8_strict(const QByteArray& bytes);
// Replaces invalid UTF-8 in `bytes` with U+FFFD and returns valid UTF-8.
std::string sanitize_utf8(const std::string& bytes);

// Python str.isspace for one code point.
bool is_py_space(uint cp);
// Python str.strip()/lstrip()/rstrip() without arguments.
QString strip(const QString& text);
QString lstrip(const QString& text);
QString rstrip(const QString& text);
// Python str.strip(chars).
QString strip_chars(const QString& text, const QString& chars);
// Python str.title().
QString title(const QString& text);

// Python repr()/str() of a float: shortest round-trip form, "1700000000.0", "1e-05", "1e+16".
std::string py_float(double value);
// Python repr() of a str: single quotes (double ones when the text holds a single quote and no
// double quote); backslash, that quote and unprintable characters escaped (\n, \x07, \u200b).
QString py_repr(const QString& text);
// Python f"{value:.{ndigits}f}": exact decimal rounding, ties to even.
std::string format_fixed(double value, int ndigits);
// Python round(value, ndigits) for ndigits >= 0.
double round_half_even(double value, int ndigits = 0);
// Python int(round(value)).
long long round_to_int(double value);

}  // namespace zuvo
