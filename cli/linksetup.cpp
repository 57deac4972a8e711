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
    connect(session->dataTransfer(), &DataTransfer::requestFailed, this, [this](CmdCode cmd, bool badReplies) {
        failed = true;
        unanswered = cmd;
        answeredWrongly = badReplies;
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
    answeredWrongly = false;
}

QString LinkSetup::failureText() const
{
    if (!unanswered)
        return QString();
    const QString code = QStringLiteral("0x%1").arg(*unanswered, 8, 16, QLatin1Char('0'));
    if (answeredWrongly)
        return QStringLiteral("the unit's answers to command %1 were corrupted %2 times")
            .arg(code)
            .arg(DataTransfer::kMaxRetries + 1);
    return QStringLiteral("the unit did not answer command %1").arg(code);
}

bool LinkSetup::busy() const
{
    return session && (session->queuedWrites() > 0 || session->dataTransfer()->pendingRequestCount() > 0);
}
