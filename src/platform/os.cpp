#include "zuvo/os.h"

#include <QtGlobal>
#include <mutex>

namespace zuvo::platform {
namespace {

QString built_os() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_DARWIN)
    return QStringLiteral("Darwin");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_FREEBSD)
    return QStringLiteral("FreeBSD");
#else
    return QStringLiteral("Unknown");
#endif
}

std::mutex mutex;
QString& installed_os_name() {
    static QString name;
    return name;
}

}  // namespace

QString os_name() {
    std::lock_guard<std::mutex> lock(mutex);
    return installed_os_name().isEmpty() ? built_os() : installed_os_name();
}

void set_os_name(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex);
    installed_os_name() = name;
}

}  // namespace zuvo::platform
