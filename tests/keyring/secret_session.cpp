#include "secret_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "zuvo_test/wait.h"

namespace keyring_test {

namespace {

const char* const SECRETS = "org.freedesktop.secrets";

void stop(std::unique_ptr<QProcess>& p) {
    if (!p) return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
    p.reset();
}

}  // namespace

SecretSession::SecretSession() {
    QDir(home_.path()).mkpath(QStringLiteral(".local/share"));
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home_.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

SecretSession::~SecretSession() {
    stop_keyring();
    stop(bus_);
}

QProcessEnvironment SecretSession::env(QProcessEnvironment env) const {
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "GEMINI_API_KEY",
                          "ZUVO_MODULES_DIR", "WAYLAND_DISPLAY", "XAUTHORITY"})
        env.remove(v);
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", home_.path() + QStringLiteral("/.local/share"));
    env.insert("XDG_RUNTIME_DIR", home_.path() + QStringLiteral("/run"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus_address_);
    return env;
}

bool SecretSession::start_bus(QString* why) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        *why = QStringLiteral("dbus-daemon is not installed (package dbus-daemon)");
        return false;
    }
    const QString conf = home_.path() + QStringLiteral("/bus.conf");
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write ") + conf;
        return false;
    }
    f.write(QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=%1</listen>\n  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
                .arg(home_.path() + QStringLiteral("/run"))
                .toUtf8());
    f.close();
    bus_ = std::make_unique<QProcess>();
    bus_->setProcessEnvironment(env());
    bus_->start(daemon, {"--config-file=" + conf, "--nofork", "--print-address=1"});
    if (!bus_->waitForStarted(10000)) {
        *why = QStringLiteral("dbus-daemon does not start: ") + bus_->errorString();
        return false;
    }
    QByteArray out;
    zuvo::test::wait_until([&] {
        out += bus_->readAllStandardOutput();
        return out.contains('\n') || bus_->state() == QProcess::NotRunning;
    }, 10000);
    bus_address_ = QString::fromUtf8(out.trimmed());
    if (bus_address_.isEmpty()) {
        *why = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(bus_->readAllStandardError());
        return false;
    }
    return true;
}

bool SecretSession::service_on_bus() const {
    const QString name = QStringLiteral("keyring-test-%1").arg(reinterpret_cast<quintptr>(this));
    bool owned = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(bus_address_, name);
        owned = bus.isConnected() && bus.interface()->isServiceRegistered(QLatin1String(SECRETS)).value();
    }
    QDBusConnection::disconnectFromBus(name);
    return owned;
}

bool SecretSession::start_keyring(bool unlock, QString* why) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty()) {
        *why = QStringLiteral("gnome-keyring-daemon is not installed (package gnome-keyring)");
        return false;
    }
    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessEnvironment(env());
    keyring_->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{"--foreground", "--components=secrets"};
    if (unlock) args << "--unlock";
    keyring_->start(daemon, args);
    if (!keyring_->waitForStarted(10000)) {
        *why = QStringLiteral("gnome-keyring-daemon does not start: ") + keyring_->errorString();
        return false;
    }
    if (unlock) keyring_->write("keyring-test-password");
    keyring_->closeWriteChannel();
    const bool up = zuvo::test::wait_until([&] {
                        if (service_on_bus() || keyring_->state() == QProcess::NotRunning) return true;
                        QThread::msleep(20);
                        return false;
                    }, 20000) &&
                    keyring_->state() == QProcess::Running;
    if (!up) *why = QStringLiteral("gnome-keyring-daemon did not take the bus name: ") + QString::fromUtf8(keyring_->readAll());
    return up;
}

void SecretSession::stop_keyring() {
    stop(keyring_);
    zuvo::test::wait_until([&] { return bus_address_.isEmpty() || !service_on_bus(); }, 5000);
}

}  // namespace keyring_test
