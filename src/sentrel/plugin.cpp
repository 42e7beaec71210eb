// The screen guardian as the main module loads it.
#include <QObject>

#include "sentrel/guardian.h"
#include "sentrel_api.h"

namespace sentrel {

class SentrelPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SENTREL_MODULE_IID)
    Q_INTERFACES(sentrel::Module)
public:
    std::unique_ptr<ScreenGuardian> make_guardian(BusyFn busy_fn, ApiKeyFn api_key_fn) override {
        return std::make_unique<Guardian>(std::move(busy_fn), std::move(api_key_fn));
    }
};

}  // namespace sentrel

#include "plugin.moc"
