#pragma once
// The model's audio read straight off the wire: a server message that carries nothing but audio
// parts of the answer is recognised without building its JSON, and its base64 PCM is decoded
// straight into float samples.
#include <QByteArray>
#include <string_view>
#include <vector>

#include "audio/speaker.h"

namespace ovix {

// One part of the model's answer with a non-empty "inlineData": its type and base64 text as
// they stand in the message (neither holds an escape).
struct InlinePart {
    std::string_view mime;  // empty when absent
    bool has_data = false;
    std::string_view data;
};

// True when `payload` is a JSON object whose only effect on the receive path is the audio of
// "serverContent"."modelTurn"."parts" (no tool call, resumption update, go-away, interruption,
// transcript or end of turn) and is written in the plain form this reader knows (ASCII strings
// without escapes, no exponents, no repeated member that the receive path reads); `parts` then
// holds, in order, the parts that have inline data. False for anything else, which takes the
// full parse; never true for a text that the full parse refuses. The views point into `payload`.
bool scan_audio_message(const QByteArray& payload, std::vector<InlinePart>& parts);

// The base64 PCM of an audio part as float samples (each signed 16-bit little-endian sample
// divided by 32768). Throws std::invalid_argument for text that is not base64 and for an odd
// number of bytes.
AudioBlock decode_pcm_b64(std::string_view b64);

}  // namespace ovix
