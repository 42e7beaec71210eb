#include "zuvo_test/fake_office_automation.h"

namespace zuvo::platform {

bool FakeOfficeAutomation::available() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available;
}

QStringList FakeOfficeAutomation::shell_window_locations() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return is_available ? locations : QStringList();
}

}  // namespace zuvo::platform
