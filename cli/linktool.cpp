/*
 * Runs one dsplink command against a unit. run() checks the files the command reads, starts the
 * link, builds the device registry, session, data model and backup guard, waits for a unit and its
 * parameter block, switches back on outputs a measurement left muted, then hands over to one
 * method per command. Each command method returns an exit status; usageError() and failure() print
 * a message after "dsplink: " and give the usage or the failure status. All waiting goes through
 * waitUntil(), which runs a local event loop woken by the session's and request engine's signals.
 */
#include "cli/linktool.h"
#include "cli/printline.h"

#include "cli/consoleui.h"
#include "cli/interrupts.h"
#include "cli/linksetup.h"
#include "cli/predictcommand.h"
#include "cli/showreport.h"
#include "cli/speakernames.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/firmwarepackage.h"
#include "link/hiddevice.h"
#include "link/quitwatch.h"
#include "link/upgradeinfo.h"
#include "model/backupguard.h"
#include "model/datamanager.h"
#include "model/solomutes.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "model/response.h"
#include "model/speakertypes.h"
#include "unitdata/configrecord.h"
#include "unitdata/scenefile.h"
#include "cli/valuepath.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>

using namespace Cli;

namespace {

// A whole-block read: 301 packets with up to three tries of 5 s each for one
// of them is the worst case the request engine allows; allow it all.
constexpr int kLoadLimitMs = 60000;

// Joins the ends of the ranges in messages, as in "1…8".
const QString kEllipsisText = QStringLiteral("\u2026");

// The inputs named on the command line (checked in range before) as the
// model's routing bits.
quint32 inputBits(const QList<int> &inputs)
{
    // Inputs are zero-based, so inputs {0, 2} give bits 0b101, that is 5.
    quint32 bits = 0;
    for (int input : inputs)
        bits |= 1u << input;
    return bits;
}

QString hexCode(quint32 code)
{
    // Eight zero-padded hex digits: 0x1a gives "0x0000001a".
    return QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0'));
}

} // namespace

LinkTool::LinkTool(const Request &request, QObject *parent)
    : QObject(parent)
    , request(request)
{
}

// The guard and the model, both built on the session, go before it; the link, whose connections
// follow the session, goes after it; the UI is unregistered last.
LinkTool::~LinkTool()
{
    // Unplugging first ends the reader's wait for a report at once.
    if (link)
        link->unplug();
    guard.reset();
    delete model;
    delete session;
    delete devices;
    link.reset();
    SessionUi::setCurrent(nullptr);
}

int LinkTool::usageError(const QString &text)
{
    // The progress line is closed before the message is printed.
    ui->finishProgressLine();
    printLine(stderr, QStringLiteral("dsplink: ") + text);
    return kExitUsage;
}

int LinkTool::failure(const QString &text)
{
    ui->finishProgressLine();
    printLine(stderr, QStringLiteral("dsplink: ") + text);
    return kExitFailed;
}

int LinkTool::linkFailure(const QString &fallback)
{
    // A unit that went away is reported as such, whatever failure the link recorded.
    if (session && !session->isConnected())
        return failure(QStringLiteral("the unit was disconnected"));
    const QString why = link->failureText();
    return failure(why.isEmpty() ? fallback : why);
}

