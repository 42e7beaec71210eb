#include <QObject>
#include "fake_common.h"
#include "rimshine_api.h"

namespace {
class Glow : public QObject, public rimshine::EdgeGlow {
public:
    QObject* object() override { return this; }
    void set_enabled(bool) override {}
    void set_mode(const QString&) override {}
    void _hide_all() override {}
};
}
namespace {
class Fake : public QObject, public rimshine::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RIMSHINE_MODULE_IID)
    Q_INTERFACES(rimshine::Module)
public:
    void start() override { fake::start("rimshine"); }

    std::unique_ptr<rimshine::EdgeGlow> make_edge_glow() override { return std::make_unique<Glow>(); }
};
}  // namespace
#include "fake_rimshine.moc"
