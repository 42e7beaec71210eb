// The model's audio read off the wire without its JSON: which messages the reader takes, that it
// never takes one the full parse refuses, and that its samples are the full path's.
#include <gtest/gtest.h>

#include <random>

#include "live/server_audio.h"
#include "zuvo/json.h"

using namespace ovix;
using zuvo::Json;

namespace {

QByteArray pcm_bytes(int samples, int seed) {
    QByteArray b;
    for (int i = 0; i < samples; ++i) {
        const int v = (i * 7919 + seed * 104729) % 65536 - 32768;
        b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    return b;
}

std::string chunk_b64(int samples = 4, int seed = 1) { return pcm_bytes(samples, seed).toBase64().toStdString(); }

// The parts with non-empty inline data of a message the full parse reads, as (mime, data).
std::vector<std::pair<std::string, std::string>> dom_parts(const QByteArray& payload) {
    std::vector<std::pair<std::string, std::string>> out;
    const Json msg = Json::parse(payload.constData(), payload.constData() + payload.size());
    for (const Json& part : msg["serverContent"]["modelTurn"]["parts"]) {
        if (!part.contains("inlineData") || part["inlineData"].empty()) continue;
        const Json& inl = part["inlineData"];
        out.emplace_back(inl.value("mimeType", std::string()), inl.value("data", std::string()));
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> fast_parts(const std::vector<InlinePart>& parts) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const InlinePart& p : parts) out.emplace_back(std::string(p.mime), std::string(p.data));
    return out;
}

// The full path's decoder (Qt's strict base64, then the 16-bit samples).
bool full_decode(const std::string& b64, AudioBlock& out, std::string& error) {
    const auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(b64), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return error = "audio data is not valid base64", false;
    if (r.decoded.size() % 2) return error = "audio data has an odd number of bytes", false;
    out = pcm16_to_block(r.decoded);
    return true;
}

}  // namespace

TEST(LiveServerAudio, TheReaderTakesOnlyMessagesWhoseOnlyEffectIsAudio) {
    const std::string d = chunk_b64();
    const std::string audio = R"({"inlineData": {"mimeType": "audio/pcm;rate=24000", "data": ")" + d + R"("}})";
    struct Case {
        std::string payload;
        bool taken;
        size_t parts;
    };
    const std::vector<Case> cases = {
        {R"({"serverContent": {"modelTurn": {"parts": [)" + audio + "]}}}", true, 1},
        {" \r\n{\"serverContent\":{\"modelTurn\":{\"parts\":[" + audio + "," + audio + "]}}}\t\n", true, 2},
        {R"({"serverContent": {"modelTurn": {"role": "model", "parts": [{"text": "hi"}, )" + audio + R"(, {"inlineData": {}}]}},
            "usageMetadata": {"promptTokenCount": 12, "ratio": -0.5, "list": [true, false, null, [], {}]}})",
         true, 1},
        {R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "image/png", "data": "AAAA"}}]}}})", true, 1},
        {R"({"serverContent": {"modelTurn": {"parts": []}}})", true, 0},
        // Anything more than audio, or written in a form the reader leaves to the full parse.
        {R"({"serverContent": {"modelTurn": {"parts": [)" + audio + R"(]}, "turnComplete": true}})", false, 0},
        {R"({"serverContent": {"interrupted": true, "modelTurn": {"parts": [)" + audio + "]}}}", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [)" + audio + R"(]}, "outputTranscription": {"text": "a"}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [)" + audio + R"(]}, "inputTranscript": "a"}})", false, 0},
        {R"({"toolCall": {"functionCalls": []}, "serverContent": {"modelTurn": {"parts": [)" + audio + "]}}}", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [)" + audio + R"(]}}, "goAway": {}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [)" + audio + R"(]}}, "toolCallCancellation": {"ids": ["c1"]}})", false, 0},
        {R"({"sessionResumptionUpdate": {}, "serverContent": {"modelTurn": {"parts": [)" + audio + "]}}}", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": []}}, "serverContent": {"turnComplete": true}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm", "data": "AAAA", "data": "AA=="}}]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm", "data": "AA\/A"}}]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [{"text": "é"}]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": 5, "data": "AAAA"}}]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm", "data": 5}}]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": "x"}]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": [7]}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": {}}}})", false, 0},
        {R"({"serverContent": {"modelTurn": {}}})", false, 0},
        {R"({"serverContent": {}})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": []}}, "n": 1e5})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": []}}, "n": 01})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": []}},})", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": []}}} x)", false, 0},
        {R"({"serverContent": {"modelTurn": {"parts": []}})", false, 0},
        {R"([{"serverContent": {"modelTurn": {"parts": []}}}])", false, 0},
        {"", false, 0},
    };
    std::vector<InlinePart> parts;
    for (const Case& c : cases) {
        const QByteArray payload = QByteArray::fromStdString(c.payload);
        SCOPED_TRACE(c.payload.substr(0, 160));
        ASSERT_EQ(scan_audio_message(payload, parts), c.taken);
        if (!c.taken) continue;
        EXPECT_TRUE(Json::accept(c.payload));
        EXPECT_EQ(parts.size(), c.parts);
        EXPECT_EQ(fast_parts(parts), dom_parts(payload));
    }
}

