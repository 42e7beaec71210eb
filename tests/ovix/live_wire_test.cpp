// The wire form of the live session: client-message encoding, setup message, endpoint and the
// stored live-model choice.
#include <gtest/gtest.h>

#include "live/conversation_memory.h"
#include "live/live_settings.h"
#include "live/live_setup.h"
#include "live/live_sources.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using namespace ovix;
using zuvo::Json;

namespace {

const char* RULES = R"(\n\n## CRITICAL SESSION RULES:\n- Tum ZUVO ho \u2014 koi bhi session restart/refresh hone par BINA re-greet kiye continue karo\n- Agar pehle koi task chal raha tha \u2192 usse IMMEDIATELY resume karo\n- Memory/history agar di gayi hai \u2192 use follow karo exactly\n- \"Hello\" ya \"Hi\" SIRF pehli baar user se milne pe bolna hai\n- Session disconnect = normal technical event \u2014 user ko batane ki zarurat nahi\n- Har kaam poora karo \u2014 beech mein mat chodo\n\n## WEBSITE BUILDING \u2014 IMPORTANT:\n- Agar user \"website banao\", \"website bana\", \"create website\", \"build website\" ya koi bhi website-related command de (kisi bhi language/phrasing mein)...\n- IMMEDIATELY call the `build_website` tool with a clear description of what user asked for \u2014 this is a REAL tool, not optional, CALL IT.\n- KABHI BHI `write_code` tool use mat karo website ke liye\n- KABHI BHI khud HTML/CSS/JS file mat likho\n- Tool call karne ke baad bolo: \"ZUVO Coder start ho rahi hai \u2014 website ban rahi hai!\"\n- ZUVO Coder automatically background mein website build kar dega, aur ready hote hi khud deploy bhi ho jaayega\n- Tumhara kaam sirf tool call karna aur user ko encourage karna hai, code likhna nahi\n)";

class LiveWire : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        set_conv_memory(std::make_shared<ConversationMemory>());
        LIVE_MODEL_KEY.set("3.1");
        CURRENT_VOICE.set("female");
        set_live_tools_source({});
    }
    void TearDown() override {
        set_conv_memory(nullptr);
        set_live_tools_source({});
        LIVE_MODEL_KEY.set("3.1");
        CURRENT_VOICE.set("female");
        qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
        HomeTest::TearDown();
    }
    static std::string enc(const Json& j) { return _enc(j).toStdString(); }
};

}  // namespace

TEST_F(LiveWire, SetupBytesWithHandleVoiceAndTools) {
    CURRENT_VOICE.set("male");
    set_live_tools_source([] { return Json::array({Json{{"name", "t"}, {"description", "d"}}}); });
    _conv_memory()->add("user", "ignored because a handle resumes");
    const std::string got = enc(_make_setup("Hi OVIX Ovix KESMAR", false, QStringLiteral("h-1")));
    const std::string want =
        std::string(R"({"setup": {"contextWindowCompression": {"slidingWindow": {}}, "sessionResumption": {"handle": "h-1"}, )"
                    R"("inputAudioTranscription": {}, "outputAudioTranscription": {}, "model": "models/gemini-3.1-flash-live-preview", )"
                    R"("generation_config": {"temperature": 0.7, "response_modalities": ["AUDIO"], "speech_config": {"voice_config": )"
                    R"({"prebuilt_voice_config": {"voice_name": "Charon"}}}}, "system_instruction": {"parts": [{"text": "Hi ZUVO Ovix ZUVO)") +
        RULES + R"("}]}, "tools": [{"functionDeclarations": [{"name": "t", "description": "d"}]}]}})";
    EXPECT_EQ(got, want);
}

TEST_F(LiveWire, SetupWithoutHandleAndWithMemoryContext) {
    _conv_memory()->add("user", "hi");
    _conv_memory()->add("ovix", "namaste");
    const std::string with_history = enc(_make_setup("P", true, QString()));  // an empty handle is no handle
    const std::string head = R"({"setup": {"contextWindowCompression": {"slidingWindow": {}}, "sessionResumption": {}, )";
    EXPECT_EQ(with_history.rfind(head, 0), 0u);
    const std::string tail =
        std::string(R"("text": "P)") + RULES +
        R"(\n\n## IMPORTANT \u2014 CONVERSATION HISTORY (Session reconnected \u2014 memory preserved):\n## Continue EXACTLY from where we left off. Do NOT re-greet. Do NOT start over.\n## If a task was in progress, RESUME it immediately.\n\nUser: hi\nZUVO: namaste\n\n[SESSION RESUMED \u2014 Continue naturally as if nothing happened. Do NOT say Hello/Hi again.]"}]}, "tools": []}})";
    EXPECT_EQ(with_history.substr(with_history.size() - tail.size()), tail);
    EXPECT_NE(with_history.find(R"("voice_name": "Aoede")"), std::string::npos);

    // Without the flag, or with an empty memory, the system text ends with the rules.
    const std::string rules_end = std::string(RULES) + R"("}]}, "tools": []}})";
    const std::string plain = enc(_make_setup("P", false));
    EXPECT_EQ(plain.substr(plain.size() - rules_end.size()), rules_end);
    _conv_memory()->clear();
    const std::string empty = enc(_make_setup("P", true));
    EXPECT_EQ(empty, plain);
}

