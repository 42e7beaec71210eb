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
#include "startup/start_trace.h"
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
    bool HAS_CAM_VISION() const { return HAS_CAM_VISION_; }
    bool HAS_SCREEN_SHARE() const { return HAS_SCREEN_SHARE_; }
    bool HAS_HEXALOOM() const { return HAS_HEXALOOM_; }
    bool HAS_ZUVO_CODER() const { return HAS_ZUVO_CODER_; }
    bool HAS_QUICK() const { return HAS_QUICK_; }
    bool HAS_EDGE() const { return HAS_EDGE_; }
    bool HAS_ORB() const { return HAS_ORB_; }
    bool HAS_ADV() const { return HAS_ADV_; }
    bool HAS_OFFICE() const { return HAS_OFFICE_; }
    bool HAS_PRODUCTIVITY() const { return HAS_PRODUCTIVITY_; }  // dernwick loaded (no flag of its own in the window)

    // Loaded or substitute; never null.
    // CameraVisionManager, CameraVisionPanel, VisionFrameInjector
    glimmet::Module* camera_vision() const { return camera_vision_; }
    // ScreenShareManager, ScreenShareButton, ScreenFrameSender
    panecast::Module* screen_share() const { return screen_share_; }
    // init_advanced_features, dispatch_advanced_feature
    trevix::Module* trevix() const { return trevix_; }
    trevix::Memory* OVIXMemory() const { return OVIXMemory_; }
    pelloway::Module* pelloway() const { return pelloway_; }
    tools::Module* base_tools() const { return base_tools_; }  // _base_dispatch
    // advanced_dispatch, init_advanced, memory_save, _tm_*
    dernwick::Module* dernwick() const { return dernwick_; }
    quorvane::Module* quorvane() const { return quorvane_; }  // office_dispatch, watch_location_realtime
    // The coding agent's test when it is loaded, else the built-in one.
    bool _is_website_command(const QString& text) const { return is_website_command_ && is_website_command_(text); }

    // Null when missing.
    sitehall::Sitehall* _hexaloom() const { return hexaloom_.get(); }
    scribbard::Module* scribbard() const { return scribbard_; }  // ZuvoCoderOverlay
    quenlo::Module* quenlo() const { return quenlo_; }           // _handle_quick, _quick_start
    rimshine::Module* rimshine() const { return rimshine_; }     // EdgeGlow
    bobbinet::Module* bobbinet() const { return bobbinet_; }     // FloatingOrb
    sentrel::Module* sentrel() const { return sentrel_; }        // ScreenGuardian
    wakerun::Module* _autostart() const { return autostart_; }

    // Persona prompts, older names already replaced.
    const QString& ovix_PROMPT() const { return ovix_PROMPT_; }
    const QString& PLAINCUE() const { return PLAINCUE_; }

    // Tool tables of the owners (empty for a missing owner).
    const Json& TOOL_DECLARATIONS() const { return TOOL_DECLARATIONS_; }
    const QSet<QString>& TOOL_MAP() const { return TOOL_MAP_; }
    const Json& ADVANCED_TOOL_DECLARATIONS() const { return ADVANCED_TOOL_DECLARATIONS_; }
    const Json& WA_FILE_TOOL_DECLARATIONS() const { return WA_FILE_TOOL_DECLARATIONS_; }
    const QSet<QString>& WA_FILE_TOOL_MAP() const { return WA_FILE_TOOL_MAP_; }
    const Json& ADVANCED_FEATURES_TOOLS() const { return ADVANCED_FEATURES_TOOLS_; }
    const Json& KESMAR_OFFICE_TOOLS() const { return KESMAR_OFFICE_TOOLS_; }
    const QSet<QString>& OFFICE_TOOL_NAMES() const { return OFFICE_TOOL_NAMES_; }

    // Built by assemble_tools() from the tables above.
    const Json& BASE_TOOLS() const { return BASE_TOOLS_; }
    const Json& ZUVO_CODER_TOOLS() const { return ZUVO_CODER_TOOLS_; }
    const Json& ALL_TOOLS_RAW() const { return ALL_TOOLS_RAW_; }
    const Json& ALL_TOOLS() const { return ALL_TOOLS_; }  // the list the session sends
    const QSet<QString>& ADV_NAMES() const { return ADV_NAMES_; }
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

    // The folder the load looks in.
    const QString& modules_dir() const { return modules_dir_; }

    // What the load sets, for rigs that build a Modules by hand (flags, owners, tables).
    void set_modules_dir(QString dir) { modules_dir_ = std::move(dir); }
    void set_HAS_CAM_VISION(bool on) { HAS_CAM_VISION_ = on; }
    void set_HAS_SCREEN_SHARE(bool on) { HAS_SCREEN_SHARE_ = on; }
    void set_HAS_HEXALOOM(bool on) { HAS_HEXALOOM_ = on; }
    void set_HAS_ZUVO_CODER(bool on) { HAS_ZUVO_CODER_ = on; }
    void set_HAS_QUICK(bool on) { HAS_QUICK_ = on; }
    void set_HAS_EDGE(bool on) { HAS_EDGE_ = on; }
    void set_HAS_ORB(bool on) { HAS_ORB_ = on; }
    void set_HAS_ADV(bool on) { HAS_ADV_ = on; }
    void set_HAS_PRODUCTIVITY(bool on) { HAS_PRODUCTIVITY_ = on; }
    void set_camera_vision(glimmet::Module* api) { camera_vision_ = api; }
    void set_screen_share(panecast::Module* api) { screen_share_ = api; }
    void set_trevix(trevix::Module* api) { trevix_ = api; }
    void set_OVIXMemory(trevix::Memory* api) { OVIXMemory_ = api; }
    void set_pelloway(pelloway::Module* api) { pelloway_ = api; }
    void set_base_tools(tools::Module* api) { base_tools_ = api; }
    void set_dernwick(dernwick::Module* api) { dernwick_ = api; }
    void set_quorvane(quorvane::Module* api) { quorvane_ = api; }
    void set_quenlo(quenlo::Module* api) { quenlo_ = api; }
    void set_rimshine(rimshine::Module* api) { rimshine_ = api; }
    void set_bobbinet(bobbinet::Module* api) { bobbinet_ = api; }
    void set_sentrel(sentrel::Module* api) { sentrel_ = api; }
    void set_hexaloom(std::unique_ptr<sitehall::Sitehall> builder) { hexaloom_ = std::move(builder); }
    void set_autostart(wakerun::Module* api) { autostart_ = api; }
    void set_ovix_PROMPT(QString prompt) { ovix_PROMPT_ = std::move(prompt); }
    void set_TOOL_DECLARATIONS(Json table) { TOOL_DECLARATIONS_ = std::move(table); }
    void set_TOOL_MAP(QSet<QString> table) { TOOL_MAP_ = std::move(table); }
    void set_ADVANCED_TOOL_DECLARATIONS(Json table) { ADVANCED_TOOL_DECLARATIONS_ = std::move(table); }
    void set_WA_FILE_TOOL_DECLARATIONS(Json table) { WA_FILE_TOOL_DECLARATIONS_ = std::move(table); }
    void set_WA_FILE_TOOL_MAP(QSet<QString> table) { WA_FILE_TOOL_MAP_ = std::move(table); }
    void set_ADVANCED_FEATURES_TOOLS(Json table) { ADVANCED_FEATURES_TOOLS_ = std::move(table); }
    void set_KESMAR_OFFICE_TOOLS(Json table) { KESMAR_OFFICE_TOOLS_ = std::move(table); }
    void set_OFFICE_TOOL_NAMES(QSet<QString> table) { OFFICE_TOOL_NAMES_ = std::move(table); }
    // Replaces the assembled list (assemble_tools() builds it again from the tables).
    void set_ALL_TOOLS(Json tools) { ALL_TOOLS_ = std::move(tools); }