int LinkTool::run()
{
    // Made current before anything that may ask a question or show progress.
    ui = std::make_unique<CliSessionUi>(request.options.yes);
    SessionUi::setCurrent(ui.get());
    // A file that cannot be read is refused before the unit is looked for.
    const int fileStatus = checkInputFile();
    if (fileStatus != kExitOk)
        return fileStatus;
    // The backups lie in the user's folder: only a restore needs the unit.
    if (request.command == Command::Backups && request.backups.action != BackupsAction::Restore)
        return backups();
    if (request.command == Command::Filters && request.filters.import) {
        const int filterStatus = checkFilterFile();
        if (filterStatus != kExitOk)
            return filterStatus;
    }
    if (request.command == Command::Diff) {
        bool needsUnit = false;
        // loadDiffSides() reports through needsUnit whether any side is read from the unit; when
        // none is, the diff has already been printed or refused here.
        const int diffStatus = loadDiffSides(&needsUnit);
        if (diffStatus != kExitOk || !needsUnit)
            return diffStatus;
    }
    if (request.command == Command::Predict) {
        const int predictStatus = readPredictFiles();
        if (predictStatus != kExitOk)
            return predictStatus;
    }
    if (request.command == Command::Autotune) {
        const int autotuneStatus = readAutotuneFiles();
        if (autotuneStatus != kExitOk)
            return autotuneStatus;
    }

    // The link starts before the session exists; a refused cabin is a usage error, anything else a
    // failure.
    link = std::make_unique<LinkSetup>(request.options);
    QString problem;
    if (!link->start(&problem))
        return link->inputRefused() ? usageError(problem) : failure(problem);

    // The same order as the window program: registry, session, model.
    devices = new DevManager;
    session = new DSPDevice;
    model = new DataManager(session);
    // dsplink asks nobody whether to go on without a backup: the step stops.
    guard = std::make_unique<BackupGuard>(session);
    guard->setAskToGoOn(false);
    guard->setGoOnWithoutBackup(request.options.noBackup);
    // Attached before any wait, so failures while loading the parameters are recorded too.
    link->attach(session);

    int status = kExitOk;
    // Which message is printed depends on why the last open failed: in use, no permission, or no
    // unit at all.
    if (!waitForUnit()) {
        const HidDevice::OpenProblem problem = HidDevice::lastOpenProblem();
        status = failure(problem == HidDevice::InUse              ? QStringLiteral("the unit is in use by another program")
                             : problem == HidDevice::PermissionDenied ? HidDevice::permissionAdvice()
                                                                      : QStringLiteral("no unit found"));
    } else if (!waitForParameters()) {
        // Nothing is known of the unit's model or settings: no step that
        // needs them runs (an upgrade's package name could not be checked,
        // a backup would hold a block that is not the unit's).
        const QString unread = QStringLiteral("the parameters could not be read from the unit");
        const QString why = link->failureText();
        // Only an upgrade on a connected unit gets its own text; every other case goes through
        // linkFailure(), which names a disconnection first.
        status = session->isConnected() && request.command == Command::Upgrade
                     ? failure(unread + QStringLiteral(" (") + (why.isEmpty() ? QStringLiteral("no answer") : why)
                               + QStringLiteral("); the package name cannot be checked against its model, "
                                                "nothing was sent"))
                     : linkFailure(unread);
    } else {
        // Outputs a measurement left muted (its program was killed, or the
        // unit went away for good) play again.
        const QList<int> unmuted = SoloMutes::restorePending(model, session->modelId());
        if (!unmuted.isEmpty()) {
            QStringList names;
            for (int ch : unmuted)
                names << QStringLiteral("CH%1").arg(ch + 1);
            printLine(stderr, QStringLiteral("dsplink: %1 had been muted for a measurement; switched back on")
                                  .arg(names.join(QStringLiteral(", "))));
            // The unmuting writes must end before the command reads or changes the same channels.
            waitForWrites();
        }
        status = runCommand();
    }

    QString saveProblem;
    // Runs on every path past the link's start; a save problem turns only a successful status into
    // a failure.
    if (!link->finish(&saveProblem) && status == kExitOk)
        status = failure(saveProblem);
    return status;
}

