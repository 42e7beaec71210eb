#include "window/tray.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

#include "window/orb_mode.h"

namespace ovix {

Tray::Tray(WindowHost& host, OrbMode& orb, QObject* parent) : QObject(parent), host_(host), orb_(orb) {
    tray_available = []() { return QSystemTrayIcon::isSystemTrayAvailable(); };
    icon_file = default_icon_file();
    quit = []() { QApplication::quit(); };
}

Tray::~Tray() = default;

QString Tray::default_icon_file() {
    QString module;
#ifdef Q_OS_UNIX
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Tray::default_icon_file), &info) && info.dli_fname)
        module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
#endif
    const QString dir = module.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(module).absolutePath();
    return QDir(dir).filePath(QStringLiteral("ovix_icon.ico"));
}

void Tray::_init_tray() {
    if (!tray_available || !tray_available()) return;
    QWidget* w = host_.widget();
    const QIcon icon = QFileInfo::exists(icon_file) ? QIcon(icon_file) : w->windowIcon();
    auto* tray = new QSystemTrayIcon(icon, w);
    tray->setToolTip(QStringLiteral("ZUVO — AI Assistant"));
    auto menu = std::make_unique<QMenu>();
    auto add = [&](const QString& text, const QString& key) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, [this, key]() { orb_._on_orb_action(key); });
    };
    add(QStringLiteral("ZUVO kholo"), QStringLiteral("open"));
    add(QStringLiteral("Mic on / off"), QStringLiteral("mic"));
    add(QStringLiteral("Screen Guardian on / off"), QStringLiteral("guardian"));
    menu->addSeparator();
    add(QStringLiteral("ZUVO band karo"), QStringLiteral("quit"));
    tray->setContextMenu(menu.get());
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) orb_._on_orb_action(QStringLiteral("open"));
    });
    tray->show();
    _tray = tray;
    _tray_menu = std::move(menu);
}

void Tray::shutdown() {
    if (_tray) _tray->hide();
}

void Tray::_quit_app() {
    try {
        host_.widget()->close();
    } catch (...) {
        // a menu action must not throw into the event loop
    }
    if (quit) quit();
}

}  // namespace ovix
#include "moc_tray.cpp"
