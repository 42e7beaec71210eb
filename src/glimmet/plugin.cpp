// The plugin the main module loads as "glimmet".
#include "glimmet/injector.h"
#include "glimmet/kit.h"
#include "glimmet/manager.h"
#include "glimmet/panel.h"
#include "glimmet_api.h"

namespace glimmet {

namespace {

class GlimmetPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GLIMMET_MODULE_IID)
    Q_INTERFACES(glimmet::Module)
public:
    void start() override { setup_module(); }

    std::unique_ptr<glimmet::CameraVisionManager> make_manager() override {
        return std::make_unique<vision::CameraVisionManager>();
    }
    QWidget* make_panel(glimmet::CameraVisionManager* mgr, QWidget* parent) override {
        auto* real = dynamic_cast<vision::CameraVisionManager*>(mgr);
        if (!real) return nullptr;
        return new CameraVisionPanel(real, parent);
    }
    std::unique_ptr<glimmet::VisionFrameInjector> make_injector(WsGetter get_ws_func,
                                                                LoopGetter get_loop_func) override {
        return std::make_unique<vision::VisionFrameInjector>(std::move(get_ws_func), std::move(get_loop_func));
    }
};

}  // namespace

}  // namespace glimmet

#include "plugin.moc"
