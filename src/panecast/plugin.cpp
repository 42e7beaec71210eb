// The plugin the main module loads as "panecast".
#include "screen_share.h"

namespace panecast {

namespace {

class PanecastPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PANECAST_MODULE_IID)
    Q_INTERFACES(panecast::Module)
public:
    std::unique_ptr<ScreenShareManager> make_manager(double fps) override {
        return std::make_unique<ScreenShare>(fps);
    }
    ScreenShareButton* make_button(QWidget* p) override { return new ShareButton(p); }
    std::unique_ptr<ScreenFrameSender> make_sender() override { return std::make_unique<FrameSender>(); }
};

}  // namespace

}  // namespace panecast

#include "plugin.moc"
