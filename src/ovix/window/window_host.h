#pragma once
// What the window's hand-off, vision, orb, tray and set-up components need of the main window.
// The window implements WindowHost and owns the components (QObjects parented to it); tests use
// a recording fake.
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

#include "zuvo/json.h"

class QWidget;

namespace lumbrel {
class Bus;
}

namespace ovix {

class Modules;

// The code-studio page as the window's hand-offs see it.
class StudioAccess {
public:
    virtual ~StudioAccess() = default;
    virtual bool is_working() const = 0;
    // False while the studio works; otherwise the brief is submitted.
    virtual bool start_build(const QString& prompt) = 0;
    // Gives the keyboard focus to the brief input; may throw.
    virtual void focus_input() = 0;
    // The studio engine carrying sig_done(QString,QString) and sig_error(QString), or null.
    virtual QObject* engine() = 0;
};

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The window itself: parent of dialogs, receiver of posted events, shown and hidden by the
    // orb mode.
    virtual QWidget* widget() = 0;

    // Chat transcript.
    virtual void add_sys(const QString& text) = 0;
    virtual void add_error(const QString& text) = 0;
    virtual void add_warning(const QString& text) = 0;
    virtual void add_hexaloom_badge(const QString& msg, bool success = true) = 0;
    virtual void add_screen_share_badge(bool active) = 0;

    // Header bar, orbs, sidebar, status bar.
    virtual void set_status(const QString& state, const QString& label) = 0;
    virtual void set_orb_state(const QString& name) = 0;
    virtual void set_cam_button_text(const QString& text) = 0;
    virtual void set_screen_button_sharing(bool on) = 0;
    virtual void update_hexaloom_status(bool building, const QString& msg = QString()) = 0;
    virtual void update_camera_status(bool active) = 0;
    virtual void update_screenshare_status(bool active) = 0;
    virtual void update_camera_frame(const QImage& img) = 0;
    virtual void flash(const QString& text) = 0;
    virtual void show_page(const QString& key) = 0;
    // The media page's camera container (with its vertical layout), or null.
    virtual QWidget* cam_panel_holder() = 0;
    // Home hero figure scale and the voice page's orb size.
    virtual void set_hero_orb_scale(double factor) = 0;
    virtual void set_voice_orb_size(int px) = 0;
    // The floating orb was just shown or hidden.
    virtual void orb_shown_or_hidden() {}

    // The live-session worker; every call below is skipped by the callers when there is none.
    virtual bool has_worker() const = 0;
    virtual void send_text(const QString& text) = 0;
    virtual void push_screen_frame(const QString& b64_jpeg) = 0;
    virtual QObject* worker_ws() = 0;
    virtual QObject* worker_loop() = 0;

    // The page bus (signals) and its shared state (written by the window only).
    virtual lumbrel::Bus* bus() = 0;
    virtual void set_bus_state(const QString& key, const zuvo::Json& value) = 0;

    // Window state. voice_state() and api_key() may be called from any thread.
    virtual bool mic_on() const = 0;
    virtual QString voice_state() const = 0;      // "standby" when none was reported
    virtual double screenread_until() const = 0;  // seconds since the epoch
    virtual QString api_key() const = 0;

    // Handlers of the window's other parts.
    virtual void on_mic_toggle() = 0;
    virtual void on_camera() = 0;
    virtual void on_api_change() = 0;

    // The studio page, or null.
    virtual StudioAccess* studio() = 0;
    // The coding-agent overlay's hide_panel(); nothing when there is no overlay.
    virtual void hide_coder_overlay() = 0;
};

// Delays of the window's deferred work; tests scale them down.
struct PartTimings {
    int first_frame_note_ms = 700;
    int no_frame_check_ms = 8000;
    int orb_menu_sync_ms = 250;
    int studio_watch_ms = 1000;  // how often a handed-over studio job is checked for a silent end
    int first_run_delay_ms = 3500;
};

class Handoff;
class DeployJobs;
class VisionForward;
class EdgeGlowControl;
class OrbMode;
class Tray;
class OrbMenu;
class GuardianControl;
class FirstRun;
class SidebarTools;

// All of the above, made in the window's construction order and wired to each other. Each part
// is a child of `parent` (the window) and dies with it.
class WindowParts {
public:
    WindowParts(WindowHost& host, Modules& mods, QObject* parent, const PartTimings& timings = {});
    ~WindowParts();

    Handoff* handoff = nullptr;
    DeployJobs* deploy = nullptr;
    VisionForward* vision = nullptr;
    EdgeGlowControl* edge = nullptr;
    OrbMode* orb = nullptr;
    Tray* tray = nullptr;
    OrbMenu* orb_menu = nullptr;
    GuardianControl* guardian = nullptr;
    FirstRun* first_run = nullptr;
    SidebarTools* sidebar_tools = nullptr;

    // The window's customEvent: true when the event was one of the hand-off events.
    bool custom_event(QEvent* e);
    // The window's changeEvent, before the base class's.
    void change_event(QEvent* e);
    // The window's close handling for these parts: camera and share stopped, glow off and
    // hidden, guardian stopped, orb and tray icon hidden.
    void shutdown();
};

}  // namespace ovix
