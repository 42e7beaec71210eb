#pragma once
// What the live session takes from start-up: the model key, the warm persona prompt, the merged
// tool declarations and the tool router. Start-up points these at its own values; until then
// they fall back to the process environment, the built-in prompt, no tools and no router.
#include <QObject>
#include <QString>
#include <functional>

#include <QStringList>

#include "zuvo/json.h"
#include "zuvo/tool.h"

namespace ovix {

using zuvo::Json;

// The key for this process (start-up publishes it in GEMINI_API_KEY).
QString live_api_key();
void set_live_api_key_source(std::function<QString()> source);

// The warm persona prompt a new worker starts with.
QString live_persona_prompt();
void set_live_persona_prompt_source(std::function<QString()> source);
// The warm built-in prompt is WARM_BUILTIN_PROMPT of startup/persona.h.

// The tool declarations sent in every setup message.
Json live_all_tools();
void set_live_tools_source(std::function<Json()> source);

// The router: `done` runs on `context`'s thread exactly once with the result text.
using ToolDone = zuvo::ToolDone;
using ToolFailed = zuvo::ToolFailed;
using ToolDispatch = zuvo::ToolDispatch;
void set_live_tool_dispatch(ToolDispatch dispatch);
ToolDispatch live_tool_dispatch();  // empty when none is set

// The memories a finished turn and a successful tool are recorded in. An empty add_note /
// add_conversation means the long-term memory is not available; memory_save is started and
// never awaited.
struct LiveMemoryHooks {
    std::function<void(const QString& title, const QString& content, const QStringList& tags)> add_note;
    std::function<void(const QString& role, const QString& content)> add_conversation;
    std::function<void(const QString& role, const QString& content)> memory_save;
};
void set_live_memory_hooks(LiveMemoryHooks hooks);
LiveMemoryHooks live_memory_hooks();

}  // namespace ovix
