#pragma once
// The ovix program as users start it (build/bin/ovix with its real modules folder, a private
// HOME, TMPDIR and cache, on a private X server), against the test kit's fakes: its window read
// as a screen reader reads it (the accessible texts over a private session bus, which the
// program's accessibility bridge finds through the display: AT_SPI_BUS on the root window) and
// closed as a window manager closes it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace program_test {

// A session bus of the test's own, named on the display as its accessibility bus.
class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when the bus runs and the display names it; else why not.
    QString start(const QString& display);
    QString address() const;
    // Every accessible name of the applications on the bus, depth first.
    QStringList texts() const;
    // Does the default action (a click) of the first object named `name` that has one.
    bool press(const QString& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A returning user's program: its own HOME (the first-run set-up already offered; `config` is
// ~/.ovix/config.json), TMPDIR and cache, the fakes' hosts, the accessibility bus.
class UserProgram {
public:
    UserProgram(const QString& display, const QString& rest_base_url, const QString& live_host,
                const QString& bus_address, const QByteArray& config = "{\n  \"setup_asked\": true\n}");
    ~UserProgram();
    UserProgram(const UserProgram&) = delete;
    UserProgram& operator=(const UserProgram&) = delete;

    QString home() const { return home_.path(); }
    bool start();
    bool running() const { return p_.state() == QProcess::Running; }
    qint64 pid() const { return p_.processId(); }
    // Asks the main window to close as a window manager does (WM_DELETE_WINDOW); false when the
    // window was not found.
    bool request_close();
    // Waits for the program to end by itself; false when it still runs after `ms`.
    bool wait_exit(int ms);
    // Ends it at once (SIGTERM, then SIGKILL) when it still runs.
    void end();
    int exit_code() const { return p_.exitCode(); }
    QProcess::ExitStatus exit_status() const { return p_.exitStatus(); }
    // The console so far.
    QString console();

private:
    QString display_;
    QTemporaryDir home_, tmp_, cache_;
    QProcess p_;
    QByteArray out_;
};

}  // namespace program_test
