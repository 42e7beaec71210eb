#pragma once
// Daemon mode: sign-in, then the main window built hidden as a tool window, Win+Shift+A shows
// and hides it, and a toast says the assistant is ready. Never ends the process by itself.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "gatrell/gatrell.h"
#include "lurkhold/listener.h"

class QApplication;

namespace lurkhold {

inline const QString READY_TITLE = QStringLiteral("KESMAR is ready");
inline const QString READY_MSG = QStringLiteral("Press  Win + Shift + A  to open KESMAR");
inline const QString NOTIFIER_ID = QStringLiteral("KESMAR");
inline const QString SINGLE_INSTANCE_NAME = QStringLiteral("KESMAR_v3_SingleInstance");

// What the controller uses of gatrell, the main module and the desktop.
struct DaemonEnv {
    // gatrell's launch_login: makes and shows the sign-in window, `on_success` runs later on the
    // GUI thread; the window is returned.
    std::function<std::unique_ptr<QWidget>(std::function<void(const gatrell::UserMap&)> on_success)> launch_login;
    // Session.set(user, the sign-in window's cloud worker).
    std::function<void(const gatrell::UserMap& user, QWidget* login_win)> session_set;
    // KESMARWindow(): the main window, not shown; throws with the failure.
    std::function<QWidget*()> KESMARWindow;
    // Shows one system line in the window's chat.
    std::function<void(QWidget* win, const QString& line)> add_sys;
    // A desktop toast; when unset, the platform's toasts under the notifier id "KESMAR".
    std::function<void(const QString& title, const QString& msg)> toast;
    // Restores and brings a native window to the foreground (ShowWindow 9, SetForegroundWindow).
    std::function<void(quintptr handle)> native_front;
    // A critical message box without parent.
    std::function<void(const QString& title, const QString& text)> critical;
    // Ends the event loop with this status.
    std::function<void(int status)> exit;
    ListenerTiming listener;
};

// The real environment: gatrell, ovix's window, the platform's toasts and windows, Qt's boxes.
DaemonEnv real_daemon_env(QApplication& app);

// The greeting line for a signed-in user; empty when the display name is blank.
QString greeting(const QString& display_name);

class KESMARDaemon : public QObject {
    Q_OBJECT
public:
    explicit KESMARDaemon(QApplication& app, DaemonEnv env);
    ~KESMARDaemon() override;

    void start();
    void _launch_login();
    void _on_logged_in(const gatrell::UserMap& user);
    void _build_main_window(const gatrell::UserMap& user);
    void _show_window();
    void _notify(const QString& title, const QString& msg);
    void stop();

    QApplication& app;
    QPointer<QWidget> _main_win;
    std::unique_ptr<QWidget> _login_win;
    HotkeyListener _hotkey;
    bool _ready = false;
    bool _visible = false;

public slots:
    void _toggle_window();

private:
    DaemonEnv env_;
};

// Daemon mode's one-process check: true for the first daemon of this user's session.
bool ensure_single_instance();
// The lurkhold program after ovix's start-up; the process's exit status.
int main_daemon(int argc, char** argv);

}  // namespace lurkhold
