#include "live/server_audio.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace ovix {

namespace {

// A reader of the plain JSON the service writes for audio. Every step either consumes what it
// expects or gives up (false); giving up is never an error, the full parse takes over.
class Reader {
public:
    Reader(const char* p, const char* end) : p_(p), end_(end) {}

    void blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool at_end() {
        blanks();
        return p_ == end_;
    }
    bool take(char c) {
        blanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // A string of printable ASCII without escapes.
    bool string(std::string_view& out) {
        if (!take('"')) return false;
        const char* s = p_;
        for (; p_ < end_; ++p_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(s, size_t(p_ - s));
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x7f) return false;
        }
        return false;
    }
    // `member(key)` reads the member's value.
    template <typename F>
    bool object(F&& member) {
        if (!take('{')) return false;
        if (++depth_ > MAX_DEPTH) return false;
        if (!take('}')) {
            do {
                std::string_view key;
                if (!string(key) || !take(':') || !member(key)) return false;
            } while (take(','));
            if (!take('}')) return false;
        }
        --depth_;
        return true;
    }
    template <typename F>
    bool array(F&& element) {
        if (!take('[')) return false;
        if (++depth_ > MAX_DEPTH) return false;
        if (!take(']')) {
            do {
                if (!element()) return false;
            } while (take(','));
            if (!take(']')) return false;
        }
        --depth_;
        return true;
    }
    // Any value, read and dropped.
    bool skip() {
        blanks();
        if (p_ == end_) return false;
        switch (*p_) {
        case '{':
            return object([this](std::string_view) { return skip(); });
        case '[':
            return array([this] { return skip(); });
        case '"': {
            std::string_view s;
            return string(s);
        }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

private:
    static constexpr int MAX_DEPTH = 32;

    bool word(std::string_view w) {
        if (size_t(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // -?(0|[1-9][0-9]*)(.[0-9]+)? of at most 20 characters; exponents are left to the full parse.
    bool number() {
        const char* s = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') ++p_;
        else while (p_ < end_ && digit(*p_)) ++p_;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) return false;
        return p_ - s <= 20;
    }

    const char* p_;
    const char* end_;
    int depth_ = 0;
};

bool inline_data(Reader& r, InlinePart& part, bool& empty) {
    bool mime = false;
    int members = 0;
    const bool ok = r.object([&](std::string_view key) {
        ++members;
        if (key == "mimeType") {
            if (mime) return false;
            mime = true;
            return r.string(part.mime);
        }
        if (key == "data") {
            if (part.has_data) return false;
            part.has_data = true;
            return r.string(part.data);
        }
        return r.skip();
    });
    empty = members == 0;
    return ok;
}

bool answer_part(Reader& r, std::vector<InlinePart>& parts) {
    bool seen = false, empty = true;
    InlinePart part;
    const bool ok = r.object([&](std::string_view key) {
        if (key == "inlineData") {
            if (seen) return false;
            seen = true;
            return inline_data(r, part, empty);
        }
        return r.skip();
    });
    if (!ok) return false;
    if (seen && !empty) parts.push_back(part);
    return true;
}

bool model_turn(Reader& r, std::vector<InlinePart>& parts) {
    bool seen = false;
    return r.object([&](std::string_view key) {
        if (key == "parts") {
            if (seen) return false;
            seen = true;
            return r.array([&] { return answer_part(r, parts); });
        }
        return r.skip();
    }) && seen;
}

// Members of "serverContent" that do more than audio.
bool content_beyond_audio(std::string_view key) {
    return key == "interrupted" || key == "outputTranscription" || key == "outputTranscript" ||
           key == "inputTranscription" || key == "inputTranscript" || key == "turnComplete" ||
           key == "generationComplete";
}

bool server_content(Reader& r, std::vector<InlinePart>& parts) {
    bool seen = false;
    return r.object([&](std::string_view key) {
        if (key == "modelTurn") {
            if (seen) return false;
            seen = true;
            return model_turn(r, parts);
        }
        if (content_beyond_audio(key)) return false;
        return r.skip();
    }) && seen;
}

constexpr std::array<int8_t, 256> base64_table() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(a[i])] = int8_t(i);
    return t;
}
constexpr std::array<int8_t, 256> BASE64 = base64_table();

}  // namespace

bool scan_audio_message(const QByteArray& payload, std::vector<InlinePart>& parts) {
    parts.clear();
    Reader r(payload.constData(), payload.constData() + payload.size());
    bool content = false;
    const bool ok = r.object([&](std::string_view key) {
        if (key == "serverContent") {
            if (content) return false;
            content = true;
            return server_content(r, parts);
        }
        if (key == "toolCall" || key == "toolCallCancellation" || key == "sessionResumptionUpdate" || key == "goAway")
            return false;
        return r.skip();
    });
    return ok && content && r.at_end();
}

AudioBlock decode_pcm_b64(std::string_view b64) {
    const size_t n = b64.size();
    size_t pad = 0;
    if (n % 4 == 0 && n > 0) pad = b64[n - 1] == '=' ? (b64[n - 2] == '=' ? 2 : 1) : 0;
    bool plain = n % 4 == 0;
    for (size_t i = 0; plain && i < n - pad; ++i) plain = BASE64[static_cast<unsigned char>(b64[i])] >= 0;
    if (!plain) {
        // Anything but the plain form goes through the general decoder, with its own rules.
        const auto r = QByteArray::fromBase64Encoding(QByteArray(b64.data(), int(b64.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!r) throw std::invalid_argument("audio data is not valid base64");
        if (r.decoded.size() % 2) throw std::invalid_argument("audio data has an odd number of bytes");
        return pcm16_to_block(r.decoded);
    }
    const size_t bytes = n / 4 * 3 - pad;
    if (bytes % 2) throw std::invalid_argument("audio data has an odd number of bytes");
    AudioBlock block(bytes / 2);
    float* out = block.data();
    const auto* in = reinterpret_cast<const unsigned char*>(b64.data());
    int low = -1;  // the first byte of a sample whose second byte is still to come
    size_t made = 0;
    auto put = [&](unsigned v) {
        if (made == bytes) return;
        ++made;
        if (low < 0) {
            low = int(v);
            return;
        }
        *out++ = float(int16_t(uint16_t(unsigned(low) | v << 8))) / 32768.0f;
        low = -1;
    };
    for (size_t i = 0; i < n; i += 4) {
        const unsigned a = unsigned(BASE64[in[i]]), b = unsigned(BASE64[in[i + 1]]);
        const unsigned c = in[i + 2] == '=' ? 0u : unsigned(BASE64[in[i + 2]]);
        const unsigned d = in[i + 3] == '=' ? 0u : unsigned(BASE64[in[i + 3]]);
        const unsigned q = a << 18 | b << 12 | c << 6 | d;
        put(q >> 16 & 0xff);
        put(q >> 8 & 0xff);
        put(q & 0xff);
    }
    return block;
}

}  // namespace ovix
