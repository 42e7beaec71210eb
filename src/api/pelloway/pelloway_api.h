#pragma once
// Messenger file sender (pelloway): what the main module uses of it.
#include <QObject>
#include <QSet>
#include <QString>

#include "zuvo/json.h"
#include "zuvo/tool.h"
#include "zuvo_module.h"

namespace pelloway {

class Module : public zuvo::ModulePlugin {
public:
    virtual zuvo::Json WA_FILE_TOOL_DECLARATIONS() = 0;
    // The names its tool map holds: the router sends exactly these here.
    virtual QSet<QString> WA_FILE_TOOL_MAP() = 0;
    // A name missing from the map gives "❌ Tool nahi mila: " + name.
    virtual void wa_file_dispatch(const QString& name, const zuvo::Json& args, QObject* context,
                                  zuvo::ToolDone done, zuvo::ToolFailed failed = {}) = 0;
};

}  // namespace pelloway

#define PELLOWAY_MODULE_IID "zuvo.pelloway.Module/1"
Q_DECLARE_INTERFACE(pelloway::Module, PELLOWAY_MODULE_IID)
