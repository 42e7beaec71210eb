#include "startup/modules.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <mutex>
#include <set>
#include <stdexcept>

#include "live/conversation_memory.h"
#include "live/live_setup.h"
#include "plaincue/plaincue.h"
#include "startup/hooks.h"
#include "startup/keys.h"
#include "startup/persona.h"
#include "startup/start_trace.h"
#include "startup/substitutes.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ovix {

namespace {

void say(const QString& text) { zuvo::log_line(QStringLiteral("[ZUVO]"), text); }

QString what(const std::exception& e) { return zuvo::scrub_secrets(QString::fromUtf8(e.what())); }

std::vector<std::function<void(Modules&)>>& load_steps() {
    static std::vector<std::function<void(Modules&)>> steps;
    return steps;
}

QString module_file(const QString& dir, const QString& name) {
    for (const char* prefix : {"", "lib"})
        for (const char* suffix : {".so", ".dll", ".dylib"}) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(prefix) + name + QLatin1String(suffix);
            if (QFileInfo(path).isFile()) return path;
        }
    return QString();
}

// A list of tool declarations, each with a name; throws otherwise.
Json checked_declarations(Json list) {
    if (!list.is_array()) throw std::runtime_error("tool declarations are not a list");
    for (const Json& d : list) {
        const auto it = d.is_object() ? d.find("name") : d.end();
        if (!d.is_object() || it == d.end() || !it->is_string()) throw std::runtime_error("tool declaration without a name");
    }
    return list;
}

// Every console line may hold emoji or Devanagari.
void utf8_console() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace

QString default_modules_dir() {
    const QString env = qEnvironmentVariable("ZUVO_MODULES_DIR");
    return env.isEmpty() ? program_dir() + QStringLiteral("/modules") : env;
}

Modules::Modules() {
    auto glim = std::make_shared<substitute::Glimmet>();
    auto pane = std::make_shared<substitute::Panecast>();
    auto trev = std::make_shared<substitute::Trevix>();
    auto pell = std::make_shared<substitute::Pelloway>();
    auto tool = std::make_shared<substitute::Tools>();
    auto dern = std::make_shared<substitute::Dernwick>();
    auto quor = std::make_shared<substitute::Quorvane>();
    camera_vision_ = glim.get();
    screen_share_ = pane.get();
    trevix_ = trev.get();
    OVIXMemory_ = trev->KESMARMemory();
    pelloway_ = pell.get();
    base_tools_ = tool.get();
    dernwick_ = dern.get();
    quorvane_ = quor.get();
    owned_ = {glim, pane, trev, pell, tool, dern, quor};
    is_website_command_ = builtin_is_website_command;
    ovix_PROMPT_ = WARM_BUILTIN_PROMPT;
    PLAINCUE_ = FORMAL_BUILTIN_PROMPT;
}

Modules::~Modules() = default;  // plugins stay loaded for the life of the process

template <class Api>
Api* Modules::open(const QString& name, QString* error, bool* startup_failed) {
    const StartStep step(QStringLiteral("plugin ") + name);
    return load_plugin<Api>(name, error, modules_dir_, startup_failed);
}

QObject* open_plugin_root(const QString& name, QString* error, const QString& modules_dir) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<QPluginLoader>> loaders;
    const QString dir = modules_dir.isEmpty() ? default_modules_dir() : modules_dir;
    const QString path = module_file(dir, name);
    if (path.isEmpty()) {
        *error = QStringLiteral("No module named '%1' in %2").arg(name, dir);
        return nullptr;
    }
    auto loader = std::make_unique<QPluginLoader>(path);
    QObject* root = loader->instance();
    if (!root) {
        *error = loader->errorString();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex);
    loaders.push_back(std::move(loader));
    return root;
}

dawnsheet::Module* Modules::load_dawnsheet() {
    QString error;
    bool startup_failed = false;
    auto* api = open<dawnsheet::Module>(QStringLiteral("dawnsheet"), &error, &startup_failed);
    if (!api) throw std::runtime_error(zuvo::u8(error));
    return api;
}

holtern::Module* Modules::load_holtern() {
    std::lock_guard<std::mutex> guard(holtern_mutex_);
    if (holtern_) return holtern_;
    QString error;
    bool startup_failed = false;
    auto* api = open<holtern::Module>(QStringLiteral("holtern"), &error, &startup_failed);
    if (!api) throw std::runtime_error(zuvo::u8(error));
    holtern_ = api;
    return api;
}

