#pragma once
// The system actions the desktop-control pages take, as one replaceable object. By default
// every call goes to pellhand; tests install a recording stand-in. Calls made on pool threads
// reach the same object, so a stand-in must be thread-safe.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "pellhand/pellhand.h"

namespace lumbrel {

using pellhand::ActionResult;
using pellhand::DirEntry;
using NamedPaths = std::vector<std::pair<QString, QString>>;

class DeskActions {
public:
    virtual ~DeskActions() = default;

    // Blocking: pellhand's pool.
    virtual ActionResult set_volume(int level) { return pellhand::set_volume(level); }
    virtual ActionResult set_brightness(int level) { return pellhand::set_brightness(level); }
    virtual std::optional<int> get_volume() { return pellhand::get_volume(); }
    virtual std::optional<int> get_brightness() { return pellhand::get_brightness(); }
    virtual bool is_muted() { return pellhand::is_muted(); }
    virtual ActionResult toggle_mute() { return pellhand::toggle_mute(); }
    virtual ActionResult lock_pc() { return pellhand::lock_pc(); }
    virtual ActionResult sleep_pc() { return pellhand::sleep_pc(); }
    virtual ActionResult sign_out() { return pellhand::sign_out(); }
    virtual ActionResult restart_pc() { return pellhand::restart_pc(); }
    virtual ActionResult shutdown_pc() { return pellhand::shutdown_pc(); }
    virtual ActionResult cancel_shutdown() { return pellhand::cancel_shutdown(); }
    virtual ActionResult screenshot() { return pellhand::screenshot(); }
    // Blocking: the page module's fast pool.
    virtual std::vector<DirEntry> list_dir(const QString& folder) { return pellhand::list_dir(folder); }

    // Quick: GUI thread.
    virtual ActionResult media_key(const QString& name) { return pellhand::media_key(name); }
    virtual ActionResult open_app(const QString& name) { return pellhand::open_app(name); }
    virtual ActionResult open_path(const QString& path) { return pellhand::open_path(path); }
    virtual ActionResult reveal_in_explorer(const QString& path) { return pellhand::reveal_in_explorer(path); }
    virtual NamedPaths start_menu_apps() { return pellhand::start_menu_apps(); }
    virtual NamedPaths user_dirs() { return pellhand::user_dirs(); }
    virtual QString SHOT_DIR() { return pellhand::SHOT_DIR(); }
    virtual QString human_size(qint64 bytes) { return pellhand::human_size(bytes); }
};

// The object in use: the installed one, else the one that forwards to pellhand.
DeskActions& act();
// Installs `actions` for every page (nullptr restores pellhand). The caller keeps it alive
// until it is replaced and no job that uses it is still running.
void set_act(DeskActions* actions);

}  // namespace lumbrel
