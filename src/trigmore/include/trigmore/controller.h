#pragma once
// Hotkey mode's start-up: sign-in window, face check, then the main window hidden behind
// Ctrl+Alt+A and the mini bar behind Ctrl+Alt+B, the final messages of every turn logged to the
// user's cloud message log, and a toast once all is ready.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "slimrail_api.h"

class QApplication;
class QWidget;

namespace gatrell {
class LoginWindow;
struct UserMap;
}  // namespace gatrell

namespace trigmore {

class HotkeyEngine;

// What the controller uses of the main window.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual QWidget* widget() = 0;
    virtual bool mic_on() const = 0;        // the window's _mic_on
    virtual void set_mic_on(bool on) = 0;   // sets _mic_on
    // The live-session worker's microphone switch; throws when there is no worker.
    virtual void worker_set_mic(bool on) = 0;
    // Shows the microphone state and its hint on the window at once.
    virtual void show_mic(bool on, const QString& hint) = 0;
    virtual void on_status(const QString& state, const QString& label) = 0;  // _on_status
    // Runs `f` after each click on the window's microphone control, once the window's own
    // handling has set _mic_on; throws when the window has no such control.
    virtual void on_mic_clicked(std::function<void()> f) = 0;
};

struct Timing {
    int auto_hide_ms = 600;
    int clear_topmost_ms = 200;
    int toast_ms = 2500;
};

// Where each live-session worker's final texts go (on the GUI thread).
struct WorkerHooks {
    std::function<void(const QString&)> user;   // sig_user_msg
    std::function<void(const QString&)> model;  // sig_ovix_msg
};

struct Env {
    // The face check; true lets the user in; throws when it cannot run.
    std::function<bool()> run_vizmorn;
    // Loads the main module and builds KESMARWindow() (not shown); the hooks get the final
    // texts of every live-session worker the window starts, not only the first. Throws with the
    // failure.
    std::function<std::unique_ptr<MainWindow>(WorkerHooks hooks)> KESMARWindow;
    // A new mini bar (slimrail's or the fallback), hidden and placed; throws with the failure.
    std::function<std::unique_ptr<slimrail::MiniBar>()> MiniBar;
    // Session.save_message.
    std::function<void(const QString& role, const QString& text)> save_message;
    std::function<void(quintptr)> force_foreground;
    // A critical message box without parent.
    std::function<void(const QString& title, const QString& text)> critical;
    // Ends the process at once with the status.
    std::function<void(int)> exit_process;
    // Ends the event loop with the status.
    std::function<void(int)> quit;
    Timing timing;
};

// The real environment: vizmorn, the main module, slimrail's bar (`bars`) or the fallback bar
// when null, the session, Qt's message box, the process ended at once after flushing.
Env real_env(slimrail::Module* bars);

class KESMARApp {
public:
    KESMARApp(QApplication& app, Env env);
    ~KESMARApp();
    KESMARApp(const KESMARApp&) = delete;
    KESMARApp& operator=(const KESMARApp&) = delete;

    void start();
    void _on_logged_in(const gatrell::UserMap& user);
    void _launch_KESMAR();
    void _auto_hide();
    void _save_msg(const QString& role, const QString& text);
    void _on_minibar_mic(bool on);
    void _on_KESMARwin_mic_clicked();
    void _toggle_full();
    void _show_full();
    void _clear_topmost();
    void _hide_full();
    void _toggle_mini();
    void _show_toast();

    QApplication& app;
    std::unique_ptr<MainWindow> KESMAR_win;
    std::unique_ptr<slimrail::MiniBar> _mini_bar;
    std::unique_ptr<gatrell::LoginWindow> _login_win;
    std::map<QString, QString> _user;
    bool _full_visible = false;
    bool _mini_visible = false;
    bool _ready = false;
    std::unique_ptr<HotkeyEngine> _hotkey;
    bool LogS = false;  // the session holder is bound (Session is class-wide: no instance)

private:
    std::unique_ptr<slimrail::MiniBar> new_bar();
    void wire_bar();
    Env env_;
    bool signed_in_ = false;
    std::unique_ptr<QObject> ctx_;     // receiver of the timers and signals, on the GUI thread
    std::unique_ptr<QObject> closes_;  // watches the sign-in window's close
};

// slimrail's bar module from the modules folder (`dir`, the default when empty), with its
// console line; null (the fallback bar) when it cannot be loaded.
slimrail::Module* load_bar_module(const QString& dir = QString());

// trigmore's main(): web views, the bar module, the application with its look, the controller,
// the event loop. Returns the process's exit status.
int main_hotkey(int argc, char** argv);

}  // namespace trigmore
