#pragma once
// Base tool component (ovix_modules.tools): the tools the model is offered first and the
// router asks first.
#include <QObject>
#include <QSet>
#include <QString>

#include "zuvo/json.h"
#include "zuvo/tool.h"
#include "zuvo_module.h"

namespace tools {

class Module : public zuvo::ModulePlugin {
public:
    virtual zuvo::Json TOOL_DECLARATIONS() = 0;
    // The names its tool map holds.
    virtual QSet<QString> TOOL_MAP() = 0;
    virtual void dispatch(const QString& name, const zuvo::Json& args, QObject* context,
                          zuvo::ToolDone done, zuvo::ToolFailed failed = {}) = 0;
};

}  // namespace tools

#define TOOLS_MODULE_IID "zuvo.tools.Module/1"
Q_DECLARE_INTERFACE(tools::Module, TOOLS_MODULE_IID)
