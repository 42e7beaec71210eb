#include <QApplication>

#include "lurkhold/daemon.h"
#include "plainstart/controller.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "window/web_setup.h"

namespace lurkhold {

int main_daemon(int argc, char** argv) {
    // ovix's start-up first (its modules, the web views, the model key into GEMINI_API_KEY),
    // even for a second start.
    ovix::Modules& m = ovix::mod();
    ovix::wire_live_session(m);
    ovix::prepare_web_views();
    if (!ensure_single_instance()) return 0;
    QApplication app(argc, argv);
    plainstart::apply_entry_palette();  // style "Fusion" and the entry programs' palette
    QApplication::setApplicationName(QStringLiteral("KESMAR"));
    QApplication::setApplicationVersion(QStringLiteral("3.0"));
    app.setQuitOnLastWindowClosed(false);
    KESMARDaemon daemon(app, real_daemon_env(app));
    daemon.start();
    return app.exec();
}

}  // namespace lurkhold
