#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QThread>
#include <mutex>

#include "calvast/web_view.h"
#include "zuvo/gl_rendering.h"
#include "zuvo/log.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace calvast {

namespace {

// The folder this library was loaded from; the web-view library sits beside it.
QString own_folder() {
#ifdef _WIN32
    return QCoreApplication::applicationDirPath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&web_view_ops), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
#endif
}

// The shared context handed to Qt before the application object, made on first use.
QOpenGLContext* deferred_share = nullptr;
// The web views draw with Qt Quick's software backend, set when the library is opened.
bool software_scene = false;

// Makes the deferred shared context as the application would have at its start: the default
// format on the primary screen, in the GUI thread.
void make_deferred_share_context() {
    if (!deferred_share || deferred_share->isValid() || qt_gl_global_share_context() != deferred_share) return;
    if (!qApp || QThread::currentThread() != qApp->thread()) return;
    deferred_share->setScreen(QGuiApplication::primaryScreen());
    deferred_share->setFormat(QSurfaceFormat::defaultFormat());
    deferred_share->create();
}

}  // namespace

void defer_gl_share_context() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // With a shared context already set, the application makes none of its own.
    if (!deferred_share && !QCoreApplication::instance() && !qt_gl_global_share_context()) {
        deferred_share = new QOpenGLContext;
        qt_gl_set_global_share_context(deferred_share);
    }
}

bool prepare_web_rendering() {
    const zuvo::platform::GlRendering r = zuvo::platform::choose_gl_rendering(zuvo::platform::gl_facts_here());
    return prepare_web_rendering(r.raster_widgets, r.software_scene);
}

bool prepare_web_rendering(bool raster_widgets, bool software) {
    if (!raster_widgets) {
        defer_gl_share_context();
        return false;
    }
    zuvo::platform::use_raster_windows();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine asks only that a shared context is set; drawing without GL it never uses
    // one, so this one is never made (and the application makes none of its own).
    if (!QCoreApplication::instance() && !qt_gl_global_share_context())
        qt_gl_set_global_share_context(new QOpenGLContext);
    software_scene = software;
    return true;
}

const WebViewOps* web_view_ops() {
#ifdef CALVAST_WEBENGINE
    static const WebViewOps* ops = nullptr;
    // Kept open for the life of the process: views and pages made by it live on.
    static QLibrary* lib = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        make_deferred_share_context();
        lib = new QLibrary(QDir(own_folder()).filePath(QStringLiteral("calvast_webview")));
        using Entry = const WebViewOps* (*)();
        if (software_scene) {
            if (auto software = reinterpret_cast<void (*)()>(lib->resolve(CALVAST_WEB_VIEW_SOFTWARE))) software();
        }
        if (auto entry = reinterpret_cast<Entry>(lib->resolve(CALVAST_WEB_VIEW_ENTRY))) ops = entry();
        else zuvo::log_line(QStringLiteral("[Studio]"), QStringLiteral("web preview unavailable: ") + lib->errorString());
    });
    return ops;
#else
    return nullptr;
#endif
}

}  // namespace calvast
