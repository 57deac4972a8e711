/*
 * Runs the remote control's HTTP and WebSocket server around RemoteApi. RemoteTcpServer accepts
 * each socket, refuses it above the connection cap and otherwise attaches a RemoteConnectionGuard,
 * which follows the request framing before Qt's HTTP parser and hands WebSocket upgrades to the
 * stream server. RemoteHttpFront passes each parsed request to RemoteServer::answer, which sends
 * /api/ paths to RemoteApi and serves the page's resource files for everything else. Event clients
 * are checked in takeWebSockets and kept as Client entries; model and session signals schedule one
 * compare per event-loop turn, which pushes changed settings and state to them. start must run
 * before the rest, and stop closes the clients before the servers go.
 */
#include "remote/remoteserver.h"

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "remote/remoteapi.h"
#include "unitdata/micbands.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cmath>
#include <utility>

namespace {

// How long a client connecting from the network has, after the stream opens, to send a valid token
// before it is closed.
constexpr int kServerHelloLimitMs = 5000;

// Qt's HTTP server logs whole requests, headers and all, at its debug
// level: kept off whatever the logging rules say, so that no token is ever
// written anywhere.
QLoggingCategory::CategoryFilter g_serverPreviousFilter = nullptr;
// Calls any filter installed earlier first, so other logging rules still apply, then forces debug
// off. The 13 characters compared are the full length of each prefix, so their subcategories are
// caught as well.
void serverLogFilter(QLoggingCategory *category)
{
    if (g_serverPreviousFilter)
        g_serverPreviousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0 || qstrncmp(category->categoryName(), "qt.websockets", 13) == 0)
        category->setEnabled(QtDebugMsg, false);
}

