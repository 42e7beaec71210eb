// Opening files and folders with their default application, on the GUI thread.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include "quorvane.h"

namespace quorvane {

bool open_with_default(const QString& path) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const QUrl url = QUrl::fromLocalFile(path);
    if (QThread::currentThread() == app->thread()) return QDesktopServices::openUrl(url);
    bool ok = false;
    QMetaObject::invokeMethod(app, [&ok, url] { ok = QDesktopServices::openUrl(url); }, Qt::BlockingQueuedConnection);
    return ok;
}

}  // namespace quorvane
