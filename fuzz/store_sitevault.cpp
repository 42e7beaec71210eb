// The website builder's projects record file as found on disk. Rules beyond a crash:
// - every record read back is what the file held (all_projects is the file's members);
// - a save either fails with its error (a stored member that is no record) and changes nothing,
//   or leaves a file that parses, holds the saved fields, and keeps every other record;
// - a file that could not be read is kept aside byte for byte ("<name>.bad") before the first
//   save replaces it.
// The input is the file; its first byte picks the project saved.
#include <QDir>
#include <QFile>
#include <stdexcept>

#include "fuzz_common.h"
#include "sitevault/sitevault.h"
#include "zuvo/files.h"
#include "zuvo/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    const QString folder = fuzz::home() + QStringLiteral("/.zuvo_hexaloom");
    QDir(folder).removeRecursively();
    const QString path = folder + QStringLiteral("/projects.json");
    fuzz::put_file(path, data, size);
    const QByteArray original = fuzz::bytes(data, size);

    zuvo::Json parsed;
    const zuvo::StoreState state = zuvo::read_json_file(path, parsed);
    const bool readable = state == zuvo::StoreState::Ok && parsed.is_object();

    sitevault::Sitevault vault(path);
    const zuvo::Json all = vault.all_projects();
    if (readable) {
        zuvo::Json members = zuvo::Json::array();
        for (const zuvo::Json& v : parsed) members.push_back(v);
        if (all != members) fuzz::violation("the records read back differ from the file");
    } else if (!all.empty()) {
        fuzz::violation("records came from a file that cannot be read");
    }

    QString name = QStringLiteral("fuzz-site");
    if (readable && !parsed.empty() && size > 0) {
        auto it = parsed.begin();
        std::advance(it, data[0] % parsed.size());
        name = zuvo::qs(it.key());
    }
    const zuvo::Json info = {{"path", "/tmp/x"}, {"status", "created"}};
    try {
        vault.save_project(name, info);
    } catch (const std::runtime_error&) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != original) fuzz::violation("a failed save changed the file");
        return 0;
    }
    zuvo::Json after;
    if (zuvo::read_json_file(path, after) != zuvo::StoreState::Ok || !after.is_object())
        fuzz::violation("the saved file does not parse as a record file");
    const std::string key = zuvo::u8(name);
    if (!after.contains(key) || !after[key].is_object() || after[key].value("status", "") != "created" || !after[key].contains("updated_at"))
        fuzz::violation("the saved record is not in the file");
    if (readable) {
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            if (it.key() != key && (!after.contains(it.key()) || after[it.key()] != it.value()))
                fuzz::violation("a save lost or changed another record", zuvo::qs(it.key()));
    } else if (size > 0 && state != zuvo::StoreState::Missing) {
        QFile bad(path + QStringLiteral(".bad"));
        if (!bad.open(QIODevice::ReadOnly) || bad.readAll() != original)
            fuzz::violation("the unreadable file was not kept aside as it was");
    }
    if (vault.get(name) != after[key]) fuzz::violation("the record in memory differs from the one on disk");
    return 0;
}
