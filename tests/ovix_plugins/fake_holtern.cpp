#include <QObject>
#include "fake_common.h"
#include "holtern_api.h"

namespace {
class Fake : public QObject, public holtern::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HOLTERN_MODULE_IID)
    Q_INTERFACES(holtern::Module)
public:
    void start() override { fake::start("holtern"); }
    // Counts the warm-ups in ZUVO_TEST_HOLTERN_WARM.
    void warm() override { qputenv("ZUVO_TEST_HOLTERN_WARM", QByteArray::number(qgetenv("ZUVO_TEST_HOLTERN_WARM").toInt() + 1)); }
};
}  // namespace
#include "fake_holtern.moc"
