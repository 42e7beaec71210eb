#include "live/live_sources.h"

#include "startup/persona.h"

#include <mutex>

namespace ovix {
namespace {

std::mutex& m() {
    static std::mutex mu;
    return mu;
}
std::function<QString()>& key_source() { static std::function<QString()> f; return f; }
std::function<QString()>& prompt_source() { static std::function<QString()> f; return f; }
std::function<Json()>& tools_source() { static std::function<Json()> f; return f; }
ToolDispatch& dispatch_fn() { static ToolDispatch f; return f; }

}  // namespace

QString live_api_key() {
    std::function<QString()> f;
    { std::lock_guard<std::mutex> l(m()); f = key_source(); }
    if (f) return f();
    return qEnvironmentVariable("GEMINI_API_KEY");
}
void set_live_api_key_source(std::function<QString()> source) {
    std::lock_guard<std::mutex> l(m());
    key_source() = std::move(source);
}

QString live_persona_prompt() {
    std::function<QString()> f;
    { std::lock_guard<std::mutex> l(m()); f = prompt_source(); }
    return f ? f() : WARM_BUILTIN_PROMPT;
}
void set_live_persona_prompt_source(std::function<QString()> source) {
    std::lock_guard<std::mutex> l(m());
    prompt_source() = std::move(source);
}

Json live_all_tools() {
    std::function<Json()> f;
    { std::lock_guard<std::mutex> l(m()); f = tools_source(); }
    return f ? f() : Json::array();
}
void set_live_tools_source(std::function<Json()> source) {
    std::lock_guard<std::mutex> l(m());
    tools_source() = std::move(source);
}

void set_live_tool_dispatch(ToolDispatch dispatch) {
    std::lock_guard<std::mutex> l(m());
    dispatch_fn() = std::move(dispatch);
}
ToolDispatch live_tool_dispatch() {
    std::lock_guard<std::mutex> l(m());
    return dispatch_fn();
}

namespace {
LiveMemoryHooks& memory_hooks() {
    static LiveMemoryHooks h;
    return h;
}
}  // namespace

void set_live_memory_hooks(LiveMemoryHooks hooks) {
    std::lock_guard<std::mutex> l(m());
    memory_hooks() = std::move(hooks);
}
LiveMemoryHooks live_memory_hooks() {
    std::lock_guard<std::mutex> l(m());
    return memory_hooks();
}

}  // namespace ovix
