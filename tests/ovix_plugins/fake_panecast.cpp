#include <QObject>
#include "fake_common.h"
#include "panecast_api.h"

namespace {
class Manager : public QObject, public panecast::ScreenShareManager {
public:
    QObject* object() override { return this; }
    void start() override { on_ = true; }
    void stop() override { on_ = false; }
    void toggle() override { on_ = !on_; }
    bool is_active() const override { return on_; }
    bool on_ = false;
};
class Button : public panecast::ScreenShareButton {
public:
    using panecast::ScreenShareButton::ScreenShareButton;
    void set_sharing(bool on) override { setText(on ? QStringLiteral("on") : QStringLiteral("off")); }
};
class Sender : public panecast::ScreenFrameSender {
public:
    void push_frame(const QString&) override {}
    void send_screen_start_notify(const QString&) override {}
    void send_screen_stop_notify() override {}
};
}
namespace {
class Fake : public QObject, public panecast::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PANECAST_MODULE_IID)
    Q_INTERFACES(panecast::Module)
public:
    void start() override { fake::start("panecast"); }

    std::unique_ptr<panecast::ScreenShareManager> make_manager(double) override { return std::make_unique<Manager>(); }
    panecast::ScreenShareButton* make_button(QWidget* p) override { return new Button(QStringLiteral("share"), p); }
    std::unique_ptr<panecast::ScreenFrameSender> make_sender() override { return std::make_unique<Sender>(); }
};
}  // namespace
#include "fake_panecast.moc"
