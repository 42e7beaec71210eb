// One tool call with fuzzed arguments through the live session's tool handling and the main
// module's router into the tools that are built. The first byte picks the declared tool; the
// rest is its arguments (JSON, or a bare text when it does not parse).
//
// Fuzzed calls must never act on this machine. Where the process can be confined (a mount and
// a network namespace of its own: every file system read-only but a tmpfs HOME, no network at
// all), every plugin of the program's folder with tools is loaded (not the window plugins of
// WINDOW_PLUGINS), over the platform fakes: windows, key
// and mouse input, UI and Office automation, programs, power, reminders, toasts, trash, speech,
// start-at-login, hotkeys, screen grabs, cameras, system facts and credentials. Tools that
// would still reach a real effect are refused (REFUSED_TOOLS). Where it cannot be confined,
// only the plugins of SAFE_PLUGINS are loaded (their tools stay inside HOME or only read).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <cstdio>
#include <memory>

#include "fuzz_common.h"
#include "live/gemini_worker.h"
#include "live/live_receive.h"
#include "live/live_run.h"
#include "live/live_sources.h"
#include "startup/modules.h"
#include "zuvo/camera.h"
#include "zuvo/drives.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo/login_start.h"
#include "zuvo/named_lock.h"
#include "zuvo/office_automation.h"
#include "zuvo/office_excel.h"
#include "zuvo/office_word.h"
#include "zuvo/power.h"
#include "zuvo/program_runner.h"
#include "zuvo/reminders.h"
#include "zuvo/screen_grab.h"
#include "zuvo/speech.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/system_query.h"
#include "zuvo/text.h"
#include "zuvo/toast.h"
#include "zuvo/trash.h"
#include "zuvo/ui_automation.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_drives.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/fake_login_start.h"
#include "zuvo_test/fake_named_lock.h"
#include "zuvo_test/fake_office_automation.h"
#include "zuvo_test/fake_office_excel.h"
#include "zuvo_test/fake_office_word.h"
#include "zuvo_test/fake_power.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_reminders.h"
#include "zuvo_test/fake_screen_grab.h"
#include "zuvo_test/fake_speech.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/fake_toast.h"
#include "zuvo_test/fake_trash.h"
#include "zuvo_test/fake_ui_automation.h"
#include "zuvo_test/fake_window_system.h"

using namespace ovix;
namespace P = zuvo::platform;

