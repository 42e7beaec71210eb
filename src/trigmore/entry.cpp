#include <QApplication>

#include "plainstart/controller.h"
#include "trigmore/controller.h"
#include "window/web_setup.h"

namespace trigmore {

int main_hotkey(int argc, char** argv) {
    ovix::prepare_web_views();
    slimrail::Module* bars = load_bar_module();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication app(argc, argv);
    plainstart::apply_entry_palette();  // style "Fusion" and the entry programs' palette
    QApplication::setApplicationName(QStringLiteral("KESMAR"));
    // Hidden behind its hotkeys, the process outlives every closed window.
    app.setQuitOnLastWindowClosed(false);
    KESMARApp ctrl(app, real_env(bars));
    ctrl.start();
    return app.exec();
}

}  // namespace trigmore