// Only the phrase on the status line; an unlisted status still sends its own number, with a
// generic word after it.
QByteArray serverReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Any other extension goes out as octet-stream, and with the nosniff header the browser does not
// guess another type.
QByteArray serverContentType(const QString &path)
{
    if (path.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (path.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (path.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (path.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    return "application/octet-stream";
}

// Only the body of the API's error is used, so the 400 here never becomes the HTTP status; callers
// pass their own status to remoteWriteResponse.
QByteArray serverErrorBody(const QString &message)
{
    return RemoteApi::error(ApiOutcome::BadRequest, 400, message).body;
}

} // namespace

// Writes the whole response by hand, status line, headers and body at once. A null or
// no-longer-connected socket is skipped, which matters for replies that come after the client
// left. Each line of extraHeaders must end in CRLF, because it is added just before the blank
// line. disconnectFromHost lets the pending bytes be written before closing.
void remoteWriteResponse(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body, bool close,
                         const QByteArray &extraHeaders)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + serverReason(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
            "Referrer-Policy: no-referrer\r\n";
    head += extraHeaders;
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head + body);
    if (close)
        socket->disconnectFromHost();
}

// Turns the show document into flat names. For example
// {"channels":[{"channel":2,"volume":-3,"delay":{"ms":1},"bands":[{"band":1,"gain":2}]}]} gives
// ch2.volume, ch2.delay.ms and ch2.band1.gain. Top-level keys other than "channels" keep their
// value whole, even when it is an object. A channel or band without its number reads as 0, and
// repeated names keep the last value.
QHash<QString, QJsonValue> remoteFlatten(const QJsonObject &show)
{
    QHash<QString, QJsonValue> out;
    for (auto it = show.begin(); it != show.end(); ++it) {
        if (it.key() != QLatin1String("channels")) {
            out.insert(it.key(), it.value());
            continue;
        }
        for (const QJsonValue &chValue : it.value().toArray()) {
            const QJsonObject ch = chValue.toObject();
            const QString prefix = QStringLiteral("ch%1.").arg(ch.value(QStringLiteral("channel")).toInt());
            for (auto c = ch.begin(); c != ch.end(); ++c) {
                if (c.key() == QLatin1String("channel"))
                    continue;
                if (c.key() == QLatin1String("bands")) {
                    for (const QJsonValue &bandValue : c.value().toArray()) {
                        const QJsonObject band = bandValue.toObject();
                        const QString bandPrefix = prefix + QStringLiteral("band%1.").arg(band.value(QStringLiteral("band")).toInt());
                        for (auto b = band.begin(); b != band.end(); ++b) {
                            if (b.key() != QLatin1String("band"))
                                out.insert(bandPrefix + b.key(), b.value());
                        }
                    }
                } else if (c.value().isObject()) {
                    const QJsonObject group = c.value().toObject();
                    for (auto g = group.begin(); g != group.end(); ++g)
                        out.insert(prefix + c.key() + QLatin1Char('.') + g.key(), g.value());
                } else {
                    out.insert(prefix + c.key(), c.value());
                }
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- the guard

// Watches one connection's bytes before Qt's parser reads them: it follows
// the requests' framing (headers up to the blank line, then Content-Length
// bytes of body) and refuses, closing the connection, headers above the cap,
// bodies above the cap, bodies without a length, and requests that arrive
// too slowly. A WebSocket upgrade leaves it: the socket is the stream's then.
class RemoteConnectionGuard : public QObject
{
public:
    // Parented to the socket, so it is deleted along with it. The first timer covers the whole
    // first request.
    RemoteConnectionGuard(RemoteServer *server, QTcpSocket *socket)
        : QObject(socket)
        , server(server)
        , socket(socket)
    {
        ++server->connections;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, &RemoteConnectionGuard::timedOut);
        connect(socket, &QTcpSocket::readyRead, this, &RemoteConnectionGuard::bytesArrived);
        timer.start(RemoteServer::kRequestTimeMs);
    }
    // server is a QPointer, so the count is only lowered while the server still exists.
    ~RemoteConnectionGuard() override
    {
        if (server)
            --server->connections;
    }

private:
    // Headers: waiting for or reading a request head; Body: counting down bodyLeft; Stream: the
    // socket was handed to the WebSocket server; Refused: the connection is being closed after an
    // error reply.
    enum class State { Headers, Body, Stream, Refused };

    // The state is set first, so any bytes that arrive later are only drained in bytesArrived.
    void refuse(int status, const QString &message)
    {
        state = State::Refused;
        timer.stop();
        // Read away, so that the parser never sees it.
        socket->readAll();
        remoteWriteResponse(socket, status, "application/json", serverErrorBody(message), true);
    }
    // An idle keep-alive connection (Headers state with an empty head) is closed without a reply.
    // A request that is partly received gets 408.
    void timedOut()
    {
        if (state == State::Stream || state == State::Refused)
            return;
        if (state == State::Body || !head.isEmpty()) {
            refuse(408, QStringLiteral("the request did not arrive in time"));
            return;
        }
        socket->disconnectFromHost();
    }
    // Lines are split on LF and trimmed, which also removes the CR. The request line is skipped,
    // and lines with no name before a colon are ignored. When Content-Length is repeated, the last
    // value counts. Any Transfer-Encoding is refused, whatever its value. Returns false when the
    // guard stops following the connection (refused or handed over), true to go on to the body or
    // the next request.
    bool headersRead()
    {
        qint64 length = 0;
        bool upgrade = false;
        const QList<QByteArray> lines = head.split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    refuse(400, QStringLiteral("the Content-Length is not a number"));
                    return false;
                }
            } else if (name == "transfer-encoding") {
                refuse(411, QStringLiteral("send the body with a Content-Length; chunked bodies are not taken"));
                return false;
            } else if (name == "upgrade" && value.toLower() == "websocket") {
                upgrade = true;
            }
        }
        // The cap is checked only after every line was read, so a Transfer-Encoding line is
        // refused with 411 even when the length is also too large.
        if (length > RemoteApi::kMaxBodyBytes) {
            refuse(413, QStringLiteral("the body of %1 bytes is more than the %2 taken").arg(length).arg(RemoteApi::kMaxBodyBytes));
            return false;
        }
        // Cleared so that the next request starts a fresh head, and so timedOut sees an idle
        // connection between requests.
        head.clear();
        if (upgrade) {
            // The stream's own server takes the socket over, handshake and
            // all, before the HTTP parser reads any of it.
            state = State::Stream;
            timer.stop();
            if (server)
                server->adoptWebSocket(socket);
            return false;
        }
        bodyLeft = length;
        // With no body, the connection waits for its next request under the shorter idle timer.
        state = bodyLeft > 0 ? State::Body : State::Headers;
        if (state == State::Headers)
            timer.start(RemoteServer::kIdleMs);
        return true;
    }
    // Uses peek, not read, so the bytes stay in the socket for Qt's HTTP parser. The guard's
    // readyRead slot was connected before the socket went to the HTTP server, and Qt calls slots
    // in connection order, so the guard sees each chunk first.
    void bytesArrived()
    {
        if (state == State::Refused) {
            socket->readAll();
            return;
        }
        if (state == State::Stream || !socket->isOpen())
            return;
        const QByteArray data = socket->peek(socket->bytesAvailable());
        qsizetype i = 0;
        while (i < data.size() && state != State::Refused && state != State::Stream) {
            if (state == State::Headers) {
                // The whole-request timer restarts at the first byte of each request's head.
                if (head.isEmpty())
                    timer.start(RemoteServer::kRequestTimeMs);
                const qsizetype before = head.size();
                head.append(data.constData() + i, data.size() - i);
                // The search starts 3 bytes before the old end, so a terminator split across two
                // chunks is still found. For example, with "\r\n\r" ending one chunk and "\n"
                // starting the next, and before = 100, the search starts at 97.
                const qsizetype end = head.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
                // The head is refused when it grows past the cap with no terminator yet, or when
                // the terminator ends past the cap. Otherwise the guard waits for more bytes.
                if (end < 0 || end + 4 > RemoteServer::kMaxHeaderBytes) {
                    if (head.size() > RemoteServer::kMaxHeaderBytes || end >= 0) {
                        refuse(431, QStringLiteral("the request's headers are longer than %1 bytes").arg(RemoteServer::kMaxHeaderBytes));
                        return;
                    }
                    return;
                }
                // Moves only past the bytes of this chunk that belonged to the head. For example,
                // with before = 10 and end = 20, the head is 24 bytes, 14 of them from this chunk.
                i += end + 4 - before;
                // Drops the body bytes that were appended with the head; the body branch counts
                // them instead.
                head.truncate(end + 4);
                if (!headersRead())
                    return;
            } else {
                // Body bytes are only counted, never kept; the parser reads them from the socket.
                const qint64 take = qMin<qint64>(bodyLeft, data.size() - i);
                bodyLeft -= take;
                i += take;
                if (bodyLeft == 0) {
                    state = State::Headers;
                    timer.start(RemoteServer::kIdleMs);
                }
            }
        }
    }

    QPointer<RemoteServer> server;
    QTcpSocket *socket;
    State state = State::Headers;
    QByteArray head;
    qint64 bodyLeft = 0;
    QTimer timer;
};

class RemoteTcpServer : public QTcpServer
{
public:
    RemoteTcpServer(RemoteServer *server)
        : server(server)
    {
    }

protected:
    // At the cap, the socket gets a 503 and is closed, is deleted once it disconnects, and never
    // reaches the HTTP server. Otherwise the guard is created before addPendingConnection, so its
    // readyRead slot comes first.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (server->connections >= RemoteServer::kMaxConnections) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            remoteWriteResponse(socket, 503, "application/json",
                                RemoteApi::error(ApiOutcome::BadRequest, 503, QStringLiteral("too many connections; try again later")).body,
                                true);
            return;
        }
        new RemoteConnectionGuard(server, socket);
        addPendingConnection(socket);
    }

