#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "wakerun/wakerun.h"
#include "zuvo/log.h"
#include "zuvo/login_start.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"

namespace wakerun {

namespace {

namespace pf = zuvo::platform;

QStringList own_arguments() {
    if (QCoreApplication::instance()) return QCoreApplication::arguments();
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& a : f.readAll().split('\0'))
            if (!a.isEmpty()) out << QString::fromLocal8Bit(a);
    return out;
}

QString executable_path() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void autostart_line(const QString& text) { zuvo::log_line(QStringLiteral("[Autostart]"), zuvo::scrub_secrets(text)); }

}  // namespace

bool is_background_launch(std::optional<QStringList> argv) {
    const QStringList args = argv ? *argv : own_arguments();
    if (args.contains(QStringLiteral("--background"))) return true;
    return qEnvironmentVariable("ZUVO_BACKGROUND") == QLatin1String("1");
}

// Always the shipped executable here: the program is built, never run from sources.
QString launch_command(bool background) {
    QString cmd = QLatin1Char('"') + QDir::toNativeSeparators(executable_path()) + QLatin1Char('"');
    if (background) cmd += QStringLiteral(" --background");
    return cmd;
}

bool is_enabled() { return registered_command().has_value(); }

std::optional<QString> registered_command() {
    if (!pf::is_windows()) return std::nullopt;
    try {
        return pf::login_start().query(APP_NAME);
    } catch (...) {
        return std::nullopt;
    }
}

bool enable(bool background) {
    if (!pf::is_windows()) return false;
    try {
        const auto r = pf::login_start().set(APP_NAME, launch_command(background));
        if (r.ok) return true;
        autostart_line(QStringLiteral("enable: ") + r.error);
    } catch (const std::exception& e) {
        autostart_line(QStringLiteral("enable: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

bool disable() {
    if (!pf::is_windows()) return false;
    try {
        const auto r = pf::login_start().remove(APP_NAME);
        if (r.ok || r.not_found) return true;
        autostart_line(QStringLiteral("disable: ") + r.error);
    } catch (const std::exception& e) {
        autostart_line(QStringLiteral("disable: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

bool spawn_background() {
    try {
        // The stored command line as an argument vector: the quoted path, then the flag.
        QStringList parts = QProcess::splitCommand(launch_command(true));
        if (parts.isEmpty()) throw std::runtime_error("empty launch command");
        const QString program = parts.takeFirst();
        if (!zuvo::platform::program_runner().start_detached(program, parts))
            throw std::runtime_error("could not start " + QFileInfo(program).fileName().toStdString());
        return true;
    } catch (const std::exception& e) {
        autostart_line(QStringLiteral("spawn: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

bool handle_cli_flags(std::optional<QStringList> argv) {
    const QStringList args = argv ? *argv : own_arguments();
    const auto say = [](const QString& t) { zuvo::log_line(QStringLiteral("[ZUVO]"), t); };
    if (args.contains(QStringLiteral("--install-startup"))) {
        say(enable(true) ? QStringLiteral("Windows startup ON") : QStringLiteral("startup ON nahi ho paya"));
        return true;
    }
    if (args.contains(QStringLiteral("--uninstall-startup"))) {
        say(disable() ? QStringLiteral("Windows startup OFF") : QStringLiteral("startup OFF nahi ho paya"));
        return true;
    }
    return false;
}

}  // namespace wakerun
