#include <QObject>
#include "fake_common.h"
#include "sentrel_api.h"

namespace {
class Guardian : public QObject, public sentrel::ScreenGuardian {
public:
    QObject* object() override { return this; }
    void start() override { run_ = true; }
    void stop() override { run_ = false; }
    bool is_running() const override { return run_; }
    bool run_ = false;
};
}
namespace {
class Fake : public QObject, public sentrel::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SENTREL_MODULE_IID)
    Q_INTERFACES(sentrel::Module)
public:
    void start() override { fake::start("sentrel"); }

    std::unique_ptr<sentrel::ScreenGuardian> make_guardian(sentrel::BusyFn, sentrel::ApiKeyFn) override { return std::make_unique<Guardian>(); }
};
}  // namespace
#include "fake_sentrel.moc"
