// The plugin the main window loads as "rimshine".
#include <QObject>

#include "rimshine/edge_glow.h"
#include "rimshine_api.h"

namespace rimshine {

namespace {

class RimshinePlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RIMSHINE_MODULE_IID)
    Q_INTERFACES(rimshine::Module)
public:
    std::unique_ptr<EdgeGlow> make_edge_glow() override { return std::make_unique<EdgeGlowController>(); }
};

}  // namespace

}  // namespace rimshine

#include "plugin.moc"