private:
    RemoteServer *server;
};

class RemoteHttpFront : public QAbstractHttpServer
{
public:
    explicit RemoteHttpFront(RemoteServer *server)
        : server(server)
    {
    }

protected:
    // Methods outside the table reach the API as "OTHER". The path stays fully encoded, so percent
    // escapes arrive as sent. Returning true marks every request as handled.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        static const QHash<QHttpServerRequest::Method, QByteArray> names = {
            {QHttpServerRequest::Method::Get, "GET"},       {QHttpServerRequest::Method::Post, "POST"},
            {QHttpServerRequest::Method::Put, "PUT"},       {QHttpServerRequest::Method::Delete, "DELETE"},
            {QHttpServerRequest::Method::Head, "HEAD"},     {QHttpServerRequest::Method::Options, "OPTIONS"},
            {QHttpServerRequest::Method::Patch, "PATCH"}};
        server->answer(names.value(request.method(), "OTHER"), request.url().path(QUrl::FullyEncoded).toLatin1(),
                       request.headers(), request.body(), request.remoteAddress(), socket);
        return true;
    }
    // Never reached for a request, because handleRequest always returns true.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    RemoteServer *server;
};

// ---------------------------------------------------------------- the server

RemoteServer::RemoteServer(RemoteApi *api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
    DataManager *model = api->dataModel();
    DSPDevice *session = api->unitSession();
    // Every listed signal funnels into scheduleCompare, so a burst of edits leads to one compare.
    const auto due = [this] { scheduleCompare(); };
    for (auto signal : {&DataManager::dspParamLoaded, &DataManager::eqChannelChanged, &DataManager::eqParamChanged,
                        &DataManager::speakerTypeChanged, &DataManager::channelNamesChanged, &DataManager::sourceChanged,
                        &DataManager::paramStateChanged, &DataManager::allEqReset, &DataManager::editFinished})
        connect(model, signal, this, due);
    // A braced list of member pointers must all have one type, so signals with another signature
    // get their own list or their own connect.
    for (auto signal : {&DataManager::outputVolumeChanged, &DataManager::outputDelayChanged, &DataManager::outputPhaseChanged})
        connect(model, signal, this, due);
    connect(model, &DataManager::eqByPassChanged, this, due);
    if (session) {
        for (auto signal : {&DSPDevice::connectStateChanged, &DSPDevice::dspParaLoaded, &DSPDevice::settingsReplaced,
                            &DSPDevice::writeQueueDrained})
            connect(session, signal, this, due);
        connect(session, &DSPDevice::notOnUnitCountChanged, this, due);
        // A new connection state may let a wanted analyser start, or show that it stopped.
        connect(session, &DSPDevice::connectStateChanged, this, &RemoteServer::updateAnalyser);
        connect(session, &DSPDevice::micSpectrumChanged, this, &RemoteServer::sendRta);
    }
    connect(api, &RemoteApi::pairingChanged, this, [this] {
        // Forgotten devices on the network lose their streams too.
        for (Client &c : clients) {
            // Loopback clients keep their streams. Every paired network client is closed, whether
            // or not its token is still valid. Closing emits disconnected, and clientGone then
            // removes the entry.
            if (c.socket && c.paired && !c.socket->peerAddress().isLoopback()) {
                c.paired = false;
                c.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("pair again"));
            }
        }
        scheduleCompare();
    });
}

