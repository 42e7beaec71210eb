// wakerun as its loaders open it.
#include <QObject>

#include "wakerun/wakerun.h"
#include "wakerun_api.h"

namespace wakerun {

class WakerunPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WAKERUN_MODULE_IID)
    Q_INTERFACES(wakerun::Module)
public:
    bool handle_cli_flags(std::optional<QStringList> argv) override { return wakerun::handle_cli_flags(std::move(argv)); }
    std::unique_ptr<SingleInstance> make_single_instance() override { return wakerun::make_single_instance(); }
    bool is_background_launch(std::optional<QStringList> argv) override {
        return wakerun::is_background_launch(std::move(argv));
    }
    bool is_enabled() override { return wakerun::is_enabled(); }
    bool enable(bool background) override { return wakerun::enable(background); }
    bool disable() override { return wakerun::disable(); }
};

}  // namespace wakerun

#include "plugin.moc"
