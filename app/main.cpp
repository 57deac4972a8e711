#include <QByteArray>
#include <QDeadlineTimer>
#include <QTimer>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "app/displayguard.h"
#include "app/qsingleapplication.h"
#include "app/startoptions.h"
#include "app/sysmanager.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/packettrace.h"
#include "model/blockresponse.h"
#include "model/cabin.h"
#include "sim/simoptions.h"
#include "sim/simulate.h"
#include "sim/virtualunit.h"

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
// write queue; they reach the unit before the session goes. Nothing else
// does: a scene command, reset or upgrade step still queued belongs to a
// flow that gave up when the program quit. The queue holds at most one
// write per setting, which a unit that answers sends in a few milliseconds;
// a unit that stopped answering must not hold up quitting for longer than a
// second.
void finishQueuedWrites()
{
    constexpr int kLimitMs = 1000;
    DSPDevice *session = DSPDevice::instance();
    if (!session)
        return;
    session->prepareForExit();
    auto busy = [session] {
        return session->isConnected()
            && (session->queuedWrites() > 0 || session->dataTransfer()->pendingRequestCount() > 0);
    };
    QDeadlineTimer deadline(kLimitMs);
    // Every reply and completion is an event that ends the wait below; this
    // one wake-up only guarantees that the limit is noticed.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(kLimitMs);
    while (busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
}

int main(int argc, char *argv[])
{
    // The command line is answered before any display is needed.
    const StartOptions options = StartOptions::parse(rawArguments(argc, argv));
    switch (options.outcome) {
    case StartOptions::ShowHelp:
    case StartOptions::ShowVersion:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return 0;
    case StartOptions::BadUsage:
        std::fprintf(stderr, "%s\n", options.text.toLocal8Bit().constData());
        return StartOptions::kBadUsageStatus;
    case StartOptions::Run:
        break;
    }
    if (!options.namesDisplay && !hasGraphicalSession()) {
        std::fprintf(stderr, "corvinta-dsp-link needs a graphical session: no display was found "
                             "(DISPLAY and WAYLAND_DISPLAY are unset).\n");
        return DisplayGuard::kFailureStatus;
    }
    auto guard = std::make_unique<DisplayGuard>();
    QSingleApplication app(argc, argv);
    guard.reset();
    // The running copy has been asked to come to the front; nothing else to do.
    if (app.isRunning())
        return 0;
    if (!options.traceFile.isEmpty() && !PacketTrace::start(options.traceFile))
        std::fprintf(stderr, "--trace: cannot write %s\n", QFile::encodeName(options.traceFile).constData());
    if (options.sim.simulate) {
        QString problem;
        VirtualUnit *unit = attachVirtualUnit(options.sim, &problem);
        if (!unit) {
            std::fprintf(stderr, "corvinta-dsp-link: %s\n", problem.toLocal8Bit().constData());
            return 1;
        }
        // Its microphone hears its outputs through the filters the graph draws,
        // in the car the options name or in the one shipped with the program.
        unit->setOutputResponse(&Response::blockFilterDb);
        const QString cabinFolder = options.sim.cabinFolder.isEmpty() ? Cabin::shippedFolder() : options.sim.cabinFolder;
        if (!cabinFolder.isEmpty()) {
            const int outputs = unit->outputCount();
            const Cabin::LoadResult cabin = Cabin::load(cabinFolder, outputs);
            if (!cabin.ok) {
                std::fprintf(stderr, "corvinta-dsp-link: cannot use the cabin: %s\n",
                             cabin.error.toLocal8Bit().constData());
                return StartOptions::kBadUsageStatus;
            }
            unit->setCabin(Cabin::sampled(cabin.cabin, SimMicrophone::cabinFrequencies(), outputs),
                           Response::blockTransfers());
            // A unit in a car plays out of the box: unless a saved state says
            // otherwise, the virtual one starts with its main output on, so
            // that the analyser shows the car's spectrum at once.
            if (options.sim.stateFile.isEmpty() || !QFile::exists(options.sim.stateFile)) {
                DspConfig block = unit->config();
                block.setMainOn(1.0f);
                unit->setConfig(block);
            }
        }
    }
    int status = 0;
    {
        SysManager manager(&app);
        QObject::connect(&app, &QSingleApplication::raiseRequested, &manager, &SysManager::raiseShownWindow);
        status = app.exec();
        finishQueuedWrites();
    }
    // What the virtual unit holds now is what the next start finds.
    QString problem;
    if (processVirtualUnit() && !saveVirtualUnitState(*processVirtualUnit(), options.sim, &problem)) {
        std::fprintf(stderr, "corvinta-dsp-link: %s\n", problem.toLocal8Bit().constData());
        if (status == 0)
            status = 1;
    }
    return status;
}
