#pragma once
// pellhand: the actions the pages take on the PC (sound, display, media keys, system apps,
// opening and revealing paths, screenshots, folder listings, power) and the measurements of
// the system monitor (network and process samplers, system facts, ending a process).
// Actions answer with an ok flag and a message; nothing they do throws except where noted.
#include <QString>
#include <QThreadPool>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "zuvo/system_query.h"

namespace zuvo::platform {
class ProgramRunner;
}

namespace pellhand {

struct ActionResult {
    bool ok = false;
    QString message;
};

// ---- worker pool -------------------------------------------------------------------------
// The component's pool; blocking actions run here.
QThreadPool& EXEC();
// Runs `job` on EXEC; whatever it throws is caught and logged.
void submit(std::function<void()> job);

// ---- sound and display (blocking: call on EXEC) -------------------------------------------
ActionResult set_volume(int level);      // 0..100
ActionResult set_brightness(int level);  // 0..100
std::optional<int> get_volume();         // none when the system volume cannot be read
std::optional<int> get_brightness();     // none when the display has no brightness control
bool is_muted();
ActionResult toggle_mute();

// ---- quick actions (GUI thread) -----------------------------------------------------------
// "prevtrack", "playpause", "nexttrack", "volumeup", "volumedown" or "volumemute".
ActionResult media_key(const QString& name);
// "task manager", "settings", "calculator", "notepad", "explorer", "control panel", "terminal".
ActionResult open_app(const QString& name);
// Opens a file, folder or app shortcut with its default handler; the message is the path.
ActionResult open_path(const QString& path);
// Shows the item selected in the file manager; the message is the path.
ActionResult reveal_in_explorer(const QString& path);
// Opens a web address in the browser.
ActionResult open_url(const QString& url);
// Installed apps: (display name, shortcut path for open_path), sorted by name.
std::vector<std::pair<QString, QString>> start_menu_apps();
// The programs those apps run: (program file name, its full path) for each shown entry whose
// Exec program is installed, in the order of start_menu_apps(); an `env` prefix is passed over.
std::vector<std::pair<QString, QString>> start_menu_programs();
// The user's standard folders that exist, label to folder, in button order.
std::vector<std::pair<QString, QString>> user_dirs();

// ---- power (blocking: call on EXEC) -------------------------------------------------------
constexpr int SHUTDOWN_DELAY_SECONDS = 15;
ActionResult lock_pc();
ActionResult sleep_pc();
ActionResult sign_out();
ActionResult restart_pc();   // after a SHUTDOWN_DELAY_SECONDS countdown
ActionResult shutdown_pc();  // after a SHUTDOWN_DELAY_SECONDS countdown
ActionResult cancel_shutdown();

// ---- screenshots and files ----------------------------------------------------------------
// The screenshots folder; it may not exist yet.
QString SHOT_DIR();
// Captures the primary screen into SHOT_DIR: ok and the image's path, or not ok and why.
// May run on any thread; off the GUI thread it waits for the GUI thread to grab the screen.
ActionResult screenshot();
// Paths of at most `n` saved screenshots, newest first.
std::vector<QString> list_screenshots(int n);

struct DirEntry {
    QString name;
    QString path;        // absolute
    bool is_dir = false;
    qint64 size = 0;     // bytes; 0 for folders
    double mtime = 0.0;  // epoch seconds
};
// The visible entries of `folder`, folders first, then files, each by name ignoring case.
// Throws std::runtime_error when the folder is missing or cannot be read.
std::vector<DirEntry> list_dir(const QString& folder);
// "0 B", "512 B", "1.5 KB", "12.3 MB", "640 GB", ... (units of 1024).
QString human_size(qint64 bytes);

// ---- measuring (sampler thread; these may throw zuvo::platform::SystemQueryError) ---------
// Download and upload rates in kilobytes per second since the previous sample (0, 0 on the
// first).
class NetSampler {
public:
    std::pair<double, double> sample();

private:
    std::optional<zuvo::platform::NetCounters> last_;
    double last_time_ = 0.0;
};

struct ProcRow {
    qint64 pid = 0;
    QString name;
    double cpu = 0.0;     // percent of the whole machine
    double mem_mb = 0.0;  // resident memory in MiB
};

// Busiest processes: CPU since the previous call (a process first seen is measured over its
// life), largest first, then by memory.
class ProcSampler {
public:
    std::vector<ProcRow> top(int n);

private:
    struct Seen { quint64 start_key; double cpu_seconds; };
    std::map<qint64, Seen> last_;
    double last_time_ = 0.0;
    int cpus_ = 0;
};

// Display label to display text, in display order ("OS", "Kernel", "Host", "CPU", "Cores",
// "Architecture", "RAM", "Disk"); "Cores" reads "<cores> / <threads> threads".
using Facts = std::vector<std::pair<QString, QString>>;
Facts sys_info();

// Ends the process (blocking: call on EXEC). When a process sampler last listed `pid` as a
// different process than the one that has it now, nothing is ended.
ActionResult kill_process(qint64 pid);

// ---- seams --------------------------------------------------------------------------------
struct Timing {
    int command_timeout_ms = 5000;  // pactl, playerctl and the like
    int kill_grace_ms = 3000;       // polite end before a forced one
};
Timing& timing();
// Tests record outside programs instead of running them; nullptr restores the real runner.
void set_runner(zuvo::platform::ProgramRunner* runner);
// Where the backlight devices live (default "/sys"), for fixture folders.
void set_sys_root(const QString& root);

}  // namespace pellhand
