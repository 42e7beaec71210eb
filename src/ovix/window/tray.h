#pragma once
// The tray icon with its menu, and quitting the application.
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "window/window_host.h"

namespace ovix {

class OrbMode;

class Tray : public QObject {
    Q_OBJECT
public:
    Tray(WindowHost& host, OrbMode& orb, QObject* parent);
    ~Tray() override;

    // Makes and shows the tray icon when the desktop has a tray.
    void _init_tray();
    // Closes the window with its full close handling, then ends the application.
    void _quit_app();
    // The close handler: hides the icon.
    void shutdown();

    QSystemTrayIcon* _tray = nullptr;
    std::unique_ptr<QMenu> _tray_menu;

    // Seams: whether the desktop has a tray, the icon file, and the application's quit.
    std::function<bool()> tray_available;
    QString icon_file;
    std::function<void()> quit;

    // "ovix_icon.ico" in the folder of the main module's own file.
    static QString default_icon_file();

private:
    WindowHost& host_;
    OrbMode& orb_;
};

}  // namespace ovix
