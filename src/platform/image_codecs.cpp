#include "zuvo/image_codecs.h"
#include "zuvo/library_beside.h"

#include <QLibrary>
#include <mutex>

namespace zuvo::platform {

namespace {

// The folder this library was loaded from; the backend library sits beside it.
QString codecs_folder() { return library_folder(reinterpret_cast<const void*>(&codecs_folder)); }

}  // namespace

void* image_codecs_symbol(const char* name, QString* why) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Kept loaded for the life of the process.
    static QLibrary* lib = nullptr;
    if (!lib) lib = new QLibrary(codecs_folder() + QStringLiteral("/libzuvo_image_codecs"));
    if (!lib->isLoaded() && !lib->load()) {
        if (why) *why = QStringLiteral("OpenCV image codecs not loaded: ") + lib->errorString();
        return nullptr;
    }
    void* f = reinterpret_cast<void*>(lib->resolve(name));
    if (!f && why) *why = QStringLiteral("OpenCV image codecs lack ") + QLatin1String(name);
    return f;
}

}  // namespace zuvo::platform
