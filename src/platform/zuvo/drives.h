#pragma once
// Drive letters ("C:\", "D:\"): the roots of a Windows PC. Other systems have none unless a
// test maps letters to folders with the fake.
#include <QChar>
#include <QString>
#include <map>
#include <mutex>

namespace zuvo::platform {

class Drives {
public:
    virtual ~Drives() = default;
    // The folder that stands for "<letter>:\" (an upper-case letter A to Z); empty when the
    // system has no such letter. Whether it exists or can be listed is the caller's test.
    virtual QString root_path(QChar letter) = 0;
};

// Windows: the root itself; elsewhere: no drive letters.
class SystemDrives : public Drives {
public:
    QString root_path(QChar letter) override;
};

// The process-wide drives: the system's unless a test installed others.
Drives& drives();
void set_drives(Drives* d);  // nullptr restores the system's

}  // namespace zuvo::platform
