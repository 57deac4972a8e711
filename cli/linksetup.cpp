/*
 * Prepares and tears down what lies under one dsplink session. start() opens the packet trace and,
 * with --simulate, builds the virtual unit and places it in a cabin, all before a session exists;
 * attach() then follows the session's request engine and records the last failure; finish() saves
 * the unit's state and flushes the trace, and the destructor detaches the unit and stops the
 * trace. failureText() turns the recorded failure into one sentence, naming what the request
 * carried either from setSubject() or from the session's records not on the unit.
 */
#include "cli/linksetup.h"

#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/packettrace.h"
#include "model/blockresponse.h"
#include "model/cabin.h"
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
    // The unit is built for the model the simulation options pick.
    unit = std::make_unique<VirtualUnit>(options.sim.model());
    // Its microphone hears its outputs through the filters `response` prints.
    unit->setOutputResponse(&Response::blockFilterDb);
    // It sits in the car the options name, or in the one shipped with the
    // program.
    const QString cabinFolder = options.sim.cabinFolder.isEmpty() ? Cabin::shippedFolder() : options.sim.cabinFolder;
    // When neither the options nor the program name a folder, the unit runs with no cabin.
    if (!cabinFolder.isEmpty()) {
        const int outputs = unit->outputCount();
        // The cabin is loaded for the unit's own output count, so its data matches the outputs it
        // is sampled for below.
        const Cabin::LoadResult cabin = Cabin::load(cabinFolder, outputs);
        if (!cabin.ok) {
            // Marks this as bad input, so the caller reports a usage error instead of a failure.
            refusedInput = true;
            *problem = QStringLiteral("cannot use the cabin: %1").arg(cabin.error);
            return false;
        }
        unit->setCabin(Cabin::sampled(cabin.cabin, SimMicrophone::cabinFrequencies(), outputs),
                       Response::blockTransfers());
    }
    return setUpVirtualUnit(*unit, options.sim, problem);
}

void LinkSetup::attach(DSPDevice *s)
{
    session = s;
    connect(session->dataTransfer(), &DataTransfer::requestFailed, this,
            [this](CmdCode cmd, bool badReplies, const QString &detail) {
                // Each failed request overwrites the details of the one before, so the text always
                // names the last; the flag stays set until clearFailure().
                failed = true;
                unanswered = cmd;
                answeredWrongly = badReplies;
                triesDetail = detail;
            });
    connect(session->dataTransfer(), &DataTransfer::unitSilent, this, [this] {
        // Silence is checked first in failureText(), so it outweighs any unanswered command
        // recorded with it.
        failed = true;
        silent = true;
    });
}

bool LinkSetup::finish(QString *problem)
{
    bool ok = true;
    // The trace is flushed even when saving the state fails.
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
    triesDetail.clear();
    silent = false;
}

void LinkSetup::setSubject(CmdCode cmd, const QString &words)
{
    subjects.insert(cmd, words);
}

QString LinkSetup::failureText() const
{
    if (silent)
        return QStringLiteral("the unit stopped answering: requests in a row got no reply at all");
    if (!unanswered)
        return QString();
    const CmdCode cmd = *unanswered;
    QString subject = subjects.value(cmd);
    // Without a subject from setSubject(), the session's records of this command not on the unit
    // name it: an EQ band record with channel 2 and index 4 gives "CH3 band 5"; records with a
    // negative channel are skipped, and the names are sorted and joined with commas.
    if (subject.isEmpty() && session) {
        QStringList records;
        const QList<WriteRecord> marked = session->notOnUnitRecords();
        for (const WriteRecord &record : marked) {
            if (record.cmd != cmd || record.channel < 0)
                continue;
            QString text = QStringLiteral("CH%1").arg(record.channel + 1);
            if (cmd == CMD_SET_EQ_BAND)
                text += QStringLiteral(" band %1").arg(record.index + 1);
            else if ((cmd == CMD_SET_MIX_GAIN || cmd == CMD_SET_MIX_ROUTING) && record.index >= 0)
                text += QStringLiteral(" input %1").arg(record.index + 1);
            records << text;
        }
        records.sort();
        subject = records.join(QStringLiteral(", "));
    }
    const QString what = cmdCodeWords(cmd) + (subject.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(subject));
    // Eight zero-padded hex digits, so command 0x9 prints as [0x00000009].
    const QString code = QStringLiteral(" [0x%1]").arg(cmd, 8, 16, QLatin1Char('0'));
    // The first try plus the retries: with kMaxRetries at 2 the text says 3 tries.
    const int tries = DataTransfer::kMaxRetries + 1;
    // Tries that got different things are told one by one.
    if (triesDetail.contains(QLatin1Char(',')))
        return QStringLiteral("the unit gave the %1 %2").arg(what, triesDetail) + code;
    if (answeredWrongly)
        return QStringLiteral("the unit's answers to the %1 were corrupted %2 times").arg(what).arg(tries) + code;
    return QStringLiteral("the unit did not answer the %1 after %2 tries").arg(what).arg(tries) + code;
}

bool LinkSetup::busy() const
{
    // False without a session; otherwise true while either a write waits in the queue or a request
    // awaits its answer.
    return session && (session->queuedWrites() > 0 || session->dataTransfer()->pendingRequestCount() > 0);
}
