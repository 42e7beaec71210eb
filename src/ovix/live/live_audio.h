#pragma once
// The session's real parts: the microphone thread and the speaker of each run on an audio
// backend, and the sending task.
#include <memory>

#include "audio/mic_capture.h"
#include "audio/speaker.h"
#include "live/live_run.h"
#include "zuvo/audio.h"

namespace ovix {

struct LiveAudioTiming {
    MicTiming mic;
    double speaker_wait = 0.0;          // longest wait of the speaker for an item (0: until one comes)
    double speaker_reopen_pause = 0.1;  // before the speaker's one reopen after a failure
};

// Parts that capture from and play to `backend` (the process-wide backend when null). The
// speaker reads the output device and the sizes from the session settings at each run.
LiveParts audio_live_parts(std::shared_ptr<zuvo::platform::AudioBackend> backend = nullptr,
                           LiveAudioTiming timing = {});

}  // namespace ovix
