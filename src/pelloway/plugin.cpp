// The plugin the main module loads as "pelloway".
#include <QObject>
#include <atomic>

#include "pelloway.h"
#include "pelloway_api.h"

namespace pelloway {

namespace {

// Lives as long as the process: a send may still run when the plugin object goes.
std::atomic<Pelloway*> loaded{nullptr};

class PellowayPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PELLOWAY_MODULE_IID)
    Q_INTERFACES(pelloway::Module)
public:
    // The module's load: home folder and facilities, read once; the facilities on a thread
    // while the load goes on.
    void start() override {
        if (!loaded.load()) loaded.store(new Pelloway(FacilityProbe::on_a_thread));
    }
    zuvo::Json WA_FILE_TOOL_DECLARATIONS() override { return pelloway::WA_FILE_TOOL_DECLARATIONS(); }
    QSet<QString> WA_FILE_TOOL_MAP() override {
        const QStringList& names = pelloway::WA_FILE_TOOL_MAP();
        return QSet<QString>(names.begin(), names.end());
    }
    void wa_file_dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                          zuvo::ToolFailed failed) override {
        if (!loaded.load()) start();
        loaded.load()->wa_file_dispatch(name, args, context, std::move(done), std::move(failed));
    }
};

}  // namespace

}  // namespace pelloway

#include "plugin.moc"
