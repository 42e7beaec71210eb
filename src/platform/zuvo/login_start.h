#pragma once
// The per-user list of programs the system starts at login: on Windows the values of
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run. The key is opened, never
// created. Elsewhere there is no such list: every call fails and changes nothing. Tests install a
// FakeLoginStart.
#include <QString>
#include <map>
#include <mutex>
#include <optional>

namespace zuvo::platform {

class LoginStart {
public:
    struct Outcome {
        bool ok = false;
        bool not_found = false;  // the key or the value does not exist
        QString error;           // the system's error text when not ok
    };
    virtual ~LoginStart() = default;
    // The data of value `name`, or none when it is missing or cannot be read.
    virtual std::optional<QString> query(const QString& name) = 0;
    // Writes `data` (REG_SZ) under `name`, replacing an existing value.
    virtual Outcome set(const QString& name, const QString& data) = 0;
    virtual Outcome remove(const QString& name) = 0;
};

// The machine's own list (Windows only; elsewhere each call fails with "not supported").
class SystemLoginStart : public LoginStart {
public:
    std::optional<QString> query(const QString& name) override;
    Outcome set(const QString& name, const QString& data) override;
    Outcome remove(const QString& name) override;
};

LoginStart& login_start();
void set_login_start(LoginStart* backend);  // nullptr restores the machine's

}  // namespace zuvo::platform
