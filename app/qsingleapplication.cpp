#include "app/qsingleapplication.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int kConnectTimeoutMs = 500;
}

QString QSingleApplication::instanceKey()
{
    return QStringLiteral("Corvinta");
}

QSingleApplication::QSingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(instanceKey());
    const QString serverName = applicationName();

    {
        QLocalSocket socket;
        socket.connectToServer(serverName, QIODevice::ReadWrite);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            running = true;
            socket.close();
            return;
        }
    }
    listen(serverName);
}

void QSingleApplication::listen(const QString &serverName)
{
    localServer = new QLocalServer(this);
    // Only the user who runs the program may talk to its instance socket.
    localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(localServer, &QLocalServer::newConnection, this, &QSingleApplication::newLocalConnection);
    if (localServer->listen(serverName))
        return;
    // A crashed first instance leaves its socket file behind; nobody answered
    // on it above, so it is stale and can go.
    if (localServer->serverError() == QAbstractSocket::AddressInUseError
        && QFile::exists(localServer->fullServerName())) {
        QLocalServer::removeServer(serverName);
        localServer->listen(serverName);
    }
    if (!localServer->isListening())
        qWarning("QSingleApplication: cannot listen on \"%s\": %s", qPrintable(serverName),
                 qPrintable(localServer->errorString()));
}

void QSingleApplication::newLocalConnection()
{
    if (QLocalSocket *socket = localServer->nextPendingConnection())
        delete socket;
}
