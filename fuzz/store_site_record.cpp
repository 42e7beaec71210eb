// The code studio's site record (".zuvo-site.json" in a project folder) as found on disk.
// Rules beyond a crash: the sites list shows the project with the record's brief when it has
// one; a touch leaves a record that parses, keeps the record's other members and adds the edit.
#include <QDir>
#include <QFile>

#include "calvast/store.h"
#include "fuzz_common.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zuvo::Json;
    fuzz::init();
    static const QString root = [] {
        const QString r = fuzz::home() + QStringLiteral("/Studio");
        calvast::set_studio_dir(r);
        return r;
    }();
    QDir(root).removeRecursively();
    const QString project = root + QStringLiteral("/site-0101-120000");
    const QString path = project + QLatin1Char('/') + calvast::META;
    fuzz::put_file(path, data, size);
    fuzz::put_file(project + QStringLiteral("/index.html"), reinterpret_cast<const uint8_t*>("<title>T</title>"), 16);

    Json parsed;
    const bool readable = zuvo::json_parse(std::string(reinterpret_cast<const char*>(data), size), parsed) && parsed.is_object();

    const std::vector<calvast::ProjectEntry> list = calvast::list_projects();
    if (list.size() != 1) fuzz::violation("the project is not listed");
    for (const calvast::ProjectEntry& e : list) (void)calvast::site_row_text(e);
    if (readable && parsed.contains("prompt") && parsed["prompt"].is_string() &&
        list[0].brief != zuvo::qs(parsed["prompt"].get<std::string>()))
        fuzz::violation("the brief differs from the record's");
    (void)calvast::project_files(project);

    calvast::touch_meta(project, QStringLiteral("naya button"));
    QFile f(path);
    Json after;
    if (!f.open(QIODevice::ReadOnly) || !zuvo::json_parse(f.readAll().toStdString(), after) || !after.is_object())
        fuzz::violation("the touched record does not parse");
    if (!after.contains("edits") || !after["edits"].is_array() || after["edits"].empty() ||
        after["edits"].back() != "naya button")
        fuzz::violation("the edit is not in the record");
    if (readable)
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            if (it.key() != "updated" && it.key() != "edits" && after.value(it.key(), Json()) != it.value())
                fuzz::violation("a member of the record was lost", zuvo::qs(it.key()));
    return 0;
}