namespace {

// Plugins whose every tool is safe to call with any arguments on an unconfined machine.
const QStringList SAFE_PLUGINS = {"tools", "prompt", "scribbard", "panecast"};

// Plugins never loaded: they draw windows of their own (the fuzz run has no GUI application and
// a call reaches nothing of theirs) or, for the website builder, end in a result dialog.
const QStringList WINDOW_PLUGINS = {"bobbinet", "dawnsheet", "glimmet", "rimshine", "slimrail", "sentrel", "sitehall"};

// Tools never called: each starts a watcher that keeps running after its call (screen checks,
// a folder watch), so calls would pile up loops nobody stops.
const QSet<QString> REFUSED_TOOLS = {"proactive_on", "watch_location_realtime"};

class NoDevice : public P::CameraDevice {
public:
    bool is_opened() override { return false; }
    bool read(P::CameraFrame&) override { return false; }
    bool set(P::CameraProperty, double) override { return false; }
    double get(P::CameraProperty) override { return 0; }
    void release() override {}
};

class NoCameras : public P::CameraSystem {
public:
    bool available() override { return false; }
    QString backend_name() const override { return QStringLiteral("no camera (fuzz)"); }
    std::unique_ptr<P::CameraDevice> open(int, P::CaptureBackend) override { return std::make_unique<NoDevice>(); }
    std::unique_ptr<P::CameraDevice> open_file(const QString&) override { return std::make_unique<NoDevice>(); }
};

P::FakeProgramRunner* runner = nullptr;
P::FakeToasts* toasts = nullptr;

void install_fakes() {
    P::set_power(new P::FakePower());
    P::set_reminders(new P::FakeReminderScheduler());
    P::set_system_query(new P::FakeSystemQuery());
    runner = new P::FakeProgramRunner();
    P::set_program_runner(runner);
    P::set_window_system(new P::FakeWindowSystem());
    auto* input = new P::FakeSyntheticInput();
    P::set_synthetic_input(input);
    auto* ui = new P::FakeUiAutomation();
    ui->attach(*input);
    P::set_ui_automation(ui);
    P::set_office_automation(new P::FakeOfficeAutomation());
    P::set_excel_automation(new P::FakeExcelAutomation());
    P::set_word_automation(new P::FakeWord());
    P::set_powerpoint_automation(new P::FakePowerPoint());
    toasts = new P::FakeToasts();
    P::set_toasts(toasts);
    P::set_trash(new P::FakeTrash());
    P::set_speech(new P::FakeSpeech());
    P::set_login_start(new P::FakeLoginStart());
    P::set_global_hotkeys(new P::FakeGlobalHotkeys());
    P::set_named_locks(new P::FakeNamedLocks());
    P::set_screen_grab(new P::FakeScreenGrab());
    P::set_drives(new P::FakeDrives());
    P::set_cameras(new NoCameras());
    fuzz::capture_url_opening();
    // The feature tools and the face check keep their folders in HOME, never in the program's.
    for (const char* root : {"ZUVO_TREVIX_ROOT", "ZUVO_VIZMORN_ROOT"}) {
        const QString dir = fuzz::home() + QStringLiteral("/") + QString::fromLatin1(root).toLower();
        QDir().mkpath(dir);
        qputenv(root, QFile::encodeName(dir));
    }
    // Nothing found on the search path; every cloud host a refused local port.
    const QString bin = fuzz::home() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    qputenv("PATH", QFile::encodeName(bin));
    for (const char* name : {"gemini_rest", "gemini_live", "firebase_auth", "firebase_token", "firestore", "github_api", "github_web", "hosting_api", "weather", "exchange_rates", "crypto_prices", "game_store", "notion_api", "trello_api", "gemini_key_page"})
        qputenv(QByteArray("ZUVO_ENDPOINT_") + QByteArray(name).toUpper(), "http://127.0.0.1:9");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
}

// A modules folder holding links to the chosen plugins of the program's folder.
QString modules_dir(bool every) {
    const QString dir = fuzz::home() + QStringLiteral("/fuzz_modules");
    QDir().mkpath(dir);
    const QDir from(QStringLiteral(FUZZ_MODULES_DIR));
    for (const QFileInfo& f : from.entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
        if (every ? WINDOW_PLUGINS.contains(f.completeBaseName()) : !SAFE_PLUGINS.contains(f.completeBaseName())) continue;
        QFile::link(f.absoluteFilePath(), dir + QLatin1Char('/') + f.fileName());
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

World* the_world = nullptr;

World* make_world(bool every) {
    install_fakes();
    auto* w = new World;
    LoadOptions options;
    options.modules_dir = modules_dir(every);
    options.program_dir = fuzz::home();
    options.run_load_steps = false;
    w->modules = Modules::load(options);
    bool website = false;
    for (const Json& d : w->modules->ALL_TOOLS()) {
        const QString name = zuvo::qs(d.value("name", std::string()));
        website = website || name == QLatin1String("build_website");
        if (!REFUSED_TOOLS.contains(name)) w->tools.push_back(d);
    }
    if (!website) w->tools.push_back(build_website_declaration());
    std::string names;
    for (const Json& d : w->tools) names += " " + d.value("name", std::string("?"));
    std::fprintf(stderr, "[fuzz] %s; %d declared tools called (%d refused):%s\n",
                 every ? "confined, every plugin" : "not confined, safe plugins only", int(w->tools.size()),
                 int(REFUSED_TOOLS.size()), names.c_str());
    Modules* m = w->modules.get();
    // The call's own run is the context its answer comes back to, as in the live session.
    set_live_tool_dispatch([m](const QString& name, const Json& args, QObject* context, ToolDone done, ToolFailed failed) {
        m->dispatch(name, args, context, std::move(done), std::move(failed));
    });
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init();
    const bool every = fuzz::confine(*argc, *argv, true);
    the_world = make_world(every);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = *the_world;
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
        // A tool that works in the background answers before the next call starts.
        QThreadPool::globalInstance()->waitForDone();
        fuzz::drain_events();
    }
    fuzz::drain_events();
    fuzz::remove_dir(QStringLiteral("Documents/ZUVO_Code"));
    runner->clear_calls();
    return 0;
}
