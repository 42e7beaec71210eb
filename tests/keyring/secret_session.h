#pragma once
// A private session bus and a gnome-keyring secret service of one test's own, in a temporary
// home. The bus activates nothing, so no other service (and no unlock prompt) can start on it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace keyring_test {

class SecretSession {
public:
    SecretSession();
    ~SecretSession();
    SecretSession(const SecretSession&) = delete;
    SecretSession& operator=(const SecretSession&) = delete;

    // Starts the bus; false with `why` when dbus-daemon is missing or does not start.
    bool start_bus(QString* why);
    // Starts gnome-keyring-daemon on the bus: with `unlock`, its login keyring is made (the
    // first time) and unlocked with a password; without, an existing one stays locked.
    // Returns once the service owns its name on the bus.
    bool start_keyring(bool unlock, QString* why);
    void stop_keyring();

    QString home() const { return home_.path(); }
    // The environment of a program of this session: `base` with its home, data folders and bus.
    QProcessEnvironment env(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    bool service_on_bus() const;

    QTemporaryDir home_;
    QString bus_address_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> keyring_;
};

}  // namespace keyring_test
