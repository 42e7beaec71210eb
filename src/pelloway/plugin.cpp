// The plugin the main module loads as "pelloway".
#include <QObject>
#include <atomic>

#include "pelloway.h"
#include "pelloway_api.h"
#include "zuvo/later_answer.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/window_system.h"

namespace pelloway {

namespace {

// Lives as long as the process: a send may still run when the plugin object goes.
std::atomic<Pelloway*> loaded{nullptr};

// The facilities' probe of the load, which waits on the display server.
zuvo::LaterAnswer& facility_probe() {
    static zuvo::LaterAnswer p;
    return p;
}

class PellowayPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PELLOWAY_MODULE_IID)
    Q_INTERFACES(pelloway::Module)
public:
    // The module's load: home folder and facilities, read once; the facilities on a thread
    // while the load goes on, waited for by the first tool call.
    void start() override {
        if (loaded.load()) return;
        auto* p = new Pelloway(FacilityProbe::later);
        // Made here, before the probe's thread: they outlive it at the process's exit.
        zuvo::platform::synthetic_input();
        zuvo::platform::window_system();
        facility_probe().start([p] { p->probe_facilities(); });
        loaded.store(p);
    }
    zuvo::Json WA_FILE_TOOL_DECLARATIONS() override { return pelloway::WA_FILE_TOOL_DECLARATIONS(); }
    QSet<QString> WA_FILE_TOOL_MAP() override {
        const QStringList& names = pelloway::WA_FILE_TOOL_MAP();
        return QSet<QString>(names.begin(), names.end());
    }
    void wa_file_dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                          zuvo::ToolFailed failed) override {
        if (!loaded.load()) start();
        facility_probe().wait();
        loaded.load()->wa_file_dispatch(name, args, context, std::move(done), std::move(failed));
    }
};

}  // namespace

void set_facility_probe_hook(std::function<void()> hook) { facility_probe().set_hook(std::move(hook)); }

}  // namespace pelloway

#include "plugin.moc"
