#include "dernwick/surface.h"

#include <map>

#include "dernwick/memory.h"
#include "dernwick/screen.h"
#include "dernwick/task_tools.h"
#include "zuvo/async.h"
#include "zuvo/error.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

using zuvo::ArgType;
using zuvo::BoundArgs;
using zuvo::Param;

struct ToolRow {
    const char* name;
    const char* description;
    std::vector<Param> params;
    std::vector<std::string> required;  // as declared to the model
    std::function<QString(const BoundArgs&)> run;
};

Param text(const char* name) { return Param(name, ArgType::String); }
Param text(const char* name, const char* fallback) { return Param(name, ArgType::String, fallback); }
Param whole(const char* name, int fallback) { return Param(name, ArgType::Integer, fallback); }
Param truth(const char* name, bool fallback) { return Param(name, ArgType::Boolean, fallback); }

const std::vector<ToolRow>& rows() {
    static const std::vector<ToolRow> table = {
        {"memory_search", "Purani conversations mein search karo. 'Pichli baar tune X ke baare mein kya kaha'",
         {text("query"), whole("limit", 8)}, {"query"},
         [](const BoundArgs& a) { return memory_search(a.text("query"), a.integer("limit")); }},
        {"memory_get_last_code", "Pichla likha code wapas do. 'Tune pichla Python code kya likha'",
         {text("language", ""), text("query", ""), whole("limit", 3)}, {},
         [](const BoundArgs& a) { return memory_get_last_code(a.text("language"), a.text("query"), a.integer("limit")); }},
        {"memory_save_fact", "Important info permanently save karo. 'Mera phone yaad rakho'",
         {text("key"), text("value")}, {"key", "value"},
         [](const BoundArgs& a) { return memory_save_fact(a.text("key"), a.text("value")); }},
        {"memory_get_fact", "Pehle save ki gayi info wapas do", {text("key")}, {"key"},
         [](const BoundArgs& a) { return memory_get_fact(a.text("key")); }},
        {"memory_list_facts", "Saari saved facts list karo", {}, {}, [](const BoundArgs&) { return memory_list_facts(); }},
        {"memory_stats", "Memory ka overview", {}, {}, [](const BoundArgs&) { return memory_stats(); }},
        {"memory_clear", "Memory clear karo (confirm=YES required)", {text("confirm", "")}, {"confirm"},
         [](const BoundArgs& a) { return memory_clear(a.text("confirm")); }},
        {"ocr_install",
         "Tesseract OCR install karo automatically — screen read karne ke liye zaroori. 'OCR install karo' bole toh use karo.",
         {}, {}, [](const BoundArgs&) { return ocr_install(); }},
        {"check_ocr_status", "OCR ka status check karo — Tesseract installed hai ya nahi, kya packages missing hain", {}, {},
         [](const BoundArgs&) { return check_ocr_status(); }},
        {"read_screen", "Screen pe jo text dikh raha hai wo padho. region: full/top/bottom/left/right/center",
         {text("region", "full")}, {}, [](const BoundArgs& a) { return read_screen(a.text("region")); }},
        {"read_active_window", "Active window ka poora text padho", {}, {}, [](const BoundArgs&) { return read_active_window(); }},
        {"task_create", "Task banao. 'Kal 3 baje doctor appointment' → task + reminder. platform: local/notion/trello",
         {text("title"), text("description", ""), text("due", ""), text("priority", "normal"), text("platform", "local")},
         {"title"},
         [](const BoundArgs& a) {
             return task_create(a.text("title"), a.text("description"), a.text("due"), a.text("priority"),
                                a.text("platform"));
         }},
        {"task_list", "Tasks list karo — pending/done/overdue", {text("status", "pending"), text("priority", "")}, {},
         [](const BoundArgs& a) { return task_list(a.text("status"), a.text("priority")); }},
        {"task_done", "Task complete mark karo", {text("task_id")}, {"task_id"},
         [](const BoundArgs& a) { return task_done(a.text("task_id")); }},
        {"task_delete", "Task delete karo", {text("task_id")}, {"task_id"},
         [](const BoundArgs& a) { return task_delete(a.text("task_id")); }},
        {"task_edit", "Task update karo",
         {text("task_id"), text("title", ""), text("description", ""), text("due", ""), text("priority", "")},
         {"task_id"},
         [](const BoundArgs& a) {
             return task_edit(a.text("task_id"), a.text("title"), a.text("description"), a.text("due"),
                              a.text("priority"));
         }},
        // The last letter of "dhoondhо" is a Cyrillic o.
        {"debug_screenshot", "Screen screenshot lo aur errors dhoondh\u043e. 'Is error ko dekho' type commands ke liye",
         {text("save_path", "")}, {}, [](const BoundArgs& a) { return debug_screenshot(a.text("save_path")); }},
        {"debug_error", "Error analyze karo aur fix suggest karo. error_text paste karo ya take_screenshot=true",
         {text("error_text", ""), text("file_path", ""), truth("take_screenshot", true)}, {}, [](const BoundArgs& a) { return debug_error(a.text("error_text"), a.text("file_path"), a.boolean("take_screenshot")); }},
        {"debug_apply_fix", "Fix file mein apply karo. Backup automatic ban jaati hai. VS Code mein khulta hai.",
         {text("file_path"), text("fixed_code"), text("original_code", ""), truth("open_vscode", true)},
         {"file_path", "fixed_code"}, [](const BoundArgs& a) {
             return debug_apply_fix(a.text("file_path"), a.text("fixed_code"), a.text("original_code"), a.boolean("open_vscode"));
         }},
        {"debug_run_and_check", "Code run karo — error aaye toh auto-analyze karo", {text("file_path")}, {"file_path"},
         [](const BoundArgs& a) { return debug_run_and_check(a.text("file_path")); }},
        {"proactive_on", "Proactive mode ON — KESMAR screen dekhegi aur help offer karegi", {}, {},
         [](const BoundArgs&) { return proactive_on(); }},
        {"proactive_off", "Proactive mode OFF", {}, {}, [](const BoundArgs&) { return proactive_off(); }},
        {"proactive_check", "Abhi screen dekho aur suggestion do", {}, {}, [](const BoundArgs&) { return proactive_check(); }},
    };
    return table;
}

}  // namespace

