// The life memory file and the face profiles file as found on disk. Rules beyond a crash:
// after a load every list is a list; a file that is an object of lists is taken whole; an add
// leaves a file that parses and holds the new turn after the ones read.
#include <QDir>
#include <QFile>
#include <algorithm>

#include "fuzz_common.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "zuvo/files.h"
#include "zuvo/json.h"

namespace {

const char* const KEYS[] = {"conversations", "notes", "facts", "events", "preferences"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using trevix::KESMARMemory;
    using zuvo::Json;
    fuzz::init();
    static const bool rooted = [] {
        trevix::set_root(fuzz::home() + QStringLiteral("/trevix"));
        return true;
    }();
    (void)rooted;
    KESMARMemory::_reset();
    for (const QString& dir : {trevix::MEM_DIR(), trevix::FACE_DIR()}) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
    const QString path = trevix::MEM_FILE();
    fuzz::put_file(path, data, size);
    fuzz::put_file(trevix::PROFILES_FILE(), data, size);

    Json parsed;
    const bool readable = zuvo::read_json_file(path, parsed) == zuvo::StoreState::Ok && parsed.is_object();
    bool whole = readable;
    if (readable)
        for (const char* key : KEYS)
            if (parsed.contains(key) && !parsed[key].is_array()) whole = false;

    KESMARMemory::load();
    trevix::FaceProfiles::load();
    (void)trevix::FaceProfiles::profiles();
    const Json held = KESMARMemory::data();
    for (const char* key : KEYS)
        if (!held.contains(key) || !held[key].is_array()) fuzz::violation("a list of the memory is not a list", key);
    if (whole)
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            if (held.value(it.key(), Json()) != it.value()) fuzz::violation("a member read differs from the file");

    (void)KESMARMemory::search(QStringLiteral("a"), 5);
    (void)KESMARMemory::search(QStringLiteral(""), -2);
    (void)KESMARMemory::get_recent_context(15);
    (void)KESMARMemory::get_summary();
    const size_t before = held["conversations"].size();
    KESMARMemory::add_conversation(QStringLiteral("user"), QStringLiteral("fuzz turn"));
    KESMARMemory::add_note(QStringLiteral("t"), QStringLiteral("c"), {QStringLiteral("x")});
    KESMARMemory::add_fact(QStringLiteral("f"));

    Json after;
    if (zuvo::read_json_file(path, after) != zuvo::StoreState::Ok || !after.is_object())
        fuzz::violation("the memory file does not parse after an add");
    const Json& conv = after.value("conversations", Json::array());
    if (!conv.is_array() || conv.empty() || conv.back().value("content", "") != "fuzz turn")
        fuzz::violation("the added turn is not in the file");
    if (conv.size() != std::min<size_t>(before + 1, 500))
        fuzz::violation("the turns read were not kept");
    return 0;
}
