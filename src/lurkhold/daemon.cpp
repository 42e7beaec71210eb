#include "lurkhold/daemon.h"

#include <QApplication>

#include "zuvo/log.h"
#include "zuvo/named_lock.h"
#include "zuvo/toast.h"

namespace lurkhold {

QString greeting(const QString& display_name) {
    const QString name = display_name.trimmed();
    if (name.isEmpty()) return {};
    return QStringLiteral("Hey ") + name + QStringLiteral("! 💕 Main KESMAR hoon. Aaj kya karna hai jaan? ❤️");
}

KESMARDaemon::KESMARDaemon(QApplication& a, DaemonEnv env) : QObject(nullptr), app(a), _hotkey(env.listener), env_(std::move(env)) {}

KESMARDaemon::~KESMARDaemon() {
    _hotkey.stop();
    delete _main_win.data();
}

void KESMARDaemon::start() { _launch_login(); }

void KESMARDaemon::_launch_login() {
    _login_win = env_.launch_login([this](const gatrell::UserMap& user) { _on_logged_in(user); });
}

void KESMARDaemon::_on_logged_in(const gatrell::UserMap& user) {
    if (_main_win) return;  // one window per process, whatever the sign-in window sends
    env_.session_set(user, _login_win.get());
    if (_login_win) {
        try {
            _login_win->hide();
        } catch (...) {
            // the main window comes up whether or not the sign-in window hides
        }
    }
    try {
        _build_main_window(user);
    } catch (const std::exception& e) {
        // Nothing is left to run: no window, no hotkey. Say why and end instead of idling.
        const QString why = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
        zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("Launch error: ") + why);
        if (env_.critical) env_.critical(QStringLiteral("KESMAR"), QStringLiteral("Launch error: ") + why);
        if (env_.exit) env_.exit(1);
        return;
    }
    connect(&_hotkey, &HotkeyListener::sig_toggle, this, &KESMARDaemon::_toggle_window);
    _hotkey.start();
    _ready = true;
    _notify(READY_TITLE, READY_MSG);
}

void KESMARDaemon::_build_main_window(const gatrell::UserMap& user) {
    QWidget* w = env_.KESMARWindow();
    if (!w) throw std::runtime_error("the main window was not built");
    _main_win = w;
    const QString line = greeting(user.displayName);
    if (!line.isEmpty() && env_.add_sys) {
        try {
            env_.add_sys(w, line);
        } catch (...) {
            // the greeting is a courtesy; the window works without it
        }
    }
    w->setWindowFlags(w->windowFlags() | Qt::Tool);  // no taskbar button; still hidden
    _visible = false;
}

void KESMARDaemon::_toggle_window() {
    if (!_ready || !_main_win) return;
    if (_visible) {
        _main_win->hide();
        _visible = false;
    } else {
        _show_window();
    }
}

void KESMARDaemon::_show_window() {
    QWidget* w = _main_win;
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
    const quintptr handle = quintptr(w->winId());
    if (env_.native_front) env_.native_front(handle);
    _visible = true;
}

void KESMARDaemon::_notify(const QString& title, const QString& msg) {
    try {
        if (env_.toast) env_.toast(title, msg);
        else zuvo::platform::toasts().show({NOTIFIER_ID, title, msg});
    } catch (...) {
        // no notifier: the toast is skipped
    }
}

bool ensure_single_instance() {
    // Any failure but "held elsewhere" counts as the first instance. The lock stays held until
    // the process ends.
    return zuvo::platform::named_locks().acquire(SINGLE_INSTANCE_NAME).state != zuvo::platform::LockState::HeldElsewhere;
}

void KESMARDaemon::stop() {
    _hotkey.stop();
    if (_main_win) _main_win->close();
}

}  // namespace lurkhold
#include "lurkhold/moc_daemon.cpp"
