#pragma once
// ruxbane: the game installer. Finds the Steam client and the Epic Games Launcher (Heroic on
// Linux), lists their games, looks up Steam app ids, updates and installs through the clients'
// links while answering Steam's profile chooser and install dialog, reports downloads, can shut
// the machine down when a download is done, and keeps a daily update in the system scheduler.
// The one entry is game_updater(); the ruxbane program runs it for `--scheduled`.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "zuvo/json.h"
#include "zuvo/ui_automation.h"

namespace ruxbane {

using zuvo::Json;
using zuvo::platform::ElementId;
using Speak = std::function<void(const QString&)>;

// ---- platform query ----------------------------------------------------------------------
// The running system's identifier: "win32", "darwin", "linux", or another system's own name.
QString platform_name();
QString get_os();  // "windows", "mac" or "linux"
bool is_windows();
bool is_mac();
bool is_linux();

// The optional platform query component. Its operations replace the built-in ones; a missing
// operation keeps the built-in. nullptr binds the built-ins (no component is shipped).
struct PlatformQuery {
    std::function<QString()> get_os;
    std::function<bool()> is_windows;
    std::function<bool()> is_mac;
    std::function<bool()> is_linux;
};
void bind_config(const PlatformQuery* config);

// ---- seams -------------------------------------------------------------------------------
// Reads a registry value ("HKEY_LOCAL_MACHINE", "SOFTWARE\\Valve\\Steam", "InstallPath"): no
// value when the key or value is missing; throws when the registry cannot be read. Without a
// registry (off Windows) the reader answers nothing.
using RegistryReader = std::function<std::optional<QVariant>(const QString& root, const QString& key,
                                                             const QString& value)>;
void set_registry_reader(RegistryReader reader);  // empty restores the system's
bool registry_usable();

// Starts a background job that nobody waits for; a failure inside it is logged and ends it.
using ThreadStarter = std::function<void(std::function<void()> job)>;
void set_thread_starter(ThreadStarter starter);  // empty restores detached threads

// The run command of the daily task: the ruxbane program and ruxbane's library file.
QString _run_exe();
QString _run_lib();
void set_run_paths(const QString& exe, const QString& lib);  // empty restores the real ones

// How long a tool may run where the tool is waited for with no limit of its own.
constexpr int TOOL_TIMEOUT_MS = 6 * 3600 * 1000;
// The store search time-out in seconds (connection and each wait for data): the setting
// "game_store_timeout_s" of ~/.ovix/config.json, 6 when unset.
double store_timeout_s();

// ---- Steam discovery ---------------------------------------------------------------------
struct SteamGame {
    QString id;
    QString name;
    long long state = 0;
    long long size = 0;
    QString lib;
    QString acf;
};

std::optional<QString> _find_steam_path();
std::optional<QString> _find_steam_windows();
std::optional<QString> _find_steam_mac();
std::optional<QString> _find_steam_linux();
QString _steam_exe(const QString& steam_path);
// Hands `url` to a started process; throws when nothing could be started.
void _launch_steam_url(const QString& exe, const QString& url);
QStringList _get_steam_libraries(const QString& steam_path);
std::vector<SteamGame> _get_steam_games(const QString& steam_path);
bool _is_steam_running();
std::optional<QRect> _get_steam_window_rect();

// ---- app-id lookup -----------------------------------------------------------------------
struct KnownApp {
    QString alias;
    QString id;
    QString name;
};
const std::vector<KnownApp>& KNOWN_APPIDS();
// RFC 3986 percent-encoding of the UTF-8 bytes; unreserved characters and "/" stay.
QString _store_quote(const QString& text);
using AppIdPair = std::pair<std::optional<QString>, std::optional<QString>>;
AppIdPair _search_steam_appid(const QString& game_name);

// ---- profile selection -------------------------------------------------------------------
bool _handle_steam_profile_selection();
bool _click_first_profile_by_screenshot();

// ---- install dialog ----------------------------------------------------------------------
struct Drive {
    QString letter;
    QString path;
    double free_gb = 0;
};
std::optional<Drive> _find_best_drive();
bool _select_drive_in_dialog(ElementId dialog, const QString& drive_letter);
bool _click_button(ElementId window, const QStringList& keywords);
QString _handle_install_dialog(const QString& game_name);
QString _handle_install_dialog_by_input(const QString& game_name, const Drive& best_drive);
const QStringList& INSTALL_KEYWORDS();

// ---- update and install flows ------------------------------------------------------------
const QString STEAM_UPDATE_LINK = QStringLiteral("steam://validate/");
const QString STEAM_INSTALL_LINK = QStringLiteral("steam://install/");
bool _ensure_steam_running(const QString& steam_path);
QString _update_steam_games(const QString& steam_path, const std::optional<QString>& game_name = std::nullopt);
QString _install_steam_game(const QString& steam_path, const std::optional<QString>& game_name = std::nullopt,
                            const std::optional<QString>& app_id = std::nullopt);

// ---- download status and watcher ---------------------------------------------------------
QString _get_download_status(const QString& steam_path);
// Powers the machine off after the watcher's 5 s; throws when the system refuses.
void _system_shutdown();
void _watch_and_shutdown(const QString& steam_path, const Speak& speak = {}, int check_interval = 30,
                         int timeout_hours = 12);

// ---- Epic Games Launcher -----------------------------------------------------------------
struct EpicGame {
    QString id;
    QString name;
};
const QString EPIC_APP_LINK = QStringLiteral("com.epicgames.launcher://apps/");
std::optional<QString> _find_epic_exe();
std::optional<QString> _find_epic_exe_windows();
std::optional<QString> _find_epic_exe_mac();
std::optional<QString> _find_epic_exe_linux();
std::optional<QString> _epic_manifests_path();
std::vector<EpicGame> _get_epic_games();
bool _is_epic_running();
QString _update_epic_games(const std::optional<QString>& epic_exe,
                           const std::optional<QString>& game_name = std::nullopt);

// ---- daily schedule ----------------------------------------------------------------------
const QString TASK_NAME = QStringLiteral("ZODIROD_IdizAzozora");
const QString CRON_MARKER = QStringLiteral("# ZODIROD_IdizAzozora");
const QString AGENT_LABEL = QStringLiteral("duz.avorodo.zavididuvaz");
QString _plist_path();
QString _start_time(long long hour, long long minute);
QStringList _windows_create_args(long long hour, long long minute);
QString _plist_text(long long hour, long long minute);
QString _cron_line(long long hour, long long minute);
QString _schedule_daily_update(long long hour = 3, long long minute = 0);
QString _schedule_windows(long long hour, long long minute);
QString _schedule_mac(long long hour, long long minute);
QString _schedule_linux(long long hour, long long minute);
QString _cancel_scheduled_update();
QString _get_schedule_status();

// ---- the entry ---------------------------------------------------------------------------
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Player {
public:
    virtual ~Player() = default;
    virtual void write_log(const QString& text) = 0;
};

// Carries out one command; see the action words in game_updater.cpp. Throws TypeError for
// parameters that are not an object or values of the wrong kind.
QString game_updater(const Json& parameters, Player* player = nullptr, Speak speak = {});

// The program: with "--scheduled" among `args` runs the daily update; otherwise does nothing.
int run_program(const QStringList& args);

}  // namespace ruxbane
