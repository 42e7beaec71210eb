#include "zuvo_test/fake_toast.h"

namespace zuvo::platform {

namespace {
ToastError error(const QString& what) { return ToastError(what.toStdString()); }
}  // namespace

void FakeToasts::show(const Toast& toast) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_.isEmpty()) throw error(error_);
    shown_.push_back(toast);
}

std::vector<Toast> FakeToasts::shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

void FakeToasts::fail(const QString& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = e;
}

}  // namespace zuvo::platform