RemoteServer::~RemoteServer()
{
    // Closes the clients and drops the servers while the API and session pointers are still in
    // use.
    stop();
}

bool RemoteServer::isRunning() const
{
    return !listeners.isEmpty();
}

bool RemoteServer::start(quint16 port, bool onNetwork, QString *problem)
{
    // Anything from an earlier start is torn down, so a restart begins clean.
    stop();
    // The function-local static installs the log filter once per process, and keeps the filter it
    // replaced so that filter can be chained.
    static const bool filtered = [] {
        g_serverPreviousFilter = QLoggingCategory::installFilter(serverLogFilter);
        return true;
    }();
    Q_UNUSED(filtered);
    front = std::make_unique<RemoteHttpFront>(this);
    streams = std::make_unique<QWebSocketServer>(QStringLiteral("Corvinta DSP Link"), QWebSocketServer::NonSecureMode);
    connect(streams.get(), &QWebSocketServer::newConnection, this, &RemoteServer::takeWebSockets);
    auto *listener = new RemoteTcpServer(this);
    const QHostAddress address = onNetwork ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
    // On failure, problem must point somewhere, since it is written without a check.
    if (!listener->listen(address, port)) {
        *problem = QStringLiteral("cannot listen on port %1: %2").arg(port).arg(listener->errorString());
        delete listener;
        front.reset();
        return false;
    }
    listeners << listener;
    front->bind(listener);
    // If bind did not take the listener, front becomes its parent, so resetting front in stop
    // deletes it.
    if (!listener->parent())
        listener->setParent(front.get());
    // Asking for port 0 lets the system choose a port; serverPort returns the one actually bound.
    m_port = listener->serverPort();
    lan = onNetwork;
    // These are the Host values requests must name. On the network, each non-loopback IPv4 address
    // of the machine is added with the port.
    QStringList hosts {QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("localhost:%1").arg(m_port)};
    if (lan) {
        for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                hosts << QStringLiteral("%1:%2").arg(a.toString()).arg(m_port);
        }
    }
    m_api->setOwnHosts(hosts);
    // Snapshots taken now, so the first compare reports only changes made after the start.
    lastValues = remoteFlatten(m_api->showObject());
    lastState = m_api->stateObject();
    return true;
}

