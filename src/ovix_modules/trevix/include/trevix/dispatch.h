#pragma once
// The feature tool dispatcher.
#include <QObject>
#include <QString>

#include "zuvo/json.h"
#include "zuvo/tool.h"

namespace trevix {

// One tool call to its result text, on the calling thread (blocks for the tool's work). A
// failure the tool does not expect is thrown.
QString run_feature(const QString& name, const zuvo::Json& args);

// The asynchronous form: the work runs on the module's pool; the text (or the failure) reaches
// `context`'s thread exactly once.
void dispatch_advanced_feature(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                               zuvo::ToolFailed failed = {});

}  // namespace trevix
