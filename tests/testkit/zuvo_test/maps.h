#pragma once
// Whether a library whose file name contains `library` is mapped into this process.
#include <QFile>
#include <QSet>
#include <dlfcn.h>

namespace zuvo::test {

inline bool mapped_here(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Keeps each mapped library whose path contains `library` loaded until the process ends. The
// leak check at exit reads memory kept by an unloaded library's globals as leaked, with no frame
// left that names the library (the GL driver, unloaded when the display closes).
inline void keep_loaded(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return;
    QSet<QByteArray> seen;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0) continue;
        const QByteArray path = line.mid(slash);
        if (!path.contains(library) || seen.contains(path)) continue;
        seen.insert(path);
        dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace zuvo::test
