#pragma once
// holtern: the app launcher and text typer. The index of installed apps with its cache and
// background refresh, matching app names, finding and focusing an app's windows, opening an app
// by name, and writing a text into an app's editor by several input methods in turn.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "zuvo/json.h"
#include "zuvo/ui_automation.h"
#include "zuvo/window_system.h"

namespace holtern {

using zuvo::Json;
using zuvo::platform::ElementId;
using zuvo::platform::WindowId;

// ---- set-up tables -----------------------------------------------------------------------
constexpr int INDEX_TTL = 43200;  // seconds
inline double THRESHOLD = 74.0;
constexpr double DEFAULT_MIN_SCORE = 74.0;  // THRESHOLD at set-up: the default of find_apps
QString DATA_DIR();    // ~/.vodo_zedi
QString INDEX_FILE();  // DATA_DIR/apps_index.json
constexpr unsigned NOWIN = 0;  // no console-window creation flag on this platform
const QStringList& FILLER();
const QStringList& GENERIC();
bool _is_junk(const QString& raw_name);  // _JUNK searched in the raw name

// ---- index -------------------------------------------------------------------------------
struct AppEntry {
    QString name;
    QString kind;    // "shell" or "file"
    QString target;
    QStringList aliases;
    QString n;
};
using AppIndex = std::shared_ptr<const std::vector<AppEntry>>;
using NamedPaths = std::vector<std::pair<QString, QString>>;

QString _norm(const QString& s);
QString _acronym(const QString& n);
QString _ps_exe();
NamedPaths _start_apps();
NamedPaths _start_menu_lnks();
NamedPaths _app_paths();
// An App Paths default value: blanks around it and quotes at either end removed.
QString _clean_registered_path(const QString& value);
// The index from the three sources' pairs (the merge of a build, without installing).
std::vector<AppEntry> merge_sources(const NamedPaths& start_apps, const NamedPaths& lnks, const NamedPaths& app_paths);
AppIndex build_index();
bool _load_cache();
AppIndex ensure_index(bool force = false);
void warm();
Json entry_json(const AppEntry& e);

// ---- matching ----------------------------------------------------------------------------
struct Scored {
    double score = 0;
    const AppEntry* entry = nullptr;  // points into `index`, which it keeps alive
    AppIndex index;
};
std::pair<QString, QStringList> _query_tokens(const QString& query);
double _fuzzy(const QString& a, const QString& b);
double _indel_ratio(const QString& a, const QString& b);
double _ratcliff_ratio(const QString& a, const QString& b);
QStringList _compact_forms(const QStringList& toks);
bool _ordered_match(const QStringList& qtoks, const QStringList& toks);
double _score(const QString& qn, const QStringList& qtoks, const AppEntry& e);
std::vector<Scored> find_apps(const QString& query, int limit = 5, double min_score = DEFAULT_MIN_SCORE);
QStringList list_apps(const QString& filter_text = QString());

// ---- windows -----------------------------------------------------------------------------
struct WindowRecord {
    WindowId hwnd = 0;
    QString title;
    QString exe;
};
std::vector<WindowRecord> _visible_windows();
QStringList _entry_tokens(const AppEntry& e);
std::vector<WindowId> _match_windows(const AppEntry& e, const std::vector<WindowRecord>& wins);
bool focus_window(WindowId hwnd);

// ---- opening -----------------------------------------------------------------------------
struct OpenResult {
    bool found = false;
    bool ok = false;
    QString status = QStringLiteral("notfound");
    QString name;
    QString message;
    QStringList alternatives;
    std::optional<WindowId> hwnd;
    Json to_json() const;  // the keys in order; "hwnd" only when present
};
// Programs the search-path road never starts.
const QStringList& REFUSED_PROGRAMS();
OpenResult open_app(const QString& query, double verify_secs = 10.0);
void _launch(const AppEntry& e);

// ---- keyboard ----------------------------------------------------------------------------
struct KEYBDINPUT {
    quint16 wVk = 0;
    quint16 wScan = 0;
    quint32 dwFlags = 0;
    quint32 time = 0;
    const quint32* dwExtraInfo = nullptr;
};
struct MOUSEINPUT {
    qint32 dx = 0;
    qint32 dy = 0;
    quint32 mouseData = 0;
    quint32 dwFlags = 0;
    quint32 time = 0;
    const quint32* dwExtraInfo = nullptr;
};
union INPUT_U {
    KEYBDINPUT ki;
    MOUSEINPUT mi;
    INPUT_U() : mi() {}
};
struct INPUT {
    quint32 type = 1;
    INPUT_U u;
    std::shared_ptr<const quint32> extra;  // the 0 that ki.dwExtraInfo points at
};
constexpr quint32 INPUT_KEYBOARD = 1;
constexpr quint32 KEYEVENTF_KEYUP = 2;
constexpr quint32 KEYEVENTF_UNICODE = 4;
constexpr quint16 VK_TAB = 9;
constexpr quint16 VK_RETURN = 13;
constexpr quint16 VK_MENU = 18;

class ForegroundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

INPUT _mk(quint16 vk, quint16 scan, quint32 flags);
void _send_many(const std::vector<INPUT>& inputs);
void _send_vk(quint16 vk);
void _send_chars(const QString& chars);
double _base_delay(uint ch);
using DelayFn = std::function<double(uint)>;
// The pace scale of an already normalised text.
double pace_scale(const QString& text, double max_secs, const DelayFn& delay);
int burst_length(double scale);
QString normalise_line_ends(const QString& text);
void type_humanlike(WindowId hwnd, const QString& text, double max_secs = 22.0);
void _type_loop(WindowId hwnd, const QString& text, const DelayFn& base_delay, double scale);

// ---- editor, clipboard, message typing ---------------------------------------------------
std::optional<ElementId> _find_editor(std::optional<ElementId> win);
QString _text_of(std::optional<ElementId> ctrl);
constexpr quint32 EM_SETSEL = 177;
constexpr quint32 WM_CHAR = 258;
void type_wmchar(WindowId h_edit, const QString& text, double max_secs = 22.0, bool cur_nonempty = false);
bool _clipboard_set(const QString& text);

// ---- writing -----------------------------------------------------------------------------
struct WriteResult : OpenResult {};
WriteResult write_text(const QString& query, const QString& text, double wait = 15.0, bool animate = true);

// ---- seams for tests ---------------------------------------------------------------------
// The three index sources; an empty function restores the built-in one.
struct IndexSources {
    std::function<NamedPaths()> start_apps, start_menu_lnks, app_paths;
};
void set_index_sources(const IndexSources& sources);
// Where keyboard records go (SendInput on Windows; synthetic input elsewhere).
void set_input_sender(std::function<void(const std::vector<INPUT>&)> sender);
// How an address is opened by the shell; empty restores the built-in opener.
void set_shell_opener(std::function<void(const QString& address)> opener);
// The process's random source of base delays: a uniform real in [lo, hi].
void set_uniform(std::function<double(double lo, double hi)> uniform);
// Whether the InDel matcher is bound (false: the Ratcliff/Obershelp fallback scores).
void set_fuzzy_available(bool available);
bool fuzzy_available();
// Forgets the installed index (the state right after set-up).
void reset_index_state();
struct IndexState {
    AppIndex apps;
    double loaded_at = 0;
    bool building = false;
};
IndexState index_state();
// The command-line run: opens the app named by the words and prints the result.
int run_program(const QStringList& words);

}  // namespace holtern
