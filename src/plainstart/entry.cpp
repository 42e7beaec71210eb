#include <QApplication>

#include "plainstart/controller.h"
#include "skelda/theme.h"
#include "startup/modules.h"
#include "startup/plain_sequence.h"
#include "window/web_setup.h"
#include "zuvo/log.h"

namespace plainstart {

namespace {

void say(const QString& t) { zuvo::log_line(QStringLiteral("[ZUVO]"), t); }

}  // namespace

int start_plain(QApplication& app, KESMARAppNormal& ctrl, wakerun::Module* autostart,
                const std::function<std::unique_ptr<dawnsheet::Dawnsheet>()>& make_splash) {
    ovix::PlainEntry entry;
    entry.autostart = autostart;
    entry.second_start_text = QStringLiteral("Pehle se chal rahi hai.");
    entry.make_splash = make_splash;
    ovix::Entered e = ovix::enter_plain(app, entry);
    if (e.exit_code >= 0) return e.exit_code;
    ctrl._single = std::move(e.guard);
    ctrl.splash = std::move(e.splash);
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
    delete ctrl.KESMAR_win.data();
    return rc;
}

}  // namespace plainstart
