#include "zuvo_test/fake_trash.h"

#include <QDir>
#include <QFileInfo>

namespace zuvo::platform {

bool FakeTrash::available() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available;
}

QString FakeTrash::backend_name() const { return QStringLiteral("fake trash"); }

TrashOutcome FakeTrash::move_to_trash(const QString& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    trashed_ << path;
    if (!is_available) return {false, QStringLiteral("no trash")};
    if (refuse) return {false, QStringLiteral("scripted failure")};
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        if (!QDir().rename(path, folder + QLatin1Char('/') + QFileInfo(path).fileName()))
            return {false, QStringLiteral("cannot move into the fake trash")};
    }
    return {true, QString()};
}

QStringList FakeTrash::trashed() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return trashed_;
}

}  // namespace zuvo::platform
