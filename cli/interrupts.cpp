/*
 * Turns SIGINT, SIGTERM and SIGHUP into the interrupted() Qt signal: the handler writes the signal
 * number as one byte into one end of a socket pair, and a socket notifier on the other end reads
 * it inside the event loop. The pair lives at namespace scope and is made once per process, so a
 * later Interrupts reuses it.
 */
#include "cli/interrupts.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int interruptFds[2] = {-1, -1};
const int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void interruptHandler(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing else is safe in a handler; a full socket drops the byte, and
    // one that arrived already says enough.
    if (interruptFds[0] >= 0) {
        const ssize_t written = ::write(interruptFds[0], &byte, 1);
        (void)written;
    }
}

} // namespace

Interrupts::Interrupts(QObject *parent)
    : QObject(parent)
{
    if (interruptFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, interruptFds) != 0)
        return;
    notifier = new QSocketNotifier(interruptFds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Every byte is read to drain the socket, but only the first signal is kept and emitted;
        // later ones change nothing.
        if (::read(interruptFds[1], &byte, 1) == 1 && caughtSignal == 0) {
            caughtSignal = byte;
            emit interrupted();
        }
    });
    for (int signal : kInterruptSignals) {
        struct sigaction action {};
        action.sa_handler = interruptHandler;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls the signal cut short resume.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

Interrupts::~Interrupts()
{
    for (int signal : kInterruptSignals)
        ::signal(signal, SIG_DFL);
}
