#include "trigmore/controller.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <thread>

#include "gatrell/gatrell.h"
#include "plainstart/controller.h"
#include "bar_relay.h"
#include "trigmore/hotkey_engine.h"
#include "zuvo/log.h"
#include "zuvo/toast.h"

namespace trigmore {

namespace {

void say(const QString& tag, const QString& text) { zuvo::log_line(tag, text); }
QString why(const std::exception& e) { return zuvo::scrub_secrets(QString::fromUtf8(e.what())); }
QString on_off(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("MUTED"); }

// Calls `on_close` when the watched window gets a close event.
class CloseWatch : public QObject {
public:
    std::function<void()> on_close;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close && on_close) on_close();
        return false;
    }
};

}  // namespace

KESMARApp::KESMARApp(QApplication& a, Env env)
    : app(a), env_(std::move(env)), ctx_(std::make_unique<QObject>()), closes_(std::make_unique<CloseWatch>()) {}

KESMARApp::~KESMARApp() {
    // Only tests end a controller; the program keeps it until the process ends.
    if (_hotkey) {
        _hotkey->stop();
        for (int i = 0; i < 200 && _hotkey->listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (_login_win) _login_win->removeEventFilter(closes_.get());
}

void KESMARApp::start() {
    LogS = true;
    _login_win = std::make_unique<gatrell::LoginWindow>();
    QObject::connect(_login_win.get(), &gatrell::LoginWindow::sig_logged_in, ctx_.get(),
                     [this](const gatrell::UserMap& u) { _on_logged_in(u); });
    // Closed without signing in: nothing else can follow, so the program ends.
    static_cast<CloseWatch*>(closes_.get())->on_close = [this] {
        if (signed_in_) return;
        say(QStringLiteral("[KESMAR]"), QStringLiteral("Sign-in window closed — exiting"));
        if (env_.quit) env_.quit(0);
    };
    _login_win->installEventFilter(closes_.get());
    _login_win->show();
}

void KESMARApp::_on_logged_in(const gatrell::UserMap& user) {
    signed_in_ = true;
    _user = {{QStringLiteral("uid"), user.uid},
             {QStringLiteral("email"), user.email},
             {QStringLiteral("displayName"), user.displayName},
             {QStringLiteral("idToken"), user.idToken}};
    try {
        gatrell::Session::set(user, _login_win ? _login_win->get_firebase() : nullptr);
    } catch (const std::exception& e) {
        say(QStringLiteral("[Session]"), why(e));
    }
    try {
        if (_login_win) _login_win->hide();
    } catch (...) {
        // the main window comes up whether or not the sign-in window hides
    }
    bool granted = false;
    try {
        if (!env_.run_vizmorn) throw std::runtime_error("the face check is not available");
        granted = env_.run_vizmorn();
    } catch (const std::exception& e) {
        say(QStringLiteral("[Vizmorn]"), QStringLiteral("Error: ") + why(e) + QStringLiteral(" — authentication failed"));
        env_.exit_process(1);
        return;
    }
    if (!granted) {
        say(QStringLiteral("[KESMAR]"), QStringLiteral("Face authentication failed — exiting"));
        env_.exit_process(1);
        return;
    }
    try {
        _launch_KESMAR();
    } catch (const std::exception& e) {
        // Without its window hotkey mode has nothing to offer: say so and end.
        const QString error = why(e);
        say(QStringLiteral("[KESMAR]"), QStringLiteral("Launch error: ") + error);
        if (env_.critical) env_.critical(QStringLiteral("KESMAR"), QStringLiteral("KESMAR could not start.\n\n") + error);
        env_.exit_process(1);
    }
}

std::unique_ptr<slimrail::MiniBar> KESMARApp::new_bar() {
    if (!env_.MiniBar) throw std::runtime_error("no mini bar class");
    std::unique_ptr<slimrail::MiniBar> bar = env_.MiniBar();
    if (!bar || !bar->object() || !bar->widget()) throw std::runtime_error("the mini bar was not built");
    return bar;
}

void KESMARApp::_launch_KESMAR() {
    if (!env_.KESMARWindow) throw std::runtime_error("the main module is not available");
    const QString name = plainstart::display_name(_user);

    WorkerHooks hooks;
    hooks.user = [this](const QString& t) { _save_msg(QStringLiteral("user"), t); };
    hooks.model = [this](const QString& t) { _save_msg(QStringLiteral("model"), t); };
    KESMAR_win = env_.KESMARWindow(std::move(hooks));
    if (!KESMAR_win || !KESMAR_win->widget()) throw std::runtime_error("no main window");
    QWidget* win = KESMAR_win->widget();
    win->setWindowTitle(name.isEmpty() ? QStringLiteral("KESMAR") : QStringLiteral("KESMAR  —  ") + name);

    win->show();
    _full_visible = true;
    QTimer::singleShot(env_.timing.auto_hide_ms, Qt::PreciseTimer, ctx_.get(), [this] { _auto_hide(); });

    try {
        _mini_bar = new_bar();
        wire_bar();
        _mini_bar->widget()->hide();
        _mini_visible = false;
        say(QStringLiteral("[KESMAR]"), QStringLiteral("MiniBar created OK"));
    } catch (const std::exception& e) {
        say(QStringLiteral("[KESMAR]"), QStringLiteral("MiniBar create FAILED: ") + why(e));
        _mini_bar.reset();
        _mini_visible = false;
    }

    try {
        KESMAR_win->on_mic_clicked([this] { _on_KESMARwin_mic_clicked(); });
    } catch (const std::exception& e) {
        say(QStringLiteral("[KESMAR]"), QStringLiteral("mic_btn connect: ") + why(e));
    }

    _ready = true;
    _hotkey = std::make_unique<HotkeyEngine>();
    QObject::connect(_hotkey.get(), &HotkeyEngine::sig_full, ctx_.get(), [this] { _toggle_full(); });
    QObject::connect(_hotkey.get(), &HotkeyEngine::sig_mini, ctx_.get(), [this] { _toggle_mini(); });
    _hotkey->start();
    QTimer::singleShot(env_.timing.toast_ms, Qt::PreciseTimer, ctx_.get(), [this] { _show_toast(); });
    say(QStringLiteral("[KESMAR]"), QStringLiteral("Ready | ") + name + QStringLiteral(" | Ctrl+Alt+A / Ctrl+Alt+B"));
}

void KESMARApp::wire_bar() {
    new BarRelay(_mini_bar->object(), [this] { _show_full(); }, [this](bool on) { _on_minibar_mic(on); });
}

void KESMARApp::_auto_hide() {
    if (KESMAR_win && _full_visible) {
        KESMAR_win->widget()->hide();
        _full_visible = false;
        say(QStringLiteral("[KESMAR]"), QStringLiteral("Auto-hidden. Ctrl+Alt+A se kholo."));
    }
}

void KESMARApp::_save_msg(const QString& role, const QString& text) {
    try {
        if (LogS && env_.save_message) env_.save_message(role, text);
    } catch (const std::exception& e) {
        say(QStringLiteral("[Firebase]"), why(e));
    }
}

void KESMARApp::_on_minibar_mic(bool on) {
    try {
        if (!KESMAR_win) throw std::runtime_error("no main window");
        KESMAR_win->worker_set_mic(on);
        KESMAR_win->set_mic_on(on);
        KESMAR_win->show_mic(on, on ? QStringLiteral("KESMAR sun rahi hai...")
                                     : QStringLiteral("Mic muted — MiniBar se ON karo"));
        if (!on) KESMAR_win->on_status(QStringLiteral("standby"), QStringLiteral("MIC MUTED"));
        say(QStringLiteral("[MiniBar→KESMAR]"), QStringLiteral("Mic ") + on_off(on));
    } catch (const std::exception& e) {
        say(QStringLiteral("[MiniMic]"), why(e));
    }
}

void KESMARApp::_on_KESMARwin_mic_clicked() {
    try {
        if (!_mini_bar || !KESMAR_win) return;
        const bool on = KESMAR_win->mic_on();
        _mini_bar->sync_mic(on);
        say(QStringLiteral("[KESMAR→MiniBar]"), QStringLiteral("Mic ") + on_off(on));
    } catch (const std::exception& e) {
        say(QStringLiteral("[KESMARMic→Mini]"), why(e));
    }
}

void KESMARApp::_toggle_full() {
    if (!_ready) return;
    if (_full_visible) _hide_full();
    else _show_full();
}

void KESMARApp::_show_full() {
    if (!KESMAR_win) return;
    QWidget* w = KESMAR_win->widget();
    w->setWindowFlags(w->windowFlags() | Qt::WindowStaysOnTopHint);
    w->show();
    w->raise();
    w->activateWindow();
    try {
        if (env_.force_foreground) env_.force_foreground(quintptr(w->winId()));
    } catch (const std::exception& e) {
        say(QStringLiteral("[Show]"), why(e));
    }
    QTimer::singleShot(env_.timing.clear_topmost_ms, Qt::PreciseTimer, ctx_.get(), [this] { _clear_topmost(); });
    _full_visible = true;
    say(QStringLiteral("[HK]"), QStringLiteral("KESMAR → shown"));
}

void KESMARApp::_clear_topmost() {
    try {
        if (!KESMAR_win) return;
        QWidget* w = KESMAR_win->widget();
        const bool was_visible = w->isVisible();
        w->setWindowFlags(w->windowFlags() & ~Qt::WindowStaysOnTopHint);
        // Changing the flags hides the window; a window hidden meanwhile stays hidden.
        if (was_visible) w->show();
    } catch (const std::exception& e) {
        say(QStringLiteral("[TopMost]"), why(e));
    }
}

void KESMARApp::_hide_full() {
    if (KESMAR_win) KESMAR_win->widget()->hide();
    _full_visible = false;
    say(QStringLiteral("[HK]"), QStringLiteral("KESMAR → hidden"));
}

void KESMARApp::_toggle_mini() {
    if (!_ready) {
        say(QStringLiteral("[HK]"), QStringLiteral("Mini: not ready"));
        return;
    }
    if (!_mini_bar) {
        say(QStringLiteral("[HK]"), QStringLiteral("Mini: MiniBar was None, creating now..."));
        try {
            _mini_bar = new_bar();
            wire_bar();
            _mini_visible = false;
            say(QStringLiteral("[HK]"), QStringLiteral("Mini: MiniBar created OK"));
        } catch (const std::exception& e) {
            say(QStringLiteral("[HK]"), QStringLiteral("Mini: MiniBar create failed: ") + why(e));
            return;
        }
    }
    try {
        QWidget* bar = _mini_bar->widget();
        if (_mini_visible) {
            bar->hide();
            _mini_visible = false;
            say(QStringLiteral("[HK]"), QStringLiteral("MiniBar → hidden"));
        } else {
            try {
                if (KESMAR_win) _mini_bar->sync_mic(KESMAR_win->mic_on());
            } catch (...) {
                // the bar shows its last mic state
            }
            bar->show();
            bar->raise();
            _mini_visible = true;
            say(QStringLiteral("[HK]"), QStringLiteral("MiniBar → shown"));
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("[HK]"), QStringLiteral("_toggle_mini error: ") + why(e));
    }
}

void KESMARApp::_show_toast() {
    try {
        const auto it = _user.find(QStringLiteral("displayName"));
        const QString name = it == _user.end() ? QString() : it->second.trimmed();
        const QString text = (name.isEmpty() ? QString() : QStringLiteral("Hello ") + name + QStringLiteral("! ")) +
                             QStringLiteral("Ctrl+Alt+A = KESMAR  |  Ctrl+Alt+B = Mini bar");
        zuvo::platform::toasts().show({QStringLiteral("KESMAR"), QStringLiteral("KESMAR Ready"), text});
    } catch (const std::exception& e) {
        say(QStringLiteral("[Toast]"), why(e));
    }
}

}  // namespace trigmore
