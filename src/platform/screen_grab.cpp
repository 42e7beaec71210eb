#include "zuvo/screen_grab.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <atomic>

namespace zuvo::platform {

namespace {
std::atomic<ScreenGrab*> installed_grab{nullptr};

QScreen* primary() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::primaryScreen();
}
}  // namespace

ScreenGrab& screen_grab() {
    static QtScreenGrab qt;
    ScreenGrab* g = installed_grab.load();
    return g ? *g : qt;
}

void set_screen_grab(ScreenGrab* grab) { installed_grab.store(grab); }

bool QtScreenGrab::available() { return primary() != nullptr; }

QString QtScreenGrab::unavailable_reason() {
    return QStringLiteral("no screen to grab (no GUI application with a screen runs)");
}

QImage QtScreenGrab::grab(const QRect& region) {
    QImage out;
    auto take = [&] {
        QScreen* s = primary();
        if (!s) return;
        out = s->grabWindow(0, region.x(), region.y(), region.width(), region.height())
                  .toImage()
                  .convertToFormat(QImage::Format_RGB888);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw ScreenGrabError(unavailable_reason().toStdString());
    if (QThread::currentThread() == app->thread()) take();
    else QMetaObject::invokeMethod(app, take, Qt::BlockingQueuedConnection);
    if (out.isNull()) throw ScreenGrabError("the screen grab gave no image");
    return out;
}

}  // namespace zuvo::platform