void RemoteServer::stop()
{
    // The list is copied and cleared first, and each socket's connections to this object are
    // removed. Closing can emit disconnected, and clientGone must not walk a list that is being
    // changed.
    const QList<Client> leaving = clients;
    clients.clear();
    for (const Client &c : leaving) {
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("the server stopped"));
            delete c.socket.data();
        }
    }
    // Runs with no clients left, so an analyser this server started is stopped.
    updateAnalyser();
    // The HTTP server owns its listeners and their connections.
    front.reset();
    streams.reset();
    listeners.clear();
    m_port = 0;
}

// The loopback URL always comes first. On the network, each served host that is not a loopback or
// localhost entry adds one URL.
QStringList RemoteServer::addresses() const
{
    QStringList out;
    if (!isRunning())
        return out;
    out << QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
    if (lan) {
        for (const QString &host : m_api->hostsServed()) {
            if (!host.startsWith(QLatin1String("127.")) && !host.startsWith(QLatin1String("localhost")))
                out << QStringLiteral("http://%1/").arg(host);
        }
    }
    return out;
}

// Packs the parsed request for RemoteApi. The "Bearer " prefix is matched in any case. When a
// header is repeated, its last value wins.
void RemoteServer::answer(const QByteArray &method, const QByteArray &path, const QList<QPair<QByteArray, QByteArray>> &headers,
                          const QByteArray &body, const QHostAddress &peer, QTcpSocket *socket)
{
    ApiRequest r;
    r.method = method;
    r.path = path;
    r.body = body;
    r.fromNetwork = !peer.isLoopback();
    bool close = false;
    for (const auto &h : headers) {
        const QByteArray name = h.first.trimmed().toLower();
        const QByteArray value = h.second.trimmed();
        if (name == "authorization" && value.left(7).toLower() == "bearer ")
            r.token = value.mid(7).trimmed();
        else if (name == "origin")
            r.origin = h.second.trimmed();
        else if (name == "host")
            r.host = h.second.trimmed();
        else if (name == "connection" && h.second.trimmed().toLower() == "close")
            close = true;
    }
    if (path.startsWith("/api/")) {
        // The API may reply later, from the unit's answer. The QPointer turns to null if the
        // socket is gone by then, and remoteWriteResponse skips a null socket.
        const QPointer<QTcpSocket> target(socket);
        m_api->handle(r, [target, close](const ApiReply &reply) {
            remoteWriteResponse(target, reply.status, reply.contentType, reply.body, close);
        });
        return;
    }
    // The page: from the program's resources only, read even on the
    // network without a token (it holds no settings), and only its own hosts.
    if (method != "GET") {
        remoteWriteResponse(socket, 405, "application/json", serverErrorBody(QStringLiteral("the page is read with GET")), close);
        return;
    }
    // The Host is compared in lower case against the served list. A missing Host header is refused
    // as well, unless no host list has been set yet.
    if (!m_api->hostsServed().isEmpty() && !m_api->hostsServed().contains(QString::fromLatin1(r.host).toLower())) {
        remoteWriteResponse(socket, 421, "application/json", serverErrorBody(QStringLiteral("this server does not serve that host")), close);
        return;
    }
    if (!serveFile(path, socket, close))
        remoteWriteResponse(socket, 404, "application/json", serverErrorBody(QStringLiteral("no such page")), close);
}

