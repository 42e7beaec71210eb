#include "zuvo/drives.h"

#include <atomic>

namespace zuvo::platform {

namespace {
std::atomic<Drives*> installed_drives{nullptr};
}  // namespace

Drives& drives() {
    static SystemDrives system;
    Drives* d = installed_drives.load();
    return d ? *d : system;
}

void set_drives(Drives* d) { installed_drives.store(d); }

QString SystemDrives::root_path(QChar letter) {
#ifdef _WIN32
    return QString(letter.toUpper()) + QStringLiteral(":\\");
#else
    Q_UNUSED(letter);
    return QString();
#endif
}

}  // namespace zuvo::platform
