// Where 7-Zip is looked for.
#include <QFileInfo>
#include <mutex>

#include "quorvane.h"

namespace quorvane {

namespace {

std::mutex places_mutex;
QStringList places_override;

}  // namespace

QStringList seven_zip_places() {
    std::lock_guard<std::mutex> lock(places_mutex);
    if (!places_override.isEmpty()) return places_override;
    return {QStringLiteral("C:/Program Files/7-Zip/7z.exe"), QStringLiteral("C:/Program Files (x86)/7-Zip/7z.exe"),
            QStringLiteral("/usr/bin/7z"), QStringLiteral("/usr/bin/7za"), QStringLiteral("/usr/bin/7zz")};
}

void set_7zip_places(const QStringList& places) {
    std::lock_guard<std::mutex> lock(places_mutex);
    places_override = places;
}

std::optional<QString> _find_7zip() {
    for (const QString& p : seven_zip_places())
        if (QFileInfo::exists(p)) return p;
    return std::nullopt;
}

}  // namespace quorvane
