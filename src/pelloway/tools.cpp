// The model's four file tools: declarations, tool map and the dispatcher.
#include <QDir>
#include <QGuiApplication>
#include <QThreadPool>
#include <mutex>
#include <stdexcept>

#include "internal.h"
#include "pelloway.h"
#include "zuvo/args.h"
#include "zuvo/async.h"
#include "zuvo/later_answer.h"
#include "zuvo/log.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"

namespace pelloway {

using zuvo::ArgType;
using zuvo::Json;
using zuvo::Param;

namespace {
std::mutex hook_mutex;
std::function<void()> probe_hook;
}  // namespace

void set_facility_probe_hook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    probe_hook = std::move(hook);
}

Pelloway::Pelloway(FacilityProbe when) : send_pool_(new QThreadPool), probe_(new zuvo::LaterAnswer) {
    send_pool_->setMaxThreadCount(1);
    USER_HOME = QDir::toNativeSeparators(QDir::homePath());
    HAS_CLIP = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    open_url = system_open_url;
    // Taken here, before the probe's thread: they outlive it at the process's exit.
    zuvo::platform::SyntheticInput& input = zuvo::platform::synthetic_input();
    zuvo::platform::WindowSystem& windows = zuvo::platform::window_system();
    auto probe = [this, &input, &windows] {
        HAS_GUI = input.available();
        HAS_GW = windows.available();
    };
    if (when == FacilityProbe::now) {
        probe();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(hook_mutex);
        probe_->set_hook(probe_hook);
    }
    probe_->start(probe);
}

void Pelloway::await_facilities() const { probe_->wait(); }

// Waits for the probe and for a send still running.
Pelloway::~Pelloway() {
    probe_->wait();
    delete send_pool_;
}

Json _p(const std::vector<std::pair<std::string, std::string>>& props, const Json& req) {
    if (!req.is_null() && !req.is_array()) throw std::invalid_argument("_p(): req must be a list or None");
    Json block = Json::object();
    block["type"] = "object";
    Json properties = Json::object();
    for (const auto& [name, type] : props) properties[name] = Json::object({{"type", type}});
    block["properties"] = properties;
    if (req.is_array() && !req.empty()) block["required"] = req;
    return block;
}

Json WA_FILE_TOOL_DECLARATIONS() {
    auto decl = [](const char* name, const char* description, Json parameters) {
        Json d = Json::object();
        d["name"] = name;
        d["description"] = description;
        d["parameters"] = std::move(parameters);
        return d;
    };
    const Json contact = Json::array({"contact"});
    return Json::array({
        decl("find_and_send_file",
             "File dhoondhо (C drive, D drive, OneDrive — sabhi jagah) aur WhatsApp pe bhejo. Commands: 'report.pdf "
             "Dorvin ko bhejo', 'D drive budget.xlsx Tesmo ko bhejo', 'Downloads ki latest PDF Lunet ko send karo'",
             _p({{"contact", "string"}, {"filename", "string"}, {"folder", "string"}, {"file_type", "string"},
                 {"caption", "string"}, {"newest", "boolean"}},
                contact)),
        decl("find_file", "File dhoondhо — C/D/OneDrive sabhi jagah. Path bhi batata hai.",
             _p({{"filename", "string"}, {"folder", "string"}, {"file_type", "string"}, {"newest", "boolean"}})),
        decl("wa_send_file", "Specific file WhatsApp pe bhejo",
             _p({{"contact", "string"}, {"filepath", "string"}, {"filename", "string"}, {"folder", "string"},
                 {"file_type", "string"}, {"caption", "string"}},
                contact)),
        decl("wa_send_newest_file", "Folder ki sabse naya file WhatsApp pe bhejo",
             _p({{"contact", "string"}, {"folder", "string"}, {"file_type", "string"}, {"caption", "string"}}, contact)),
    });
}

const QStringList& WA_FILE_TOOL_MAP() {
    static const QStringList names = {QStringLiteral("find_and_send_file"), QStringLiteral("find_file"),
                                      QStringLiteral("wa_send_file"), QStringLiteral("wa_send_newest_file")};
    return names;
}

std::function<QString()> Pelloway::bind(const QString& name, const Json& args) const {
    auto options = [](const char* tool) {
        zuvo::BindOptions o;
        o.tool = tool;
        return o;
    };
    if (name == QLatin1String("find_file")) {
        static const std::vector<Param> params = {{"filename", ArgType::String, ""}, {"folder", ArgType::String, ""},
                                                  {"file_type", ArgType::String, ""}, {"newest", ArgType::Boolean, false}};
        const auto a = zuvo::bind_args(args, params, options("find_file"));
        return [this, a] { return find_file(a.text("filename"), a.text("folder"), a.text("file_type"), a.boolean("newest")); };
    }
    if (name == QLatin1String("wa_send_file")) {
        static const std::vector<Param> params = {
            {"contact", ArgType::String},       {"filepath", ArgType::String, ""}, {"filename", ArgType::String, ""},
            {"folder", ArgType::String, ""},    {"file_type", ArgType::String, ""}, {"caption", ArgType::String, ""}};
        const auto a = zuvo::bind_args(args, params, options("wa_send_file"));
        return [this, a] {
            return wa_send_file(a.text("contact"), a.text("filepath"), a.text("filename"), a.text("folder"),
                                a.text("file_type"), a.text("caption"));
        };
    }
    if (name == QLatin1String("wa_send_newest_file")) {
        static const std::vector<Param> params = {{"contact", ArgType::String}, {"folder", ArgType::String, "Downloads"},
                                                  {"file_type", ArgType::String, ""}, {"caption", ArgType::String, ""}};
        const auto a = zuvo::bind_args(args, params, options("wa_send_newest_file"));
        return [this, a] { return wa_send_newest_file(a.text("contact"), a.text("folder"), a.text("file_type"), a.text("caption")); };
    }
    if (name == QLatin1String("find_and_send_file")) {
        static const std::vector<Param> params = {
            {"contact", ArgType::String},      {"filename", ArgType::String, ""}, {"folder", ArgType::String, ""},
            {"file_type", ArgType::String, ""}, {"caption", ArgType::String, ""}, {"newest", ArgType::Boolean, false}};
        const auto a = zuvo::bind_args(args, params, options("find_and_send_file"));
        return [this, a] {
            return find_and_send_file(a.text("contact"), a.text("filename"), a.text("folder"), a.text("file_type"),
                                      a.text("caption"), a.boolean("newest"));
        };
    }
    return {};
}

void Pelloway::wa_file_dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                                zuvo::ToolFailed failed) {
    std::function<QString()> job;
    try {
        job = bind(name, args);
    } catch (const std::exception& e) {
        zuvo::tool_fail(context, done, failed, QString::fromUtf8(e.what()));
        return;
    }
    if (!job) {
        zuvo::tool_reply(context, done, QStringLiteral("❌ Tool nahi mila: ") + name);
        return;
    }
    if (!context) {
        try {
            zuvo::tool_reply(nullptr, done, job());
        } catch (const std::exception& e) {
            zuvo::tool_fail(nullptr, done, failed, zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        }
        return;
    }
    // Searches run side by side; sends one after another on their own thread.
    QThreadPool* pool = name == QLatin1String("find_file") ? nullptr : send_pool_;
    zuvo::run_async<QString>(
        context, std::move(job), [done](QString reply) { if (done) done(reply); },
        [context, done, failed](QString error) { zuvo::tool_fail(context, done, failed, error); }, pool);
}

}  // namespace pelloway
