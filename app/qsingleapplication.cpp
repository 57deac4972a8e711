#include "app/qsingleapplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 500;
// A local socket's path must fit the 108 bytes of sockaddr_un.
constexpr int kMaxSocketPath = 100;
}

QString QSingleApplication::instanceKey()
{
    return QStringLiteral("Corvinta");
}

QString QSingleApplication::serverName(const QString &runtimeDir, uint userId)
{
    if (!runtimeDir.isEmpty()) {
        const QString path = QDir(runtimeDir).filePath(instanceKey());
        if (QFile::encodeName(path).size() <= kMaxSocketPath)
            return path;
    }
    return instanceKey() + QLatin1Char('-') + QString::number(userId);
}

QString QSingleApplication::serverName()
{
    const uint userId = uint(::getuid());
    QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A folder that is not the user's own could be shared or planted.
    const QFileInfo info(runtimeDir);
    if (runtimeDir.isEmpty() || !info.isAbsolute() || !info.isDir() || info.ownerId() != userId)
        runtimeDir.clear();
    return serverName(runtimeDir, userId);
}

QSingleApplication::QSingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(instanceKey());
    const QString name = serverName();

    {
        QLocalSocket socket;
        socket.connectToServer(name, QIODevice::ReadWrite);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            running = true;
            socket.write(raiseMessage());
            socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
            return;
        }
    }
    listen(name);
}

void QSingleApplication::listen(const QString &name)
{
    localServer = new QLocalServer(this);
    // Only the user who runs the program may talk to its instance socket.
    localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(localServer, &QLocalServer::newConnection, this, &QSingleApplication::newLocalConnection);
    if (localServer->listen(name))
        return;
    // A crashed first instance leaves its socket file behind; nobody answered
    // on it above, so it is stale and can go.
    if (localServer->serverError() == QAbstractSocket::AddressInUseError
        && QFile::exists(localServer->fullServerName())) {
        QLocalServer::removeServer(name);
        localServer->listen(name);
    }
    if (!localServer->isListening())
        qWarning("QSingleApplication: cannot listen on \"%s\": %s", qPrintable(name),
                 qPrintable(localServer->errorString()));
}

void QSingleApplication::newLocalConnection()
{
    QLocalSocket *socket = localServer->nextPendingConnection();
    if (!socket)
        return;
    // Read once the message is there; a caller that only probes whether an
    // instance answers sends nothing and is simply let go.
    const auto read = [this, socket] {
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == raiseMessage())
            emit raiseRequested();
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    read();
}
