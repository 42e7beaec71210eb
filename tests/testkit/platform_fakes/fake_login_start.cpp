#include "zuvo_test/fake_login_start.h"

namespace zuvo::platform {

std::optional<QString> FakeLoginStart::query(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_error_.isEmpty()) return std::nullopt;
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

LoginStart::Outcome FakeLoginStart::set(const QString& name, const QString& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!write_error_.isEmpty()) return {false, false, write_error_};
    values_[name] = data;
    return {true, false, {}};
}

LoginStart::Outcome FakeLoginStart::remove(const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!remove_error_.isEmpty()) return {false, false, remove_error_};
    if (!values_.erase(name)) return {false, true, QStringLiteral("[WinError 2] The system cannot find the file specified")};
    return {true, false, {}};
}

void FakeLoginStart::fail_reads(const QString& error) { std::lock_guard<std::mutex> l(mutex_); read_error_ = error; }

void FakeLoginStart::fail_writes(const QString& error) { std::lock_guard<std::mutex> l(mutex_); write_error_ = error; }

void FakeLoginStart::fail_removes(const QString& error) { std::lock_guard<std::mutex> l(mutex_); remove_error_ = error; }

std::map<QString, QString> FakeLoginStart::values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

void FakeLoginStart::put(const QString& name, const QString& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[name] = data;
}

}  // namespace zuvo::platform
