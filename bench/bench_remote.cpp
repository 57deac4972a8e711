// The remote control's speed on the loopback address, against the virtual
// unit answering after 1 ms:
// (a) a `set` over HTTP until its reply, which comes after the unit
//     acknowledged the packet (so it bounds the time until the packet is
//     out), 200 requests on one kept-alive connection;
// (b) an edit in the model (as the window makes it) until a WebSocket
//     client has the change, 200 edits;
// (c) the page's first load in bytes;
// (d) the process's CPU time over 10 s with the server and two clients idle.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

#include "bench/cpuclock.h"
#include "model/datamanager.h"
#include "remote/remoteapi.h"
#include "remote/remoteserver.h"
#include "sim/virtualunit.h"
#include "support/unitfixture.h"

namespace {

constexpr int kRounds = 200;
constexpr int kIdleMs = 10000;

double percentile95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(v.size() * 0.95))];
}

// Wakes the waits below: the sockets' news.
QEventLoop *g_benchLoop = nullptr;
void benchWake()
{
    if (g_benchLoop)
        g_benchLoop->quit();
}

// Runs the event loop until `done` or 5 s, looking whenever a socket had news.
bool waitUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    g_benchLoop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(5000);
    while (!done() && limit.isActive())
        loop.exec();
    g_benchLoop = nullptr;
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    UnitFixture fixture;
    fixture.unit().setReplyLatencyMs(1);
    RemoteApi api(&fixture.model(), &fixture.registry(), &fixture.session());
    RemoteServer server(&api);
    QString problem;
    if (!server.start(0, false, &problem)) {
        std::fprintf(stderr, "bench_remote: %s\n", qPrintable(problem));
        return 1;
    }
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    QByteArray token;
    api.pairing().pair(api.pairing().code().toLatin1(), &token);

    // (a)
    QTcpSocket http;
    QObject::connect(&http, &QTcpSocket::readyRead, benchWake);
    http.connectToHost(QHostAddress::LocalHost, server.port());
    if (!http.waitForConnected(5000))
        return 1;
    std::vector<double> setMs;
    for (int i = 0; i < kRounds; ++i) {
        const QByteArray body = "{\"values\": {\"ch2.volume\": " + QByteArray::number(-(i % 40)) + ".5}}";
        QByteArray answer;
        QElapsedTimer t;
        t.start();
        http.write("POST /api/v1/set HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer " + token
                   + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        if (!waitUntil([&] {
                answer += http.readAll();
                const int end = answer.indexOf("\r\n\r\n");
                return end >= 0 && answer.size() >= end + 4 + answer.mid(answer.indexOf("Content-Length: ") + 16).split('\r').first().toInt();
            }))
            return 1;
        setMs.push_back(t.nsecsElapsed() / 1e6);
        if (!answer.startsWith("HTTP/1.1 200")) {
            std::fprintf(stderr, "bench_remote: a set was refused: %s\n", answer.constData());
            return 1;
        }
    }

    // (b)
    QWebSocket ws, second;
    QString last;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &m) {
        last = m;
        benchWake();
    });
    QObject::connect(&second, &QWebSocket::connected, benchWake);
    ws.open(QUrl("ws://" + host + "/api/v1/events"));
    second.open(QUrl("ws://" + host + "/api/v1/events"));
    if (!waitUntil([&] { return last.contains(QLatin1String("hello")) && second.state() == QAbstractSocket::ConnectedState; }))
        return 1;
    std::vector<double> eventMs;
    for (int i = 0; i < kRounds; ++i) {
        const double dB = -1.0 - (i % 30);
        const QString want = QStringLiteral("\"ch7.volume\":%1").arg(dB);
        QElapsedTimer t;
        t.start();
        fixture.model().setChannelVolume(6, dB, true);
        if (!waitUntil([&] { return last.contains(want); }))
            return 1;
        eventMs.push_back(t.nsecsElapsed() / 1e6);
    }

    // (c)
    qint64 pageBytes = 0;
    for (const QString &name : QDir(QStringLiteral(":/remote/page")).entryList(QDir::Files)) {
        QFile f(QStringLiteral(":/remote/page/") + name);
        pageBytes += f.size();
    }

    // (d)
    Bench::runFor(1000);
    const double cpuBefore = Bench::cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    Bench::runFor(kIdleMs);
    const double cpuPercent = (Bench::cpuSeconds() - cpuBefore) * 100.0 / (idle.elapsed() / 1000.0);

    std::printf("(a) set until its reply (packet out and acknowledged), %d requests: median %.2f ms, 95th percentile %.2f ms (goal 20)\n",
                kRounds, Bench::median(setMs), percentile95(setMs));
    std::printf("(b) model edit until a WebSocket client has it, %d edits: median %.2f ms, 95th percentile %.2f ms (goal 50)\n",
                kRounds, Bench::median(eventMs), percentile95(eventMs));
    std::printf("(c) the page's first load: %lld bytes (goal 100 KB)\n", pageBytes);
    std::printf("(d) idle with two clients, whole process with the virtual unit: %.3f %% of a core (goal 0.2)\n", cpuPercent);
    return 0;
}
