#include "live/live_setup.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <stdexcept>

#include "live/conversation_memory.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "tuneset/tuneset.h"
#include "zuvo/endpoints.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

QByteArray _enc(const Json& o) {
    const std::string s = zuvo::json_dumps(o, zuvo::JsonStyle::Compact);
    return QByteArray(s.data(), int(s.size()));
}

Json text_turn(const QString& text) {
    Json part = Json::object();
    part["text"] = zuvo::u8(text);
    Json turn = Json::object();
    turn["role"] = "user";
    turn["parts"] = Json::array({part});
    Json content = Json::object();
    content["turns"] = Json::array({turn});
    content["turnComplete"] = true;
    Json msg = Json::object();
    msg["clientContent"] = content;
    return msg;
}

QString zuvo_names(QString text) {
    text.replace(QStringLiteral("KESMAR"), QStringLiteral("ZUVO"));
    text.replace(QStringLiteral("OVIX"), QStringLiteral("ZUVO"));
    return text;
}

const char* const SESSION_RULES =
    "\n\n"
    "## CRITICAL SESSION RULES:\n"
    "- Tum ZUVO ho — koi bhi session restart/refresh hone par BINA re-greet kiye continue karo\n"
    "- Agar pehle koi task chal raha tha → usse IMMEDIATELY resume karo\n"
    "- Memory/history agar di gayi hai → use follow karo exactly\n"
    "- \"Hello\" ya \"Hi\" SIRF pehli baar user se milne pe bolna hai\n"
    "- Session disconnect = normal technical event — user ko batane ki zarurat nahi\n"
    "- Har kaam poora karo — beech mein mat chodo\n"
    "\n"
    "## WEBSITE BUILDING — IMPORTANT:\n"
    "- Agar user \"website banao\", \"website bana\", \"create website\", \"build website\" ya koi bhi "
    "website-related command de (kisi bhi language/phrasing mein)...\n"
    "- IMMEDIATELY call the `build_website` tool with a clear description of what user asked for — this is "
    "a REAL tool, not optional, CALL IT.\n"
    "- KABHI BHI `write_code` tool use mat karo website ke liye\n"
    "- KABHI BHI khud HTML/CSS/JS file mat likho\n"
    "- Tool call karne ke baad bolo: \"ZUVO Coder start ho rahi hai — website ban rahi hai!\"\n"
    "- ZUVO Coder automatically background mein website build kar dega, aur ready hote hi khud deploy bhi "
    "ho jaayega\n"
    "- Tumhara kaam sirf tool call karna aur user ko encourage karna hai, code likhna nahi\n";

namespace {

const LiveModel& current_model() {
    const QString key = LIVE_MODEL_KEY.get();
    const LiveModel* m = live_model(key);
    if (!m) throw std::runtime_error("unknown live model: " + zuvo::u8(key));
    return *m;
}

// The live host as a bare authority: any scheme in the setting is dropped, TLS is always used.
QString live_host() {
    QString host = zuvo::endpoint(QStringLiteral("gemini_live"));
    const int scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0) host = host.mid(scheme + 3);
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

}  // namespace

QString _ws_url() {
    const LiveModel& m = current_model();
    return QStringLiteral("wss://") + live_host() + QStringLiteral("/ws/google.ai.generativelanguage.") +
           m.api_version + QStringLiteral(".GenerativeService.BidiGenerateContent");
}

Json _make_setup(const QString& prompt, bool include_history, const std::optional<QString>& handle) {
    const LiveModel& m = current_model();
    QString voice = voice_for(CURRENT_VOICE.get());
    if (voice.isEmpty()) voice = QStringLiteral("Aoede");
    QString system = zuvo_names(prompt) + QString::fromUtf8(SESSION_RULES);
    if (include_history) {
        const QString ctx = _conv_memory()->get_context_prompt();
        if (!ctx.isEmpty()) system += ctx;
    }
    const Json tools = live_all_tools();

    Json setup = Json::object();
    setup["contextWindowCompression"] = Json{{"slidingWindow", Json::object()}};
    Json resumption = Json::object();
    if (handle && !handle->isEmpty()) resumption["handle"] = zuvo::u8(*handle);
    setup["sessionResumption"] = resumption;
    setup["inputAudioTranscription"] = Json::object();
    setup["outputAudioTranscription"] = Json::object();
    setup["model"] = "models/" + zuvo::u8(m.model_id);
    Json gen = Json::object();
    gen["temperature"] = 0.7;
    gen["response_modalities"] = Json::array({"AUDIO"});
    gen["speech_config"] = Json{{"voice_config", Json{{"prebuilt_voice_config", Json{{"voice_name", zuvo::u8(voice)}}}}}};
    setup["generation_config"] = gen;
    setup["system_instruction"] = Json{{"parts", Json::array({Json{{"text", zuvo::u8(system)}}})}};
    setup["tools"] = (tools.is_array() && !tools.empty()) ? Json::array({Json{{"functionDeclarations", tools}}})
                                                          : Json::array();
    Json msg = Json::object();
    msg["setup"] = setup;
    return msg;
}

QString _load_live_model_key() {
    try {
        // A file being rewritten keeps its last content.
        const auto kept = zuvo::read_json_file_kept(tuneset::_path()).json;
        if (!kept || !kept->is_object()) return QString::fromLatin1(DEFAULT_LIVE_MODEL);
        const Json& j = *kept;
        const auto it = j.find("live_model");
        if (it == j.end()) return QString::fromLatin1(DEFAULT_LIVE_MODEL);
        if (!it->is_string()) return QString::fromLatin1(DEFAULT_LIVE_MODEL);
        const QString key = zuvo::qs(it->get<std::string>());
        return live_model(key) ? key : QString::fromLatin1(DEFAULT_LIVE_MODEL);
    } catch (...) {
        return QString::fromLatin1(DEFAULT_LIVE_MODEL);
    }
}

void _save_live_model_key(const QString& key) {
    try {
        const tuneset::WriteLock lock;
        const QString path = tuneset::_path();
        Json all = Json::object();
        if (QFileInfo::exists(path)) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(zuvo::u8(f.errorString()));
            const QByteArray raw = f.readAll();
            all = Json::parse(raw.constData(), raw.constData() + raw.size());  // a damaged file is left as it is
            if (!all.is_object()) throw std::runtime_error("settings file does not hold an object");
        }
        all["live_model"] = zuvo::u8(key);
        tuneset::_write(all);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[CONFIG]"), QStringLiteral("Error saving live model: ") + QString::fromUtf8(e.what()));
    }
}

void init_live_model_key() { LIVE_MODEL_KEY.set(_load_live_model_key()); }

}  // namespace ovix
