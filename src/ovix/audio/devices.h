#pragma once
// Choosing the microphone by its name, and the device listing of "--list-devices".
#include <QStringList>
#include <optional>

#include "zuvo/audio.h"

namespace ovix {

// The input device most likely to be the user's microphone, or none. Prints the
// "[MIC] Auto-selected" line when one is chosen. A failed device query reaches the caller.
std::optional<int> _get_best_mic_device(zuvo::platform::AudioBackend& backend);

// The lines of the device listing; a failed device query reaches the caller.
QStringList audio_device_lines(zuvo::platform::AudioBackend& backend);
// Prints the listing on standard output (the process-wide backend when none is given).
void list_audio_devices();
void list_audio_devices(zuvo::platform::AudioBackend& backend);

}  // namespace ovix