TEST(LiveServerAudio, NoMangledMessageIsTakenThatTheFullParseRefusesOrReadsOtherwise) {
    // Bytes changed, dropped or added anywhere in a chunk with metadata beside it.
    const std::string base = R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"mimeType": "audio/pcm;rate=24000", "data": ")" +
                             chunk_b64(6) + R"("}}]}}, "usageMetadata": {"total": 17, "x": [1.5, true, null]}})";
    const std::string alphabet = "{}[]\":,. \\-0123456789eEtrufalsnAQ=/+xé\x01";
    std::mt19937 rng(4242);
    std::vector<InlinePart> parts;
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = base;
        const int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const size_t at = rng() % s.size();
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0: s[at] = c; break;
            case 1: s.erase(at, 1); break;
            default: s.insert(at, 1, c); break;
            }
        }
        const QByteArray payload = QByteArray::fromStdString(s);
        if (!scan_audio_message(payload, parts)) continue;
        ++taken;
        SCOPED_TRACE(s);
        ASSERT_TRUE(Json::accept(s));
        const Json msg = Json::parse(s);
        for (const char* key : {"toolCall", "toolCallCancellation", "sessionResumptionUpdate", "goAway"})
            ASSERT_FALSE(msg.contains(key));
        const Json& sc = msg["serverContent"];
        for (const char* key : {"interrupted", "turnComplete", "generationComplete", "outputTranscription", "outputTranscript",
                                "inputTranscription", "inputTranscript"})
            ASSERT_FALSE(sc.contains(key));
        ASSERT_EQ(fast_parts(parts), dom_parts(payload));
    }
    EXPECT_GT(taken, 1000);  // the harmless edits (inside the numbers, the data, blanks) are still taken
}

TEST(LiveServerAudio, SamplesAndFailuresAreTheFullDecodersForEveryForm) {
    std::vector<std::string> texts = {"", "AA==", "AAA=", "AAAA", "AAAAAA==", "AQID", "AB==", "A===", "====", "AA=A", "AAA",
                                      "AA AA", "AA\nAA", "@@@@", "AAAA====", "AAAA=", "-_-_", "////", "++++"};
    for (int n = 0; n <= 12; ++n)
        for (int seed = 0; seed < 3; ++seed) {
            const QByteArray pcm = pcm_bytes(n, seed);
            texts.push_back(pcm.toBase64().toStdString());
            texts.push_back(pcm.left(pcm.size() - 1).toBase64().toStdString());  // an odd byte count
            texts.push_back(pcm.toBase64(QByteArray::OmitTrailingEquals).toStdString());
        }
    for (const std::string& t : texts) {
        SCOPED_TRACE("'" + t + "'");
        AudioBlock want;
        std::string want_error;
        const bool ok = full_decode(t, want, want_error);
        try {
            const AudioBlock got = decode_pcm_b64(t);
            ASSERT_TRUE(ok) << want_error;
            EXPECT_EQ(got, want);
        } catch (const std::invalid_argument& e) {
            ASSERT_FALSE(ok);
            EXPECT_EQ(std::string(e.what()), want_error);
        }
    }
    const AudioBlock b = decode_pcm_b64(QByteArray::fromHex("0080ff7f0100ffff").toBase64().toStdString());
    EXPECT_EQ(b, (AudioBlock{-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f, -1.0f / 32768.0f}));
}
