#include "zuvo_test/fake_drives.h"

namespace zuvo::platform {

QString FakeDrives::root_path(QChar letter) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = folders_.find(letter.toUpper());
    return it == folders_.end() ? QString() : it->second;
}

void FakeDrives::map(QChar letter, const QString& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_[letter.toUpper()] = folder;
}

}  // namespace zuvo::platform
