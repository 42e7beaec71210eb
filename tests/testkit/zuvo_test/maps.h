#pragma once
// Whether a library whose file name contains `library` is mapped into this process.
#include <QFile>

namespace zuvo::test {

inline bool mapped_here(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

}  // namespace zuvo::test
