#pragma once
#include "zuvo/drives.h"

namespace zuvo::platform {

// Letters mapped to folders.
class FakeDrives : public Drives {
public:
    QString root_path(QChar letter) override;
    void map(QChar letter, const QString& folder);

private:
    std::mutex mutex_;
    std::map<QChar, QString> folders_;
};

}  // namespace zuvo::platform
