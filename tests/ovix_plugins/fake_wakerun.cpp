#include <QObject>
#include "fake_common.h"
#include "wakerun_api.h"

namespace {
class Guard : public QObject, public wakerun::SingleInstance {
public:
    QObject* object() override { return this; }
    bool acquire() override { return true; }
};
}
namespace {
class Fake : public QObject, public wakerun::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WAKERUN_MODULE_IID)
    Q_INTERFACES(wakerun::Module)
public:
    void start() override { fake::start("wakerun"); }

    bool handle_cli_flags(std::optional<QStringList>) override { return false; }
    std::unique_ptr<wakerun::SingleInstance> make_single_instance() override { return std::make_unique<Guard>(); }
    bool is_background_launch(std::optional<QStringList>) override { return false; }
    bool is_enabled() override { return false; }
    bool enable(bool) override { return false; }
    bool disable() override { return false; }
};
}  // namespace
#include "fake_wakerun.moc"
