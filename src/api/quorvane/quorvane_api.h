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
    // The main window's run of the location watcher with `interval_seconds`, on a loop of its
    // own that runs only until the call returns: the location context is refreshed once, on the
    // calling thread. (The model's call through office_dispatch keeps refreshing it.)
    virtual void watch_location_realtime(double interval_seconds) = 0;
};

}  // namespace quorvane

#define QUORVANE_MODULE_IID "zuvo.quorvane.Module/1"
Q_DECLARE_INTERFACE(quorvane::Module, QUORVANE_MODULE_IID)
