#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>

#include "wakerun/wakerun.h"
#include "zuvo/user_data.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wakerun {

namespace {

// A local socket's path holds at most this many bytes here (the system's limit is 107).
constexpr int SOCKET_PATH_MAX = 100;

#ifndef _WIN32
enum class DataLock { mine, other, none };

// Takes the lock of this user's data folder without waiting: held by this process until the
// guard goes (mine), by another running instance (other), or not to be had (none).
DataLock take_data_lock(long long* fd_out) {
    const QString data = zuvo::user_data_dir();
    if (!QFileInfo(data).isDir()) {
        QDir().mkpath(QFileInfo(data).absolutePath());
        ::mkdir(QFile::encodeName(data).constData(), 0700);
    }
    const int fd = ::open(QFile::encodeName(single_instance_lock()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0) return DataLock::none;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *fd_out = fd;
        return DataLock::mine;
    }
    const int e = errno;
    ::close(fd);
    return e == EWOULDBLOCK ? DataLock::other : DataLock::none;
}

// Where the running instance said it listens (its lock file), else where it would.
QString running_server() {
    QFile f(single_instance_lock());
    const QString said = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().trimmed()) : QString();
    return said.isEmpty() ? single_instance_path() : said;
}
#endif

// Asks the server `name` to show its window; false when no server answered there. `*busy` is set
// when one is there but did not take the connection in time (its queue full).
bool ask_to_show(const QString& name, int wait_ms, bool* busy) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(wait_ms)) {
        const auto e = socket.error();
        *busy = e != QLocalSocket::ServerNotFoundError && e != QLocalSocket::ConnectionRefusedError;
        return false;
    }
    socket.write("show", 4);
    socket.flush();
    socket.waitForBytesWritten(400);
    socket.disconnectFromServer();
    return true;
}

}  // namespace

QString single_instance_name() {
#ifdef _WIN32
    QString user = qEnvironmentVariable("USERNAME");
    return SINGLE_KEY + QLatin1Char('_') + user.toLower();
#else
    return SINGLE_KEY + QLatin1Char('_') + QString::number(uint(getuid()));
#endif
}

QString single_instance_lock() { return zuvo::user_data_dir() + QLatin1Char('/') + SINGLE_KEY + QStringLiteral(".lock"); }

QString single_instance_path() {
    const QString data = zuvo::user_data_dir();
    const QString in_data = data + QLatin1Char('/') + SINGLE_KEY;
    if (QFile::encodeName(in_data).size() <= SOCKET_PATH_MAX) return in_data;
    // A data folder too deep for a socket: the runtime folder, under a name of the data folder.
    const QString name = single_instance_name() + QLatin1Char('_') +
                         QString::fromLatin1(QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!run.isEmpty() && QFileInfo(run).isDir()) {
        const QString p = run + QLatin1Char('/') + name;
        if (QFile::encodeName(p).size() <= SOCKET_PATH_MAX) return p;
    }
    return name;
}

LocalSingleInstance::LocalSingleInstance() : QObject(nullptr) {}

LocalSingleInstance::~LocalSingleInstance() {
#ifndef _WIN32
    if (lock_fd_ >= 0) ::close(int(lock_fd_));
#endif
}

bool LocalSingleInstance::acquire() {
    bool busy = false;
#ifndef _WIN32
    // The guard is keyed on the user's data: every start that would share this data folder,
    // whatever its temporary folder, finds the instance that holds it.
    switch (take_data_lock(&lock_fd_)) {
        case DataLock::mine: {
            const QString name = single_instance_path();
            QLocalServer::removeServer(name);  // left by an instance that ended without removing it
            server_ = new QLocalServer(this);
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            if (server_->listen(name)) {
                connect(server_, &QLocalServer::newConnection, this, &LocalSingleInstance::_on_conn);
                const QByteArray said = server_->fullServerName().toUtf8() + '\n';
                if (::ftruncate(int(lock_fd_), 0) == 0) (void)!::pwrite(int(lock_fd_), said.constData(), size_t(said.size()), 0);
            }
            return true;
        }
        case DataLock::other: {
            // An instance runs. Started at the same moment, it may not listen yet: asked again
            // within the one wait.
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                const int left = 400 - int(waited.elapsed());
                if (ask_to_show(running_server(), std::max(left, 1), &busy)) return false;
                if (busy) return false;  // too busy to take the connection: it still runs
                if (left <= 20) return true;  // it never listened: this start runs beside it
                QThread::msleep(20);
            }
        }
        case DataLock::none:
            break;
    }
#endif
    const QString name = single_instance_name();
    if (ask_to_show(name, 400, &busy)) return false;
    // Only a name nobody listens on is left over: an instance too busy to take the connection in
    // time (its queue full) still runs.
    if (busy) return false;
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(name)) connect(server_, &QLocalServer::newConnection, this, &LocalSingleInstance::_on_conn);
    return true;
}

void LocalSingleInstance::_on_conn() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* c = server_->nextPendingConnection();
        c->waitForReadyRead(200);
        c->readAll();
        c->disconnectFromServer();
        c->deleteLater();
        emit sig_show();
    }
}

std::unique_ptr<LocalSingleInstance> make_single_instance() { return std::make_unique<LocalSingleInstance>(); }

}  // namespace wakerun
