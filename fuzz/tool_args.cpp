// One tool call with fuzzed arguments through the live session's tool handling and the main
// module's router into the tools that are built. The first byte picks the declared tool; the
// rest is its arguments (JSON, or a bare text when it does not parse).
//
// Fuzzed calls must never act on this machine: only the plugins listed in SAFE_PLUGINS (their
// tools stay inside the fuzz HOME or only read) are loaded, from a folder of their own, and the
// platform's power, reminder, system and credential services are fakes for the whole run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "fuzz_common.h"
#include "live/gemini_worker.h"
#include "live/live_receive.h"
#include "live/live_run.h"
#include "live/live_sources.h"
#include "startup/modules.h"
#include "zuvo/power.h"
#include "zuvo/reminders.h"
#include "zuvo/system_query.h"
#include "zuvo/text.h"

using namespace ovix;

namespace {

// Plugins whose every tool is safe to call with any arguments on this machine. A plugin with
// file, window, key, power or network tools joins only once it runs over platform fakes here.
const QStringList SAFE_PLUGINS = {"tools", "prompt", "scribbard", "panecast"};

// A modules folder holding links to the safe plugins of the program's folder.
QString safe_modules_dir() {
    const QString dir = fuzz::home() + QStringLiteral("/fuzz_modules");
    QDir().mkpath(dir);
    for (const QString& name : SAFE_PLUGINS) {
        const QString file = QStringLiteral(FUZZ_MODULES_DIR "/") + name + QStringLiteral(".so");
        if (QFileInfo::exists(file)) QFile::link(file, dir + QLatin1Char('/') + name + QStringLiteral(".so"));
    }
    return dir;
}

struct World {
    std::unique_ptr<Modules> modules;
    Json tools = Json::array();
    GeminiWorker worker;
    LiveLoop loop;
    LiveTiming timing;
};

World& world() {
    static World* w = [] {
        fuzz::init();
        zuvo::platform::set_power(new zuvo::platform::FakePower());
        zuvo::platform::set_reminders(new zuvo::platform::FakeReminderScheduler());
        zuvo::platform::set_system_query(new zuvo::platform::FakeSystemQuery());
        auto* w = new World;
        LoadOptions options;
        options.modules_dir = safe_modules_dir();
        options.program_dir = fuzz::home();
        options.run_load_steps = false;
        w->modules = Modules::load(options);
        w->tools = w->modules->ALL_TOOLS;
        bool website = false;
        for (const Json& d : w->tools) website = website || d.value("name", "") == "build_website";
        if (!website) w->tools.push_back(build_website_declaration());
        std::string names;
        for (const Json& d : w->tools) names += " " + d.value("name", std::string("?"));
        std::fprintf(stderr, "[fuzz] %d declared tools:%s\n", int(w->tools.size()), names.c_str());
        Modules* m = w->modules.get();
        set_live_tool_dispatch([m](const QString& name, const Json& args, QObject*, ToolDone done, ToolFailed failed) {
            m->dispatch(name, args, nullptr, std::move(done), std::move(failed));
        });
        return w;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    if (size == 0 || w.tools.empty()) return 0;
    const Json& decl = w.tools[data[0] % w.tools.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Json args;
    if (!zuvo::json_parse(text, args)) args = Json(zuvo::u8(QString::fromUtf8(text.data(), int(text.size()))));
    Json call = Json::object();
    call["id"] = "fuzz-1";
    call["name"] = decl["name"];
    call["args"] = args;
    {
        LiveRun run(&w.worker, &w.loop, 1, 0.0, std::nullopt, w.timing);
        handle_tool_call(run, call);
        fuzz::drain_events();
    }
    fuzz::drain_events();
    fuzz::remove_dir(QStringLiteral("Documents/ZUVO_Code"));
    return 0;
}
