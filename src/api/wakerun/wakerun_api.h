#pragma once
// Start at login and single instance (wakerun), bound by the main module as `_autostart`.
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "zuvo_module.h"

namespace wakerun {

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Carries sig_show(), emitted on the GUI thread when a later start asks to be shown.
    virtual QObject* object() = 0;
    // False when another instance runs (it has been asked to show itself).
    virtual bool acquire() = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    // Without `argv`, the process's own arguments. True when a start-at-login flag was handled.
    virtual bool handle_cli_flags(std::optional<QStringList> argv = std::nullopt) = 0;
    virtual std::unique_ptr<SingleInstance> make_single_instance() = 0;
    virtual bool is_background_launch(std::optional<QStringList> argv = std::nullopt) = 0;
    virtual bool is_enabled() = 0;
    virtual bool enable(bool background = true) = 0;
    virtual bool disable() = 0;
};

}  // namespace wakerun

#define WAKERUN_MODULE_IID "zuvo.wakerun.Module/1"
Q_DECLARE_INTERFACE(wakerun::Module, WAKERUN_MODULE_IID)
