#include "zuvo/library_beside.h"

#include <QFileInfo>
#include <QLibrary>
#include <functional>
#include <map>
#include <mutex>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace zuvo {

QString library_folder(const void* address) {
#ifndef _WIN32
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#else
    Q_UNUSED(address);
#endif
    return QString();
}

QString libraries_folder() { return library_folder(reinterpret_cast<const void*>(&libraries_folder)); }

void* library_entry_beside(const void* address, const QString& name, const char* symbol, QString* why) {
    return library_entry_in(library_folder(address), name, symbol, why);
}

namespace {

// Opened libraries by the name they were asked for, kept for the life of the process: the table
// is never destroyed, so an entry asked for while the statics go still finds its library.
void* entry_of(const QString& key, const std::function<QLibrary*()>& make, const QString& name, const char* symbol,
               QString* why) {
    static std::mutex mutex;
    static auto* opened = new std::map<QString, QLibrary*>;
    std::lock_guard<std::mutex> lock(mutex);
    QLibrary*& lib = (*opened)[key];
    if (!lib) lib = make();
    if (!lib->isLoaded() && !lib->load()) {
        if (why) *why = lib->errorString();
        return nullptr;
    }
    void* entry = reinterpret_cast<void*>(lib->resolve(symbol));
    if (!entry && why) *why = name + QStringLiteral(" lacks ") + QLatin1String(symbol);
    return entry;
}

}  // namespace

void* library_entry_in(const QString& folder, const QString& name, const char* symbol, QString* why) {
    const QString file = folder + QLatin1Char('/') + name;
    return entry_of(file, [&] { return new QLibrary(file); }, name, symbol, why);
}

void* system_library_entry(const QString& name, int version, const char* symbol, QString* why) {
    return entry_of(QStringLiteral("lib%1.so.%2").arg(name).arg(version), [&] { return new QLibrary(name, version); },
                    name, symbol, why);
}

}  // namespace zuvo
