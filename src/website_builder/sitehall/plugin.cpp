// The website builder as the plugin the main module loads by name (modules/sitehall).
#include <QObject>

#include "sitehall/parts.h"
#include "sitehall_api.h"

namespace sitehall {

class SitehallPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SITEHALL_MODULE_IID)
    Q_INTERFACES(sitehall::Module)

public:
    void start() override {}
    std::unique_ptr<Sitehall> make_sitehall() override { return make_manager(); }
};

}  // namespace sitehall

#include "plugin.moc"
