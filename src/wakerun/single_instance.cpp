#include <QLocalServer>
#include <QLocalSocket>

#include "wakerun/wakerun.h"

#ifdef _WIN32
#include <QDir>
#else
#include <unistd.h>
#endif

namespace wakerun {

QString single_instance_name() {
#ifdef _WIN32
    QString user = qEnvironmentVariable("USERNAME");
    return SINGLE_KEY + QLatin1Char('_') + user.toLower();
#else
    return SINGLE_KEY + QLatin1Char('_') + QString::number(uint(getuid()));
#endif
}

LocalSingleInstance::LocalSingleInstance() : QObject(nullptr) {}

bool LocalSingleInstance::acquire() {
    const QString name = single_instance_name();
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(400)) {
            socket.write("show", 4);
            socket.flush();
            socket.waitForBytesWritten(400);
            socket.disconnectFromServer();
            return false;
        }
        // Only a name nobody listens on is left over: an instance too busy to take the
        // connection in time (its queue full) still runs.
        const auto e = socket.error();
        if (e != QLocalSocket::ServerNotFoundError && e != QLocalSocket::ConnectionRefusedError) return false;
    }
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