bool LinkTool::waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    // The loop ends whenever the session reports something that may change
    // the answer, or at the deadline; between those nothing needs a look.
    QEventLoop loop;
    // Any wake just ends one exec(); the while below decides whether to wait again.
    const auto wake = [&loop] { loop.quit(); };
    DataTransfer *transfer = session->dataTransfer();
    connect(session, &DSPDevice::connectStateChanged, &loop, wake);
    connect(session, &DSPDevice::dspParaLoaded, &loop, wake);
    connect(session, &DSPDevice::parametersUnreadable, &loop, wake);
    connect(session, &DSPDevice::writeQueueDrained, &loop, wake);
    connect(session, &DSPDevice::notOnUnitCountChanged, &loop, wake);
    connect(transfer, &DataTransfer::requestFinished, &loop, wake);
    connect(transfer, &DataTransfer::requestFailed, &loop, wake);
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    connect(&limit, &QTimer::timeout, &loop, wake);
    if (interrupts)
        connect(interrupts, &Interrupts::interrupted, &loop, wake);
    // Quitting the application also ends the wait, with done() still answering.
    while (!done() && !deadline.hasExpired() && !QuitWatch::isQuitting()) {
        if (!deadline.isForever())
            limit.start(int(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    // Asked once more, so a condition met just as the deadline passes still counts.
    return done();
}

bool LinkTool::waitForUnit()
{
    // The time to wait for a unit comes from the command line options.
    return waitUntil([this] { return session->isConnected(); }, QDeadlineTimer(request.options.waitMs));
}

bool LinkTool::waitForParameters()
{
    bool loaded = false;
    // The flag is set only by a finished load; the connection is removed before returning, since
    // the lambda holds a reference to this local.
    const auto connection = connect(session, &DSPDevice::dspParaLoaded, this, [&loaded] { loaded = true; });
    // A failed read is made again once; only the second failure ends the wait.
    waitUntil([&] { return loaded || !session->isConnected() || session->parametersUnread(); },
              QDeadlineTimer(kLoadLimitMs));
    disconnect(connection);
    if (!loaded)
        return false;
    // What the window does after every load: size everything to the family.
    model->adoptUnitFamily();
    return true;
}

bool LinkTool::waitForWrites()
{
    // No limit of its own: every write ends after its tries, and a unit
    // that goes away ends them all.
    waitUntil([this] { return !session->isConnected() || !link->busy(); }, QDeadlineTimer(QDeadlineTimer::Forever));
    // A write that failed after its tries leaves its record marked.
    return session->isConnected() && !link->requestFailed() && session->notOnUnitCount() == 0;
}

int LinkTool::runCommand()
{
    // Command::None and any value the switch does not return for end as a usage error.
    switch (request.command) {
    case Command::Info: return info();
    case Command::Dump: return dump();
    case Command::Restore: return restore();
    case Command::Show: return show();
    case Command::Get: return get();
    case Command::Response: return response();
    case Command::Set: return set();
    case Command::Copy: return copy();
    case Command::Scene: return scene();
    case Command::FactoryReset: return factoryReset();
    case Command::Upgrade: return upgrade();
    case Command::Filters: return filters();
    case Command::Rta: return rta();
    case Command::Diff: return diff();
    case Command::Backups: return backups();
    case Command::Predict: return predict();
    case Command::Serve: return serve();
    case Command::Autotune: return autotune();
    case Command::None: break;
    }
    return usageError(QStringLiteral("no command given"));
}

bool LinkTool::servedOrFail()
{
    // Prints the failure itself; callers only return kExitFailed.
    const quint32 id = session->modelId();
    if (DevManager::isServedModel(id))
        return true;
    failure(QStringLiteral("model %1 (%2) is not served by this program; nothing was changed")
                .arg(hexCode(id), DevManager::modelName(id)));
    return false;
}

bool LinkTool::checkChannel(int channel)
{
    // Channels are zero-based: on a unit with 8 outputs, channel 8 (CH9) is refused with "1…8".
    const int outputs = devices->outputCount();
    if (channel < outputs)
        return true;
    usageError(QStringLiteral("channel %1 is out of range 1%2%3 on this unit").arg(channel + 1).arg(kEllipsisText).arg(outputs));
    return false;
}

bool LinkTool::checkRouteInputs(const QList<int> &inputs)
{
    const int source = model->source();
    // Sources 0 and 1 offer the unit's inputs; any other source offers two, so input 3 on source 2
    // is refused.
    const int count = source <= 1 ? devices->inputCount() : 2;
    for (int input : inputs) {
        if (input >= count) {
            usageError(QStringLiteral("input %1 is out of range 1%2%3 for source %4")
                           .arg(input + 1).arg(kEllipsisText).arg(count).arg(sourceNames().value(source)));
            return false;
        }
    }
    return true;
}

bool LinkTool::occupiedOrFail(int slot)
{
    // QVector::value() gives false for a slot beyond the list, so such a slot counts as empty.
    if (model->usedSceneSlots().value(slot))
        return true;
    failure(QStringLiteral("slot %1 holds no scene").arg(slotText(slot)));
    return false;
}

int LinkTool::info()
{
    const quint32 id = session->modelId();
    const DspConfig &block = session->config();
    const int family = DevManager::familyOfModel(id);
    QStringList occupied;
    const QVector<bool> used = model->usedSceneSlots();
    for (int i = 0; i < used.size(); ++i) {
        if (used.at(i))
            occupied << slotText(i);
    }
    if (request.options.json) {
        QJsonArray occupiedSlots;
        for (int i = 0; i < used.size(); ++i) {
            if (used.at(i))
                occupiedSlots.append(i + 1);
        }
        // The current scene is zero-based in the model and one-based in the output.
        QJsonObject root {{"connection", QLatin1String(request.options.sim.simulate ? "virtual unit" : "connected")},
                          {"modelId", hexCode(id)},
                          {"model", DevManager::modelName(id)},
                          {"version", DevManager::versionText(true, id, block.version())},
                          {"served", DevManager::isServedModel(id)},
                          {"currentScene", model->currentScene() + 1},
                          {"occupiedSlots", occupiedSlots}};
        // Input and output counts appear only when the model belongs to a known family.
        if (family != DevManager::kNoFamily) {
            root.insert(QStringLiteral("inputs"), DevManager::familyInputCount(family));
            root.insert(QStringLiteral("outputs"), DevManager::familyOutputCount(family));
        }
        std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
        std::fflush(stdout);
        return kExitOk;
    }
    QTextStream out(stdout);
    out << "connection: connected" << (request.options.sim.simulate ? " (virtual unit)" : "") << '\n'
        << "model id: " << hexCode(id) << '\n'
        << "model: " << DevManager::modelName(id) << '\n'
        << "version: " << DevManager::versionText(true, id, block.version()) << '\n'
        << "served: " << (DevManager::isServedModel(id) ? "yes" : "no") << '\n';
    if (family == DevManager::kNoFamily) {
        out << "family: unknown\n";
    } else {
        out << "inputs: " << DevManager::familyInputCount(family) << '\n'
            << "outputs: " << DevManager::familyOutputCount(family) << '\n';
    }
    out << "current scene: " << slotText(model->currentScene()) << '\n'
        << "occupied slots: " << (occupied.isEmpty() ? QStringLiteral("none") : occupied.join(QStringLiteral(", "))) << '\n';
    return kExitOk;
}

int LinkTool::dump()
{
    const QByteArray &bytes = session->config().bytes();
    // "-" sends the raw block to standard output; a short write is a failure.
    if (request.dumpFile == QLatin1String("-")) {
        const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return written == size_t(bytes.size()) ? kExitOk : failure(QStringLiteral("could not write the block to standard output"));
    }
    // QSaveFile replaces the target only on commit(), so a failed write or a size mismatch leaves
    // any earlier file as it was.
    QSaveFile file(request.dumpFile);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
                    && file.size() == bytes.size() && file.commit();
    if (!ok)
        return failure(QStringLiteral("cannot write %1: %2").arg(request.dumpFile, file.errorString()));
    return kExitOk;
}

int LinkTool::show()
{
    const int ch = request.showChannel;
    // A negative channel asks for the whole unit.
    if (ch >= 0 && !checkChannel(ch))
        return kExitUsage;
    QString text;
    if (ch >= 0)
        text = request.options.json ? ShowReport::channelJson(*model, *devices, ch) : ShowReport::channelText(*model, *devices, ch);
    else
        text = request.options.json ? ShowReport::json(*model, *devices) : ShowReport::text(*model, *devices);
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
    return kExitOk;
}

int LinkTool::get()
{
    // Negative for a path that names no channel, so only channel paths are range-checked.
    const int ch = valuePathChannel(request.getPath);
    if (ch >= 0 && !checkChannel(ch))
        return kExitUsage;
    printLine(stdout, ShowReport::value(*model, *devices, request.getPath));
    return kExitOk;
}

int LinkTool::restore()
{
    const QString &path = request.restoreFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return usageError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // One byte more than a block is read, enough to tell a file that is too long without reading
    // it all: size + 1 bytes reports "more than" the block size.
    const QByteArray bytes = file.read(DspConfig::size() + 1);
    if (!DspConfig::isValidSize(bytes.size()))
        return failure(QStringLiteral("%1 is refused: it holds %2 bytes, a parameter block %3; nothing was sent")
                           .arg(path, bytes.size() == DspConfig::size() + 1 ? QStringLiteral("more than %1").arg(DspConfig::size())
                                                                            : QString::number(bytes.size()))
                           .arg(DspConfig::size()));
    const DspConfig saved = DspConfig::fromBytes(bytes);
    const quint32 unitId = session->modelId();
    // A block from another model is refused before anything is sent.
    if (saved.modelId() != unitId)
        return failure(QStringLiteral("%1 is refused: it was read from model %2 (%3), this unit is %4 (%5); nothing was sent")
                           .arg(path, hexCode(saved.modelId()), DevManager::modelName(saved.modelId()), hexCode(unitId),
                                DevManager::modelName(unitId)));
    if (!servedOrFail())
        return kExitFailed;
    // keepFirst asks the guard for a backup before the first write.
    return writeBlock(path, saved, true);
}

int LinkTool::writeBlock(const QString &path, const DspConfig &saved, bool keepFirst)
{
    // The records that differ, as the offline edits are sent.
    const int outputs = devices->outputCount();
    const int inputs = devices->inputCount();
    // Only the records that differ are written, each as an offline edit would be sent.
    const QList<ConfigRecord> records = ConfigRecords::differing(session->config(), saved, outputs, inputs);
    if (records.isEmpty()) {
        printLine(stdout, QStringLiteral("the unit already holds the settings of %1").arg(path));
        return kExitOk;
    }
    const QString count = records.size() == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(records.size());
    if (!ui->askQuestion(QStringLiteral("%1 of the unit differ from %2. Write them to the unit?").arg(count, path)))
        return failure(QStringLiteral("restore not confirmed; nothing was sent"));
    // A failed guard step has printed its reason already.
    if (keepFirst && !session->guardStep({ReplacingStep::RestoreFile, {}, false, true}))
        return kExitFailed;
    for (const ConfigRecord &record : records)
        session->writeRecord(record, saved);
    if (!waitForWrites())
        return linkFailure(QStringLiteral("the unit did not take the settings of %1").arg(path));
    // A value outside the unit's limits left limited: the unit plays
    // something else than the file holds.
    const int left = int(ConfigRecords::differing(session->config(), saved, outputs, inputs).size());
    if (left > 0)
        return failure(QStringLiteral("%1 of %2 settings hold values the unit does not take and were sent limited")
                           .arg(left).arg(records.size()));
    printLine(stdout, QStringLiteral("%1 restored from %2").arg(count, path));
    return kExitOk;
}

int LinkTool::response()
{
    const ResponseRequest &r = request.response;
    if (!checkChannel(r.channel))
        return kExitUsage;
    const Response::ChannelFilters filters = Response::channelFilters(*model, r.channel);
    // Points spread logarithmically between the two frequencies.
    const QVector<double> frequencies = Response::logFrequencies(r.from, r.to, r.points);
    QString text;
    if (request.options.json) {
        QJsonArray points;
        for (double f : frequencies)
            points.append(QJsonObject {{"frequency", f}, {"dB", Response::channelDb(filters, f)}});
        const QJsonObject root {{"channel", r.channel + 1}, {"response", points}};
        text = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    } else {
        for (double f : frequencies) {
            // Rounded first, so that a tiny negative value does not print as -0.000.
            const double dB = std::round(Response::channelDb(filters, f) * 1000.0) / 1000.0 + 0.0;
            text += QStringLiteral("%1 %2\n").arg(QString::number(f, 'f', 2), QString::number(dB, 'f', 3));
        }
    }
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
    return kExitOk;
}

int LinkTool::set()
{
    const SetRequest &s = request.set;
    // Every target except main volume, main mute and source acts on one channel.
    const bool perChannel = s.target != SetTarget::MainVolume && s.target != SetTarget::MainMute
                            && s.target != SetTarget::Source;
    if (perChannel && !checkChannel(s.channel))
        return kExitUsage;
    int speakerType = -1;
    if (s.target == SetTarget::Speaker) {
        // A negative code means the name is no known speaker type.
        speakerType = speakerTypeCode(s.speakerName);
        if (speakerType < 0)
            return usageError(QStringLiteral("unknown speaker type \"%1\" (one of %2)")
                                  .arg(s.speakerName, speakerTypeNames().join(QStringLiteral(", "))));
    }
    if (s.target == SetTarget::Route && !checkRouteInputs(s.inputs))
        return kExitUsage;
    if (!servedOrFail())
        return kExitFailed;

    const int ch = s.channel;
    // Frequency, gain and Q of a band, and frequency or filter type of a high or low pass, are
    // refused while the channel's EQ is bypassed; enabling a band is still allowed.
    const bool touchesEqValues = (s.target == SetTarget::Band && (s.freq || s.gain || s.q))
                                 || ((s.target == SetTarget::HighPass || s.target == SetTarget::LowPass)
                                     && (s.freq || s.filterType));
    if (touchesEqValues && model->eqBypass(ch))
        return failure(QStringLiteral("channel %1 has its EQ bypassed, so its frequencies, gains and Q stay as they are "
                                      "(set bypass %1 off first)").arg(ch + 1));

    // The mute travels with the main volume, which the model only writes
    // within its limits.
    const int mainVolume = int(model->mainVolume());
    // Muting rewrites the current main volume, so one outside the model's limits is refused before
    // it could be changed.
    if (s.target == SetTarget::MainMute && (mainVolume < kMainVolumeMin || mainVolume > kMainVolumeMax))
        return failure(QStringLiteral("the unit's main volume %1 dB is outside %2%3%4 dB; set main-volume first")
                           .arg(model->mainVolume()).arg(kMainVolumeMin).arg(kEllipsisText).arg(kMainVolumeMax));

    // Named before the edit, so a failed write tells what it carried.
    nameSetSubject();
    // Each edit acts on its channel alone (a linked set of one), or, with
    // --link, spreads as an edit in the window does over linked channels.
    if (perChannel) {
        // The edited channel is selected and its linked set replaced by the --link channels; with
        // none given the set is left as setLinkedChannels() made it.
        model->selectChannel(model->channel(ch));
        model->setLinkedChannels(s.linked);
        QList<OutputChannel *> set;
        for (int k : s.linked)
            set.append(model->channel(k));
        if (!set.isEmpty())
            model->setLinkedSet(set);
    }

    switch (s.target) {
    case SetTarget::MainVolume:
        // The volume changes while the main on state stays as it is.
        model->setMainVolume(int(s.value), model->mainOn());
        break;
    case SetTarget::MainMute:
        // Mute is the main volume's on flag: the current volume is written again with on set to
        // the opposite of the flag.
        model->setMainVolume(mainVolume, !s.flag);
        break;
    case SetTarget::Volume:
        model->setVolumeLinked(ch, s.value, model->channelOn(ch));
        break;
    case SetTarget::Mute:
        model->setMuteLinked(ch, s.flag);
        break;
    case SetTarget::Delay:
        model->setDelayLinked(ch, s.value);
        break;
    case SetTarget::Phase:
        model->setPhaseLinked(ch, s.value);
        break;
    case SetTarget::Bypass:
        model->setEqBypass(ch, s.flag);
        break;
    case SetTarget::Source:
        model->setSource(s.source);
        break;
    case SetTarget::Speaker:
        model->setSpeakerType(ch, speakerType, 0);
        break;
    case SetTarget::Route:
        model->setRoutedInputs(ch, inputBits(s.inputs));
        break;
    case SetTarget::Band:
    case SetTarget::HighPass:
    case SetTarget::LowPass:
        // Each band value is written only when given; a filter type is written as the Q
        // crossoverQ() gives for it.
        if (s.freq)
            model->setBandFreq(s.band, *s.freq);
        if (s.gain)
            model->setBandGain(s.band, *s.gain);
        if (s.q)
            model->setBandQ(s.band, *s.q);
        if (s.filterType)
            model->setBandQ(s.band, crossoverQ(*s.filterType));
        if (s.enable)
            model->setBandEnable(s.band, *s.enable ? 1.0 : 0.0);
        if (s.slopeIndex)
            model->setBandEnable(s.band, *s.slopeIndex);
        break;
    }
    if (!waitForWrites())
        return linkFailure(QStringLiteral("the unit did not take the change"));
    return kExitOk;
}

void LinkTool::nameSetSubject()
{
    const SetRequest &s = request.set;
    // The trailing space joins the field name; targets that name only the channel trim it.
    const QString ch = QStringLiteral("CH%1 ").arg(s.channel + 1);
    switch (s.target) {
    case SetTarget::MainVolume: link->setSubject(CMD_SET_MAIN, QStringLiteral("main volume")); break;
    case SetTarget::MainMute: link->setSubject(CMD_SET_MAIN, QStringLiteral("main mute")); break;
    case SetTarget::Volume: link->setSubject(CMD_SET_OUTPUT, ch + QStringLiteral("volume")); break;
    case SetTarget::Mute: link->setSubject(CMD_SET_OUTPUT, ch + QStringLiteral("mute")); break;
    case SetTarget::Delay: link->setSubject(CMD_SET_OUTPUT, ch + QStringLiteral("delay")); break;
    case SetTarget::Phase: link->setSubject(CMD_SET_OUTPUT, ch + QStringLiteral("phase")); break;
    case SetTarget::Bypass: link->setSubject(CMD_SET_OUTPUT, ch + QStringLiteral("EQ bypass")); break;
    case SetTarget::Source: link->setSubject(CMD_SET_SOURCE, QStringLiteral("source")); break;
    case SetTarget::Speaker: link->setSubject(CMD_SET_SPEAKER_TYPE, ch.trimmed()); break;
    case SetTarget::Route: link->setSubject(CMD_SET_MIX_ROUTING, ch.trimmed()); break;
    case SetTarget::Band: link->setSubject(CMD_SET_EQ_BAND, ch + QStringLiteral("band %1").arg(s.band + 1)); break;
    case SetTarget::HighPass: link->setSubject(CMD_SET_HIGH_PASS, ch.trimmed()); break;
    case SetTarget::LowPass: link->setSubject(CMD_SET_LOW_PASS, ch.trimmed()); break;
    }
}

int LinkTool::copy()
{
    const CopyRequest &c = request.copy;
    if (!checkChannel(c.from))
        return kExitUsage;
    for (int target : c.to) {
        if (!checkChannel(target))
            return kExitUsage;
    }
    if (!servedOrFail())
        return kExitFailed;
    QList<int> targets = c.to;
    if (c.mirror) {
        // Negative when no channel carries the same speaker type on the other side.
        const int mirror = model->mirrorChannel(c.from);
        if (mirror < 0)
            return failure(QStringLiteral("channel %1 (%2) has no mirror: no channel has the speaker type on the other "
                                          "side; nothing was changed")
                               .arg(c.from + 1).arg(QString::fromLatin1(SpeakerTypes::name(model->speakerType(c.from)))));
        // With --mirror the mirror channel alone is the target, whatever targets were given.
        targets = {mirror};
    }
    model->copyChannel(c.from, targets, c.parts);
    if (!waitForWrites())
        return linkFailure(QStringLiteral("the unit did not take the copy"));
    QStringList names;
    for (int target : targets)
        names << QStringLiteral("CH%1").arg(target + 1);
    printLine(stdout, QStringLiteral("CH%1 copied to %2").arg(c.from + 1).arg(names.join(QStringLiteral(", "))));
    return kExitOk;
}

int LinkTool::factoryReset()
{
    if (!servedOrFail())
        return kExitFailed;
    // Cleared first, so a failed reset can be told from one declined at the question.
    link->clearFailure();
    if (!model->factoryReset()) {
        if (link->requestFailed())
            return linkFailure(QStringLiteral("the factory reset failed"));
        return failure(QStringLiteral("factory reset not confirmed; nothing was changed"));
    }
    return kExitOk;
}

int LinkTool::checkInputFile()
{
    QString path;
    bool folder = false;
    if (request.command == Command::Upgrade) {
        path = request.upgradeFile;
    } else if (request.command == Command::Restore) {
        path = request.restoreFile;
    } else if (request.command == Command::Scene && request.scene.action == SceneAction::Import) {
        path = request.scene.path;
        // Importing into every slot reads a folder, which must exist and be readable and
        // searchable.
        folder = request.scene.slot == kSlotAll;
    } else {
        return kExitOk;
    }
    const QFileInfo info(path);
    if (folder) {
        if (!info.exists())
            return usageError(QStringLiteral("%1 does not exist").arg(path));
        if (!info.isDir())
            return usageError(QStringLiteral("%1 is not a folder").arg(path));
        if (!info.isReadable() || !info.isExecutable())
            return usageError(QStringLiteral("cannot read the folder %1").arg(path));
        return kExitOk;
    }
    if (!info.exists())
        return usageError(QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return usageError(QStringLiteral("%1 is not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return usageError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // An empty package is refused only for an upgrade, and only when a one-byte read also comes
    // back empty.
    if (request.command == Command::Upgrade && file.size() == 0 && file.read(1).isEmpty())
        return usageError(QStringLiteral("%1 is empty; nothing was sent").arg(path));
    return kExitOk;
}

int LinkTool::upgrade()
{
    const UpgradeTarget target = request.upgradeRemote ? UpgradeTarget::Remote : UpgradeTarget::Main;
    // The absolute path is handed to the UI, which supplies it when the session asks for the
    // package.
    ui->setChosenFile(QFileInfo(request.upgradeFile).absoluteFilePath());
    const UpgradeOutcome outcome = session->upgrade(target);
    ui->finishProgressLine();
    switch (outcome) {
    case UpgradeOutcome::Succeeded:
        return kExitOk;
    case UpgradeOutcome::NoFile:
    case UpgradeOutcome::EmptyFile:
        return usageError(QStringLiteral("%1 could not be read; nothing was sent").arg(request.upgradeFile));
    case UpgradeOutcome::BadName: {
        // The message quotes the naming rule the package must follow for this target, model and
        // version.
        const QString rule = FirmwarePackage::nameRule(target, session->modelId(), session->config().version());
        if (request.upgradeRemote)
            return usageError(QStringLiteral("%1 is not a remote package: %2; nothing was sent").arg(request.upgradeFile, rule));
        return usageError(QStringLiteral("%1 is not a package for this unit: %2; nothing was sent")
                              .arg(request.upgradeFile, rule));
    }
    case UpgradeOutcome::Declined:
        return failure(QStringLiteral("upgrade not confirmed; nothing was sent"));
    case UpgradeOutcome::Refused:
        return failure(QStringLiteral("the upgrade could not start"));
    case UpgradeOutcome::ResetFailed:
        return failure(QStringLiteral("the unit did not take the reset; its firmware is unchanged"));
    case UpgradeOutcome::TimedOut:
        return failure(QStringLiteral("the unit's loader stopped answering; the upgrade did not complete"));
    case UpgradeOutcome::ChecksumMismatch:
        return failure(QStringLiteral("the unit received a different image and was not told to take it; it waits "
                                      "in its upgrade mode: run the upgrade again"));
    // Failed and any outcome not handled above end with the general message.
    case UpgradeOutcome::Failed:
        break;
    }
    return failure(QStringLiteral("the upgrade did not complete"));
}