bool RemoteServer::serveFile(const QByteArray &path, QTcpSocket *socket, bool close)
{
    // The file list is read once from the resources. Only exact names from it are served, so a
    // path with slashes, "..", or percent escapes matches nothing, and "/" maps to index.html.
    static const QStringList files = QDir(QStringLiteral(":/remote/page")).entryList(QDir::Files);
    const QString name = path == "/" ? QStringLiteral("index.html") : QString::fromLatin1(path.mid(1));
    if (!files.contains(name))
        return false;
    QFile file(QStringLiteral(":/remote/page/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The page loads scripts, styles and connections only from its own origin and cannot be
    // framed. Images may also use data: URLs.
    const QByteArray csp = "Content-Security-Policy: default-src 'self'; connect-src 'self'; img-src 'self' data:; "
                           "style-src 'self'; script-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\n";
    remoteWriteResponse(socket, 200, serverContentType(name), file.readAll(), close, csp);
    return true;
}

// ---------------------------------------------------------------- events

void RemoteServer::adoptWebSocket(QTcpSocket *socket)
{
    if (!streams)
        return;
    // Everything the HTTP server connected goes, and what it read back.
    socket->disconnect();
    // If the HTTP server had begun a read transaction, rolling it back returns those bytes to the
    // buffer, so the handshake is there for the WebSocket server.
    if (socket->isTransactionStarted())
        socket->rollbackTransaction();
    streams->handleConnection(socket);
    // The handshake may already be fully buffered with no more data coming, so a queued readyRead
    // makes the WebSocket server read it.
    QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
}

// The returned pointer is valid only until clients changes.
RemoteServer::Client *RemoteServer::clientOf(QWebSocket *socket)
{
    for (Client &c : clients) {
        if (c.socket == socket)
            return &c;
    }
    return nullptr;
}

void RemoteServer::takeWebSockets()
{
    while (streams && streams->hasPendingConnections()) {
        QWebSocket *ws = streams->nextPendingConnection();
        // Parented to this object, so it outlives the stream server's handling and goes away with
        // the RemoteServer.
        ws->setParent(this);
        connect(ws, &QWebSocket::disconnected, this, [this, ws] { clientGone(ws); });
        ws->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
        ws->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
        ApiRequest r;
        r.method = "GET";
        r.path = ws->requestUrl().path(QUrl::FullyEncoded).toLatin1();
        r.origin = ws->origin().toLatin1();
        // When no Host header is found, the authority of the request URL is used in its place.
        r.host = ws->request().rawHeader("Host");
        if (r.host.isEmpty())
            r.host = ws->requestUrl().authority().toLatin1();
        const bool network = !ws->peerAddress().isLoopback();
        // A status of 0 means the request may connect. Any other status is a refusal, and its
        // error.message becomes the close reason.
        const ApiReply refusal = m_api->checkEventsRequest(r);
        QString why;
        if (r.path != "/api/v1/events")
            why = QStringLiteral("no such stream; events are at /api/v1/events");
        else if (refusal.status != 0)
            why = QJsonDocument::fromJson(refusal.body).object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        else if (clients.size() >= kMaxEventClients)
            why = QStringLiteral("too many clients are connected");
        if (!why.isEmpty()) {
            // The reason is cut short because a close frame carries at most 123 bytes of reason
            // text.
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, why.left(120));
            ws->deleteLater();
            continue;
        }
        Client client;
        client.socket = ws;
        // On the loopback address reads need no token; on the network the
        // first message must carry one.
        client.paired = !network;
        connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &text) { clientMessage(ws, text); });
        connect(ws, &QWebSocket::binaryMessageReceived, this, [ws] {
            ws->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text messages only"));
        });
        // queued counts the bytes sent but not yet written. It is clamped at zero because written
        // bytes include frame headers, which are not counted in queued. A client that fell behind
        // gets a full hello snapshot once its queue is empty, instead of the changes it missed.
        connect(ws, &QWebSocket::bytesWritten, this, [this, ws](qint64 bytes) {
            Client *c = clientOf(ws);
            if (!c)
                return;
            c->queued = qMax<qint64>(0, c->queued - bytes);
            if (c->behind && c->queued == 0) {
                c->behind = false;
                send(*c, QJsonObject {{"type", "hello"}, {"state", m_api->stateObject()}, {"settings", m_api->showObject()}});
            }
        });
        clients << client;
        if (network) {
            // The timer uses the socket as its context, so it does not fire after the socket is
            // deleted.
            QTimer::singleShot(kServerHelloLimitMs, ws, [this, ws] {
                Client *c = clientOf(ws);
                if (c && !c->paired)
                    ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("pair this device first"));
            });
        } else {
            // Frequencies are rounded to 0.1 Hz; for example, 31.25 becomes 31.3.
            QJsonArray frequencies;
            for (int i = 0; i < MicBands::kPointCount; ++i)
                frequencies.append(std::round(MicBands::frequency(i) * 10.0) / 10.0);
            send(clients.last(), QJsonObject {{"type", "hello"}, {"state", m_api->stateObject()}, {"settings", m_api->showObject()},
                                              {"rtaFrequencies", frequencies}});
        }
        emit eventClientsChanged(int(clients.size()));
    }
}

