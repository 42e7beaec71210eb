#include "zuvo/image_codecs.h"

#include <QFileInfo>
#include <QLibrary>
#include <mutex>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace zuvo::platform {

namespace {

// The folder this library was loaded from; the codec library sits beside it.
QString own_folder() {
#ifndef _WIN32
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QString();
}

}  // namespace

void* image_codecs_symbol(const char* name, QString* why) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Kept loaded for the life of the process.
    static QLibrary* lib = nullptr;
    if (!lib) lib = new QLibrary(own_folder() + QStringLiteral("/libzuvo_image_codecs"));
    if (!lib->isLoaded() && !lib->load()) {
        if (why) *why = QStringLiteral("OpenCV image codecs not loaded: ") + lib->errorString();
        return nullptr;
    }
    void* f = reinterpret_cast<void*>(lib->resolve(name));
    if (!f && why) *why = QStringLiteral("OpenCV image codecs lack ") + QLatin1String(name);
    return f;
}

}  // namespace zuvo::platform
