// Module frame: facilities and flags, folders, the catalogue, the tool map and the dispatcher.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QThreadPool>

#include <atomic>
#include <mutex>

#include "automation.h"
#include "automation_excel.h"
#include "documents.h"
#include "internal.h"
#include "quorvane.h"
#include "zuvo/application.h"
#include "zuvo/async.h"
#include "zuvo/later_answer.h"
#include "zuvo/office_automation.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/system_query.h"
#include "zuvo/text.h"
#include "zuvo/trash.h"
#include "zuvo/window_system.h"

namespace quorvane {

using zuvo::ArgType;
using zuvo::qs;
using zuvo::u8;

namespace {
std::mutex probe_mutex;
std::function<Facilities()> probe_override;
std::mutex frame_mutex;
Frame the_frame;
std::atomic<bool> is_loaded{false};
// Set when the module loaded before the application object: the clipboard is looked at again
// by the first frame() after it exists.
std::atomic<bool> gui_undecided{false};
}  // namespace

Facilities probe_facilities() {
    namespace p = zuvo::platform;
    Facilities f;
    f.office_automation = p::office_automation().available();
    f.windows = p::window_system().available();
    f.keys = p::synthetic_input().available();
    f.clipboard = zuvo::gui_application_exists();
    f.xlsx = true;   // libxlsxwriter and the built-in reader are linked
    f.pdf = true;    // poppler-qt5 and qpdf are linked
    f.docx = true;   // our own OOXML writers over libzip
    f.pptx = true;
    try {
        p::system_query().process_exe(QCoreApplication::applicationPid());
        f.procinfo = true;
    } catch (const std::exception&) {
        f.procinfo = false;
    }
    f.trash = p::trash().available();
    return f;
}

void set_facility_probe(std::function<Facilities()> probe) {
    std::lock_guard<std::mutex> lock(probe_mutex);
    probe_override = std::move(probe);
}

zuvo::LaterAnswer& facility_probe() {
    static zuvo::LaterAnswer p;
    return p;
}

void load(FacilityProbe when) {
    facility_probe().wait();  // an earlier load's
    std::function<Facilities()> probe;
    {
        std::lock_guard<std::mutex> lock(probe_mutex);
        probe = probe_override;
    }
    const bool gui = zuvo::gui_application_exists();
    Frame f;
    f.HOME = QDir::cleanPath(qEnvironmentVariable("HOME", QDir::homePath()));
    const QString docs = f.HOME + QStringLiteral("/Documents");
    f.EXCEL_DIR = docs + QStringLiteral("/KESMAR_Excel");
    f.WORD_DIR = docs + QStringLiteral("/KESMAR_Word");
    f.PPT_DIR = docs + QStringLiteral("/KESMAR_PPT");
    for (const QString& d : {f.EXCEL_DIR, f.WORD_DIR, f.PPT_DIR})
        if (!QDir().mkpath(d) || !QFileInfo(d).isDir())
            throw std::runtime_error("cannot create the folder " + u8(d));
    LocationWatcher::instance().stop();
    {
        std::lock_guard<std::mutex> lock(frame_mutex);
        the_frame = f;
        gui_undecided.store(false, std::memory_order_release);
    }
    reset_location_state();
    if (!probe) {
        // Made here, before the probe's thread: they outlive it at the process's exit.
        namespace p = zuvo::platform;
        p::office_automation();
        p::window_system();
        p::synthetic_input();
        p::system_query();
        p::trash();
    }
    auto settle = [probe, gui] {
        Facilities has = probe ? probe() : probe_facilities();
        if (!probe) has.clipboard = gui;  // as it was when the load ran
        std::lock_guard<std::mutex> lock(frame_mutex);
        Frame& f = the_frame;
        f.has = has;
        f.HAS_WIN32 = has.office_automation && has.windows;
        f.HAS_GUI = has.keys && has.clipboard;
        f.HAS_XLSX = has.xlsx;
        f.HAS_DOCX = has.docx;
        f.HAS_PPTX = has.pptx;
        f.HAS_PDF = has.pdf;
        f.HAS_PROCINFO = has.procinfo;
        gui_undecided.store(!probe && !has.clipboard && !gui, std::memory_order_release);
    };
    if (when == FacilityProbe::on_a_thread) facility_probe().start(settle);
    else settle();
    is_loaded = true;
}

const Frame& frame() {
    facility_probe().wait();
    if (gui_undecided.load(std::memory_order_acquire) && zuvo::gui_application_exists()) {
        std::lock_guard<std::mutex> lock(frame_mutex);
        if (gui_undecided.load(std::memory_order_relaxed)) {
            the_frame.has.clipboard = true;
            the_frame.HAS_GUI = the_frame.has.keys;
            gui_undecided.store(false, std::memory_order_release);
        }
    }
    return the_frame;
}
bool loaded() { return is_loaded.load(); }

QString xlsx_missing_text() { return QStringLiteral("❌ apt install libxlsxwriter4"); }
QString pdf_missing_text() { return QStringLiteral("❌ apt install libpoppler-qt5-1 libqpdf29"); }
QString docx_missing_text() { return QStringLiteral("❌ DOCX writer nahi hai: Office documents module install karo"); }
QString pptx_missing_text() { return QStringLiteral("❌ PPTX writer nahi hai: Office documents module install karo"); }
QString keys_missing_text() { return QStringLiteral("❌ ") + zuvo::platform::synthetic_input().backend_name() + QStringLiteral(" install karo"); }
QString com_missing_text() { return QStringLiteral("❌ ") + zuvo::platform::office_automation().backend_name() + QStringLiteral(" chahiye"); }
QString windows_missing_text() { return QStringLiteral("❌ ") + zuvo::platform::window_system().backend_name() + QStringLiteral(" chahiye"); }

QString kb_text(qint64 bytes) { return qs(zuvo::format_fixed(double(bytes) / 1024.0, 1)); }

QString error_text(const std::exception& e) { return QStringLiteral("❌ Error: ") + QString::fromUtf8(e.what()); }

// ---- schema builders ----------------------------------------------------------------------

namespace {
Json build_schema(const std::vector<std::pair<std::string, Json>>& props, const Json& req, bool whole_maps) {
    Json properties = Json::object();
    for (const auto& [name, type] : props) {
        if (whole_maps && type.is_object())
            properties[name] = type;
        else
            properties[name] = Json{{"type", type}};
    }
    Json out = Json::object();
    out["type"] = "object";
    out["properties"] = std::move(properties);
    out["required"] = req;
    return out;
}
}  // namespace

Json _p(const std::vector<std::pair<std::string, Json>>& props, const Json& req) { return build_schema(props, req, false); }
Json _pa(const std::vector<std::pair<std::string, Json>>& props, const Json& req) { return build_schema(props, req, true); }

// ---- the tool table ---------------------------------------------------------------------

namespace {

struct Param {
    std::string name;
    Json schema;             // "string", ... or a whole property map
    ArgType type;
    std::optional<Json> fallback;
    bool declared = true;
};

using Run = std::function<QString(const zuvo::BoundArgs&)>;
using Quick = std::function<std::optional<QString>(const zuvo::BoundArgs&)>;

struct Tool {
    Tool(std::string n, std::string d, bool w, std::vector<Param> p, Run r, Quick q)
        : name(std::move(n)), description(std::move(d)), whole_maps(w), params(std::move(p)), run(std::move(r)), quick(std::move(q)) {
        for (const Param& x : params)
            binder.push_back(x.fallback ? zuvo::Param(x.name, x.type, *x.fallback) : zuvo::Param(x.name, x.type));
    }
    std::string name;
    std::string description;
    bool whole_maps;  // built with _pa
    std::vector<Param> params;
    Run run;
    Quick quick;      // flag tests answered on the caller's thread
    std::vector<zuvo::Param> binder;
};

Param S(std::string n) { return {std::move(n), "string", ArgType::String, std::nullopt}; }
Param S(std::string n, const char* d) { return {std::move(n), "string", ArgType::String, Json(d)}; }
Param I(std::string n) { return {std::move(n), "integer", ArgType::Integer, std::nullopt}; }
Param I(std::string n, long long d) { return {std::move(n), "integer", ArgType::Integer, Json(d)}; }
Param B(std::string n, bool d) { return {std::move(n), "boolean", ArgType::Boolean, Json(d)}; }
Param A(std::string n, Json items) { return {std::move(n), Json{{"type", "array"}, {"items", std::move(items)}}, ArgType::Array, std::nullopt}; }
Param A0(std::string n, Json items) { return {std::move(n), Json{{"type", "array"}, {"items", std::move(items)}}, ArgType::Array, Json(nullptr)}; }
Param hidden(Param p) { p.declared = false; return p; }

Json items(const char* type) { return Json{{"type", type}}; }

QString T(const zuvo::BoundArgs& a, const char* n) { return a.text(n); }

std::vector<Tool> make_tools() {
    const Json str = items("string");
    std::vector<Tool> t = {
        {"get_current_location", "User abhi kahan hai — active window, file, folder, app automatically detect karo. Kuch poochne ki zaroorat nahi.", false, {},
         [](const zuvo::BoundArgs&) { return get_current_location_text(); }, {}},
        {"watch_location_realtime", "Background mein location tracking start karo — har N seconds mein update", false, {I("interval_seconds", 5)},
         {}, [](const zuvo::BoundArgs& a) -> std::optional<QString> { return watch_location_realtime(a.integer("interval_seconds")); }},
        {"excel_create_file", "Naya Excel file banao aur open karo", false, {S("filename", ""), S("sheet_name", "Sheet1")},
         [](const zuvo::BoundArgs& a) { return excel_create_file(T(a, "filename"), T(a, "sheet_name")); }, [](const zuvo::BoundArgs&) -> std::optional<QString> {
             if (!frame().HAS_XLSX) return xlsx_missing_text();
             return std::nullopt; }},
        {"excel_navigate", "Excel mein navigate karo — cell address (e.g. B5), row+col, ya direction (up/down/left/right)", false,
         {S("cell", ""), I("row", 0), I("col", 0), S("direction", "")}, [](const zuvo::BoundArgs& a) {
             return excel_navigate(T(a, "cell"), a.integer("row"), a.integer("col"), T(a, "direction")); }, {}},
        {"excel_get_position", "Excel mein abhi kahan hain — current cell, row, column, sheet", false, {}, [](const zuvo::BoundArgs&) { return excel_get_position(); }, {}},
        {"excel_write_cell", "Excel cell mein value likho. Cell khali hone par current cell mein likhta hai aur next pe move karta hai.", false,
         {S("value"), S("cell", ""), I("row", 0), I("col", 0), B("next_row", false)}, [](const zuvo::BoundArgs& a) {
             return excel_write_cell(T(a, "value"), T(a, "cell"), a.integer("row"), a.integer("col"), a.boolean("next_row")); }, {}},
        {"excel_add_headers", "Excel mein header row banao — bold, colored headers", true,
         {A("headers", str), I("row", 1), I("start_col", 1), B("bold", true), S("bg_color", "4472C4")}, [](const zuvo::BoundArgs& a) {
             return excel_add_headers(a.array("headers"), a.integer("row"), a.integer("start_col"), a.boolean("bold"), T(a, "bg_color")); }, {}},
        {"excel_add_data_row", "Excel mein next empty row mein data add karo", true, {A("data", str), I("row", 0)},
         [](const zuvo::BoundArgs& a) { return excel_add_data_row(a.array("data"), a.integer("row")); }, {}},
        {"excel_formula", "Excel cell mein formula daalo — =SUM(B2:B10), =AVERAGE etc.", false, {S("cell"), S("formula")},
         [](const zuvo::BoundArgs& a) { return excel_formula(T(a, "cell"), T(a, "formula")); }, {}},
        {"excel_calculate", "Excel range ka SUM/AVERAGE/COUNT/MAX/MIN nikalo", false, {S("operation"), S("range_addr"), S("result_cell", "")},
         [](const zuvo::BoundArgs& a) { return excel_calculate(T(a, "operation"), T(a, "range_addr"), T(a, "result_cell")); }, {}},
        {"excel_create_salary_sheet", "Company employees ki monthly salary sheet banao — working days, leaves, deductions, net salary sab calculate karta hai", true,
         {A("workers", items("object")), S("month", ""), S("company_name", "Company")}, [](const zuvo::BoundArgs& a) {
             return excel_create_salary_sheet(a.array("workers"), T(a, "month"), T(a, "company_name")); },
         [](const zuvo::BoundArgs&) -> std::optional<QString> {
             if (!frame().HAS_XLSX) return xlsx_missing_text();
             return std::nullopt; }},
        {"excel_read_cell", "Excel cell ki value padho", false, {S("cell", "")}, [](const zuvo::BoundArgs& a) { return excel_read_cell(T(a, "cell")); }, {}},
        {"excel_select_range", "Excel mein range select karo", false, {S("start_cell"), S("end_cell")},
         [](const zuvo::BoundArgs& a) { return excel_select_range(T(a, "start_cell"), T(a, "end_cell")); }, {}},
        {"excel_auto_fit", "Excel columns aur rows autofit karo", false, {}, [](const zuvo::BoundArgs&) { return excel_auto_fit(); }, {}},
        {"excel_add_chart", "Excel mein chart add karo — bar/column/line/pie/area/scatter", false,
         {S("chart_type", "bar"), S("data_range", ""), S("title", "Chart")},
         [](const zuvo::BoundArgs& a) { return excel_add_chart(T(a, "chart_type"), T(a, "data_range"), T(a, "title")); }, {}},
        {"word_create_file", "Naya Word document banao", false, {S("filename", ""), hidden(S("template", ""))}, [](const zuvo::BoundArgs& a) { return word_create_file(T(a, "filename")); },
         [](const zuvo::BoundArgs&) -> std::optional<QString> {
             if (!frame().HAS_DOCX) return docx_missing_text();
             return std::nullopt; }},
        {"word_type_text", "Active Word document mein text type karo. heading_level: 0=normal, 1-3=heading", false,
         {S("text"), I("heading_level", 0), B("bold", false), B("italic", false), I("font_size", 11), B("new_line", true)},
         [](const zuvo::BoundArgs& a) {
             return word_type_text({T(a, "text"), a.integer("heading_level"), a.boolean("bold"), a.boolean("italic"), a.integer("font_size"), a.boolean("new_line")}); }, {}},
        {"word_click_button", "Word ka ribbon button click karo — bold, italic, underline, align_center, align_left, save, undo, redo, heading1, heading2, bullet_list, numbered_list, find, replace, print, page_break, spell_check", false,
         {S("button_name")}, [](const zuvo::BoundArgs& a) { return word_click_button(T(a, "button_name")); }, {}},
        {"word_insert_table", "Word mein table insert karo", true, {I("rows"), I("cols"), A0("data", Json{{"type", "array"}, {"items", str}})},
         [](const zuvo::BoundArgs& a) { return word_insert_table(a.integer("rows"), a.integer("cols"), a.array("data")); }, {}},
        {"word_format_text", "Word mein specific text ko format karo — bold, italic, color, size", false,
         {S("text_to_find"), B("bold", false), B("italic", false), S("color", ""), I("size", 0)}, [](const zuvo::BoundArgs& a) {
             return word_format_text(T(a, "text_to_find"), a.boolean("bold"), a.boolean("italic"), T(a, "color"), a.integer("size")); }, {}},
        {"word_get_position", "Word mein abhi kahan hain — page number, line, column", false, {}, [](const zuvo::BoundArgs&) { return word_get_position(); }, {}},
        {"ppt_create_presentation", "Full PowerPoint presentation banao — 7-8 slides, full content ke saath. Topic batao, baaki KESMAR karti hai.", true,
         {S("topic"), A0("slides_content", items("object")), S("title", ""), hidden(S("theme_color", "1F4E79")), I("num_slides", 7)},
         [](const zuvo::BoundArgs& a) {
             return ppt_create_presentation(T(a, "topic"), a.array("slides_content"), a.integer("num_slides")); }, [](const zuvo::BoundArgs&) -> std::optional<QString> {
             if (!frame().HAS_PPTX) return pptx_missing_text();
             return std::nullopt; }},
        {"ppt_add_slide", "Existing PPT mein new slide add karo", true, {S("title"), S("content", ""), A0("bullets", str), I("slide_index", -1)},
         [](const zuvo::BoundArgs& a) { return ppt_add_slide(T(a, "title"), T(a, "content"), a.array("bullets"), a.integer("slide_index")); }, {}},
        {"file_copy", "File ya folder copy karo", false, {S("source"), S("destination"), B("overwrite", true)},
         [](const zuvo::BoundArgs& a) { return file_copy(T(a, "source"), T(a, "destination"), a.boolean("overwrite")); }, {}},
        {"file_move", "File ya folder move karo", false, {S("source"), S("destination")},
         [](const zuvo::BoundArgs& a) { return file_move(T(a, "source"), T(a, "destination")); }, {}},
        {"file_delete", "File ya folder delete karo. to_recycle=True se Recycle Bin mein jaata hai", false, {S("path"), B("to_recycle", true)},
         [](const zuvo::BoundArgs& a) { return file_delete(T(a, "path"), a.boolean("to_recycle")); }, {}},
        {"file_rename", "File ya folder rename karo", false, {S("path"), S("new_name")},
         [](const zuvo::BoundArgs& a) { return file_rename(T(a, "path"), T(a, "new_name")); }, {}},
        {"folder_read", "Folder ka content padho — files, subfolders, sizes. Khali hone par current active folder dekho.", false,
         {S("folder_path", ""), B("show_hidden", false), S("file_type", "")},
         [](const zuvo::BoundArgs& a) { return folder_read(T(a, "folder_path"), a.boolean("show_hidden"), T(a, "file_type")); }, {}},
        {"file_extract", "ZIP/RAR/7z file extract karo", false, {S("archive_path"), S("destination", "")},
         [](const zuvo::BoundArgs& a) { return file_extract(T(a, "archive_path"), T(a, "destination")); }, {}},
        {"file_compress", "File ya folder ko ZIP mein compress karo", false, {S("source"), S("output_name", ""), S("format", "zip")},
         [](const zuvo::BoundArgs& a) { return file_compress(T(a, "source"), T(a, "output_name"), T(a, "format")); }, {}},
        {"file_merge", "Multiple files merge karo — text/pdf/excel", true, {A("files", str), S("output_path"), S("merge_type", "text")},
         [](const zuvo::BoundArgs& a) { return file_merge(a.array("files"), T(a, "output_path"), T(a, "merge_type")); }, {}},
        {"pdf_read_file", "PDF file padho. file_path khali ho toh currently active/open PDF detect karta hai automatically.", false,
         {S("file_path", ""), S("pages", "all")}, [](const zuvo::BoundArgs& a) { return pdf_read_file(T(a, "file_path"), T(a, "pages")); }, {}},
        {"pdf_get_info", "PDF ka metadata — pages, size, title, author", false, {S("file_path", "")},
         [](const zuvo::BoundArgs& a) { return pdf_get_info(T(a, "file_path")); }, {}},
        {"window_list_all", "Sab open windows list karo — title, size, position", false, {}, [](const zuvo::BoundArgs&) { return window_list_all(); }, {}},
        {"window_focus", "Window ko foreground mein lao — title ya HWND se", false, {S("title_or_hwnd")},
         [](const zuvo::BoundArgs& a) { return window_focus(T(a, "title_or_hwnd")); }, {}},
        {"window_resize", "Window resize aur reposition karo", false, {S("title"), I("width"), I("height"), I("x", -1), I("y", -1)},
         [](const zuvo::BoundArgs& a) {
             return window_resize(T(a, "title"), a.integer("width"), a.integer("height"), a.integer("x"), a.integer("y")); }, {}},
        {"window_snap_to", "Window ko snap karo — left_half, right_half, top_half, bottom_half, top_left, top_right, bottom_left, bottom_right, maximize, minimize", false,
         {S("title"), S("position")}, [](const zuvo::BoundArgs& a) { return window_snap_to(T(a, "title"), T(a, "position")); }, {}},
        {"window_close", "Window band karo", false, {S("title"), B("force", false)},
         [](const zuvo::BoundArgs& a) { return window_close(T(a, "title"), a.boolean("force")); }, {}},
        {"window_get_active", "Abhi jo window active/foreground mein hai uski info", false, {}, [](const zuvo::BoundArgs&) { return window_get_active(); }, {}},
        {"window_arrange_side_by_side", "Do windows ko side-by-side arrange karo", false, {S("title1"), S("title2")},
         [](const zuvo::BoundArgs& a) { return window_arrange_side_by_side(T(a, "title1"), T(a, "title2")); }, {}},
    };
    return t;
}

const std::vector<Tool>& tools() {
    static const std::vector<Tool> t = make_tools();
    return t;
}

const Tool* find_tool(const QString& name) {
    const std::string n = u8(name);
    for (const Tool& t : tools())
        if (t.name == n) return &t;
    return nullptr;
}

Json make_declarations() {
    Json list = Json::array();
    for (const Tool& t : tools()) {
        std::vector<std::pair<std::string, Json>> props;
        Json req = Json::array();
        for (const Param& p : t.params) {
            if (!p.declared) continue;
            props.emplace_back(p.name, p.schema);
            if (!p.fallback) req.push_back(p.name);
        }
        Json d = Json::object();
        d["name"] = t.name;
        d["description"] = t.description;
        d["parameters"] = t.whole_maps ? _pa(props, req) : _p(props, req);
        list.push_back(std::move(d));
    }
    return list;
}

QThreadPool& pool() {
    static QThreadPool* p = [] {
        auto* tp = new QThreadPool();
        tp->setMaxThreadCount(4);
        tp->setExpiryTimeout(30000);
        return tp;
    }();
    return *p;
}

QString not_found_text(const QString& name) { return QStringLiteral("❌ Office tool nahi mila: ") + name; }

}  // namespace

const Json& KESMAR_OFFICE_TOOLS() {
    static const Json d = make_declarations();
    return d;
}

QStringList office_tool_map_names() {
    QStringList out;
    for (const Tool& t : tools()) out << qs(t.name);
    return out;
}

QSet<QString> OFFICE_TOOL_NAMES() {
    QSet<QString> out;
    for (const Json& d : KESMAR_OFFICE_TOOLS()) out.insert(qs(d.at("name").get<std::string>()));
    return out;
}

QString call_tool(const QString& name, const Json& args) {
    if (!args.is_object()) throw zuvo::ArgsError("office_dispatch() argument 'args' must be a mapping");
    const Tool* t = find_tool(name);
    if (!t) return not_found_text(name);
    const zuvo::BoundArgs bound = zuvo::bind_args(args, t->binder, zuvo::BindOptions{t->name, false});
    if (t->quick)
        if (auto text = t->quick(bound)) return *text;
    return t->run(bound);
}

void office_dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done, zuvo::ToolFailed failed) {
    const Tool* t = nullptr;
    std::optional<zuvo::BoundArgs> bound;
    try {
        if (!args.is_object()) throw zuvo::ArgsError("office_dispatch() argument 'args' must be a mapping");
        t = find_tool(name);
        if (!t) {
            zuvo::tool_reply(context, done, not_found_text(name));
            return;
        }
        bound.emplace(zuvo::bind_args(args, t->binder, zuvo::BindOptions{t->name, false}));
        if (t->quick) {
            if (auto text = t->quick(*bound)) {
                zuvo::tool_reply(context, done, *text);
                return;
            }
        }
    } catch (const std::exception& e) {
        zuvo::tool_fail(context, done, failed, QString::fromUtf8(e.what()));
        return;
    }
    if (!t->run) {
        zuvo::tool_fail(context, done, failed, QStringLiteral("tool without work"));
        return;
    }
    const Run run = t->run;
    auto args_bound = std::make_shared<zuvo::BoundArgs>(std::move(*bound));
    zuvo::run_async<QString>(
        context, [run, args_bound] { return run(*args_bound); },
        [context, done](QString text) { zuvo::tool_reply(context, done, text); },
        [context, done, failed](QString error) { zuvo::tool_fail(context, done, failed, error); }, &pool());
}

}  // namespace quorvane
