#pragma once
// Office tool surface: the module frame (facility flags, home and output folders, the shared
// location record), the tool catalogue and its dispatcher, and the tools of the desktop:
// location context, path resolution, files, folders, archives, merging, PDFs and windows.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zuvo/args.h"
#include "zuvo/json.h"
#include "zuvo/later_answer.h"
#include "zuvo/tool.h"

namespace quorvane {

using zuvo::Json;

// One flag per facility, probed once at load.
struct Facilities {
    bool office_automation = false;  // running Office apps and the shell's windows (COM)
    bool windows = false;            // the desktop's windows (list, focus, move, close)
    bool keys = false;               // synthetic keyboard input
    bool clipboard = false;
    bool xlsx = false;               // XLSX writer and reader
    bool docx = false;
    bool pptx = false;
    bool pdf = false;                // PDF text, information and merging
    bool procinfo = false;           // a process's program file and open files
    bool trash = false;              // the user's trash
};

// The live probe of this machine.
Facilities probe_facilities();
// Tests replace the probe; an empty function restores the live one. Takes effect at load().
void set_facility_probe(std::function<Facilities()> probe);

// What load() fixed. The seven flags of the catalogue's callers derive from the facilities.
struct Frame {
    Facilities has;
    bool HAS_WIN32 = false;     // Office automation and windows
    bool HAS_GUI = false;       // keys and clipboard
    bool HAS_XLSX = false;
    bool HAS_DOCX = false;
    bool HAS_PPTX = false;
    bool HAS_PDF = false;
    bool HAS_PROCINFO = false;
    QString HOME;
    QString EXCEL_DIR, WORD_DIR, PPT_DIR;
};

// When load() probes the facilities: before it returns, or on a thread of their own while the
// caller goes on (frame() waits for them).
enum class FacilityProbe { now, on_a_thread };
// The probe on a thread (tests hold it with its hook).
zuvo::LaterAnswer& facility_probe();

// Loads the module: takes HOME, creates the three output folders (throws std::runtime_error
// when one cannot be made), resets the location record, stops the location watcher and probes
// the facilities. Called once by the plugin's start() (probing on a thread); tests call it
// again per home.
void load(FacilityProbe when = FacilityProbe::now);
const Frame& frame();
bool loaded();

// Missing-facility texts.
QString xlsx_missing_text();
QString pdf_missing_text();
QString docx_missing_text();
QString pptx_missing_text();
QString keys_missing_text();
QString com_missing_text();
QString windows_missing_text();

// ---- catalogue and dispatcher ----------------------------------------------------------
Json _p(const std::vector<std::pair<std::string, Json>>& props, const Json& req = Json::array());
Json _pa(const std::vector<std::pair<std::string, Json>>& props, const Json& req = Json::array());

// The forty declarations, in catalogue order.
const Json& KESMAR_OFFICE_TOOLS();
// The map's names in order, and the name set taken from the declarations.
QStringList office_tool_map_names();
QSet<QString> OFFICE_TOOL_NAMES();

// A failure the tool raises outside its guarded stretch: it leaves office_dispatch as a
// failure, not as a text.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One tool call. Binding runs on the caller's thread, the work on the module's pool; exactly
// one of done/failed runs on `context`'s thread.
void office_dispatch(const QString& name, const Json& args, QObject* context, zuvo::ToolDone done,
                     zuvo::ToolFailed failed = {});
// Runs one tool on the calling thread (binding included); throws what the call fails with.
QString call_tool(const QString& name, const Json& args);

// ---- location context -------------------------------------------------------------------
// The shared record; every read and write is of one field under one lock.
Json location_get(const std::string& field);
void location_set(const std::string& field, const Json& value);
Json location_snapshot();

struct WindowInfoMap {
    QString title, file, folder, app;
};
WindowInfoMap _get_active_window_info();
QString _get_excel_active_cell();
void _set_clipboard(const QString& text);
QString get_current_location_text();  // the detection step of get_current_location

// The one location watcher: a thread of its own. start() (re)starts it with `interval`
// seconds; passes stay at least one second apart. Waits use zuvo::clock().
class LocationWatcher {
public:
    static LocationWatcher& instance();
    void start(double interval_seconds);
    void stop();
    bool running() const;
    int passes() const;
    // Tests that moved a manual clock wake the waiting thread to look at it again.
    void wake();
    ~LocationWatcher();
};
QString watch_location_realtime(long long interval_seconds);
// The main window's run of the watcher, on a loop of its own that runs only until the call
// returns: the loop's first pass, on the calling thread, and no later one.
void location_refresh_once();

// ---- paths ------------------------------------------------------------------------------
QString _resolve_path(const QString& path);
// POSIX join: an absolute `text` stands alone.
QString join_path(const QString& base, const QString& text);

// ---- tools ------------------------------------------------------------------------------
QString file_copy(const QString& source, const QString& destination, bool overwrite);
QString file_move(const QString& source, const QString& destination);
QString file_delete(const QString& path, bool to_recycle);
QString file_rename(const QString& path, const QString& new_name);
QString folder_read(const QString& folder_path, bool show_hidden, const QString& file_type);
bool _is_hidden(const QString& path);
QString file_extract(const QString& archive_path, const QString& destination);
QString file_compress(const QString& source, const QString& output_name, const QString& format);
std::optional<QString> _find_7zip();
// Where 7-Zip is looked for, in order; tests replace it (an empty list restores the default).
void set_7zip_places(const QStringList& places);
QStringList seven_zip_places();
QString file_merge(const Json& files, const QString& output_path, const QString& merge_type);
QString pdf_read_file(const QString& file_path, const QString& pages);
QString pdf_get_info(const QString& file_path);
QString window_list_all();
QString window_focus(const QString& title_or_hwnd);
QString window_resize(const QString& title, long long width, long long height, long long x, long long y);
QString window_snap_to(const QString& title, const QString& position);
QString window_close(const QString& title, bool force);
QString window_get_active();
QString window_arrange_side_by_side(const QString& title1, const QString& title2);

// Shows a file or folder with its default application (on the GUI thread); false when it
// could not be opened.
bool open_with_default(const QString& path);

// Shared small helpers.
QString kb_text(qint64 bytes);          // bytes / 1024 with one decimal
QString error_text(const std::exception& e);  // "❌ Error: " + message

}  // namespace quorvane
