#pragma once
// The assistant's one top-level window: a frameless main window with the sidebar, header bar,
// page stack, input bar, chips and status bar. It owns the live-session worker, turns its
// signals into chat lines, states and meters, publishes the shared state for the pages, takes
// typed input and switches devices, live model, key, voice and persona.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "window/window_host.h"
#include "window/window_timing.h"

class QStackedWidget;
class QTimer;

namespace fennick {
class ChatWidget;
}
namespace lumbrel {
class Bus;
class StateWriter;
class VoicePage;
}  // namespace lumbrel
namespace skelda {
class ChipsRow;
class HeaderBar;
class HeroPanel;
class InputBar;
class QuickToolsCard;
class RecentActivityCard;
class ShownTimer;
class Sidebar;
class StatsCard;
class StatusBar;
}  // namespace skelda
namespace glimmet {
class CameraVisionManager;
}
namespace panecast {
class ScreenShareManager;
}
namespace bobbinet {
class FloatingOrb;
}
namespace sentrel {
class ScreenGuardian;
}

namespace ovix {

class GeminiWorker;
class Modules;

// Page keys in stack order; "vision" is a second name of "media".
extern const QStringList PAGE_KEYS;

// The chat line for typed text that found no live session to go to (shown as an error line).
extern const QString TYPED_NOT_SENT_TEXT;

class OVIXWindow : public QMainWindow, public WindowHost {
    Q_OBJECT
public:
    // `modules`: the loaded main module (mod() when null). `api_key`: the model key, or none.
    explicit OVIXWindow(std::optional<QString> api_key = std::nullopt, Modules* modules = nullptr,
                        const WindowTiming& timing = {}, WorkerPrepare prepare_worker = {});
    ~OVIXWindow() override;

    // The model key the live session reads (API_KEY).
    QString API_KEY() const;

    // ---- its worker and widgets, for other deliverables and tests (null until built) --------
    GeminiWorker* _worker() const;
    skelda::HeaderBar* _topbar() const { return topbar_; }
    skelda::HeaderBar* _ctrl() const { return ctrl_; }
    skelda::HeroPanel* _orb() const { return orb_; }
    fennick::ChatWidget* _chat() const { return chat_; }
    skelda::InputBar* _input() const { return input_; }
    skelda::Sidebar* _sidebar() const { return sidebar_; }
    skelda::StatusBar* _statusbar() const { return statusbar_; }
    skelda::ChipsRow* _chips() const { return chips_; }
    skelda::QuickToolsCard* _quick() const { return quick_; }
    skelda::RecentActivityCard* _recent() const { return recent_; }
    QStackedWidget* _pages() const { return pages_; }
    const std::map<QString, int>& _page_idx() const { return page_idx_; }
    lumbrel::VoicePage* _p_voice() const { return p_voice_; }
    QWidget* _p_media() const { return p_media_; }
    QWidget* _p_studio() const { return p_studio_; }
    QWidget* _zuvo_coder_overlay() const { return zuvo_coder_overlay_; }
    QTimer* _state_timer() const { return state_timer_; }

    // ---- session state ----------------------------------------------------------------------
    // The key given to the constructor or entered later; none when neither happened.
    const std::optional<QString>& _api_key() const { return api_key_; }
    const QString& _mode() const { return mode_; }  // the persona: "ZUVO" or "normal"
    const QString& _listen_mode() const { return listen_mode_; }
    // Sets the microphone flag only: the worker, the input bar and the hint are the caller's.
    void _set_mic_on(bool on) { mic_on_ = on; }
    // The live session as the window has heard of it: none, its socket open with the setup
    // under way, or set up. Only a set-up session shows Online and takes typed text.
    enum class Link { none, opening, up };
    Link link() const { return link_; }

    // Stand-ins that go before the parts' camera, screen share, floating orb and guardian, and an
    // orb mode of the window's own (tests).
    void set_cv_mgr(std::unique_ptr<glimmet::CameraVisionManager> m);
    void set_ss_mgr(std::unique_ptr<panecast::ScreenShareManager> m);
    void set_float_orb(std::unique_ptr<bobbinet::FloatingOrb> o);
    void set_guardian(std::unique_ptr<sentrel::ScreenGuardian> g);
    void set_orb_mode(bool on) { orb_mode_ = on; }

    Modules& modules() const { return m_; }
    const WindowTiming& timing() const { return timing_; }
    // Whether a worker replacement is waiting for its timer.
    bool replacement_pending() const;
    bool closed() const { return closed_; }
    // The hand-off, vision, glow, orb, tray and set-up parts; null only while constructing.
    WindowParts* parts() const { return parts_.get(); }

