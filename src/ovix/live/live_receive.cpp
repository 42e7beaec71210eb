#include "live/live_receive.h"

#include <QPointer>
#include <stdexcept>

#include "live/conversation_memory.h"
#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "live/live_sources.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

namespace {

const QString ZUVO = QStringLiteral("[ZUVO]");

bool flag(const Json& obj, const char* key) {
    return obj.contains(key) && obj[key].is_boolean() && obj[key].get<bool>();
}

QString text_at(const Json& obj, const char* key) {
    if (!obj.contains(key) || !obj[key].is_string()) return QString();
    return zuvo::qs(obj[key].get<std::string>());
}

// `<obj>.text` when that is a non-empty text, else the flat alternative.
QString fragment(const Json& sc, const char* nested, const char* flat) {
    if (sc.contains(nested) && sc[nested].is_object()) {
        const QString t = text_at(sc[nested], "text");
        if (!t.isEmpty()) return t;
    }
    return text_at(sc, flat);
}

void record_turn(GeminiWorker& w, const QString& conv_role, const QString& role, const QString& text) {
    if (auto mem = _conv_memory()) {
        mem->add(conv_role, text);
        const QString notice = mem->take_notice();
        if (!notice.isEmpty()) emit w.sig_error_msg(notice);
    }
    const LiveMemoryHooks hooks = live_memory_hooks();
    if (hooks.memory_save) {
        try {
            hooks.memory_save(role, text);
        } catch (const std::exception& e) {
            zuvo::log_line(ZUVO, QStringLiteral("memory save failed: ") + QString::fromUtf8(e.what()));
        }
    }
    if (hooks.add_conversation) hooks.add_conversation(role, text);
}

// Appends what still fits under MAX_TRANSCRIPT_CHARS, never half a surrogate pair; false when
// nothing was added.
bool append_capped(QString& buf, const QString& fragment) {
    const int room = MAX_TRANSCRIPT_CHARS - buf.size();
    if (room <= 0) return false;
    if (fragment.size() <= room) {
        buf += fragment;
        return true;
    }
    int n = room;
    if (fragment.at(n - 1).isHighSurrogate()) --n;
    if (n <= 0) return false;
    buf += fragment.leftRef(n);
    return true;
}

}  // namespace

bool ReceivePath::allowed(GeminiWorker& w) const {
    if (w.listen_mode() != QLatin1String("wake")) return true;
    const QString low = user_buf_.toLower();
    const double now = zuvo::clock().wall();
    for (const QString& word : GeminiWorker::WAKE_WORDS)
        if (low.contains(word)) {
            w.set_awake_until(now + 30.0);
            break;
        }
    return now < w._awake_until();
}

void ReceivePath::on_server_content(LiveRun& run, const Json& sc) {
    if (!sc.is_object()) throw std::invalid_argument("serverContent is not an object");
    GeminiWorker& w = run.worker();
    if (flag(sc, "interrupted")) {
        w.set_bot_audio_until(0.0);
        emit w.sig_status(QStringLiteral("listening"), QStringLiteral("LISTENING"));
        ovix_buf_.clear();
        speaking_ = false;
        drain_speaker_queue(*run.aq);
    }
    if (sc.contains("modelTurn")) {
        const Json& turn = sc["modelTurn"];
        if (!turn.is_object()) throw std::invalid_argument("modelTurn is not an object");
        if (turn.contains("parts")) {
            if (!turn["parts"].is_array()) throw std::invalid_argument("modelTurn.parts is not a list");
            SpeakerBatch batch(*run.aq);  // the speaker wakes once, after the message's audio
            for (const Json& part : turn["parts"]) {
                if (!part.is_object()) throw std::invalid_argument("a part is not an object");
                if (!part.contains("inlineData")) continue;
                const Json& inl = part["inlineData"];
                if (!inl.is_object()) throw std::invalid_argument("inlineData is not an object");
                if (inl.empty()) continue;
                if (!text_at(inl, "mimeType").startsWith(QLatin1String("audio/pcm"))) continue;
                std::string_view b64;
                const std::string_view* data = nullptr;
                const char* missing = "audio part without data";
                if (inl.contains("data")) {
                    if (inl["data"].is_string()) {
                        b64 = inl["data"].get_ref<const std::string&>();
                        data = &b64;
                    } else {
                        missing = "audio part without base64 data";
                    }
                }
                audio_part(run, batch, data, missing);
            }
        }
    }
    const QString ovix = fragment(sc, "outputTranscription", "outputTranscript");
    if (!ovix.isEmpty() && allowed(w) && append_capped(ovix_buf_, ovix)) emit w.sig_ovix_live(ovix_buf_);
    const QString user = fragment(sc, "inputTranscription", "inputTranscript");
    if (!user.isEmpty() && append_capped(user_buf_, user)) emit w.sig_user_live(user_buf_);
    // The model may finish generating well before the turn is over (its audio still plays, and
    // transcript fragments keep coming): only the turn's completion ends it.
    if (flag(sc, "turnComplete")) end_of_turn(run);
}

void ReceivePath::audio_part(LiveRun& run, SpeakerBatch& batch, const std::string_view* data, const char* missing) {
    GeminiWorker& w = run.worker();
    if (!allowed(w)) return;
    if (!speaking_) {
        speaking_ = true;
        emit w.sig_status(QStringLiteral("speaking"), QStringLiteral("SPEAKING"));
    }
    if (!data) throw std::invalid_argument(missing);
    AudioBlock block = decode_pcm_b64(*data);
    const double now = zuvo::clock().wall();
    w.set_bot_audio_until(std::max(now, w._bot_audio_until()) + double(block.size()) / double(SPK_RATE));
    batch.put(std::move(block));  // a full queue drops the block
}

