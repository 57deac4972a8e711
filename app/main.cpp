#include <QByteArray>
#include <QDeadlineTimer>
#include <QTimer>
#include <cstdio>

#include "app/delaycloser.h"
#include "app/qsingleapplication.h"
#include "app/sysmanager.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/packettrace.h"
#include "sim/simulate.h"

namespace {
// Without a display Qt only prints a dump of its platform plugins; say
// plainly what is missing instead.
bool hasGraphicalSession()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Edits made just before the window closed may still wait in the session's
// write queue; they reach the unit before the session goes. Each write ends
// by its own time-out, so this ends too; the limit only guards against a
// queue that keeps growing.
void finishQueuedWrites()
{
    constexpr int kLimitMs = 10000;
    const DSPDevice *session = DSPDevice::instance();
    if (!session)
        return;
    auto busy = [session] {
        return session->isConnected()
            && (session->queuedWrites() > 0 || session->dataTransfer()->pendingRequestCount() > 0);
    };
    QDeadlineTimer deadline(kLimitMs);
    QTimer wake;
    wake.start(50);
    while (busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
}

int main(int argc, char *argv[])
{
    if (!hasGraphicalSession()) {
        std::fprintf(stderr, "corvinta-dsp-link needs a graphical session: no display was found "
                             "(DISPLAY and WAYLAND_DISPLAY are unset).\n");
        return 1;
    }
    QSingleApplication app(argc, argv);
    if (app.isRunning()) {
        DelayCloser closer;
        return app.exec();
    }
    PacketTrace::startFromArguments(app.arguments());
    bool badSimulateOption = false;
    attachVirtualUnitFromArguments(app.arguments(), &badSimulateOption);
    if (badSimulateOption)
        return 2;
    SysManager manager(&app);
    const int status = app.exec();
    finishQueuedWrites();
    return status;
}