    // ---- WindowHost: thin forwards to the widgets, worker and handlers ------------------------
    QWidget* widget() override { return this; }
    void add_sys(const QString& text) override;
    void add_error(const QString& text) override;
    void add_warning(const QString& text) override;
    void add_hexaloom_badge(const QString& msg, bool success = true) override;
    void add_screen_share_badge(bool active) override;
    void set_status(const QString& state, const QString& label) override;
    void set_orb_state(const QString& name) override;
    void set_cam_button_text(const QString& text) override;
    void set_screen_button_sharing(bool on) override;
    void update_hexaloom_status(bool building, const QString& msg = QString()) override;
    void update_camera_status(bool active) override;
    void update_screenshare_status(bool active) override;
    void update_camera_frame(const QImage& img) override;
    void flash(const QString& text) override;
    void show_page(const QString& key) override;
    QWidget* cam_panel_holder() override;
    void set_hero_orb_scale(double factor) override;
    void set_voice_orb_size(int px) override;
    void orb_shown_or_hidden() override;
    bool has_worker() const override;
    void send_text(const QString& text) override;
    void push_screen_frame(const QString& b64_jpeg) override;
    QObject* worker_ws() override;
    QObject* worker_loop() override;
    lumbrel::Bus* bus() override { return bus_; }
    void set_bus_state(const QString& key, const zuvo::Json& value) override;
    bool mic_on() const override { return mic_on_; }
    QString voice_state() const override;
    double screenread_until() const override { return screenread_until_; }
    QString api_key() const override { return API_KEY(); }
    void on_mic_toggle() override { _on_mic_toggle(); }
    void on_camera() override { _on_camera(); }
    void on_api_change() override { _on_api_change(); }
    StudioAccess* studio() override { return studio_access_.get(); }
    void hide_coder_overlay() override;

public slots:
    void _show_main();
    void start_in_background();
    void first_run_setup();

    // Page stack and window display.
    void _show_page(const QString& name);
    void _toggle_fullscreen();
    void _on_always_top(bool on);

    // Live-session worker.
    void _start_worker();
    void _restart_worker();

    // Session settings.
    void _on_mic_select();
    void _apply_devices(int mic_idx, int spk_idx);
    void _on_model_switch(const QString& key);
    void _on_api_change();
    void _on_voice();
    void _on_mode();

    // Conversation and status.
    void _on_status(const QString& state, const QString& label);
    void _on_user_live(const QString& t);
    void _on_ovix_live(const QString& t);
    void _on_user_msg(const QString& t);
    void _on_ovix_msg(const QString& t);
    void _on_sys_msg(const QString& t);
    void _on_error_msg(const QString& t);
    void _on_warn_msg(const QString& t);
    void _on_tool_call(const QString& t);
    void _on_tool_result(const QString& t);
    void _on_connected(bool ok);
    void _set_link(Link link);
    void _on_energy(double level);

    // Shared state and voice controls.
    void _set_orb_state(const QString& s);
    void _publish_state();
    // The timer's refresh: the map always, the announcement only while the pages can show it.
    void _on_state_tick();
    void _write_state();  // the eleven keys and the orb menu, no announcement
    void _on_sens(int rms, double gain);
    void _on_listen_mode(const QString& mode);
    void _on_orb_tap();
    void _on_mute();
    void _on_speak();
    void _on_mic_state(bool on);
    void _on_camera();

    // Typed input and home actions.
    void _on_nav(const QString& key);
    void _on_hero_chip(const QString& text);
    void _on_send_text(const QString& text);
    void _on_mic_toggle();
    void _on_attach();
    void _on_quick_tool(const QString& key);

    // Hand-offs, studio, deploys, screen share, edge glow and the orb menu: filled in by their
    // own files; until then they do nothing.
    void _on_user_msg_hexaloom(const QString& t);
    void _on_user_msg_quick(const QString& t);
    void _on_user_live_website(const QString& t);
    void _on_user_msg_website(const QString& t);
    bool _trigger_zuvo_coder(const QString& text, bool force = false);
    void _on_studio_done(const QString& project_dir, const QString& summary);
    void _on_studio_error(const QString& msg);
    void _on_zuvo_coder_done(const QString& summary);
    void _on_zuvo_coder_error(const QString& msg);
    void _deploy_dir(const QString& folder, const QString& repo_name, bool auto_ = false);
    void _open_zuvo_coder_prompt();
    void _open_hexaloom_prompt();
    void _on_screenshare();
    void _update_edge_glow();
    void _sync_orb_menu();
    // While the floating orb shows: its look and menu take a change of what they show at once.
    void _orb_follows();

public:
    // Posts an alarm text to the window as a quick event; safe from any thread.
    void _quick_alarm_post(const QString& msg);
    // Class-wide hooks, shared by every window of the class: `after_start_worker` runs at the
    // end of each _start_worker that made a worker, `custom_event` first in customEvent (true:
    // handled, nothing else sees it). Set on the GUI thread before the windows start workers.
    struct ClassHooks {
        std::function<void(OVIXWindow&)> after_start_worker;
        std::function<bool(OVIXWindow&, QEvent*)> custom_event;
    };
    static ClassHooks& class_hooks();
    // Dialog seams: tests answer the modal dialogs without showing them.
    struct Dialogs {
        std::function<std::optional<QString>(const QString& title, const QString& label)> get_text;
        std::function<bool(const QString& title, const QString& text)> ask_yes_no;
        std::function<QString(const QString& caption)> open_file;
        std::function<std::optional<QString>(QWidget* parent, const QString& current)> api_key;
    };
    Dialogs& dialogs() { return dialogs_; }

