#include <QObject>
#include "fake_common.h"
#include "bobbinet_api.h"

namespace {
class Orb : public QObject, public bobbinet::FloatingOrb {
public:
    QObject* object() override { return this; }
    void show_orb() override { shown_ = true; }
    void hide_orb() override { shown_ = false; }
    bool isVisible() const override { return shown_; }
    void set_state(const QString&) override {}
    void set_energy(double) override {}
    void say(const QString&, const QString&, int) override {}
    void alert(double) override {}
    void set_size(int) override {}
    void set_menu_state(const zuvo::Json&) override {}
    void set_menu_state_text(const QString&, const QString&) override {}
    bool shown_ = false;
};
}
namespace {
class Fake : public QObject, public bobbinet::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BOBBINET_MODULE_IID)
    Q_INTERFACES(bobbinet::Module)
public:
    void start() override { fake::start("bobbinet"); }

    std::unique_ptr<bobbinet::FloatingOrb> make_orb() override { return std::make_unique<Orb>(); }
};
}  // namespace
#include "fake_bobbinet.moc"
