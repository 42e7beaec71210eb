#pragma once
// Start at login, launch flags and the single-instance guard of the plain-mode program and of
// the main module run directly.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "wakerun_api.h"

class QLocalServer;

namespace wakerun {

inline const QString APP_NAME = QStringLiteral("ZUVO");
inline const QString RUN_KEY = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString SINGLE_KEY = QStringLiteral("ZUVO_DIMOX_SINGLE_INSTANCE_V1");

// Without `argv`, the process's own arguments.
bool is_background_launch(std::optional<QStringList> argv = std::nullopt);
// The quoted path of the running program, then " --background" when `background`.
QString launch_command(bool background = true);
bool is_enabled();
std::optional<QString> registered_command();
bool enable(bool background = true);
bool disable();
// Starts a detached copy in background mode; true once the process exists.
bool spawn_background();
// True when "--install-startup" or "--uninstall-startup" was handled: the caller exits with 0.
bool handle_cli_flags(std::optional<QStringList> argv = std::nullopt);

// The local server's name: SINGLE_KEY scoped to the user, so another user's instance neither
// answers nor is asked. Used where the user's data folder cannot hold the guard's lock.
QString single_instance_name();
// The guard is keyed on the user's data folder: the first start holds this lock file there for
// its whole run and listens at single_instance_path() (in the data folder; in the runtime
// folder when that path is too long for a socket), whatever its temporary folder; the lock
// file says where it listens.
QString single_instance_lock();
QString single_instance_path();

// The guard behind the SingleInstance interface: one local server per user and name.
class LocalSingleInstance : public QObject, public SingleInstance {
    Q_OBJECT
public:
    LocalSingleInstance();
    ~LocalSingleInstance() override;
    QObject* object() override { return this; }
    // True: this process runs (listening when that worked). False: another instance runs and
    // was asked to show itself.
    bool acquire() override;
    QLocalServer* server() const { return server_; }

signals:
    void sig_show();

private slots:
    void _on_conn();

private:
    QLocalServer* server_ = nullptr;
    long long lock_fd_ = -1;  // the data folder's lock, held while the guard lives
};

std::unique_ptr<LocalSingleInstance> make_single_instance();

}  // namespace wakerun
