// What the main window shows of the conversation, the shared state it publishes for the pages,
// its voice controls and the typed input with the home actions.
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>

#include "bobbinet_api.h"
#include "fennick/chat_widget.h"
#include "glimmet_api.h"
#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "lumbrel/voice_page.h"
#include "panecast_api.h"
#include "skelda/header_bar.h"
#include "skelda/home_activity.h"
#include "skelda/home_hero.h"
#include "skelda/input_bar.h"
#include "skelda/sidebar.h"
#include "skelda/status_bar.h"
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace ovix {

// ---- conversation and status -------------------------------------------------------------------

void OVIXWindow::_on_status(const QString& state, const QString& label) {
    // After its socket opened, the worker's first status comes once the setup is acknowledged.
    if (link_ == Link::opening) _set_link(Link::up);
    _set_voice_state(state == QLatin1String("screenshare") ? QStringLiteral("standby") : state);
    _orb_follows();
    _update_edge_glow();
    if (ss_mgr() && ss_mgr()->is_active() && state == QLatin1String("standby")) {
        topbar_->set_status(QStringLiteral("screenshare"), QStringLiteral("SCREEN SHARE ▣"));
        _set_orb_state(QStringLiteral("screenshare"));
        return;
    }
    topbar_->set_status(state, label);
    static const QStringList SAME = {"listening", "thinking", "speaking", "error", "screenshare"};
    _set_orb_state(SAME.contains(state) ? state : QStringLiteral("idle"));
}

void OVIXWindow::_on_energy(double level) {
    if (!mic_on_) return;
    orb_->set_energy(level);
    if (p_voice_) p_voice_->orb->set_energy(level);
    if (p_voice_) p_voice_->level->set_level(level);
    statusbar_->set_energy(level);
    sidebar_->update_mic_level(level);
    if (bobbinet::FloatingOrb* fo = float_orb(); fo && fo->isVisible()) fo->set_energy(level);
}

void OVIXWindow::_on_user_live(const QString& t) {
    chat_->update_live_user(t);
    live_user_txt_ = t;
    if (p_voice_) p_voice_->set_live(t, live_ovix_txt_.value_or(QString()));
}

void OVIXWindow::_on_ovix_live(const QString& t) {
    chat_->update_live_ovix(t);
    live_ovix_txt_ = t;
    if (p_voice_) p_voice_->set_live(live_user_txt_.value_or(QString()), t);
}

void OVIXWindow::_on_user_msg(const QString& t) { chat_->finalize_user(t); }

void OVIXWindow::_on_ovix_msg(const QString& t) {
    chat_->finalize_ovix(t);
    if (in_orb_mode() && float_orb()) float_orb()->say(t, QStringLiteral("info"), 9000);
}

void OVIXWindow::_on_sys_msg(const QString& t) { chat_->add_sys(t); }
void OVIXWindow::_on_error_msg(const QString& t) { chat_->add_error(t); }
void OVIXWindow::_on_warn_msg(const QString& t) { chat_->add_warning(t); }
void OVIXWindow::_on_tool_result(const QString& t) { chat_->add_sys(t); }

void OVIXWindow::_on_tool_call(const QString& t) {
    chat_->add_sys(t);
    recent_->add(zuvo::cut_chars(zuvo::strip(t), 34));
    const QString low = t.toLower();
    if (low.contains(QLatin1String("read_screen")) || low.contains(QLatin1String("read_active_window")) ||
        low.contains(QLatin1String("analyze_screen"))) {
        screenread_until_ = zuvo::clock().wall() + timing_.screenread_s;
        _update_edge_glow();
        QTimer::singleShot(timing_.screenread_recheck_ms, Qt::PreciseTimer, this, [this] { _update_edge_glow(); });
    }
}

void OVIXWindow::_on_connected(bool ok) {
    if (!ok) {
        _set_link(Link::none);
        chat_->add_warning(QStringLiteral("Connection lost — reconnecting..."));
    } else if (link_ == Link::none) {
        _set_link(Link::opening);  // a renewal of a set-up session stays online
    }
}

void OVIXWindow::_set_link(Link link) {
    link_ = link;
    topbar_->set_session(link == Link::up);
}

// ---- shared state and voice controls -------------------------------------------------------------

void OVIXWindow::_set_orb_state(const QString& s) {
    orb_->set_state(s);
    if (p_voice_) p_voice_->orb->set_state(s);
    if (bobbinet::FloatingOrb* fo = float_orb()) fo->set_state(s);
}

void OVIXWindow::_publish_state() {
    _write_state();
    writer_->publish();
}

// The pages that follow the state (voice, media, settings) read the map when they are shown,
// so while none is on screen (home, or the window hidden) the map is kept current without
// announcing it; the orb menu is synced on every tick all the same.
void OVIXWindow::_on_state_tick() {
    _write_state();
    QWidget* page = pages_->currentWidget();
    const auto home = page_idx_.find(QStringLiteral("home"));
    const bool home_shown = home != page_idx_.end() && pages_->currentIndex() == home->second;
    if (page && page->isVisible() && !isMinimized() && !home_shown) writer_->publish();
}

void OVIXWindow::_write_state() {
    zuvo::Json& st = writer_->state();
    zuvo::Json models = zuvo::Json::array();
    for (const LiveModel& lm : LIVE_MODELS) models.push_back(zuvo::Json::array({zuvo::u8(lm.key), zuvo::u8(lm.label)}));
    st["mic_on"] = mic_on_;
    st["listen_mode"] = zuvo::u8(listen_mode_);
    st["voice"] = zuvo::u8(CURRENT_VOICE.get());
    st["model_key"] = zuvo::u8(LIVE_MODEL_KEY.get());
    st["models"] = models;
    st["persona"] = zuvo::u8(mode_);
    st["cam_on"] = bool(cv_mgr() && m_.HAS_CAM_VISION() && cv_mgr()->is_active());
    st["screen_on"] = bool(ss_mgr() && ss_mgr()->is_active());
    st["session"] = worker_ ? worker_->info() : zuvo::Json::object();
    st["rms"] = SILENCE_RMS.load();
    st["gain"] = MIC_GAIN.load();
    _sync_orb_menu();
}

void OVIXWindow::_on_sens(int rms, double gain) {
    SILENCE_RMS.store(rms);
    MIC_GAIN.store(gain);
}

void OVIXWindow::_on_listen_mode(const QString& mode) {
    if (mode == QLatin1String("tap") && listen_mode_ == QLatin1String("tap")) {
        _on_speak();
        return;
    }
    listen_mode_ = mode;
    if (worker_) worker_->set_listen_mode(mode);
    orb_->set_mode(mode);
    if (p_voice_) p_voice_->modes->set_mode(mode);
    if (mode == QLatin1String("stop")) {
        _on_mute();
    } else if (mode == QLatin1String("tap")) {
        _on_mute();
        statusbar_->flash(QStringLiteral("Tap to Talk — orb/mic dabao aur bolo"));
    } else if (mode == QLatin1String("wake")) {
        _on_speak();
        statusbar_->flash(QStringLiteral("Wake Word — 'ZUVO' bolke baat shuru karo"));
    } else {
        _on_speak();
    }
    _publish_state();
}

void OVIXWindow::_on_orb_tap() {
    if (listen_mode_ == QLatin1String("tap") || !mic_on_) _on_speak();
    else _on_mute();
}

void OVIXWindow::_on_mute() {
    mic_on_ = false;
    if (worker_) worker_->set_mic(false);
    input_->set_mic_on(false);
    _set_orb_state(QStringLiteral("idle"));
    topbar_->set_status(QStringLiteral("standby"), QStringLiteral("MUTED 🔇"));
    chat_->add_sys(QStringLiteral("🔇 Mic muted"));
    _orb_follows();
}

void OVIXWindow::_on_speak() {
    mic_on_ = true;
    if (worker_) worker_->set_mic(true);
    input_->set_mic_on(true);
    topbar_->set_status(QStringLiteral("listening"), QStringLiteral("LISTENING"));
    chat_->add_sys(QStringLiteral("🎤 Mic active"));
    _orb_follows();
}

void OVIXWindow::_on_mic_state(bool on) {
    mic_on_ = on;
    input_->set_mic_on(on);
    if (!on) topbar_->set_status(QStringLiteral("standby"), QStringLiteral("TAP TO TALK"));
    _orb_follows();
}

void OVIXWindow::_on_camera() {
    if (!m_.HAS_CAM_VISION()) {
        chat_->add_error(QStringLiteral("Camera Vision module missing — install OpenCV (sudo apt-get install libopencv-dev) and build modules/glimmet"));
        return;
    }
    glimmet::CameraVisionManager* cv = cv_mgr();
    if (!cv) return;
    cv->toggle();
    if (cv->is_active()) _show_page(QStringLiteral("vision"));
}

// ---- typed input and home actions ----------------------------------------------------------------

const QString TYPED_NOT_SENT_TEXT =
    QStringLiteral("Message nahi gaya — connection nahi hai. Online hone par dobara bhejo.");

void OVIXWindow::_on_nav(const QString& key) { _show_page(key); }

void OVIXWindow::_on_hero_chip(const QString& text) {
    static const std::pair<const char*, const char*> PAGES[] = {
        {"Chat with me", "chat"}, {"Automate tasks", "automation"}, {"Work with files", "files"},
        {"And much more…", "apps"}, {"Control your PC", "pc"}};
    for (const auto& [chip, page] : PAGES)
        if (text == QString::fromUtf8(chip)) {
            _show_page(QString::fromLatin1(page));
            return;
        }
    input_->edit->setText(QStringLiteral("Search the web for "));
    input_->edit->setFocus();
}

void OVIXWindow::_on_send_text(const QString& raw) {
    const QString text = zuvo::strip(raw);
    if (text.isEmpty()) return;
    chat_->finalize_user(text);
    recent_->add(QStringLiteral("You: ") + text);
    if (!(link_ == Link::up && worker_ && worker_->send_text(text))) chat_->add_error(TYPED_NOT_SENT_TEXT);
    if (!_trigger_zuvo_coder(text)) _show_page(QStringLiteral("chat"));
}

void OVIXWindow::_on_mic_toggle() {
    if (listen_mode_ == QLatin1String("tap")) _on_speak();
    else if (mic_on_) _on_mute();
    else _on_speak();
}

void OVIXWindow::_on_attach() {
    const QString path = dialogs_.open_file ? dialogs_.open_file(QStringLiteral("File chuno"))
                                           : QFileDialog::getOpenFileName(this, QStringLiteral("File chuno"));
    if (path.isEmpty()) return;
    _on_send_text(QStringLiteral("Is file ko dekho aur summarize karo: ") + path);
}

void OVIXWindow::_on_quick_tool(const QString& key) {
    auto ask_text = [this](const QString& title, const QString& label) -> std::optional<QString> {
        if (dialogs_.get_text) return dialogs_.get_text(title, label);
        bool ok = false;
        const QString v = QInputDialog::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
        if (!ok) return std::nullopt;
        return v;
    };
    if (key == QLatin1String("view_all")) {
        _show_page(QStringLiteral("chat"));
        return;
    }
    if (key == QLatin1String("open_app")) {
        const auto a = ask_text(QStringLiteral("Open App"), QStringLiteral("Kaun sa app kholna hai?"));
        if (a && !zuvo::strip(*a).isEmpty()) _on_send_text(QStringLiteral("Open ") + zuvo::strip(*a));
        return;
    }
    if (key == QLatin1String("whatsapp")) {
        const auto a = ask_text(QStringLiteral("WhatsApp"), QStringLiteral("Kisko message bhejna hai? (naam/number)"));
        if (a && !zuvo::strip(*a).isEmpty())
            _on_send_text(QStringLiteral("WhatsApp par ") + zuvo::strip(*a) + QStringLiteral(" ko message bhejna hai"));
        return;
    }
    if (key == QLatin1String("shutdown")) {
        const bool yes = dialogs_.ask_yes_no
                             ? dialogs_.ask_yes_no(QStringLiteral("Shutdown"), QStringLiteral("PC band kar dun?"))
                             : QMessageBox::question(this, QStringLiteral("Shutdown"), QStringLiteral("PC band kar dun?"),
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (!yes) return;
    }
    static const std::pair<const char*, const char*> REQUESTS[] = {
        {"screenshot", "Screenshot lo"},        {"clipboard", "Clipboard mein kya hai batao"},
        {"volume", "Volume badlo"},             {"brightness", "Brightness badlo"},
        {"lock", "PC lock kar do"},             {"shutdown", "PC shutdown kar do"}};
    for (const auto& [k, text] : REQUESTS)
        if (key == QLatin1String(k)) {
            _on_send_text(QString::fromUtf8(text));
            return;
        }
}

}  // namespace ovix