// Keys are handled one by one, and an error on one key does not stop the others. QJsonObject
// iterates in sorted key order, so "rta" is handled before "token" in the same message, while the
// client is still unpaired.
void RemoteServer::clientMessage(QWebSocket *socket, const QString &text)
{
    Client *c = clientOf(socket);
    if (!c)
        return;
    QJsonObject message;
    QString problem;
    if (!readStrictJsonObject(text.toUtf8(), &message, &problem)) {
        send(*c, QJsonObject {{"type", "error"}, {"message", problem}});
        return;
    }
    for (auto it = message.begin(); it != message.end(); ++it) {
        const QString &key = it.key();
        if (key == QLatin1String("token") && it.value().isString()) {
            const bool wasPaired = c->paired;
            const bool valid = m_api->pairing().isValid(it.value().toString().toLatin1());
            // On the loopback address, any token string is accepted. On the network, an invalid
            // token closes the stream.
            if (!valid && !socket->peerAddress().isLoopback()) {
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("the token is not valid; pair again"));
                return;
            }
            c->paired = true;
            // Only the first token of a client gets the hello with the full snapshot.
            if (!wasPaired) {
                QJsonArray frequencies;
                for (int i = 0; i < MicBands::kPointCount; ++i)
                    frequencies.append(std::round(MicBands::frequency(i) * 10.0) / 10.0);
                send(*c, QJsonObject {{"type", "hello"}, {"state", m_api->stateObject()}, {"settings", m_api->showObject()},
                                      {"rtaFrequencies", frequencies}});
            }
        } else if (key == QLatin1String("rta") && it.value().isBool()) {
            if (!c->paired) {
                send(*c, QJsonObject {{"type", "error"}, {"message", QStringLiteral("pair this device first")}});
                continue;
            }
            c->rta = it.value().toBool();
            // The analyser follows the wishes of all paired clients, not just this one.
            updateAnalyser();
        } else {
            // The key is cut to 64 characters so a long unknown key cannot make a long reply.
            send(*c, QJsonObject {{"type", "error"},
                                  {"message", QStringLiteral("unknown message \"%1\" (the stream takes \"token\" and \"rta\")").arg(key.left(64))}});
        }
    }
}

