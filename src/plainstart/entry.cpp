#include <QApplication>

#include "plainstart/controller.h"
#include "skelda/theme.h"
#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "window/web_setup.h"
#include "zuvo/log.h"

namespace plainstart {

namespace {

void say(const QString& t) { zuvo::log_line(QStringLiteral("[ZUVO]"), t); }

bool splash_wanted() {
    const bool env_ok = qEnvironmentVariableIsEmpty("ZUVO_NO_SPLASH");
    try {
        return zuvo::truthy(tuneset::get(QStringLiteral("splash"), true)) && env_ok;
    } catch (...) {
        return env_ok;
    }
}

}  // namespace

int start_plain(QApplication& app, KESMARAppNormal& ctrl, wakerun::Module* autostart,
                const std::function<std::unique_ptr<dawnsheet::Dawnsheet>()>& make_splash) {
    if (autostart) {
        if (autostart->handle_cli_flags()) return 0;
        ctrl._single = autostart->make_single_instance();
        if (!ctrl._single->acquire()) {
            say(QStringLiteral("Pehle se chal rahi hai."));
            return 0;
        }
    }
    const bool bg = autostart && autostart->is_background_launch();
    if (splash_wanted() && !bg) {
        try {
            if (!make_splash) throw std::runtime_error("no splash module");
            ctrl.splash = make_splash();
            if (!ctrl.splash) throw std::runtime_error("no splash window");
            ctrl.splash->show();
            app.processEvents();
        } catch (const std::exception& e) {
            say(QStringLiteral("splash: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
            ctrl.splash.reset();
        }
    }
    ctrl.start();
    if (ctrl.failed()) {
        // A launch that ended early leaves nothing to run: the splash goes and the process ends.
        if (ctrl.splash) ctrl.splash->hide();
        ctrl.splash.reset();
        return 1;
    }
    return -1;
}

int main_plain(int argc, char** argv) {
    ovix::prepare_web_views();
    QString error;
    wakerun::Module* autostart = ovix::load_plugin<wakerun::Module>(QStringLiteral("wakerun"), &error);
    if (!autostart) say(QStringLiteral("autostart module not available: ") + error);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication app(argc, argv);
    apply_entry_palette();
    QApplication::setApplicationName(QStringLiteral("ZUVO DIMOX"));
    app.setQuitOnLastWindowClosed(false);
    KESMARAppNormal ctrl(app, real_env(autostart));
    auto make_splash = []() -> std::unique_ptr<dawnsheet::Dawnsheet> {
        skelda::load_fonts();
        QString err;
        auto* m = ovix::load_plugin<dawnsheet::Module>(QStringLiteral("dawnsheet"), &err);
        if (!m) throw std::runtime_error(err.toStdString());
        return m->make_splash();
    };
    const int early = start_plain(app, ctrl, autostart, make_splash);
    if (early >= 0) return early;
    const int rc = app.exec();
    delete ctrl._KESMAR_win.data();
    return rc;
}

}  // namespace plainstart
