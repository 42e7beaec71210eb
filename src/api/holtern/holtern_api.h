#pragma once
// App launcher and text typer (holtern): what the main window uses of it when the live
// session starts.
#include "zuvo_module.h"

namespace holtern {

class Module : public zuvo::ModulePlugin {
public:
    // Loads or builds the installed-app index on the background thread "holtern-warm" and
    // returns at once.
    virtual void warm() = 0;
};

}  // namespace holtern

#define HOLTERN_MODULE_IID "zuvo.holtern.Module/1"
Q_DECLARE_INTERFACE(holtern::Module, HOLTERN_MODULE_IID)
