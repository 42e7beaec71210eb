#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

#include "calvast/web_view.h"
#include "zuvo/log.h"

#ifdef _WIN32
#include <QCoreApplication>
#else
#include <dlfcn.h>
#endif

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

}  // namespace

const WebViewOps* web_view_ops() {
#ifdef CALVAST_WEBENGINE
    static const WebViewOps* ops = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept open for the life of the process: views and pages made by it live on.
        auto* lib = new QLibrary(QDir(own_folder()).filePath(QStringLiteral("calvast_webview")));
        using Entry = const WebViewOps* (*)();
        if (auto entry = reinterpret_cast<Entry>(lib->resolve(CALVAST_WEB_VIEW_ENTRY))) ops = entry();
        else zuvo::log_line(QStringLiteral("[Studio]"), QStringLiteral("web preview unavailable: ") + lib->errorString());
    });
    return ops;
#else
    return nullptr;
#endif
}

}  // namespace calvast
