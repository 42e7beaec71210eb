#pragma once
// The program's own set-up of a live session: its real modules folder loaded once per process
// (the feature tools' folders in a temporary place, never beside the plugins), the real tool
// router and memory hooks, and the audio parts over a fake backend with a quiet microphone.
#include <QTemporaryDir>

#include "live/live_sources.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "zuvo_test/fake_audio.h"

namespace soak {

// The feature tools' root of this process, and the data folder their life memory lives in.
inline QString features_root() {
    static QTemporaryDir dir;
    return dir.path();
}
inline QString features_data() { return features_root() + "/data/zuvo"; }

inline ovix::Modules& wire_real_modules() {
    qputenv("ZUVO_TREVIX_ROOT", features_root().toUtf8());
    qputenv("XDG_DATA_HOME", (features_root() + "/data").toUtf8());
    qputenv("ZUVO_MODULES_DIR", ZUVO_REAL_MODULES_DIR);
    ovix::Modules& m = ovix::mod();
    auto audio = zuvo::test::FakeAudio::create();
    const int mic = audio->add_device("Headset Microphone (USB Audio)", 1, 0, 16000);
    audio->set_default_output(audio->add_device("Speakers (USB Audio)", 0, 2, 48000));
    zuvo::test::FakeAudio::Input in;
    in.frame_period = 0.020;
    in.idle_period = 0.020;
    audio->set_input(mic, in);
    ovix::wire_live_session(m, audio);
    return m;
}

inline void unwire() {
    ovix::set_live_api_key_source({});
    ovix::set_live_persona_prompt_source({});
    ovix::set_live_tools_source({});
    ovix::set_live_tool_dispatch({});
    ovix::set_live_memory_hooks({});
    ovix::set_live_parts({});
}

}  // namespace soak
