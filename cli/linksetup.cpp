#include "cli/linksetup.h"

#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/packettrace.h"
#include "sim/simoptions.h"
#include "sim/virtualunit.h"

LinkSetup::LinkSetup(const Cli::Options &options, QObject *parent)
    : QObject(parent)
    , options(options)
{
}

LinkSetup::~LinkSetup()
{
    if (unit)
        unit->detach();
    if (tracing)
        PacketTrace::stop();
}

bool LinkSetup::start(QString *problem)
{
    if (!options.traceFile.isEmpty()) {
        if (!PacketTrace::start(options.traceFile)) {
            *problem = QStringLiteral("cannot open the trace file %1").arg(options.traceFile);
            return false;
        }
        tracing = true;
    }
    if (!options.sim.simulate)
        return true;
    unit = std::make_unique<VirtualUnit>(options.sim.model());
    return setUpVirtualUnit(*unit, options.sim, problem);
}

void LinkSetup::attach(DSPDevice *s)
{
    session = s;
    connect(session->dataTransfer(), &DataTransfer::requestFailed, this, [this](CmdCode cmd) {
        failed = true;
        unanswered = cmd;
    });
}

bool LinkSetup::finish(QString *problem)
{
    bool ok = true;
    if (unit && !saveVirtualUnitState(*unit, options.sim, problem))
        ok = false;
    if (tracing)
        PacketTrace::flush();
    return ok;
}

void LinkSetup::unplug()
{
    if (unit)
        unit->pullOut();
}

void LinkSetup::clearFailure()
{
    failed = false;
    unanswered.reset();
}

bool LinkSetup::busy() const
{
    return session && (session->queuedWrites() > 0 || session->dataTransfer()->pendingRequestCount() > 0);
}