TEST_F(LiveWire, UnknownVoiceFallsBackAndUnknownModelFails) {
    CURRENT_VOICE.set("robot");
    EXPECT_EQ(_make_setup("p")["setup"]["generation_config"]["speech_config"]["voice_config"]["prebuilt_voice_config"]["voice_name"],
              "Aoede");
    LIVE_MODEL_KEY.set("4.0");
    EXPECT_THROW(_make_setup("p"), std::runtime_error);
    EXPECT_THROW(_ws_url(), std::runtime_error);
}

TEST_F(LiveWire, EndpointFollowsModelVersionAndAlwaysUsesTls) {
    qputenv("ZUVO_ENDPOINT_GEMINI_LIVE", "ws://127.0.0.1:4321/");
    EXPECT_EQ(_ws_url(), "wss://127.0.0.1:4321/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent");
    LIVE_MODEL_KEY.set("native");
    EXPECT_EQ(_ws_url(), "wss://127.0.0.1:4321/ws/google.ai.generativelanguage.v1alpha.GenerativeService.BidiGenerateContent");
    EXPECT_EQ(_make_setup("p")["setup"]["model"], "models/gemini-2.5-flash-native-audio-latest");
    qunsetenv("ZUVO_ENDPOINT_GEMINI_LIVE");
    LIVE_MODEL_KEY.set("3.1");
    EXPECT_TRUE(_ws_url().startsWith("wss://generativelanguage.googleapis.com/ws/"));
}

TEST_F(LiveWire, EncodingEscapesEverythingOutsideAscii) {
    EXPECT_EQ(enc(text_turn(QString::fromUtf8("नमस्ते 😀"))),
              R"({"clientContent": {"turns": [{"role": "user", "parts": [{"text": "\u0928\u092e\u0938\u094d\u0924\u0947 \ud83d\ude00"}]}], "turnComplete": true}})");
    EXPECT_THROW(_enc(Json::binary({1, 2})), std::exception);
}

TEST_F(LiveWire, StoredLiveModelKey) {
    struct Case {
        const char* file;  // nullptr: no file
        const char* want;
    } cases[] = {
        {nullptr, "3.1"},
        {R"({"live_model": "native"})", "native"},
        {R"({"live_model": "4.0"})", "3.1"},
        {R"({"live_model": 38})", "3.1"},
        {R"(["native"])", "3.1"},
        {"{not json", "3.1"},
        {R"({"other": 1})", "3.1"},
    };
    for (const Case& c : cases) {
        QFile::remove(home().file(".ovix/config.json"));
        if (c.file) home().write(".ovix/config.json", c.file);
        EXPECT_EQ(_load_live_model_key(), QString::fromLatin1(c.want)) << (c.file ? c.file : "(no file)");
    }
}

TEST_F(LiveWire, SavingTheKeyKeepsOtherSettingsAndNeverOverwritesADamagedFile) {
    QFile::remove(home().file(".ovix/config.json"));
    _save_live_model_key("native");
    EXPECT_EQ(home().read(".ovix/config.json"), QByteArray("{\n  \"live_model\": \"native\"\n}"));

    home().write(".ovix/config.json", R"({"edge_glow": true, "name": "Zuvo é"})");
    _save_live_model_key("3.1");
    EXPECT_EQ(home().read(".ovix/config.json"),
              QByteArray("{\n  \"edge_glow\": true,\n  \"name\": \"Zuvo \\u00e9\",\n  \"live_model\": \"3.1\"\n}"));

    zuvo::test::LogCapture logs;
    home().write(".ovix/config.json", "{broken");
    _save_live_model_key("native");
    EXPECT_EQ(home().read(".ovix/config.json"), QByteArray("{broken"));
    EXPECT_TRUE(logs.contains("[CONFIG] Error saving live model: "));
}
