#pragma once
// Office tool surface (quorvane): what the main module and the main window use of it.
#include <QObject>
#include <QSet>
#include <QString>

#include "zuvo/json.h"
#include "zuvo/tool.h"
#include "zuvo_module.h"

namespace quorvane {

class Module : public zuvo::ModulePlugin {
public:
    // The 40 office tool declarations (KESMAR_OFFICE_TOOLS).
    virtual zuvo::Json KESMAR_OFFICE_TOOLS() = 0;
    virtual QSet<QString> OFFICE_TOOL_NAMES() = 0;
    // A name missing from its map gives "❌ Office tool nahi mila: " + name.
    virtual void office_dispatch(const QString& name, const zuvo::Json& args, QObject* context,
                                 zuvo::ToolDone done, zuvo::ToolFailed failed = {}) = 0;
    // Starts refreshing the user's location context every `interval_seconds` on a thread of
    // its own; returns at once.
    virtual void watch_location_realtime(double interval_seconds) = 0;
};

}  // namespace quorvane

#define QUORVANE_MODULE_IID "zuvo.quorvane.Module/1"
Q_DECLARE_INTERFACE(quorvane::Module, QUORVANE_MODULE_IID)
