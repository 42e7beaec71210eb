#include <QObject>
#include "fake_common.h"
#include "quenlo_api.h"

namespace {
class Fake : public QObject, public quenlo::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENLO_MODULE_IID)
    Q_INTERFACES(quenlo::Module)
public:
    void start() override { fake::start("quenlo"); }

    std::optional<QString> handle_quick(const QString& text, quenlo::Notify) override { return QStringLiteral("quick:") + text; }
    void start_background(quenlo::Notify) override {}
};
}  // namespace
#include "fake_quenlo.moc"
