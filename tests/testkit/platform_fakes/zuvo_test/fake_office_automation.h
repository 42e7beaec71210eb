#pragma once
#include "zuvo/office_automation.h"

namespace zuvo::platform {

class FakeOfficeAutomation : public OfficeAutomation {
public:
    bool available() override;
    QString backend_name() const override { return QStringLiteral("fake Office automation"); }
    QStringList shell_window_locations() override;

    std::recursive_mutex& lock() { return mutex_; }
    bool is_available = true;
    QStringList locations;

private:
    mutable std::recursive_mutex mutex_;
};

}  // namespace zuvo::platform
