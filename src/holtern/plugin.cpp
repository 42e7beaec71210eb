// The plugin object of modules/holtern: the main window warms the app index through it.
#include <QObject>

#include "holtern.h"
#include "holtern_api.h"

namespace {

class HolternPlugin : public QObject, public holtern::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HOLTERN_MODULE_IID)
    Q_INTERFACES(holtern::Module)
public:
    void start() override {}
    void warm() override { holtern::warm(); }
};

}  // namespace

#include "plugin.moc"
