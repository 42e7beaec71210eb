// The live-session worker of the main window: creating and wiring it, replacing it when a
// session setting changes, and closing everything down with the window.
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <thread>
#if defined(__linux__)
#include <pthread.h>
#endif

#include "bobbinet_api.h"
#include "fennick/chat_widget.h"
#include "fennick/mic_select_dialog.h"
#include "glimmet_api.h"
#include "live/gemini_worker.h"
#include "live/live_settings.h"
#include "live/live_setup.h"
#include "panecast_api.h"
#include "sentrel_api.h"
#include "skelda/api_key_dialog.h"
#include "skelda/header_bar.h"
#include "startup/hooks.h"
#include "startup/keys.h"
#include "startup/modules.h"
#include "window/vision_forward.h"
#include "window/window.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

namespace {

void say_window(const QString& text) { zuvo::log_line(QStringLiteral("[ZUVO]"), text); }

QString what_window(const std::exception& e) { return zuvo::scrub_secrets(QString::fromUtf8(e.what())); }

// Runs one step; a failure is logged and the next step still runs.
template <class F>
void guarded(const char* step, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        say_window(QString::fromLatin1(step) + QStringLiteral(": ") + what_window(e));
    } catch (...) {
        say_window(QString::fromLatin1(step) + QStringLiteral(": unknown error"));
    }
}

}  // namespace

QString OVIXWindow::_persona_prompt() const {
    return mode_ == QLatin1String("ZUVO") ? m_.ovix_PROMPT() : m_.PLAINCUE();
}

void OVIXWindow::_start_worker() {
    if (closed_) return;  // nothing starts a session after the window has closed
    replace_timer_->stop();

    // The app launcher is loaded on first use, so its index is ready before the first request.
    guarded("app index warm", [&] { m_.load_holtern()->warm(); });

    const QString key = m_.api_key();
    // A failing initialiser must not leave the window without a session.
    guarded("feature tools", [&] { m_.trevix()->init_advanced_features(key); });
    try {
        m_.dernwick()->init_advanced(key, [](const QString&) {});
    } catch (...) {
        // the screen helper keeps its basic features; the session goes on
    }
    guarded("productivity notice", [&] {
        // Said once in the chat: waiting now, and whenever one turns up while the session runs.
        QPointer<OVIXWindow> self(this);
        auto say = [self] {
            if (!self) return;
            const QString notice = self->m_.dernwick()->take_notice();
            if (!notice.isEmpty()) self->_on_warn_msg(notice);
        };
        m_.dernwick()->watch_notices([say] {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, say, Qt::QueuedConnection);
        });
        say();
    });

    // A stopped worker never runs again; one still referenced is let go here.
    _retire_worker();
    auto* w = new GeminiWorker();
    worker_ = w;
    _set_link(Link::none);  // a new worker connects from scratch
    if (prepare_worker_) prepare_worker_(*w);
    _wire_worker(w);

    // The replacement carries on the window's microphone state and persona.
    w->set_mic(mic_on_);
    w->set_prompt(_persona_prompt());
    w->set_listen_mode(listen_mode_);

    connect(w, &GeminiWorker::sig_user_msg, this, &OVIXWindow::_on_user_msg_hexaloom);
    connect(w, &GeminiWorker::sig_user_msg, this, &OVIXWindow::_on_user_msg_quick);
    if (m_.HAS_QUICK() && m_.quenlo()) {
        QPointer<OVIXWindow> self(this);
        guarded("quick features", [&] {
            m_.quenlo()->start_background([self](const QString& msg) {
                // Alarm thread: hand the text to the GUI thread, which posts it to the window
                // while the window still exists.
                QMetaObject::invokeMethod(qApp, [self, msg] {
                    if (self) self->_quick_alarm_post(msg);
                }, Qt::QueuedConnection);
            });
        });
    }
    connect(w, &GeminiWorker::sig_user_live, this, &OVIXWindow::_on_user_live_website);
    connect(w, &GeminiWorker::sig_user_msg, this, &OVIXWindow::_on_user_msg_website);
    connect(w, &GeminiWorker::sig_build_website, this, [this](const QString& d) { _trigger_zuvo_coder(d, true); });

    w->start_thread();

    // The location watcher's run once per window: its thread makes the first pass and ends.
    if (m_.HAS_OFFICE() && m_.quorvane() && !location_started_) {
        location_started_ = true;
        quorvane::Module* q = m_.quorvane();
        const double every = timing_.location_interval_s;
        std::thread([q, every] {
#if defined(__linux__)
            pthread_setname_np(pthread_self(), "zuvo-location");
#endif
            try {
                q->watch_location_realtime(every);
            } catch (const std::exception& e) {
                say_window(QStringLiteral("location watch: ") + what_window(e));
            } catch (...) {
                // nothing to describe; the watch thread just ends
            }
        }).detach();
    }
    if (const auto& hook = class_hooks().after_start_worker) guarded("start-worker hook", [&] { hook(*this); });
}

