#pragma once
// Automation of running Office applications and of the shell's file-manager windows (COM on
// Windows). Only what the office tools ask of a running instance is here; nothing is started.
// This machine has no such facility: the system backend says so, and a fake scripts answers.
// Excel has an interface of its own (zuvo/office_excel.h).
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

namespace zuvo::platform {

class OfficeAutomation {
public:
    virtual ~OfficeAutomation() = default;
    virtual bool available() = 0;
    // Names the facility in texts.
    virtual QString backend_name() const = 0;
    // Locations of the file-manager windows in their own order ("file:///C:/My%20Files", web
    // addresses too); empty when there is no way to ask.
    virtual QStringList shell_window_locations() = 0;
};

// Where no Office automation exists: unavailable, no answers.
class NoOfficeAutomation : public OfficeAutomation {
public:
    bool available() override { return false; }
    QString backend_name() const override { return QStringLiteral("Office COM automation (pywin32)"); }
    QStringList shell_window_locations() override { return {}; }
};

OfficeAutomation& office_automation();
void set_office_automation(OfficeAutomation* automation);  // nullptr restores the system one

}  // namespace zuvo::platform