// Removes the entry if it is still present. deleteLater is used because this runs inside the
// socket's own signal.
void RemoteServer::clientGone(QWebSocket *socket)
{
    for (int i = 0; i < clients.size(); ++i) {
        if (clients.at(i).socket == socket) {
            clients.removeAt(i);
            break;
        }
    }
    socket->deleteLater();
    updateAnalyser();
    emit eventClientsChanged(int(clients.size()));
}

// Messages to unpaired or lagging clients are dropped without notice. Going past the queue cap
// marks the client as behind, and every message is then skipped until bytesWritten empties its
// queue.
void RemoteServer::send(Client &client, const QJsonObject &message)
{
    if (!client.socket || !client.paired)
        return;
    if (client.behind)
        return;
    const QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (client.queued + text.size() > kMaxQueuedEventBytes) {
        // A slow client: no more changes until it caught up, then all of them.
        client.behind = true;
        return;
    }
    client.queued += text.size();
    client.socket->sendTextMessage(QString::fromUtf8(text));
}

// With rtaOnly set, only clients that asked for the analyser get the message; send still requires
// them to be paired.
void RemoteServer::sendAll(const QJsonObject &message, bool rtaOnly)
{
    for (Client &c : clients) {
        if (!rtaOnly || c.rta)
            send(c, message);
    }
}

// compareDue lets only one compare wait at a time. The zero timer runs after the current signals
// have finished, so a burst of changes is seen as one.
void RemoteServer::scheduleCompare()
{
    if (compareDue || !isRunning())
        return;
    compareDue = true;
    QTimer::singleShot(0, this, &RemoteServer::compare);
}

void RemoteServer::compare()
{
    compareDue = false;
    if (!m_api || !m_api->dataModel())
        return;
    const QHash<QString, QJsonValue> now = remoteFlatten(m_api->showObject());
    QJsonObject changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        const auto old = lastValues.constFind(it.key());
        // Names that are new, or whose value differs, are reported; names that disappeared are not
        // listed here.
        if (old == lastValues.constEnd() || old.value() != it.value())
            changed.insert(it.key(), it.value());
    }
    // When the number of names changed, the whole document is sent instead of a diff, so clients
    // also learn of removed names.
    const bool shapeChanged = now.size() != lastValues.size();
    lastValues = now;
    if (shapeChanged)
        sendAll(QJsonObject {{"type", "settings"}, {"settings", m_api->showObject()}});
    else if (!changed.isEmpty())
        sendAll(QJsonObject {{"type", "changed"}, {"values", changed}});
    // The state is compared as a whole and sent separately from the settings.
    const QJsonObject state = m_api->stateObject();
    if (state != lastState) {
        lastState = state;
        sendAll(QJsonObject {{"type", "state"}, {"state", state}});
    }
}

void RemoteServer::sendRta()
{
    if (!m_api)
        return;
    DSPDevice *session = m_api->unitSession();
    if (!session)
        return;
    QJsonArray levels;
    // Levels are rounded to 0.1 before being sent to the clients that asked for them.
    for (double v : session->micLevels())
        levels.append(std::round(v * 10.0) / 10.0);
    sendAll(QJsonObject {{"type", "rta"}, {"levels", levels}}, true);
}

void RemoteServer::updateAnalyser()
{
    if (!m_api)
        return;
    DSPDevice *session = m_api->unitSession();
    if (!session)
        return;
    // The analyser is wanted while at least one paired client has asked for it.
    bool wanted = false;
    for (const Client &c : std::as_const(clients))
        wanted = wanted || (c.rta && c.paired);
    // analyserOurs marks an analyser this server started. It is reset when the analyser is found
    // stopped, so an analyser started elsewhere is never stopped here.
    if (analyserOurs && !session->isAnalyserRunning())
        analyserOurs = false;
    // Starts only on a connected unit, and keeps startAnalyser's result as the sign that the
    // analyser is ours.
    if (wanted && !session->isAnalyserRunning() && session->isConnected())
        analyserOurs = session->startAnalyser();
    else if (!wanted && analyserOurs) {
        session->stopAnalyser();
        analyserOurs = false;
    }
}
