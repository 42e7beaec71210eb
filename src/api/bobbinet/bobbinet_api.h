#pragma once
// Floating orb (bobbinet): what the main module and the main window use of it.
#include <QObject>
#include <QString>
#include <memory>

#include "zuvo/json.h"
#include "zuvo_module.h"

namespace bobbinet {

class FloatingOrb {
public:
    virtual ~FloatingOrb() = default;
    // The orb window; carries action(QString key) and open_requested().
    virtual QObject* object() = 0;
    virtual void show_orb() = 0;
    virtual void hide_orb() = 0;
    virtual bool isVisible() const = 0;
    virtual void set_state(const QString& s) = 0;
    virtual void set_energy(double level) = 0;
    virtual void say(const QString& text, const QString& kind = QStringLiteral("info"), int ms = 7000) = 0;
    virtual void alert(double seconds) = 0;
    virtual void set_size(int px) = 0;
    // Flags "mic", "guardian", "screenshare", "camera" (any subset).
    virtual void set_menu_state(const zuvo::Json& flags) = 0;
    // The menu's state line; an empty colour means the palette green.
    virtual void set_menu_state_text(const QString& text, const QString& color = QString()) = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    virtual std::unique_ptr<FloatingOrb> make_orb() = 0;
};

}  // namespace bobbinet

#define BOBBINET_MODULE_IID "zuvo.bobbinet.Module/1"
Q_DECLARE_INTERFACE(bobbinet::Module, BOBBINET_MODULE_IID)
