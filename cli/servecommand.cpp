// `dsplink serve`: the remote control's server on this session of the unit,
// until Ctrl+C (or a termination signal) ends it cleanly.

#include "cli/linktool.h"
#include "cli/printline.h"

#include "cli/consoleui.h"
#include "remote/remoteapi.h"
#include "remote/remoteserver.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace Cli;

namespace {

// The signal handler only writes a byte; the event loop reads it.
int serveSignalPipe[2] = {-1, -1};

// Only an async-signal-safe write of one byte happens here; its result is ignored.
void serveOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(serveSignalPipe[1], &byte, 1);
}

} // namespace

// Runs the server, prints its pages and pairing code, then blocks in a local event loop until
// SIGINT or SIGTERM writes to the socket pair; afterwards it restores the old handlers, closes the
// pair, stops the server and waits for pending writes.
int LinkTool::serve()
{
    RemoteApi api(model, devices, session);
    RemoteServer server(&api);
    QString problem;
    if (!server.start(quint16(request.serve.port), request.serve.lan, &problem))
        return failure(problem);

    ui->finishProgressLine();
    printLine(stdout, QStringLiteral("serving the remote control; Ctrl+C stops it"));
    for (const QString &address : server.addresses())
        printLine(stdout, QStringLiteral("page: %1").arg(address));
    if (server.listensOnNetwork())
        printLine(stdout, QStringLiteral("listening on this machine's network too: anyone on it can open the page, "
                                         "but only paired devices can read or change the settings"));
    else
        printLine(stdout, QStringLiteral("listening on this computer only (--lan also listens on the network)"));
    printLine(stdout, QStringLiteral("pairing code: %1").arg(api.pairing().code()));
    // The lambda holds api by reference; the connection ends when api, its sender, is destroyed
    // with this frame.
    connect(&api, &RemoteApi::pairingChanged, this, [&api] {
        printLine(stdout, QStringLiteral("a device was paired or forgotten; the next pairing code: %1").arg(api.pairing().code()));
    });

    // The pair exists before the handlers are set, so the handler never writes to -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, serveSignalPipe) != 0)
        return failure(QStringLiteral("cannot watch for Ctrl+C"));
    QEventLoop loop;
    QSocketNotifier notifier(serveSignalPipe[0], QSocketNotifier::Read);
    connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    struct sigaction action = {};
    action.sa_handler = serveOnSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {};
    // The previous dispositions are saved so that they are restored once the loop ends.
    struct sigaction oldTerm = {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    loop.exec();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    notifier.setEnabled(false);
    ::close(serveSignalPipe[0]);
    ::close(serveSignalPipe[1]);
    // Reset so that a later serve starts from the unset state.
    serveSignalPipe[0] = serveSignalPipe[1] = -1;
    server.stop();
    printLine(stdout, QStringLiteral("stopped serving"));
    // What was changed meanwhile reaches the unit before the program ends.
    waitForWrites();
    return kExitOk;
}
