#include "startup/plain_sequence.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "startup/start_trace.h"
#include "tuneset/tuneset.h"
#include "zuvo/json.h"
#include "zuvo/log.h"

namespace ovix {

namespace {

void say_plain(const QString& text) { zuvo::log_line(QStringLiteral("[ZUVO]"), text); }

// The "splash" preference (default on) and ZUVO_NO_SPLASH unset or empty; the variable alone
// decides when the preferences cannot be read.
bool splash_wanted() {
    const bool env_ok = qEnvironmentVariableIsEmpty("ZUVO_NO_SPLASH");
    try {
        return env_ok && zuvo::truthy(tuneset::get(QStringLiteral("splash"), true));
    } catch (...) {
        return env_ok;
    }
}

void call(QWidget* w, const char* slot) {
    if (!QMetaObject::invokeMethod(w, slot, Qt::DirectConnection))
        throw std::runtime_error(std::string("the window has no ") + slot + "()");
}

}  // namespace

Entered enter_plain(QApplication& app, const PlainEntry& entry) {
    Entered e;
    if (entry.autostart) {
        if (entry.autostart->handle_cli_flags()) {
            e.exit_code = 0;
            return e;
        }
        e.guard = entry.autostart->make_single_instance();
        if (!e.guard->acquire()) {
            say_plain(entry.second_start_text);
            e.exit_code = 0;
            return e;
        }
    }
    e.background = entry.autostart && entry.autostart->is_background_launch();
    if (e.background || !splash_wanted()) return e;
    try {
        const StartStep step(QStringLiteral("splash"));
        if (!entry.make_splash) throw std::runtime_error("no splash module");
        {
            const StartStep made(QStringLiteral("splash made"));
            e.splash = entry.make_splash();
        }
        if (!e.splash) throw std::runtime_error("no splash window");
        {
            const StartStep shown(QStringLiteral("splash shown"));
            e.splash->show();
        }
        if (entry.splash_progress >= 0) e.splash->set_progress(entry.splash_progress);
        const StartStep events(QStringLiteral("splash events"));
        app.processEvents();
    } catch (const std::exception& ex) {
        say_plain(QStringLiteral("splash: ") + zuvo::scrub_secrets(QString::fromUtf8(ex.what())));
        if (!entry.keep_failed_splash) e.splash.reset();
    } catch (...) {
        say_plain(QStringLiteral("splash: unknown error"));
        if (!entry.keep_failed_splash) e.splash.reset();
    }
    return e;
}

bool present_window(QWidget* window, wakerun::SingleInstance* guard, bool background, const PlainShow& show) {
    if (!window) throw std::runtime_error("no main window");
    if (guard && guard->object())
        if (!QObject::connect(guard->object(), SIGNAL(sig_show()), window, SLOT(_show_main())))
            throw std::runtime_error("the window has no _show_main()");
    if (background) {
        call(window, "start_in_background");
        return false;
    }
    window->show();
    if (show.raise) {
        window->raise();
        window->activateWindow();
    }
    try {
        if (show.native_front) show.native_front(quintptr(window->winId()));
    } catch (...) {
        // the window is shown and raised; coming to the front is a nicety
    }
    QPointer<QWidget> w(window);
    QTimer::singleShot(show.first_run_setup_ms, Qt::PreciseTimer, window, [w] {
        if (w) QMetaObject::invokeMethod(w, "first_run_setup", Qt::DirectConnection);
    });
    return true;
}

}  // namespace ovix