Json _p(const Json& props, const std::vector<std::string>& req) {
    Json out = Json::object();
    out["type"] = "object";
    Json properties = Json::object();
    for (auto it = props.begin(); it != props.end(); ++it) properties[it.key()] = Json{{"type", it.value()}};
    out["properties"] = properties;
    if (!req.empty()) out["required"] = req;
    return out;
}

const Json& ADVANCED_TOOL_DECLARATIONS() {
    static const Json decls = [] {
        Json list = Json::array();
        for (const ToolRow& r : rows()) {
            Json props = Json::object();
            for (const Param& p : r.params) props[p.name] = zuvo::arg_type_name(p.type);
            Json d = Json::object();
            d["name"] = r.name;
            d["description"] = r.description;
            d["parameters"] = _p(props, r.required);
            list.push_back(d);
        }
        return list;
    }();
    return decls;
}

const std::vector<Tool>& ADVANCED_TOOL_MAP() {
    static const std::vector<Tool> map = [] {
        std::vector<Tool> out;
        for (const ToolRow& r : rows()) out.push_back({QString::fromUtf8(r.name), r.params, r.run});
        return out;
    }();
    return map;
}

const Tool* find_tool(const QString& name) {
    for (const Tool& t : ADVANCED_TOOL_MAP())
        if (t.name == name) return &t;
    return nullptr;
}

zuvo::BoundArgs bind_tool_args(const Tool& tool, const Json& args) {
    zuvo::BindOptions options;
    options.tool = zuvo::u8(tool.name);
    return zuvo::bind_args(args, tool.params, options);
}

QString call_tool(const QString& name, const Json& args) {
    const Tool* tool = find_tool(name);
    if (!tool) return QStringLiteral("❌ Tool nahi mila: ") + name;
    return tool->run(bind_tool_args(*tool, args));
}

void advanced_dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                       zuvo::ToolFailed failed) {
    const Tool* tool = find_tool(name);
    if (!tool) {
        zuvo::tool_reply(context, done, QStringLiteral("❌ Tool nahi mila: ") + name);
        return;
    }
    std::optional<zuvo::BoundArgs> bound;
    try {
        bound.emplace(bind_tool_args(*tool, args));
    } catch (const std::exception& e) {
        zuvo::tool_fail(context, done, failed, QString::fromUtf8(e.what()));
        return;
    }
    if (!context) {
        QString result;
        try {
            result = tool->run(*bound);
        } catch (...) {
            zuvo::tool_fail(nullptr, done, failed, zuvo::describe_exception(std::current_exception()));
            return;
        }
        zuvo::tool_reply(nullptr, done, result);
        return;
    }
    auto run = tool->run;
    zuvo::run_async<QString>(
        context, [run, args = std::move(*bound)] { return run(args); },
        [context, done](QString result) { zuvo::tool_reply(context, done, result); },
        [context, done, failed](QString error) { zuvo::tool_fail(context, done, failed, error); });
}

}  // namespace dernwick
