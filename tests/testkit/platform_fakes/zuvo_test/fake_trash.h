#pragma once
#include "zuvo/trash.h"

namespace zuvo::platform {

// Moves items into `folder` (when set) and records every call.
class FakeTrash : public Trash {
public:
    bool available() override;
    QString backend_name() const override;
    TrashOutcome move_to_trash(const QString& path) override;

    std::recursive_mutex& lock() { return mutex_; }
    bool is_available = true;
    QString folder;             // empty: items are only recorded, and stay
    bool refuse = false;        // answer not ok and leave the item
    QStringList trashed() const;

private:
    mutable std::recursive_mutex mutex_;
    QStringList trashed_;
};

}  // namespace zuvo::platform
