// The settings file as found on disk, read by every reader of it.
#include "fuzz_common.h"
#include "live/live_setup.h"
#include "startup/hooks.h"
#include "startup/keys.h"
#include "tuneset/tuneset.h"
#include "zuvo/credentials.h"
#include "zuvo/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    fuzz::remove_dir(QStringLiteral(".ovix"));
    fuzz::put_file(fuzz::home() + QStringLiteral("/.ovix/config.json"), data, size);
    const zuvo::Json all = tuneset::_read();
    for (const auto& item : all.items()) {
        (void)tuneset::clamp(item.value(), 0, 100);
        (void)zuvo::truthy(item.value());
    }
    (void)zuvo::truthy(tuneset::get(QStringLiteral("splash"), true));
    (void)tuneset::read_stored_key();
    (void)ovix::_load_live_model_key();
    (void)ovix::_load_edge_pref();
    (void)ovix::_load_api_key();
    // The key search moves a key it finds into the store and the environment: start clean.
    try {
        zuvo::platform::credentials().remove(QString::fromLatin1(tuneset::KEY_TARGET));
    } catch (...) {
        // a store with nothing to remove is already clean
    }
    qunsetenv("GEMINI_API_KEY");
    return 0;
}
