// The plugin the main module loads as "trevix".
#include <QObject>
#include <QString>

#include "trevix/dispatch.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "trevix_api.h"
#include "zuvo/camera.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace trevix {

namespace {

// The file this plugin was loaded from.
QString own_file() {
#ifndef _WIN32
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&own_file), &info) && info.dli_fname) return QString::fromLocal8Bit(info.dli_fname);
#endif
    return QString();
}

class TrevixPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TREVIX_MODULE_IID)
    Q_INTERFACES(trevix::Module)
public:
    // The module's load: flags, program root and its four folders; the facilities are probed on a
    // thread while the load goes on.
    void start() override {
        set_module_file(own_file());
        init_module(_get_root(), FacilityProbe::on_a_thread);
    }
    zuvo::Json ADVANCED_FEATURES_TOOLS() override { return trevix::ADVANCED_FEATURES_TOOLS(); }
    void dispatch_advanced_feature(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                                   zuvo::ToolFailed failed) override {
        trevix::dispatch_advanced_feature(name, args, context, std::move(done), std::move(failed));
    }
    void init_advanced_features(const QString& api_key) override { trevix::init_advanced_features(api_key); }
    Memory* KESMARMemory() override { return &memory_api(); }
    void start_camera_check() override { zuvo::platform::start_camera_check(); }
};

}  // namespace

}  // namespace trevix

#include "plugin.moc"