std::unique_ptr<Modules> Modules::load(const LoadOptions& options) {
    utf8_console();
    auto m = std::make_unique<Modules>();
    m->modules_dir_ = options.modules_dir.isEmpty() ? default_modules_dir() : options.modules_dir;
    QString err;
    bool failed_start = false;
    // A start-up failure of a deliverable whose missing case is silent or carries no text.
    auto startup_line = [](const QString& name, const QString& e) { say(name + QStringLiteral(" start-up failed: ") + e); };

    // Camera vision.
    if (auto* api = m->open<glimmet::Module>(QStringLiteral("glimmet"), &err, &failed_start)) {
        m->camera_vision_ = api;
        m->HAS_CAM_VISION_ = true;
        say(QStringLiteral("Camera vision module loaded ✅"));
    } else if (failed_start) {
        startup_line(QStringLiteral("glimmet"), err);
    } else {
        say(QStringLiteral("glimmet not found"));
    }

    // Screen share.
    if (auto* api = m->open<panecast::Module>(QStringLiteral("panecast"), &err, &failed_start)) {
        m->screen_share_ = api;
        m->HAS_SCREEN_SHARE_ = true;
        say(QStringLiteral("Screen share module loaded ✅"));
    } else if (failed_start) {
        startup_line(QStringLiteral("panecast"), err);
    } else {
        say(QStringLiteral("panecast not found — build modules/panecast with Qt 5 Gui screen capture and the Qt "
                           "JPEG image plugin (sudo apt-get install qtbase5-dev libqt5gui5)"));
    }

    // Website builder, with its one manager.
    {
        auto* api = m->open<sitehall::Module>(QStringLiteral("sitehall"), &err, &failed_start);
        if (api) {
            try {
                m->hexaloom_ = api->make_sitehall();
                if (!m->hexaloom_) throw std::runtime_error("no website-builder manager");
            } catch (const std::exception& e) {
                failed_start = true;
                err = what(e);
                m->hexaloom_.reset();
            } catch (...) {
                failed_start = true;
                err = QStringLiteral("unknown error");
                m->hexaloom_.reset();
            }
        }
        if (m->hexaloom_) {
            m->HAS_HEXALOOM_ = true;
            say(QStringLiteral("Hexaloom AI Website Builder loaded ✅"));
        } else if (failed_start) {
            say(QStringLiteral("Hexaloom not available: ") + err);
        } else {
            say(QStringLiteral("Hexaloom not available: ") + err);
            say(QStringLiteral("Fix: sudo apt-get install qtbase5-dev libcpp-httplib-dev libssl-dev nlohmann-json3-dev libqrencode-dev && ./dev build"));
            say(QStringLiteral("Also make sure website_builder/ folder exists next to main"));
        }
    }

    // Coding-agent bridge.
    if (auto* api = m->open<scribbard::Module>(QStringLiteral("scribbard"), &err, &failed_start)) {
        m->scribbard_ = api;
        m->HAS_ZUVO_CODER_ = true;
        m->is_website_command_ = [api](const QString& t) { return api->is_website_command(t); };
        say(QStringLiteral("ZUVO Coder AI Agent loaded ✅"));
    } else {
        say(QStringLiteral("ZUVO Coder not available: ") + err);
    }
    HexaloomEvent::TYPE();

    // Quick features.
    if (auto* api = m->open<quenlo::Module>(QStringLiteral("quenlo"), &err, &failed_start)) {
        m->quenlo_ = api;
        m->HAS_QUICK_ = true;
        say(QStringLiteral("Quick Features loaded ✅"));
    } else {
        say(QStringLiteral("Quick Features not available: ") + err);
    }

    // Edge glow.
    if (auto* api = m->open<rimshine::Module>(QStringLiteral("rimshine"), &err, &failed_start)) {
        m->rimshine_ = api;
        m->HAS_EDGE_ = true;
    } else {
        say(QStringLiteral("Edge glow not available: ") + err);
    }

    // Floating orb, screen guardian and start at login: all three or none.
    {
        auto* orb = m->open<bobbinet::Module>(QStringLiteral("bobbinet"), &err, &failed_start);
        auto* guardian = orb ? m->open<sentrel::Module>(QStringLiteral("sentrel"), &err, &failed_start) : nullptr;
        auto* autostart = guardian ? m->open<wakerun::Module>(QStringLiteral("wakerun"), &err, &failed_start) : nullptr;
        if (autostart) {
            m->bobbinet_ = orb;
            m->sentrel_ = guardian;
            m->autostart_ = autostart;
            m->HAS_ORB_ = true;
        } else {
            say(QStringLiteral("Floating orb not available: ") + err);
        }
    }
    QuickEvent::TYPE();
    ZuvoCoderDoneEvent::TYPE();

    // Tool owners and the persona texts; silent unless a start-up fails. An owner whose tables
    // cannot be taken (a declaration without a name, a throw) counts as failed to start.
    auto owner = [&](auto* api, const char* name, auto take) {
        if (!api) {
            if (failed_start) startup_line(QLatin1String(name), err);
            return;
        }
        try {
            take(api);
        } catch (const std::exception& e) {
            startup_line(QLatin1String(name), what(e));
        } catch (...) {
            startup_line(QLatin1String(name), QStringLiteral("unknown error"));
        }
    };
    owner(m->open<trevix::Module>(QStringLiteral("trevix"), &err, &failed_start), "trevix", [&](trevix::Module* api) {
        Json list = checked_declarations(api->ADVANCED_FEATURES_TOOLS());
        trevix::Memory* memory = api->KESMARMemory();
        if (!memory) throw std::runtime_error("no long-term memory");
        m->ADVANCED_FEATURES_TOOLS_ = std::move(list);
        m->OVIXMemory_ = memory;
        m->trevix_ = api;
        m->HAS_ADV_ = true;
    });
    owner(m->open<pelloway::Module>(QStringLiteral("pelloway"), &err, &failed_start), "pelloway", [&](pelloway::Module* api) {
        Json list = checked_declarations(api->WA_FILE_TOOL_DECLARATIONS());
        m->WA_FILE_TOOL_MAP_ = api->WA_FILE_TOOL_MAP();
        m->WA_FILE_TOOL_DECLARATIONS_ = std::move(list);
        m->pelloway_ = api;
    });
    if (auto* api = m->open<prompt::Module>(QStringLiteral("prompt"), &err, &failed_start)) {
        try {
            m->ovix_PROMPT_ = api->ovix_PROMPT();
        } catch (...) {
            m->ovix_PROMPT_ = WARM_BUILTIN_PROMPT;
        }
    }
    m->PLAINCUE_ = plaincue::PLAINCUE.isEmpty() ? FORMAL_BUILTIN_PROMPT : plaincue::PLAINCUE;
    m->ovix_PROMPT_ = rename_persona(m->ovix_PROMPT_);
    m->PLAINCUE_ = rename_persona(m->PLAINCUE_);
    owner(m->open<tools::Module>(QStringLiteral("tools"), &err, &failed_start), "tools", [&](tools::Module* api) {
        Json list = checked_declarations(api->TOOL_DECLARATIONS());
        m->TOOL_MAP_ = api->TOOL_MAP();
        m->TOOL_DECLARATIONS_ = std::move(list);
        m->base_tools_ = api;
    });
    owner(m->open<dernwick::Module>(QStringLiteral("dernwick"), &err, &failed_start), "dernwick", [&](dernwick::Module* api) {
        m->ADVANCED_TOOL_DECLARATIONS_ = checked_declarations(api->ADVANCED_TOOL_DECLARATIONS());
        m->dernwick_ = api;
        m->HAS_PRODUCTIVITY_ = true;
    });
    owner(m->open<quorvane::Module>(QStringLiteral("quorvane"), &err, &failed_start), "quorvane", [&](quorvane::Module* api) {
        Json list = checked_declarations(api->KESMAR_OFFICE_TOOLS());
        m->OFFICE_TOOL_NAMES_ = api->OFFICE_TOOL_NAMES();
        m->KESMAR_OFFICE_TOOLS_ = std::move(list);
        m->quorvane_ = api;
        m->HAS_OFFICE_ = true;
    });

    m->assemble_tools();

    // The model key.
    {
        const StartStep keys(QStringLiteral("key search"));
        load_env(options.program_dir.isEmpty() ? program_dir() : options.program_dir);
        m->set_api_key(qEnvironmentVariable("GEMINI_API_KEY"));
    }

    // The conversation memory, read from its file now rather than at the first session.
    set_conv_memory(std::make_shared<ConversationMemory>());

    // The live model chosen last time ("3.1" when none valid is stored).
    init_live_model_key();

    if (options.run_load_steps) {
        const StartStep steps(QStringLiteral("load steps"));
        for (const auto& step : load_steps()) step(*m);
    }
    return m;
}

