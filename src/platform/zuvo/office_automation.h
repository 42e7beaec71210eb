#pragma once
// Automation of running Office applications and of the shell's file-manager windows (COM on
// Windows). Only what the office tools ask of a running instance is here; nothing is started.
// This machine has no such facility: the system backend says so, and a fake scripts answers.
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

namespace zuvo::platform {

struct ExcelActiveCell {
    QString address;  // as Excel gives it ("$B$3")
    QString sheet;    // active worksheet name
};

class OfficeAutomation {
public:
    virtual ~OfficeAutomation() = default;
    virtual bool available() = 0;
    // Names the facility in texts.
    virtual QString backend_name() const = 0;
    // The active cell of an Excel that already runs; none when there is no Excel, no
    // workbook, or no way to ask.
    virtual std::optional<ExcelActiveCell> excel_active_cell() = 0;
    // Locations of the file-manager windows in their own order ("file:///C:/My%20Files", web
    // addresses too); empty when there is no way to ask.
    virtual QStringList shell_window_locations() = 0;
};

// Where no Office automation exists: unavailable, no answers.
class NoOfficeAutomation : public OfficeAutomation {
public:
    bool available() override { return false; }
    QString backend_name() const override { return QStringLiteral("Office COM automation (pywin32)"); }
    std::optional<ExcelActiveCell> excel_active_cell() override { return std::nullopt; }
    QStringList shell_window_locations() override { return {}; }
};

class FakeOfficeAutomation : public OfficeAutomation {
public:
    bool available() override;
    QString backend_name() const override { return QStringLiteral("fake Office automation"); }
    std::optional<ExcelActiveCell> excel_active_cell() override;
    QStringList shell_window_locations() override;

    std::recursive_mutex& lock() { return mutex_; }
    bool is_available = true;
    std::optional<ExcelActiveCell> cell;
    QStringList locations;
    int excel_queries() const;

private:
    mutable std::recursive_mutex mutex_;
    int excel_queries_ = 0;
};

OfficeAutomation& office_automation();
void set_office_automation(OfficeAutomation* automation);  // nullptr restores the system one

}  // namespace zuvo::platform
