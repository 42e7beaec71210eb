#pragma once
// The productivity tools as the model sees them: the 23 declarations, the name-to-tool map
// and the dispatcher that binds the model's arguments and runs the tool.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "zuvo/args.h"
#include "zuvo/json.h"
#include "zuvo/tool.h"

namespace dernwick {

using zuvo::Json;

// A declaration's `parameters`: {"type": "object", "properties": {name: {"type": t}, ...}}
// with "required" only when `req` is not empty. `props` maps names to type texts in order.
Json _p(const Json& props, const std::vector<std::string>& req = {});

struct Tool {
    QString name;
    std::vector<zuvo::Param> params;  // with the values a call may leave out
    std::function<QString(const zuvo::BoundArgs&)> run;
};

// The declarations sent to the model, in the order the model is shown them.
const Json& ADVANCED_TOOL_DECLARATIONS();
// The same names in the same order, each with its tool.
const std::vector<Tool>& ADVANCED_TOOL_MAP();
const Tool* find_tool(const QString& name);

// Binds `args` to the tool's parameters; throws zuvo::ArgsError before anything runs.
zuvo::BoundArgs bind_tool_args(const Tool& tool, const Json& args);

// Runs one call and returns its text: "❌ Tool nahi mila: " + name for a name outside the
// map; throws the binding error or whatever the tool raised.
QString call_tool(const QString& name, const Json& args);

// The asynchronous form: the tool runs on the pool and exactly one of `done` or `failed`
// runs on `context`'s thread; with no context the tool runs inline on the calling thread.
// Binding errors and tool errors go to `failed`.
void advanced_dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                       zuvo::ToolFailed failed = {});

}  // namespace dernwick
