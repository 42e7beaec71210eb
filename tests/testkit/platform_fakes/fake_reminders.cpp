#include "zuvo_test/fake_reminders.h"

namespace zuvo::platform {

void FakeReminderScheduler::schedule_toast(const ToastReminder& reminder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail) throw ReminderError("reminder scheduler refused the task");
    scheduled_.push_back(reminder);
}

std::vector<ToastReminder> FakeReminderScheduler::scheduled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scheduled_;
}

}  // namespace zuvo::platform