bool ReceivePath::on_audio_parts(LiveRun& run, const std::vector<InlinePart>& parts) {
    SpeakerBatch batch(*run.aq);
    for (const InlinePart& part : parts) {
        if (part.mime.substr(0, 9) != "audio/pcm") continue;
        audio_part(run, batch, part.has_data ? &part.data : nullptr, "audio part without data");
    }
    return true;
}

void ReceivePath::end_of_turn(LiveRun& run) {
    GeminiWorker& w = run.worker();
    // Never waits: on a full queue the oldest item gives way so the speaker still sees the marker.
    put_end_of_turn(*run.aq);
    const QString a = zuvo::strip(ovix_buf_);
    if (!a.isEmpty()) {
        emit w.sig_ovix_msg(a);
        record_turn(w, QStringLiteral("ovix"), QStringLiteral("ZUVO"), a);
    }
    ovix_buf_.clear();
    const QString u = zuvo::strip(user_buf_);
    if (!u.isEmpty()) {
        emit w.sig_user_msg(u);
        record_turn(w, QStringLiteral("user"), QStringLiteral("user"), u);
    }
    user_buf_.clear();
    speaking_ = false;
    if (w.listen_mode() == QLatin1String("tap")) {
        w.set_mic(false);
        emit w.sig_mic_state(false);
    }
    emit w.sig_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
    emit w.sig_ovix_live(QString());
    emit w.sig_user_live(QString());
}

std::unique_ptr<LiveReceiver> make_receive_path(LiveRun&) { return std::make_unique<ReceivePath>(); }

// ---- tool calls ----------------------------------------------------------------------------

namespace {

// One call's answer: the run and worker it reports to, its id and name. The callbacks handed to
// the router hold only a pointer to it, so the copies the router and the tool owners make of
// them copy nothing else.
struct ToolCall {
    QPointer<LiveRun> run;
    QPointer<GeminiWorker> worker;
    Json id;  // discarded when the call has none
    QString name;
};
using ToolCallRef = std::shared_ptr<const ToolCall>;

void send_tool_response(const ToolCall& c, const QString& result) {
    if (!c.run) return;  // the run is gone; its answer goes nowhere
    if (c.id.is_discarded()) {
        zuvo::log_line(ZUVO, QStringLiteral("tool call without an id: ") + c.name);
        return;
    }
    Json fr = Json::object();
    fr["id"] = c.id;
    fr["name"] = zuvo::u8(c.name);
    fr["response"] = Json{{"result", zuvo::u8(result)}};
    Json msg = Json::object();
    msg["toolResponse"] = Json{{"functionResponses", Json::array({std::move(fr)})}};
    QString err;
    bool closed = false;
    if (!c.run->send(msg, &err, &closed) && !closed)
        zuvo::log_line(ZUVO, QStringLiteral("tool response send failed: ") + err);
}

void finish_call(const ToolCall& c, const QString& result) {
    if (c.worker)
        emit c.worker->sig_tool_result(QStringLiteral("✓ ") + c.name + QStringLiteral(": ") + zuvo::cut_chars(result, 100));
    send_tool_response(c, result);
}

void fail_call(const ToolCall& c, const QString& error) {
    if (c.worker)
        emit c.worker->sig_error_msg(QStringLiteral("Tool ") + c.name + QStringLiteral(" failed: ") + zuvo::cut_chars(error, 60));
    finish_call(c, QStringLiteral("❌ ") + error);
}

// The router's result: the note goes into the memory before the result is reported; a note that
// fails turns the call into a failed one. The memory writes its file on a thread of its own.
void call_done(const ToolCall& c, const QString& result) {
    if (const auto add_note = live_memory_hooks().add_note) {
        try {
            add_note(QStringLiteral("T:") + c.name, zuvo::cut_chars(result, 200), {QStringLiteral("tool")});
        } catch (const std::exception& e) {
            return fail_call(c, QString::fromUtf8(e.what()));
        }
    }
    finish_call(c, result);
}

}  // namespace

void handle_tool_call(LiveRun& run, const Json& call) {
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) {
        zuvo::log_line(ZUVO, QStringLiteral("tool call without a name"));
        return;
    }
    GeminiWorker& w = run.worker();
    const QString name = zuvo::qs(call["name"].get<std::string>());
    static const Json no_args = Json::object();
    const Json& args = call.contains("args") ? call["args"] : no_args;
    emit w.sig_tool_call(QStringLiteral("⚙  ") + name);
    emit w.sig_status(QStringLiteral("thinking"), QStringLiteral("TOOL: ") + zuvo::cut_chars(name, 14));
    const ToolCallRef c = std::make_shared<const ToolCall>(
        ToolCall{&run, &w, call.contains("id") ? call["id"] : Json(Json::value_t::discarded), name});

    if (name == QLatin1String("build_website")) {
        if (!args.is_object()) return;
        QString desc;
        if (args.contains("description") && !args["description"].is_null()) {
            const Json& d = args["description"];
            desc = d.is_string() ? zuvo::qs(d.get<std::string>()) : zuvo::qs(zuvo::json_dumps(d));
        }
        desc = zuvo::strip(desc);
        if (desc.isEmpty()) desc = QStringLiteral("Build a website.");
        emit w.sig_build_website(desc);
        return finish_call(*c, QStringLiteral("ZUVO Coder started in the background — building the website now."));
    }

    const ToolDispatch dispatch = live_tool_dispatch();
    if (!dispatch) return fail_call(*c, QStringLiteral("tool router unavailable"));
    try {
        dispatch(name, args, &run, [c](const QString& result) { call_done(*c, result); },
                 [c](const QString& error) { fail_call(*c, error); });
    } catch (const std::exception& e) {
        fail_call(*c, QString::fromUtf8(e.what()));
    }
}

}  // namespace ovix
