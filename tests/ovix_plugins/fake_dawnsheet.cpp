#include <QObject>
#include "fake_common.h"
#include "dawnsheet_api.h"

namespace {
class Splash : public dawnsheet::Dawnsheet {
public:
    void show() override { qputenv("ZUVO_TEST_SPLASH", "shown"); }
    void hide() override { qputenv("ZUVO_TEST_SPLASH", "hidden"); }
    void set_progress(int pct) override { qputenv("ZUVO_TEST_SPLASH", "progress " + QByteArray::number(pct)); }
    void finish(std::function<void()> on_done) override { qputenv("ZUVO_TEST_SPLASH", "finished"); if (on_done) on_done(); }
};
}
namespace {
class Fake : public QObject, public dawnsheet::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DAWNSHEET_MODULE_IID)
    Q_INTERFACES(dawnsheet::Module)
public:
    void start() override { fake::start("dawnsheet"); }

    std::unique_ptr<dawnsheet::Dawnsheet> make_splash(std::optional<int>) override { return std::make_unique<Splash>(); }
};
}  // namespace
#include "fake_dawnsheet.moc"