private:
    template <class Api>
    Api* open(const QString& name, QString* error, bool* startup_failed);

    QString modules_dir_;
    bool HAS_CAM_VISION_ = false;
    bool HAS_SCREEN_SHARE_ = false;
    bool HAS_HEXALOOM_ = false;
    bool HAS_ZUVO_CODER_ = false;
    bool HAS_QUICK_ = false;
    bool HAS_EDGE_ = false;
    bool HAS_ORB_ = false;
    bool HAS_ADV_ = false;
    bool HAS_OFFICE_ = false;
    bool HAS_PRODUCTIVITY_ = false;
    glimmet::Module* camera_vision_;
    panecast::Module* screen_share_;
    trevix::Module* trevix_;
    trevix::Memory* OVIXMemory_;
    pelloway::Module* pelloway_;
    tools::Module* base_tools_;
    dernwick::Module* dernwick_;
    quorvane::Module* quorvane_;
    std::function<bool(const QString&)> is_website_command_;
    std::unique_ptr<sitehall::Sitehall> hexaloom_;
    scribbard::Module* scribbard_ = nullptr;
    quenlo::Module* quenlo_ = nullptr;
    rimshine::Module* rimshine_ = nullptr;
    bobbinet::Module* bobbinet_ = nullptr;
    sentrel::Module* sentrel_ = nullptr;
    wakerun::Module* autostart_ = nullptr;
    QString ovix_PROMPT_;
    QString PLAINCUE_;
    Json TOOL_DECLARATIONS_ = Json::array();
    QSet<QString> TOOL_MAP_;
    Json ADVANCED_TOOL_DECLARATIONS_ = Json::array();
    Json WA_FILE_TOOL_DECLARATIONS_ = Json::array();
    QSet<QString> WA_FILE_TOOL_MAP_;
    Json ADVANCED_FEATURES_TOOLS_ = Json::array();
    Json KESMAR_OFFICE_TOOLS_ = Json::array();
    QSet<QString> OFFICE_TOOL_NAMES_;
    Json BASE_TOOLS_ = Json::array();
    Json ZUVO_CODER_TOOLS_ = Json::array();
    Json ALL_TOOLS_RAW_ = Json::array();
    Json ALL_TOOLS_ = Json::array();
    QSet<QString> ADV_NAMES_;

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
        const StartStep step(name + QStringLiteral(" start()"));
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
