#pragma once
// Persona component (prompt): the warm persona's system prompt.
#include <QString>

#include "zuvo_module.h"

namespace prompt {

class Module : public zuvo::ModulePlugin {
public:
    virtual QString ovix_PROMPT() = 0;
};

}  // namespace prompt

#define PROMPT_MODULE_IID "zuvo.prompt.Module/1"
Q_DECLARE_INTERFACE(prompt::Module, PROMPT_MODULE_IID)
