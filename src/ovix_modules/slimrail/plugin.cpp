// The plugin the hotkey entry program loads as "slimrail".
#include <QObject>

#include "slimrail/mini_bar.h"
#include "slimrail_api.h"

namespace slimrail {

namespace {

class SlimrailPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SLIMRAIL_MODULE_IID)
    Q_INTERFACES(slimrail::Module)
public:
    std::unique_ptr<MiniBar> make_mini_bar() override { return std::make_unique<MiniBarWindow>(); }
};

}  // namespace

}  // namespace slimrail

#include "plugin.moc"
