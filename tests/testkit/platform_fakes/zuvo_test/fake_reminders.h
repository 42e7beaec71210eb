#pragma once
#include "zuvo/reminders.h"

namespace zuvo::platform {

// Records every reminder; can be told to fail.
class FakeReminderScheduler : public ReminderScheduler {
public:
    void schedule_toast(const ToastReminder& reminder) override;
    std::vector<ToastReminder> scheduled() const;

    bool fail = false;

private:
    mutable std::mutex mutex_;
    std::vector<ToastReminder> scheduled_;
};

}  // namespace zuvo::platform
