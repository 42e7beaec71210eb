#pragma once
// The main module's load: every optional deliverable is loaded by name from the modules folder
// under a guard; a missing one leaves its flag false and a substitute (or nothing) in its place.
// The same object holds the tool list sent to the model and the router of tool calls.
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bobbinet_api.h"
#include "dawnsheet_api.h"
#include "dernwick_api.h"
#include "glimmet_api.h"
#include "holtern_api.h"
#include "panecast_api.h"
#include "pelloway_api.h"
#include "prompt_api.h"
#include "quenlo_api.h"
#include "quorvane_api.h"
#include "rimshine_api.h"
#include "scribbard_api.h"
#include "sentrel_api.h"
#include "sitehall_api.h"
#include "tools_api.h"
#include "trevix_api.h"
#include "wakerun_api.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/tool.h"

class QPluginLoader;

namespace ovix {

using zuvo::Json;

struct LoadOptions {
    QString modules_dir;   // empty: default_modules_dir()
    QString program_dir;   // where .env files are looked for; empty: program_dir()
    bool run_load_steps = true;
};

// ZUVO_MODULES_DIR when set, else "modules" next to the program.
QString default_modules_dir();

class Modules {
public:
    // Nothing loaded: every optional deliverable is missing and its substitute is bound.
    Modules();
    ~Modules();
    Modules(const Modules&) = delete;
    Modules& operator=(const Modules&) = delete;

    // The whole load, in its fixed order, with its console lines. Each plugin found gets its
    // start() once per load; the process loads once (mod()).
    static std::unique_ptr<Modules> load(const LoadOptions& options = {});

    // Availability flags, set once by the load.
    bool HAS_CAM_VISION = false;
    bool HAS_SCREEN_SHARE = false;
    bool HAS_HEXALOOM = false;
    bool HAS_ZUVO_CODER = false;
    bool HAS_QUICK = false;
    bool HAS_EDGE = false;
    bool HAS_ORB = false;
    bool HAS_ADV = false;
    bool HAS_OFFICE = false;
    bool HAS_PRODUCTIVITY = false;  // dernwick loaded (no flag of its own in the window)

    // Loaded or substitute; never null.
    glimmet::Module* camera_vision;  // CameraVisionManager, CameraVisionPanel, VisionFrameInjector
    panecast::Module* screen_share;  // ScreenShareManager, ScreenShareButton, ScreenFrameSender
    trevix::Module* trevix;          // init_advanced_features, dispatch_advanced_feature
    trevix::Memory* OVIXMemory;
    pelloway::Module* pelloway;
    tools::Module* base_tools;       // _base_dispatch
    dernwick::Module* dernwick;      // advanced_dispatch, init_advanced, memory_save, _tm_*
    quorvane::Module* quorvane;      // office_dispatch, watch_location_realtime
    std::function<bool(const QString&)> _is_website_command;

    // Null when missing.
    std::unique_ptr<sitehall::Sitehall> _hexaloom;
    scribbard::Module* scribbard = nullptr;  // ZuvoCoderOverlay
    quenlo::Module* quenlo = nullptr;        // _handle_quick, _quick_start
    rimshine::Module* rimshine = nullptr;    // EdgeGlow
    bobbinet::Module* bobbinet = nullptr;    // FloatingOrb
    sentrel::Module* sentrel = nullptr;      // ScreenGuardian
    wakerun::Module* _autostart = nullptr;

    // Persona prompts, older names already replaced.
    QString ovix_PROMPT;
    QString PLAINCUE;

    // Tool tables of the owners (empty for a missing owner).
    Json TOOL_DECLARATIONS = Json::array();
    QSet<QString> TOOL_MAP;
    Json ADVANCED_TOOL_DECLARATIONS = Json::array();
    Json WA_FILE_TOOL_DECLARATIONS = Json::array();
    QSet<QString> WA_FILE_TOOL_MAP;
    Json ADVANCED_FEATURES_TOOLS = Json::array();
    Json KESMAR_OFFICE_TOOLS = Json::array();
    QSet<QString> OFFICE_TOOL_NAMES;

    // Built by assemble_tools() from the tables above.
    Json BASE_TOOLS = Json::array();
    Json ZUVO_CODER_TOOLS = Json::array();
    Json ALL_TOOLS_RAW = Json::array();
    Json ALL_TOOLS = Json::array();  // the list the session sends
    QSet<QString> ADV_NAMES;
    // Throws std::logic_error for a declaration without a name.
    void assemble_tools();

    // Sends one tool call to its owner: base map, messenger map, feature names, office names,
    // else the productivity tools. The owner's answer passes through unchanged.
    void dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                  zuvo::ToolFailed failed = {}) const;

    // The model key (API_KEY): GEMINI_API_KEY as the load left it until the window sets
    // another. Read and replaced whole from any thread.
    QString api_key() const;
    void set_api_key(const QString& key);

    // Loads the splash deliverable on demand; throws with the load error.
    dawnsheet::Module* load_dawnsheet();
    // Loads the app launcher on first use; later calls give the same module. Throws with the
    // load error (and tries again next time).
    holtern::Module* load_holtern();

    QString modules_dir;

private:
    template <class Api>
    Api* open(const QString& name, QString* error, bool* startup_failed);

    mutable std::mutex key_mutex_;
    std::mutex holtern_mutex_;
    holtern::Module* holtern_ = nullptr;
    QString api_key_;
    std::vector<std::shared_ptr<void>> owned_;
};

// The build_website declaration the main module adds when the coding agent is present.
Json build_website_declaration();
// First declaration of each name wins; input order kept.
Json _dedupe_tools(const Json& tools);

// The root object of plugin `name` in `modules_dir` (default_modules_dir() when empty), loaded
// for the life of the process; null with `error` set when it is missing or fails to load.
QObject* open_plugin_root(const QString& name, QString* error, const QString& modules_dir = QString());
// One optional deliverable by name, its start() run once; null with `error` set when it is
// missing, offers another interface or fails to start (then `startup_failed`, when given, is set).
template <class Api>
Api* load_plugin(const QString& name, QString* error, const QString& modules_dir = QString(),
                 bool* startup_failed = nullptr) {
    if (startup_failed) *startup_failed = false;
    QObject* root = open_plugin_root(name, error, modules_dir);
    if (!root) return nullptr;
    Api* api = qobject_cast<Api*>(root);
    if (!api) {
        *error = name + QStringLiteral(" does not offer ") + QLatin1String(qobject_interface_iid<Api*>());
        return nullptr;
    }
    try {
        api->start();
        return api;
    } catch (const std::exception& e) {
        *error = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
    } catch (...) {
        *error = QStringLiteral("unknown error");
    }
    if (startup_failed) *startup_failed = true;
    return nullptr;
}

// The process's one main module, loaded on first use.
Modules& mod();
const Json& ALL_TOOLS();
void dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
              zuvo::ToolFailed failed = {});

// Later parts of the load (session settings, conversation memory, live model) register here;
// they run after the key search, in registration order.
void add_load_step(std::function<void(Modules&)> step);

}  // namespace ovix
