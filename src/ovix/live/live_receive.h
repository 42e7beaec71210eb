#pragma once
// The receive path of a run: the model's audio into the speaker queue, live and final
// transcripts of both sides, the wake gate, and the turn's records in the memories.
#include <QString>
#include <memory>

#include "live/live_run.h"

namespace ovix {

// Largest server message (and frame) accepted: real ones are a few KiB. The socket closes a
// run on a bigger one as too big (1009).
constexpr qint64 MAX_SERVER_MESSAGE_BYTES = 4LL * 1024 * 1024;
// Most characters (code points) a turn's transcript buffer keeps (of either side).
constexpr int MAX_TRANSCRIPT_CHARS = 16 * 1024;

// One side's transcript of a turn: at most MAX_TRANSCRIPT_CHARS characters, cut only between
// grapheme clusters; once a fragment has not fitted whole, nothing more is added.
class TranscriptBuffer {
public:
    // False when nothing was added.
    bool append(const QString& fragment);
    // Appends another buffer's text; a buffer that dropped text makes this one drop too.
    void append(const TranscriptBuffer& other);
    void clear() { *this = TranscriptBuffer(); }
    const QString& text() const { return text_; }
    int chars() const { return chars_; }
    // Holds more than white space.
    bool has_text() const;

private:
    QString text_;
    int chars_ = 0;
    bool full_ = false;
};

class ReceivePath : public LiveReceiver {
public:
    // Throws on a malformed content (wrong types, bad base64, odd PCM length).
    void on_server_content(LiveRun& run, const Json& sc) override;
    bool on_audio_parts(LiveRun& run, const std::vector<InlinePart>& parts) override;
    bool turn_open() const override;
    void on_session_end(LiveRun& run) override;

private:
    bool allowed(GeminiWorker& w) const;
    // One part whose type is audio: the wake gate, the speaking status, then its samples into the
    // speaker queue. `data` is null when the part has no base64 text (`missing` says why).
    void audio_part(LiveRun& run, SpeakerBatch& batch, const std::string_view* data, const char* missing);
    QString user_live() const { return user_buf_.text() + user_next_.text(); }
    void end_of_turn(LiveRun& run);
    void record_and_clear(LiveRun& run);

    TranscriptBuffer user_buf_;
    // The user's words after the answer was generated: late words of this turn, or, when the
    // user barged in during the playback, the start of the next turn.
    TranscriptBuffer user_next_;
    TranscriptBuffer ovix_buf_;
    bool speaking_ = false;
    bool generated_ = false;  // the model finished generating this turn's answer
    bool barged_in_ = false;  // and the user then interrupted its playback
};

std::unique_ptr<LiveReceiver> make_receive_path(LiveRun& run);

// The key of a tool call's id among a run's open calls.
std::string tool_call_key(const Json& id);

// Carries out one tool call: announces it, runs it through the router (or hands a website
// build to the window), notes the result and sends the tool response on the call's own run.
void handle_tool_call(LiveRun& run, const Json& call);

}  // namespace ovix
