// The main window as host of its hand-off, vision, glow, orb, tray and set-up parts: the host
// calls forward to the window's own widgets and worker, and the window's events and slots
// forward to the parts.
#include <QEvent>
#include <QMetaObject>
#include <QWebSocket>

#include "bobbinet_api.h"
#include "fennick/chat_widget.h"
#include "glimmet_api.h"
#include "live/gemini_worker.h"
#include "live/live_run.h"
#include "lumbrel/bus.h"
#include "lumbrel/voice_page.h"
#include "skelda/shown_timer.h"
#include "panecast_api.h"
#include "skelda/header_bar.h"
#include "skelda/home_hero.h"
#include "skelda/sidebar.h"
#include "skelda/status_bar.h"
#include "window/deploy.h"
#include "window/edge_glow.h"
#include "window/first_run.h"
#include "window/guardian_control.h"
#include "window/handoff.h"
#include "window/orb_menu.h"
#include "window/orb_mode.h"
#include "window/sidebar_tools.h"
#include "window/tray.h"
#include "window/vision_forward.h"
#include "window/window.h"
#include "window/window_pages.h"
#include "zuvo/text.h"

namespace ovix {

namespace {

// The studio page through its free functions.
class PageStudio : public StudioAccess {
public:
    PageStudio(QWidget* page, QObject* engine) : page_(page), engine_(engine) {}
    bool is_working() const override { return studio_is_working(page_); }
    bool start_build(const QString& prompt) override { return studio_start_build(page_, prompt); }
    void focus_input() override { studio_focus_input(page_); }
    QObject* engine() override { return engine_; }

private:
    QWidget* page_;
    QObject* engine_;
};

}  // namespace

// ---- the parts ---------------------------------------------------------------------------------

void OVIXWindow::_init_parts() {
    if (p_studio_) studio_access_ = std::make_unique<PageStudio>(p_studio_, studio_engine_);
    // The parts' delays follow the window's own scale.
    PartTimings pt;
    auto ms = [this](int v) { const int r = int(v * timing_.factor); return r < 1 ? 1 : r; };
    pt.first_frame_note_ms = ms(pt.first_frame_note_ms);
    pt.no_frame_check_ms = ms(pt.no_frame_check_ms);
    pt.orb_menu_sync_ms = ms(pt.orb_menu_sync_ms);
    pt.studio_watch_ms = ms(pt.studio_watch_ms);
    pt.first_run_delay_ms = ms(pt.first_run_delay_ms);
    parts_ = std::make_unique<WindowParts>(*this, m_, this, pt);
    connect(sidebar_, &skelda::Sidebar::sig_tool_clicked, parts_->sidebar_tools, &SidebarTools::_on_sidebar_tool);
    connect(bus_, &lumbrel::Bus::deploy_site, parts_->deploy, &DeployJobs::on_deploy_site);
}

void OVIXWindow::_drop_parts() {
    if (!parts_) return;
    // Last made first: later parts hold references to earlier ones.
    QObject* order[] = {parts_->sidebar_tools, parts_->first_run, parts_->guardian, parts_->orb_menu, parts_->tray,
                        parts_->orb,           parts_->edge,      parts_->vision,   parts_->deploy,   parts_->handoff};
    for (QObject* o : order) delete o;
    parts_.reset();
}

void OVIXWindow::set_cv_mgr(std::unique_ptr<glimmet::CameraVisionManager> m) { cv_mgr_ = std::move(m); }
void OVIXWindow::set_ss_mgr(std::unique_ptr<panecast::ScreenShareManager> m) { ss_mgr_ = std::move(m); }
void OVIXWindow::set_float_orb(std::unique_ptr<bobbinet::FloatingOrb> o) { float_orb_ = std::move(o); }
void OVIXWindow::set_guardian(std::unique_ptr<sentrel::ScreenGuardian> g) { guardian_ = std::move(g); }

glimmet::CameraVisionManager* OVIXWindow::cv_mgr() const {
    if (cv_mgr_) return cv_mgr_.get();
    return parts_ && parts_->vision ? parts_->vision->_cv_mgr() : nullptr;
}

panecast::ScreenShareManager* OVIXWindow::ss_mgr() const {
    if (ss_mgr_) return ss_mgr_.get();
    return parts_ && parts_->vision ? parts_->vision->_ss_mgr() : nullptr;
}

bobbinet::FloatingOrb* OVIXWindow::float_orb() const {
    if (float_orb_) return float_orb_.get();
    return parts_ && parts_->orb ? parts_->orb->_float_orb() : nullptr;
}

bool OVIXWindow::in_orb_mode() const { return orb_mode_ || (parts_ && parts_->orb && parts_->orb->_orb_mode); }

void OVIXWindow::_set_voice_state(const QString& s) {
    std::lock_guard<std::mutex> lock(voice_m_);
    voice_state_ = s;
}

QString OVIXWindow::voice_state() const {
    std::lock_guard<std::mutex> lock(voice_m_);
    return voice_state_.isEmpty() ? QStringLiteral("standby") : voice_state_;
}

OVIXWindow::ClassHooks& OVIXWindow::class_hooks() {
    static ClassHooks hooks;
    return hooks;
}

void OVIXWindow::customEvent(QEvent* event) {
    if (const auto& hook = class_hooks().custom_event; hook && hook(*this, event)) return;
    if (parts_ && parts_->custom_event(event)) return;
    QMainWindow::customEvent(event);
}

void OVIXWindow::changeEvent(QEvent* event) {
    if (parts_) parts_->change_event(event);
    QMainWindow::changeEvent(event);
}

// ---- WindowHost ----------------------------------------------------------------------------------

void OVIXWindow::add_sys(const QString& text) { chat_->add_sys(text); }
void OVIXWindow::add_error(const QString& text) { chat_->add_error(text); }
void OVIXWindow::add_warning(const QString& text) { chat_->add_warning(text); }
void OVIXWindow::add_hexaloom_badge(const QString& msg, bool success) { chat_->add_hexaloom_badge(msg, success); }
void OVIXWindow::add_screen_share_badge(bool active) { chat_->add_screen_share_badge(active); }
void OVIXWindow::set_status(const QString& state, const QString& label) { topbar_->set_status(state, label); }
void OVIXWindow::set_orb_state(const QString& name) { _set_orb_state(name); }
void OVIXWindow::set_cam_button_text(const QString& text) { ctrl_->cam_btn.setText(text); }
void OVIXWindow::set_screen_button_sharing(bool on) { ctrl_->screen_btn.set_sharing(on); }
void OVIXWindow::update_hexaloom_status(bool building, const QString& msg) { sidebar_->update_hexaloom_status(building, msg); }
void OVIXWindow::update_camera_status(bool active) {
    sidebar_->update_camera_status(active);
    _orb_follows();
}
void OVIXWindow::update_screenshare_status(bool active) {
    sidebar_->update_screenshare_status(active);
    _orb_follows();
}
void OVIXWindow::update_camera_frame(const QImage& img) { sidebar_->update_camera_frame(img); }
void OVIXWindow::flash(const QString& text) { statusbar_->flash(text); }
void OVIXWindow::show_page(const QString& key) { _show_page(key); }
QWidget* OVIXWindow::cam_panel_holder() { return cam_panel_widget_; }
void OVIXWindow::set_hero_orb_scale(double factor) { orb_->set_orb_scale(factor); }
void OVIXWindow::orb_shown_or_hidden() {
    if (state_gate_) state_gate_->recheck();
}

void OVIXWindow::set_voice_orb_size(int px) {
    if (p_voice_) p_voice_->set_orb_size(px);
}

GeminiWorker* OVIXWindow::_worker() const { return worker_.data(); }

bool OVIXWindow::has_worker() const { return !worker_.isNull(); }

void OVIXWindow::send_text(const QString& text) {
    if (GeminiWorker* w = worker_.data()) w->send_text(text);
}

void OVIXWindow::push_screen_frame(const QString& b64_jpeg) {
    if (GeminiWorker* w = worker_.data()) w->push_screen_frame(b64_jpeg);
}

QObject* OVIXWindow::worker_ws() {
    GeminiWorker* w = worker_.data();
    return w ? w->get_ws().get() : nullptr;
}

QObject* OVIXWindow::worker_loop() {
    GeminiWorker* w = worker_.data();
    return w ? w->get_loop().get() : nullptr;
}

void OVIXWindow::set_bus_state(const QString& key, const zuvo::Json& value) {
    writer_->state()[zuvo::u8(key)] = value;
}

void OVIXWindow::hide_coder_overlay() {
    if (zuvo_coder_overlay_) QMetaObject::invokeMethod(zuvo_coder_overlay_, "hide_panel", Qt::DirectConnection);
}

// ---- start path ----------------------------------------------------------------------------------

void OVIXWindow::_show_main() {
    _finish_start();
    if (parts_) return parts_->orb->_show_main();
    showNormal();
    raise();
    activateWindow();
}

void OVIXWindow::start_in_background() {
    _finish_start();
    if (parts_) return parts_->orb->start_in_background();
    hide();
}

void OVIXWindow::first_run_setup() {
    _finish_start();
    if (parts_) parts_->first_run->first_run_setup();
}

// ---- hand-offs, studio, deploys, screen share, edge glow, orb menu ----------------------------

void OVIXWindow::_on_user_msg_hexaloom(const QString& t) {
    if (parts_) parts_->handoff->_on_user_msg_hexaloom(t);
}
void OVIXWindow::_on_user_msg_quick(const QString& t) {
    if (parts_) parts_->handoff->_on_user_msg_quick(t);
}
void OVIXWindow::_on_user_live_website(const QString& t) {
    if (parts_) parts_->handoff->_on_user_live_website(t);
}
void OVIXWindow::_on_user_msg_website(const QString& t) {
    if (parts_) parts_->handoff->_on_user_msg_website(t);
}
bool OVIXWindow::_trigger_zuvo_coder(const QString& text, bool force) {
    return parts_ && parts_->handoff->_trigger_zuvo_coder(text, force);
}
void OVIXWindow::_on_studio_done(const QString& project_dir, const QString& summary) {
    if (parts_) parts_->handoff->_on_studio_done(project_dir, summary);
}
void OVIXWindow::_on_studio_error(const QString& msg) {
    if (parts_) parts_->handoff->_on_studio_error(msg);
}
void OVIXWindow::_on_zuvo_coder_done(const QString& summary) {
    if (parts_) parts_->deploy->_on_zuvo_coder_done(summary);
}
void OVIXWindow::_on_zuvo_coder_error(const QString& msg) {
    if (parts_) parts_->deploy->_on_zuvo_coder_error(msg);
}
void OVIXWindow::_deploy_dir(const QString& folder, const QString& repo_name, bool auto_) {
    if (parts_) parts_->deploy->_deploy_dir(folder, repo_name, auto_);
}
void OVIXWindow::_open_zuvo_coder_prompt() {
    if (parts_) parts_->sidebar_tools->_open_zuvo_coder_prompt();
}
void OVIXWindow::_open_hexaloom_prompt() {
    if (parts_) parts_->sidebar_tools->_open_hexaloom_prompt();
}
void OVIXWindow::_on_screenshare() {
    if (parts_) parts_->vision->_on_screenshare();
}
void OVIXWindow::_update_edge_glow() {
    if (parts_) parts_->edge->_update_edge_glow();
}
void OVIXWindow::_sync_orb_menu() {
    if (parts_) parts_->orb_menu->_sync_orb_menu();
}

void OVIXWindow::_orb_follows() {
    bobbinet::FloatingOrb* fo = float_orb();
    if (fo && fo->isVisible()) _sync_orb_menu();
}

}  // namespace ovix
