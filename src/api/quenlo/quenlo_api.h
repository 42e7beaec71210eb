#pragma once
// Quick features (quenlo): what the main module and the main window use of it.
#include <QString>
#include <functional>
#include <optional>

#include "zuvo_module.h"

namespace quenlo {

using Notify = std::function<void(const QString& text)>;

class Module : public zuvo::ModulePlugin {
public:
    // The reply of the first quick route that answers, or nothing.
    virtual std::optional<QString> handle_quick(const QString& text, Notify notify = {}) = 0;
    // Starts the alarm thread once; `notify` receives each alarm text.
    virtual void start_background(Notify notify = {}) = 0;
};

}  // namespace quenlo

#define QUENLO_MODULE_IID "zuvo.quenlo.Module/1"
Q_DECLARE_INTERFACE(quenlo::Module, QUENLO_MODULE_IID)
