// The plugin the main window loads as "bobbinet".
#include <QObject>

#include "bobbinet/floating_orb.h"
#include "bobbinet_api.h"

namespace bobbinet {

namespace {

class BobbinetPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BOBBINET_MODULE_IID)
    Q_INTERFACES(bobbinet::Module)
public:
    std::unique_ptr<FloatingOrb> make_orb() override { return std::make_unique<FloatingOrbWindow>(); }
};

}  // namespace

}  // namespace bobbinet

#include "plugin.moc"
