#pragma once
// Screen-edge glow (rimshine): what the main module and the main window use of it.
#include <QObject>
#include <QString>
#include <memory>

#include "zuvo_module.h"

namespace rimshine {

class EdgeGlow {
public:
    virtual ~EdgeGlow() = default;
    virtual QObject* object() = 0;
    virtual void set_enabled(bool on) = 0;
    // One of the seven palette modes; anything else (an empty text included) is no mode.
    virtual void set_mode(const QString& mode) = 0;
    virtual void _hide_all() = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    virtual std::unique_ptr<EdgeGlow> make_edge_glow() = 0;
};

}  // namespace rimshine

#define RIMSHINE_MODULE_IID "zuvo.rimshine.Module/1"
Q_DECLARE_INTERFACE(rimshine::Module, RIMSHINE_MODULE_IID)
