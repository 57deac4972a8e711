#include "cli/linksetup.h"

#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/packettrace.h"
#include "sim/virtualunit.h"

#include <QFileInfo>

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
    if (!options.simulate)
        return true;

    unit = std::make_unique<VirtualUnit>(options.simModelId.value_or(VirtualUnit::kDefaultModelId));
    if (!options.simState.isEmpty() && QFileInfo::exists(options.simState)) {
        QString why;
        if (!unit->loadState(options.simState, &why)) {
            *problem = QStringLiteral("cannot load the virtual unit's state from %1: %2").arg(options.simState, why);
            return false;
        }
    }
    unit->setReplyLatencyMs(options.simLatencyMs);
    unit->dropReplies(options.simDrop);
    unit->corruptReplies(options.simCorrupt);
    if (options.simLoaderDelayMs >= 0)
        unit->setLoaderDelayMs(options.simLoaderDelayMs);
    static const VirtualUnit::LoaderFault faults[] = {
        VirtualUnit::LoaderFault::NeverReturns, VirtualUnit::LoaderFault::StopsAnswering,
        VirtualUnit::LoaderFault::WrongChecksum, VirtualUnit::LoaderFault::PulledOut};
    const int fault = Cli::loaderFaultNames().indexOf(options.simLoaderFault);
    if (fault >= 0)
        unit->setLoaderFault(faults[fault]);
    unit->attach();
    return true;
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
    if (unit && !options.simState.isEmpty()) {
        QString why;
        if (!unit->saveState(options.simState, &why)) {
            *problem = QStringLiteral("cannot save the virtual unit's state to %1: %2").arg(options.simState, why);
            ok = false;
        }
    }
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
