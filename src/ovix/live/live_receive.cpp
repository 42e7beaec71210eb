#include "live/live_receive.h"

#include <QPointer>
#include <QTextBoundaryFinder>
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

// Code points in text[from, to).
int chars_between(const QString& text, int from, int to) {
    int n = 0;
    for (int i = from; i < to; ++i)
        if (!(text.at(i).isLowSurrogate() && i > from && text.at(i - 1).isHighSurrogate())) ++n;
    return n;
}

}  // namespace

// ---- transcripts --------------------------------------------------------------------------

bool TranscriptBuffer::append(const QString& fragment) {
    if (full_ || fragment.isEmpty()) return false;
    const int room = MAX_TRANSCRIPT_CHARS - chars_;
    const int n = zuvo::len_chars(fragment);
    if (n <= room) {
        text_ += fragment;
        chars_ += n;
        return true;
    }
    full_ = true;
    // The whole grapheme clusters that still fit.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, fragment);
    int cut = 0, kept = 0;
    for (int at = clusters.toNextBoundary(); at > 0; at = clusters.toNextBoundary()) {
        const int k = kept + chars_between(fragment, cut, at);
        if (k > room) break;
        cut = at;
        kept = k;
    }
    if (cut == 0) return false;
    text_ += fragment.leftRef(cut);
    chars_ += kept;
    return true;
}

void TranscriptBuffer::append(const TranscriptBuffer& other) {
    append(other.text_);
    if (other.full_) full_ = true;
}

bool TranscriptBuffer::has_text() const { return !zuvo::strip(text_).isEmpty(); }

// ---- receive path --------------------------------------------------------------------------

bool ReceivePath::allowed(GeminiWorker& w) const {
    if (w.listen_mode() != QLatin1String("wake")) return true;
    const QString low = user_live().toLower();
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
        // An answer cut while it was generated is dropped; one generated whole stays the turn's
        // answer, and what the user says from here on is the next turn.
        if (generated_) barged_in_ = true;
        else ovix_buf_.clear();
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
    if (!ovix.isEmpty() && allowed(w) && ovix_buf_.append(ovix)) emit w.sig_ovix_live(ovix_buf_.text());
    const QString user = fragment(sc, "inputTranscription", "inputTranscript");
    if (!user.isEmpty() && (generated_ ? user_next_ : user_buf_).append(user)) emit w.sig_user_live(user_live());
    // The model may finish generating well before the turn is over (its audio still plays, and
    // transcript fragments keep coming): only the turn's completion ends it.
    if (flag(sc, "generationComplete")) generated_ = true;
    if (flag(sc, "turnComplete")) end_of_turn(run);
}

bool ReceivePath::turn_open() const {
    return speaking_ || ovix_buf_.has_text() || user_buf_.has_text() || user_next_.has_text();
}

void ReceivePath::on_session_end(LiveRun& run) {
    if (!ovix_buf_.has_text() && !user_buf_.has_text() && !user_next_.has_text()) return;
    end_of_turn(run);
    // The words of a barge-in that no answer followed are a turn of their own.
    if (user_buf_.has_text()) end_of_turn(run);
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
    TranscriptBuffer next;
    if (barged_in_) next = std::move(user_next_);
    else user_buf_.append(user_next_);
    user_next_.clear();
    generated_ = barged_in_ = false;
    record_and_clear(run);
    user_buf_ = std::move(next);
    if (!user_buf_.text().isEmpty()) emit run.worker().sig_user_live(user_buf_.text());
}

void ReceivePath::record_and_clear(LiveRun& run) {
    GeminiWorker& w = run.worker();
    // Never waits: on a full queue the oldest item gives way so the speaker still sees the marker.
    put_end_of_turn(*run.aq);
    const QString a = zuvo::strip(ovix_buf_.text());
    if (!a.isEmpty()) {
        emit w.sig_ovix_msg(a);
        record_turn(w, QStringLiteral("ovix"), QStringLiteral("ZUVO"), a);
    }
    ovix_buf_.clear();
    const QString u = zuvo::strip(user_buf_.text());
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
    // A call the service cancelled while it ran has finished; the service wants no answer.
    const auto open = c.run->open_calls.find(tool_call_key(c.id));
    if (open != c.run->open_calls.end()) {
        const bool cancelled = open->second;
        c.run->open_calls.erase(open);
        if (cancelled) {
            zuvo::log_line(ZUVO, QStringLiteral("Tool call ") + c.name + QStringLiteral(" cancelled — its answer is not sent"));
            return;
        }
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

std::string tool_call_key(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

void handle_tool_call(LiveRun& run, const Json& call) {
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) {
        zuvo::log_line(ZUVO, QStringLiteral("tool call without a name"));
        if (call.is_object() && call.contains("id")) run.open_calls.erase(tool_call_key(call["id"]));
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
