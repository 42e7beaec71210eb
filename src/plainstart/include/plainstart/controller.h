#pragma once
// Plain mode's start-up: preload thread under the splash, model key, main window, shown in front
// or started as the floating orb.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "dawnsheet_api.h"
#include "wakerun_api.h"

class QApplication;

namespace plainstart {

inline const QString BG = QStringLiteral("#050810");
inline const QString BG2 = QStringLiteral("#080d18");
inline const QString BG3 = QStringLiteral("#0d1525");
inline const QString ACCENT = QStringLiteral("#e8406a");
inline const QString TEXT = QStringLiteral("#e8eaf6");

// Style "Fusion" and the dark palette of the entry programs, for every colour group.
void apply_entry_palette();

// The display name of a user record: "displayName" trimmed, else the part of "email" before the
// first at sign, trimmed; the first character upper-cased.
QString display_name(const std::map<QString, QString>& user);

// The model-key dialog as the launch runs it.
class KeyDialog {
public:
    virtual ~KeyDialog() = default;
    virtual bool exec_accepted() = 0;  // modal; true when the user saved
    virtual QString get_api_key() = 0;
};

// What the launch binds from the main module.
struct Ovix {
    // KESMARWindow(key): the main window (slots _show_main(), start_in_background(),
    // first_run_setup()); `each_worker` sees every live-session worker it starts (signals
    // sig_user_msg(QString), sig_ovix_msg(QString)).
    std::function<QWidget*(const QString& key, std::function<void(QObject*)> each_worker)> KESMARWindow;
    std::function<QString()> _load_api_key;
    std::function<void(const QString&)> _save_config;
    std::function<std::unique_ptr<KeyDialog>()> ApiKeySetupDialog;
};

struct Env {
    // The preload thread's body; the real one loads the heavy modules.
    std::function<void()> preload;
    // Binds the four names; throws with the load error.
    std::function<Ovix()> bind_ovix;
    // A critical message box without parent.
    std::function<void(const QString& title, const QString& text)> critical;
    // Brings a native window to the front (ShowWindow 9, SetForegroundWindow); empty off Windows.
    std::function<void(quintptr)> native_front;
    // Registers the fonts and makes the splash (hidden); throws with the failure.
    std::function<std::unique_ptr<dawnsheet::Dawnsheet>()> make_splash;
    wakerun::Module* autostart = nullptr;  // _autostart
    int first_run_setup_ms = 3500;
};

// The real environment: the preload of the modules folder, ovix, Qt's message box.
Env real_env(wakerun::Module* autostart);

class MessageLog {
public:
    virtual ~MessageLog() = default;
    virtual void save_message(const QString& role, const QString& text) = 0;
};

class KESMARAppNormal {
public:
    KESMARAppNormal(QApplication& app, Env env);
    // The whole launch; returns when the window is shown or started as the orb, or the launch
    // gave up (then failed() is true).
    void start();
    void _run_preload();
    void _launch_KESMAR();
    void _save_msg(const QString& role, const QString& text);
    bool failed() const { return failed_; }

    QApplication& app;
    QPointer<QWidget> KESMAR_win;
    std::map<QString, QString> _user;
    MessageLog* LogS = nullptr;
    std::unique_ptr<wakerun::SingleInstance> _single;
    std::unique_ptr<dawnsheet::Dawnsheet> splash;
    std::unique_ptr<dawnsheet::Dawnsheet> _splash_keep;

private:
    void window_failed(const QString& error);
    Env env_;
    bool failed_ = false;
};

// The module-level preload body: the website builder, camera vision, screen share and coding
// agent files of `modules_dir`, then the main module's own.
void _preload(const QString& modules_dir);

// plainstart's main() after the application exists, up to the event loop: flags, single
// instance, splash, launch. -1 when the event loop is to run, else the exit status now (0 after
// a flag or for a second start, 1 for a launch that ended early).
int start_plain(QApplication& app, KESMARAppNormal& ctrl, wakerun::Module* autostart,
                const std::function<std::unique_ptr<dawnsheet::Dawnsheet>()>& make_splash);
// The whole program; the process's exit status.
int main_plain(int argc, char** argv);

}  // namespace plainstart