void OVIXWindow::_wire_worker(GeminiWorker* w) {
    connect(w, &GeminiWorker::sig_status, this, &OVIXWindow::_on_status);
    connect(w, &GeminiWorker::sig_user_live, this, &OVIXWindow::_on_user_live);
    connect(w, &GeminiWorker::sig_ovix_live, this, &OVIXWindow::_on_ovix_live);
    connect(w, &GeminiWorker::sig_user_msg, this, &OVIXWindow::_on_user_msg);
    connect(w, &GeminiWorker::sig_ovix_msg, this, &OVIXWindow::_on_ovix_msg);
    connect(w, &GeminiWorker::sig_sys_msg, this, &OVIXWindow::_on_sys_msg);
    connect(w, &GeminiWorker::sig_error_msg, this, &OVIXWindow::_on_error_msg);
    connect(w, &GeminiWorker::sig_warn_msg, this, &OVIXWindow::_on_warn_msg);
    connect(w, &GeminiWorker::sig_tool_call, this, &OVIXWindow::_on_tool_call);
    connect(w, &GeminiWorker::sig_tool_result, this, &OVIXWindow::_on_tool_result);
    connect(w, &GeminiWorker::sig_connected, this, &OVIXWindow::_on_connected);
    connect(w, &GeminiWorker::sig_energy, this, &OVIXWindow::_on_energy);
    connect(w, &GeminiWorker::sig_mic_state, this, &OVIXWindow::_on_mic_state);
    connect(w, &GeminiWorker::sig_model_fallback, this, [this](const QString& key) {
        topbar_->set_model_label(key);
        _publish_state();
    });
}

// Disconnected first, so that nothing the ending worker still sends reaches the window; then
// stopped and deleted once its thread has ended.
void OVIXWindow::_retire_worker() {
    GeminiWorker* old = worker_.data();
    if (!old) return;
    disconnect(old, nullptr, this, nullptr);
    old->release();
}

void OVIXWindow::_restart_worker() {
    _start_worker();
    if (!closed_) chat_->add_sys(QStringLiteral("✅ New mic/speaker active!"));
}

void OVIXWindow::_replace_worker(int delay_ms, bool restart) {
    // A switch made while one is pending joins it: one timer, the later delay, and the
    // "new devices" line when either asked for it.
    const bool pending = replace_timer_->isActive();
    replace_restart_ = pending ? (replace_restart_ || restart) : restart;
    if (GeminiWorker* w = worker_.data()) {
        disconnect(w, nullptr, this, nullptr);
        w->stop();
    }
    _set_link(Link::none);
    replace_timer_->start(delay_ms);
}

void OVIXWindow::_quick_alarm_post(const QString& msg) {
    QCoreApplication::postEvent(this, new QuickEvent(msg, true));
}

void OVIXWindow::closeEvent(QCloseEvent* event) {
    closed_ = true;
    guarded("close: pending worker", [&] { replace_timer_->stop(); });
    if (m_.HAS_CAM_VISION() && cv_mgr_) guarded("close: camera vision", [&] { cv_mgr_->shutdown(); });
    if (m_.HAS_SCREEN_SHARE() && ss_mgr_) guarded("close: screen share", [&] { shutdown_screen_share(ss_mgr_.get()); });
    if (guardian_) guarded("close: guardian", [&] { guardian_->stop(); });
    if (float_orb_) guarded("close: floating orb", [&] { float_orb_->hide_orb(); });
    if (parts_) guarded("close: window parts", [&] { parts_->shutdown(); });
    guarded("close: worker", [&] {
        if (GeminiWorker* w = worker_.data()) {
            disconnect(w, nullptr, this, nullptr);
            w->stop();
        }
    });
    if (m_.HAS_ADV()) guarded("close: memory", [&] { m_.OVIXMemory()->save(); });
    QMainWindow::closeEvent(event);
    event->accept();
}

