// The real environment of daemon mode: gatrell's sign-in, ovix's main window, the desktop.
#include <QApplication>
#include <QMessageBox>

#include "lurkhold/daemon.h"
#include "window/window.h"
#include "zuvo/window_system.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace lurkhold {

namespace pf = zuvo::platform;

namespace {

void bring_to_front(quintptr handle) {
#ifdef _WIN32
    HWND hwnd = reinterpret_cast<HWND>(handle);
    ShowWindow(hwnd, 9);  // SW_RESTORE
    SetForegroundWindow(hwnd);
#else
    // The same two steps through the window system; results are not looked at.
    try {
        pf::window_system().restore(pf::WindowId(handle));
        pf::window_system().activate(pf::WindowId(handle));
    } catch (...) {
        // a window system that refuses leaves the window where it is
    }
#endif
}

}  // namespace

DaemonEnv real_daemon_env(QApplication& app) {
    DaemonEnv e;
    e.launch_login = [](std::function<void(const gatrell::UserMap&)> cb) -> std::unique_ptr<QWidget> {
        return gatrell::launch_login(std::move(cb));
    };
    e.session_set = [](const gatrell::UserMap& user, QWidget* login_win) {
        auto* w = qobject_cast<gatrell::LoginWindow*>(login_win);
        gatrell::Session::set(user, w ? w->get_firebase() : nullptr);
    };
    e.KESMARWindow = []() -> QWidget* { return new ovix::OVIXWindow(); };
    e.add_sys = [](QWidget* w, const QString& line) {
        if (auto* win = qobject_cast<ovix::OVIXWindow*>(w)) win->add_sys(line);
    };
    e.native_front = bring_to_front;
    e.critical = [](const QString& title, const QString& text) { QMessageBox::critical(nullptr, title, text); };
    e.exit = [&app](int status) { app.exit(status); };
    return e;
}

}  // namespace lurkhold
