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
// Most UTF-16 units a turn's transcript buffer keeps (of either side); later text is dropped.
constexpr int MAX_TRANSCRIPT_CHARS = 16 * 1024;

class ReceivePath : public LiveReceiver {
public:
    // Throws on a malformed content (wrong types, bad base64, odd PCM length).
    void on_server_content(LiveRun& run, const Json& sc) override;
    bool on_audio_parts(LiveRun& run, const std::vector<InlinePart>& parts) override;

    const QString& user_buffer() const { return user_buf_; }
    const QString& ovix_buffer() const { return ovix_buf_; }

private:
    bool allowed(GeminiWorker& w) const;
    // One part whose type is audio: the wake gate, the speaking status, then its samples into the
    // speaker queue. `data` is null when the part has no base64 text (`missing` says why).
    void audio_part(LiveRun& run, SpeakerBatch& batch, const std::string_view* data, const char* missing);
    void end_of_turn(LiveRun& run);

    QString user_buf_;
    QString ovix_buf_;
    bool speaking_ = false;
};

std::unique_ptr<LiveReceiver> make_receive_path(LiveRun& run);

// Carries out one tool call: announces it, runs it through the router (or hands a website
// build to the window), notes the result and sends the tool response on the call's own run.
void handle_tool_call(LiveRun& run, const Json& call);

}  // namespace ovix
