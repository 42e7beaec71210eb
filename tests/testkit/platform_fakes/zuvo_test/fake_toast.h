#pragma once
#include "zuvo/toast.h"

namespace zuvo::platform {

// Records every toast; `fail` makes the next calls throw with that text.
class FakeToasts : public Toasts {
public:
    void show(const Toast& toast) override;
    std::vector<Toast> shown() const;
    void fail(const QString& error);

private:
    mutable std::mutex mutex_;
    std::vector<Toast> shown_;
    QString error_;
};

}  // namespace zuvo::platform