Json build_website_declaration() {
    Json params = Json::object();
    params["type"] = "object";
    Json desc = Json::object();
    desc["type"] = "string";
    desc["description"] =
        "A clear, complete build instruction combining exactly what the user asked for — theme, purpose, sections, style, etc.";
    params["properties"] = Json::object({{"description", desc}});
    params["required"] = Json::array({"description"});
    Json decl = Json::object();
    decl["name"] = "build_website";
    decl["description"] =
        "Trigger ZUVO Coder — the AI website-building engine — to generate and save a complete website (HTML/CSS/JS) "
        "in the background. Call this IMMEDIATELY whenever the user asks to build/create/design a website, landing "
        "page, portfolio, or webpage, in ANY language/phrasing. Do NOT write HTML/CSS/JS yourself and do NOT use "
        "write_code for this — this tool hands the job to the dedicated builder engine.";
    decl["parameters"] = params;
    return decl;
}

namespace {

std::string name_of(const Json& decl) {
    const auto it = decl.is_object() ? decl.find("name") : decl.end();
    if (!decl.is_object() || it == decl.end() || !it->is_string())
        throw std::logic_error("tool declaration without a name: " + decl.dump());
    return it->get<std::string>();
}

void append_all(Json& out, const Json& list) {
    if (!list.is_array()) throw std::logic_error("tool declarations are not a list");
    for (const Json& d : list) out.push_back(d);
}

}  // namespace

