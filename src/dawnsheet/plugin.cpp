// The plugin the start-up paths load as "dawnsheet".
#include "dawnsheet/splash.h"
#include "dawnsheet_api.h"

namespace dawnsheet {

namespace {

class DawnsheetPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DAWNSHEET_MODULE_IID)
    Q_INTERFACES(dawnsheet::Module)
public:
    void start() override { splash_kit(); }
    std::unique_ptr<dawnsheet::Dawnsheet> make_splash(std::optional<int> width) override {
        return std::make_unique<splash::Dawnsheet>(width.value_or(0));
    }
};

}  // namespace

}  // namespace dawnsheet

#include "plugin.moc"
