// The plugin "quorvane": the main module's view of the office tool surface.
#include <QObject>

#include "quorvane.h"
#include "quorvane_api.h"

namespace quorvane {

class QuorvanePlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUORVANE_MODULE_IID)
    Q_INTERFACES(quorvane::Module)

public:
    ~QuorvanePlugin() override { LocationWatcher::instance().stop(); }
    void start() override { load(FacilityProbe::on_a_thread); }
    zuvo::Json KESMAR_OFFICE_TOOLS() override { return quorvane::KESMAR_OFFICE_TOOLS(); }
    QSet<QString> OFFICE_TOOL_NAMES() override { return quorvane::OFFICE_TOOL_NAMES(); }
    void office_dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                         zuvo::ToolFailed failed) override {
        quorvane::office_dispatch(name, args, context, std::move(done), std::move(failed));
    }
    void watch_location_realtime(double) override { location_refresh_once(); }
};

}  // namespace quorvane

#include "plugin.moc"
