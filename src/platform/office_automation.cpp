#include "zuvo/office_automation.h"

#include <atomic>

namespace zuvo::platform {

namespace {
std::atomic<OfficeAutomation*> installed_office{nullptr};
}

OfficeAutomation& office_automation() {
    static NoOfficeAutomation none;
    OfficeAutomation* a = installed_office.load();
    return a ? *a : none;
}

void set_office_automation(OfficeAutomation* automation) { installed_office.store(automation); }

}  // namespace zuvo::platform
