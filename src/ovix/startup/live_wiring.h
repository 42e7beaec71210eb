#pragma once
// Points the live session at what the load found: the model key, the warm persona prompt, the
// merged tool list, the router, the memories a turn and a tool are recorded in, and the real
// audio parts on the process's audio backend.
#include <memory>

#include "zuvo/audio.h"

namespace ovix {

class Modules;

// `m` must live as long as the process's workers; `backend` null means the process-wide one.
void wire_live_session(Modules& m, std::shared_ptr<zuvo::platform::AudioBackend> backend = nullptr);

}  // namespace ovix
