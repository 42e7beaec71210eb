#include "trevix/module.h"

namespace trevix {

namespace {

struct P {
    const char* name;
    const char* type;
    const char* description = nullptr;
    std::vector<const char*> values = {};
};

Json decl(const char* name, const char* description, const std::vector<P>& params,
          const std::vector<const char*>& required) {
    Json props = Json::object();
    for (const P& p : params) {
        Json s = Json::object();
        s["type"] = p.type;
        if (p.description) s["description"] = p.description;
        if (!p.values.empty()) {
            Json e = Json::array();
            for (const char* v : p.values) e.push_back(v);
            s["enum"] = std::move(e);
        }
        props[p.name] = std::move(s);
    }
    Json parameters = Json::object();
    parameters["type"] = "object";
    parameters["properties"] = std::move(props);
    if (!required.empty()) {
        Json r = Json::array();
        for (const char* n : required) r.push_back(n);
        parameters["required"] = std::move(r);
    }
    Json d = Json::object();
    d["name"] = name;
    d["description"] = description;
    d["parameters"] = std::move(parameters);
    return d;
}

Json build_declarations() {
    Json list = Json::array();
    list.push_back(decl("save_memory", "Save note/fact/event to KESMAR long-term memory",
                        {{"type", "string", nullptr, {"note", "fact", "event", "preference"}},
                         {"title", "string"},
                         {"content", "string"},
                         {"tags", "string"}},
                        {"type", "content"}));
    list.push_back(decl("search_memory", "Search KESMAR memory", {{"query", "string"}, {"limit", "integer"}}, {"query"}));
    list.push_back(decl("get_memory_summary", "Get summary of KESMAR memories", {}, {}));
    list.push_back(decl("take_webcam_photo",
                        "Take webcam photo and analyze. Use for: 'meri photo lo', 'kya dikh raha hai', 'mere haath mein "
                        "kya hai', 'outfit kaisa lag raha hai'",
                        {{"analyze_prompt", "string", "What to analyze in the photo"}}, {}));
    list.push_back(decl("analyze_screen",
                        "Take screenshot and analyze screen. Use for: 'meri screen dekho', 'is error ko fix karo', "
                        "'screen par kya hai', 'active window dikhao'",
                        {{"analyze_prompt", "string", "What to look for on screen"}}, {}));
    list.push_back(decl("read_file",
                        "Read PDF/image/text file with OCR. Searches all folders. Use for: 'is PDF ko padho', 'file read "
                        "karo', 'question image se assignment banao'",
                        {{"file_path", "string", "Full path OR filename to search for"},
                         {"action", "string", nullptr, {"read", "summarize", "quiz", "ocr"}}},
                        {"action"}));
    list.push_back(decl("browse_files", "Browse files in any folder or find files anywhere on computer",
                        {{"action", "string", nullptr, {"list_folder", "find_file", "recent_files", "find_pdfs"}},
                         {"path", "string"},
                         {"filename", "string"}},
                        {"action"}));
    list.push_back(decl("clipboard_action", "Read/write clipboard, copy-paste between apps, run in VSCode",
                        {{"action", "string", nullptr, {"get", "set", "copy_from_app", "paste_to_app", "run_in_vscode"}},
                         {"text", "string"},
                         {"source_app", "string"},
                         {"dest_app", "string"}},
                        {"action"}));
    list.push_back(decl("run_code", "Run Python code safely, detect errors, suggest fixes",
                        {{"code", "string"}, {"timeout", "integer"}}, {"code"}));
    list.push_back(decl("analyze_error", "Analyze code/terminal error and suggest fix", {{"error_text", "string"}},
                        {"error_text"}));
    list.push_back(decl("screen_control", "Control mouse/keyboard: click, type, hotkey, scroll",
                        {{"action", "string", nullptr, {"click", "type", "hotkey", "scroll", "move"}},
                         {"x", "integer"},
                         {"y", "integer"},
                         {"text", "string"},
                         {"keys", "string"},
                         {"direction", "string"},
                         {"amount", "integer"},
                         {"double", "boolean"}},
                        {"action"}));
    list.push_back(decl(
        "create_assignment_pdf",
        "Create professional assignment PDF 30-40 pages, Times New Roman. Call when user says 'assignment banao', 'PDF "
        "banao'. For question images/PDFs: first call read_file to extract questions, then write detailed content, then "
        "call this.",
        {{"title", "string"},
         {"student_name", "string"},
         {"subject", "string"},
         {"content", "string",
          "Full markdown content. Use # for main sections (8-10 minimum), ## for sub-sections, normal text for body "
          "(200-400 words each section), - for bullets. Write each point as FULL sentence/paragraph NOT single line."},
         {"output_filename", "string"}},
        {"title", "content"}));
    return list;
}

}  // namespace

const Json& ADVANCED_FEATURES_TOOLS() {
    static const Json list = build_declarations();
    return list;
}

}  // namespace trevix
