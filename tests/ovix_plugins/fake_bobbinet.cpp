#include <QObject>
#include <QVariant>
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
    // The last menu state and line, for the window's tests.
    void set_menu_state(const zuvo::Json& flags) override { setProperty("menu_state", QString::fromStdString(flags.dump())); }
    void set_menu_state_text(const QString& text, const QString&) override { setProperty("menu_text", text); }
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
