#include <QObject>
#include "fake_common.h"
#include "glimmet_api.h"

#include <QLabel>
namespace {
class Manager : public QObject, public glimmet::CameraVisionManager {
public:
    QObject* object() override { return this; }
    void start() override { on_ = true; }
    void stop() override { on_ = false; }
    void shutdown() override { on_ = false; }
    void toggle() override { on_ = !on_; }
    void set_auto_vision(bool) override {}
    bool describe_now(glimmet::WsGetter, glimmet::LoopGetter) override { return on_; }
    bool is_active() const override { return on_; }
    bool on_ = false;
};
class Injector : public glimmet::VisionFrameInjector {
public:
    void push_frame(const QString&) override {}
    void send_camera_start_notify() override {}
    void send_camera_stop_notify() override {}
};
}
namespace {
class Fake : public QObject, public glimmet::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GLIMMET_MODULE_IID)
    Q_INTERFACES(glimmet::Module)
public:
    void start() override { fake::start("glimmet"); }

    std::unique_ptr<glimmet::CameraVisionManager> make_manager() override { return std::make_unique<Manager>(); }
    QWidget* make_panel(glimmet::CameraVisionManager*, QWidget* parent) override { return new QLabel(QStringLiteral("fake camera"), parent); }
    std::unique_ptr<glimmet::VisionFrameInjector> make_injector(glimmet::WsGetter, glimmet::LoopGetter) override { return std::make_unique<Injector>(); }
};
}  // namespace
#include "fake_glimmet.moc"
