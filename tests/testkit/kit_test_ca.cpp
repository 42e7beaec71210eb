#include "zuvo_test/test_ca.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace zuvo::test {
namespace {

void openssl(const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + p.readAll().toStdString());
}

}  // namespace

const TestCA& test_ca() {
    static std::once_flag once;
    static TestCA ca;
    // Removed with the statics at exit: the servers read the files when they start.
    static std::unique_ptr<QTemporaryDir> dir;
    std::call_once(once, [] {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuvo-ca-XXXXXX"));
        const QString d = dir->path();
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                 "-days", "2", "-subj", "/CN=Zuvo Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"}, d);
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                 "-subj", "/CN=127.0.0.1"}, d);
        QFile ext(d + "/ext.cnf");
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        ext.close();
        openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"}, d);
        ca.ca_cert = (d + "/ca.pem").toStdString();
        ca.server_cert = (d + "/server.pem").toStdString();
        ca.server_key = (d + "/server.key").toStdString();
    });
    return ca;
}

}  // namespace zuvo::test
