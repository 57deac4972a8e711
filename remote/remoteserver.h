#pragma once

// The remote control's server: the API (remote/remoteapi.h) over HTTP, the
// phone page from the program's resources, and the WebSocket `events`
// stream that pushes every change of the settings, whoever made it, and
// the microphone's spectrum while a client asks for it. It runs in the
// process that owns the unit, on the GUI thread, so the phone, the window
// and dsplink serve are one session.
//
// It listens on the loopback address only, unless asked to listen on the
// machine's network as well. Every connection passes a guard before Qt's
// HTTP parser sees its bytes: headers and bodies are capped, a client that
// sends too slowly is dropped, and so are connections beyond a limit.

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class RemoteApi;
class RemoteHttpFront;
class RemoteTcpServer;

class RemoteServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8080;
    static constexpr int kMaxHeaderBytes = 8 * 1024;
    static constexpr int kMaxConnections = 32;
    // A request's headers and body must arrive within this; an open
    // connection with nothing to do is closed after the idle time.
    static constexpr int kRequestTimeMs = 10000;
    static constexpr int kIdleMs = 60000;
    // Bytes of events waiting for one client before it is treated as slow:
    // it then gets no more changes until it caught up, then the whole state.
    static constexpr qint64 kMaxQueuedEventBytes = 256 * 1024;
    static constexpr int kMaxEventClients = 8;
    static constexpr int kMaxIncomingMessageBytes = 4096;

    // Not owned.
    explicit RemoteServer(RemoteApi *api, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Listens on `port` (0: any free one) of the loopback address, and with
    // `lan` on every address of the machine. False with the problem.
    bool start(quint16 port, bool lan, QString *problem);
    void stop();
    bool isRunning() const;
    bool listensOnNetwork() const { return lan; }
    quint16 port() const { return m_port; }
    // Where to open the page: the loopback address, and with `lan` the
    // machine's network addresses ("http://192.168.1.20:8080/").
    QStringList addresses() const;

    RemoteApi *api() const { return m_api; }
    int eventClientCount() const { return int(clients.size()); }

    // Counted by the guard, for tests.
    int openConnections() const { return connections; }

signals:
    void eventClientsChanged(int count);

private:
    friend class RemoteHttpFront;
    friend class RemoteTcpServer;
    friend class RemoteConnectionGuard;

    struct Client
    {
        QPointer<QWebSocket> socket;
        bool paired = false;
        bool rta = false;
        bool behind = false;     // events were dropped; the whole state follows
        qint64 queued = 0;
    };

    void answer(const QByteArray &method, const QByteArray &path, const QList<QPair<QByteArray, QByteArray>> &headers,
                const QByteArray &body, const QHostAddress &peer, QTcpSocket *socket);
    bool serveFile(const QByteArray &path, QTcpSocket *socket, bool close);
    void adoptWebSocket(QTcpSocket *socket);
    void takeWebSockets();
    void clientMessage(QWebSocket *socket, const QString &text);
    void clientGone(QWebSocket *socket);
    void send(Client &client, const QJsonObject &message);
    void sendAll(const QJsonObject &message, bool rtaOnly = false);
    // Compares the settings and the state with what the clients last got
    // and sends the differences.
    void scheduleCompare();
    void compare();
    void sendRta();
    void updateAnalyser();
    Client *clientOf(QWebSocket *socket);

    // The API may go before the server (their owners end in either order).
    QPointer<RemoteApi> m_api;
    std::unique_ptr<RemoteHttpFront> front;
    std::unique_ptr<QWebSocketServer> streams;
    QList<RemoteTcpServer *> listeners;
    QList<Client> clients;
    quint16 m_port = 0;
    bool lan = false;
    int connections = 0;
    bool compareDue = false;
    bool analyserOurs = false;
    QHash<QString, QJsonValue> lastValues;
    QJsonObject lastState;
};

// Writes one HTTP response on a socket, with the headers every answer of
// this server carries (no caching, no sniffing, no framing).
void remoteWriteResponse(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
                         bool close, const QByteArray &extraHeaders = QByteArray());
// The settings document flattened into dotted names ("ch3.band2.gain").
QHash<QString, QJsonValue> remoteFlatten(const QJsonObject &show);
