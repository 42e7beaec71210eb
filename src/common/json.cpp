#include "zuvo/json.h"

#include "zuvo/text.h"

#include <cmath>
#include <stdexcept>

namespace zuvo {
namespace {

const char* HEX = "0123456789abcdef";

void put_u16(std::string& out, unsigned v) {
    out += "\\u";
    out += HEX[(v >> 12) & 15];
    out += HEX[(v >> 8) & 15];
    out += HEX[(v >> 4) & 15];
    out += HEX[v & 15];
}

// Decodes one UTF-8 sequence at s[i]; returns the code point or -1 for an invalid byte.
long next_cp(const std::string& s, size_t& i) {
    const unsigned char c = s[i];
    if (c < 0x80) { ++i; return c; }
    int len = 0;
    long cp = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else { ++i; return -1; }
    if (i + len > s.size()) { ++i; return -1; }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) { ++i; return -1; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const long mins[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < mins[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return -1; }
    i += len;
    return cp;
}

void put_string(std::string& out, const std::string& s, bool ascii) {
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        long cp = next_cp(s, i);
        if (cp < 0) cp = 0xFFFD;
        switch (cp) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        if (cp < 0x20) { put_u16(out, unsigned(cp)); continue; }
        if (cp < 0x7F) { out += char(cp); continue; }
        if (!ascii) {
            if (cp == 0xFFFD && s.compare(start, 3, "\xEF\xBF\xBD") != 0) out += "\xEF\xBF\xBD";
            else out.append(s, start, i - start);
            continue;
        }
        if (cp >= 0x10000) {
            const long v = cp - 0x10000;
            put_u16(out, unsigned(0xD800 + (v >> 10)));
            put_u16(out, unsigned(0xDC00 + (v & 0x3FF)));
        } else {
            put_u16(out, unsigned(cp));
        }
    }
    out += '"';
}

void put_number(std::string& out, const Json& v) {
    if (v.is_number_integer()) {
        out += v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                      : std::to_string(v.get<std::int64_t>());
    } else {
        const double d = v.get<double>();
        if (std::isnan(d)) out += "NaN";
        else if (std::isinf(d)) out += d > 0 ? "Infinity" : "-Infinity";
        else out += py_float(d);
    }
}

void put(std::string& out, const Json& v, bool ascii, int indent, int depth) {
    const bool pretty = indent >= 0;
    auto newline = [&](int d) {
        out += '\n';
        out.append(size_t(indent * d), ' ');
    };
    switch (v.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::string: put_string(out, v.get_ref<const std::string&>(), ascii); break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: put_number(out, v); break;
        case Json::value_t::array: {
            if (v.empty()) { out += "[]"; break; }
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += pretty ? "," : ", ";
                first = false;
                if (pretty) newline(depth + 1);
                put(out, e, ascii, indent, depth + 1);
            }
            if (pretty) newline(depth);
            out += ']';
            break;
        }
        case Json::value_t::object: {
            if (v.empty()) { out += "{}"; break; }
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += pretty ? "," : ", ";
                first = false;
                if (pretty) newline(depth + 1);
                put_string(out, it.key(), ascii);
                out += ": ";
                put(out, it.value(), ascii, indent, depth + 1);
            }
            if (pretty) newline(depth);
            out += '}';
            break;
        }
        default: throw std::invalid_argument("value has no JSON form");
    }
}

}  // namespace

std::string json_dumps(const Json& value, JsonStyle style) {
    std::string out;
    put(out, value, style == JsonStyle::Compact, -1, 0);
    return out;
}

std::string json_dumps_indented(const Json& value, int indent, bool ensure_ascii) {
    std::string out;
    put(out, value, ensure_ascii, indent < 0 ? 0 : indent, 0);
    return out;
}

bool json_parse(const std::string& text, Json& out) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return false;
    out = std::move(parsed);
    return true;
}

bool truthy(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer: return v.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return v.get<double>() != 0.0;
        case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !v.empty();
        default: return false;
    }
}

}  // namespace zuvo
