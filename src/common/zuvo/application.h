#pragma once
// The application object. A module may load before the program makes it (the main module
// loads its plugins first): facilities that need it (the clipboard, the screens) are looked at
// when first used, not at load.
#include <QCoreApplication>

namespace zuvo {

// Whether a Qt GUI application object exists now.
inline bool gui_application_exists() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication");
}

}  // namespace zuvo