// ---- session settings --------------------------------------------------------------------------

void OVIXWindow::_on_mic_select() {
    auto* dlg = new fennick::MicSelectDialog(this, MIC_DEVICE.get(), SPK_DEVICE.get(), SILENCE_RMS.load(),
                                             MIC_GAIN.load());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &fennick::MicSelectDialog::sig_devices_set, this, &OVIXWindow::_apply_devices);
    dlg->setModal(false);
    dlg->show();
}

void OVIXWindow::_apply_devices(int mic_idx, int spk_idx) {
    MIC_DEVICE.set(mic_idx);
    SPK_DEVICE.set(spk_idx);
    chat_->add_sys(QStringLiteral("🎙 Mic changed → reconnecting..."));
    _replace_worker(timing_.devices_switch_ms, true);
}

void OVIXWindow::_on_model_switch(const QString& key) {
    const LiveModel* lm = live_model(key);
    if (!lm || key == LIVE_MODEL_KEY.get()) return;
    LIVE_MODEL_KEY.set(key);
    _save_live_model_key(key);
    topbar_->set_model_label(key);
    chat_->add_sys(QStringLiteral("⚡ Voice model → ") + lm->label + QStringLiteral(" (") + lm->api_version +
                   QStringLiteral(") — reconnecting..."));
    _replace_worker(timing_.model_switch_ms, false);
}

void OVIXWindow::_on_api_change() {
    // The dialog shows the key in use and where it comes from (the environment, a file, the
    // credential store), also when the window was given none.
    const QString in_use = m_.api_key();
    const QString source = in_use == qEnvironmentVariable("GEMINI_API_KEY") ? key_source() : QString();
    std::optional<QString> entered;
    if (dialogs_.api_key) {
        entered = dialogs_.api_key(this, in_use);
    } else {
        skelda::ApiKeySetupDialog dlg(this, in_use, source);
        if (dlg.exec() == QDialog::Accepted) entered = dlg.get_api_key();
    }
    if (!entered) return;
    const QString key = *entered;
    if (key.isEmpty()) {
        chat_->add_error(QStringLiteral("❌ API key cannot be empty!"));
        return;
    }
    const bool stored = _save_config(key);
    m_.set_api_key(key);
    api_key_ = key;
    if (!stored) chat_->add_warning(KEY_KEPT_FOR_RUN_TEXT);
    chat_->add_sys(QStringLiteral("🔑 API key updated → reconnecting..."));
    _replace_worker(timing_.key_switch_ms, true);
}

void OVIXWindow::_on_voice() {
    const QString next = CURRENT_VOICE.get() == QLatin1String("female") ? QStringLiteral("male") : QStringLiteral("female");
    CURRENT_VOICE.set(next);
    const QString name = next.left(1).toUpper() + next.mid(1);
    ctrl_->voice_btn.setText(QStringLiteral("Voice: ") + name);
    chat_->add_sys(QStringLiteral("Voice → ") + name + QStringLiteral(" — reconnecting..."));
    _replace_worker(timing_.voice_switch_ms, true);
}

void OVIXWindow::_on_mode() {
    mode_ = mode_ == QLatin1String("ZUVO") ? QStringLiteral("normal") : QStringLiteral("ZUVO");
    const bool warm = mode_ == QLatin1String("ZUVO");
    const QString label = warm ? QStringLiteral("ZUVO 🌸") : QStringLiteral("Normal 👔");
    topbar_->set_mode_label(QStringLiteral("Mode: ") + label);
    // A worker waiting to be replaced is not reconnected: its replacement starts with this
    // persona anyway.
    if (GeminiWorker* w = worker_.data(); w && !replace_timer_->isActive()) {
        w->reset_greet();
        w->set_prompt(_persona_prompt());
        w->reconnect();
    }
    chat_->add_sys(QStringLiteral("🔄 Mode: ") + label);
}

}  // namespace ovix