Json _dedupe_tools(const Json& tools) {
    Json out = Json::array();
    std::set<std::string> seen;
    for (const Json& decl : tools)
        if (seen.insert(name_of(decl)).second) out.push_back(decl);
    return out;
}

void Modules::assemble_tools() {
    BASE_TOOLS_ = Json::array();
    append_all(BASE_TOOLS_, TOOL_DECLARATIONS_);
    if (HAS_PRODUCTIVITY_) append_all(BASE_TOOLS_, ADVANCED_TOOL_DECLARATIONS_);
    append_all(BASE_TOOLS_, WA_FILE_TOOL_DECLARATIONS_);
    ZUVO_CODER_TOOLS_ = HAS_ZUVO_CODER_ ? Json::array({build_website_declaration()}) : Json::array();
    ALL_TOOLS_RAW_ = Json::array();
    append_all(ALL_TOOLS_RAW_, BASE_TOOLS_);
    append_all(ALL_TOOLS_RAW_, ADVANCED_FEATURES_TOOLS_);
    append_all(ALL_TOOLS_RAW_, KESMAR_OFFICE_TOOLS_);
    append_all(ALL_TOOLS_RAW_, ZUVO_CODER_TOOLS_);
    ALL_TOOLS_ = _dedupe_tools(ALL_TOOLS_RAW_);
    ADV_NAMES_.clear();
    for (const Json& d : ADVANCED_FEATURES_TOOLS_) ADV_NAMES_.insert(zuvo::qs(name_of(d)));
}

void Modules::dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                       zuvo::ToolFailed failed) const {
    if (TOOL_MAP_.contains(name))
        base_tools_->dispatch(name, args, context, std::move(done), std::move(failed));
    else if (WA_FILE_TOOL_MAP_.contains(name))
        pelloway_->wa_file_dispatch(name, args, context, std::move(done), std::move(failed));
    else if (ADV_NAMES_.contains(name))
        trevix_->dispatch_advanced_feature(name, args, context, std::move(done), std::move(failed));
    else if (OFFICE_TOOL_NAMES_.contains(name))
        quorvane_->office_dispatch(name, args, context, std::move(done), std::move(failed));
    else
        dernwick_->advanced_dispatch(name, args, context, std::move(done), std::move(failed));
}

QString Modules::api_key() const {
    std::lock_guard<std::mutex> lock(key_mutex_);
    return api_key_;
}

void Modules::set_api_key(const QString& key) {
    std::lock_guard<std::mutex> lock(key_mutex_);
    api_key_ = key;
}

Modules& mod() {
    // Lives until the process ends: plugin objects are never torn down during exit.
    static Modules* instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { instance = Modules::load().release(); });
    return *instance;
}

const Json& ALL_TOOLS() { return mod().ALL_TOOLS(); }

void dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done, zuvo::ToolFailed failed) {
    mod().dispatch(name, args, context, std::move(done), std::move(failed));
}

void add_load_step(std::function<void(Modules&)> step) { load_steps().push_back(std::move(step)); }

}  // namespace ovix