    // The real program's start: the first paint waits only for what the home page shows. The
    // other pages, the parts and the session follow right after it, in their usual order (a
    // page shown, a background start or the first-run step before then brings them at once).
    // Off unless set: a window built without it is whole when its constructor returns.
    static void set_finish_after_paint(bool on);
    bool start_finished() const { return !finish_pending_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _build_ui();
    void _build_pages();
    void _place_page(const QString& key, QWidget* page);
    void _finish_start();
    static bool& finish_after_paint_flag();
    void _put_start_state();
    void _wire_worker(GeminiWorker* w);
    // Stops the current worker now and starts the next one after `delay_ms`; at most one
    // replacement waits at a time.
    void _replace_worker(int delay_ms, bool restart);
    void _retire_worker();
    QString _persona_prompt() const;

    // Set-up step of the optional parts (camera vision, screen share, edge glow, floating orb,
    // tray, guardian, first run), run by the constructor after the interface.
    void _init_parts();
    // Deletes the parts, last made first; safe to call twice.
    void _drop_parts();
    // The camera, share and orb: the window's own when set, otherwise the parts'.
    glimmet::CameraVisionManager* cv_mgr() const;
    panecast::ScreenShareManager* ss_mgr() const;
    bobbinet::FloatingOrb* float_orb() const;
    bool in_orb_mode() const;
    void _set_voice_state(const QString& s);

    QString mode_ = QStringLiteral("ZUVO");
    bool mic_on_ = true;
    std::optional<QString> api_key_;
    QString listen_mode_ = QStringLiteral("continuous");
    QString voice_state_ = QStringLiteral("standby");  // guarded by voice_m_
    double screenread_until_ = 0.0;
    std::optional<QString> live_user_txt_;
    std::optional<QString> live_ovix_txt_;
    bool orb_mode_ = false;
    QPointer<GeminiWorker> worker_;
    Link link_ = Link::none;

    lumbrel::Bus* bus_ = nullptr;
    skelda::Sidebar* sidebar_ = nullptr;
    skelda::HeaderBar* topbar_ = nullptr;
    skelda::HeaderBar* ctrl_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::map<QString, int> page_idx_;
    skelda::HeroPanel* orb_ = nullptr;
    skelda::StatsCard* stats_ = nullptr;
    skelda::QuickToolsCard* quick_ = nullptr;
    skelda::RecentActivityCard* recent_ = nullptr;
    fennick::ChatWidget* chat_ = nullptr;
    lumbrel::VoicePage* p_voice_ = nullptr;
    QWidget* p_media_ = nullptr;
    QWidget* p_studio_ = nullptr;
    QWidget* cam_panel_widget_ = nullptr;
    skelda::InputBar* input_ = nullptr;
    skelda::ChipsRow* chips_ = nullptr;
    skelda::StatusBar* statusbar_ = nullptr;
    QWidget* zuvo_coder_overlay_ = nullptr;
    QTimer* state_timer_ = nullptr;
    // Stops the state timer while the window is minimised or wholly covered and no floating orb
    // shows; ticks once at once when either is seen again.
    skelda::ShownTimer* state_gate_ = nullptr;
    // The stand-ins above; null unless set.
    std::unique_ptr<glimmet::CameraVisionManager> cv_mgr_;
    std::unique_ptr<panecast::ScreenShareManager> ss_mgr_;
    std::unique_ptr<bobbinet::FloatingOrb> float_orb_;
    std::unique_ptr<sentrel::ScreenGuardian> guardian_;
    Dialogs dialogs_;

    Modules& m_;
    WindowTiming timing_;
    WorkerPrepare prepare_worker_;
    std::unique_ptr<lumbrel::Bus> bus_owner_;
    std::unique_ptr<lumbrel::StateWriter> writer_;
    QTimer* replace_timer_ = nullptr;
    bool replace_restart_ = false;
    bool closed_ = false;
    bool finish_pending_ = false;
    // Pages still to be made, each when first shown (the real program's start only).
    std::map<QString, std::function<QWidget*()>> lazy_pages_;
    bool location_started_ = false;
    QObject* studio_engine_ = nullptr;
    std::unique_ptr<StudioAccess> studio_access_;
    std::unique_ptr<WindowParts> parts_;
    // Guards _voice_state, which the guardian's thread reads.
    mutable std::mutex voice_m_;
};

using KESMARWindow = OVIXWindow;

}  // namespace ovix
