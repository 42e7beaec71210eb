#pragma once
#include "zuvo/login_start.h"

namespace zuvo::platform {

// A list in memory with scripted failures.
class FakeLoginStart : public LoginStart {
public:
    std::optional<QString> query(const QString& name) override;
    Outcome set(const QString& name, const QString& data) override;
    Outcome remove(const QString& name) override;

    // The next calls of each kind fail with `error` (an empty text clears it).
    void fail_reads(const QString& error);
    void fail_writes(const QString& error);
    void fail_removes(const QString& error);
    std::map<QString, QString> values() const;
    void put(const QString& name, const QString& data);

private:
    mutable std::mutex mutex_;
    std::map<QString, QString> values_;
    QString read_error_, write_error_, remove_error_;
};

}  // namespace zuvo::platform
