#include "support/faultsoak.h"

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <cstdio>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/cmdcode.h"
#include "link/commandpacket.h"
#include "link/configloadinterceptor.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/dspsessionlimits.h"
#include <QtEndian>
#include "link/payloads.h"
#include "link/waitscale.h"
#include "link/writerecord.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"
#include "support/faultybackend.h"
#include "support/scriptedsessionui.h"

using namespace DspLayout;

namespace {

constexpr int kReportCommandAt = 1 + 12;
// How long the late-reply mode lets a burst of edits go out.
constexpr int kBurstBoundMs = 3000;
constexpr int kReportPayloadAt = 1 + 16;
constexpr int kLastConfigChunk = (kConfigSize + 3) / 4 / CHUNK_MAX_WORDS * CHUNK_MAX_WORDS;

// Which bytes of the block each plain parameter write sets, found once by
// copying every record between two blocks of different fill. A write always
// carries its whole record, so edits are followed record by record.
class RecordBytes
{
public:
    static const RecordBytes &instance()
    {
        static const RecordBytes table;
        return table;
    }
    QList<int> offsetsOf(const WriteRecord &record) const { return offsets.value(indexOf.value(record, -1)); }
    // Every byte of each record that sets any of these bytes.
    std::vector<bool> wholeRecords(const std::vector<bool> &bytes) const
    {
        std::vector<bool> whole(bytes.size(), false);
        QSet<int> records;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i])
                for (int record : recordsAt.at(int(i)))
                    records.insert(record);
        for (int record : records)
            for (int i : offsets.at(record))
                whole[size_t(i)] = true;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i])
                whole[i] = true;
        return whole;
    }

private:
    RecordBytes()
        : recordsAt(kConfigSize)
    {
        QList<WriteRecord> records;
        records.append({ CMD_SET_MAIN, -1, -1, -1 });
        records.append({ CMD_SET_SOURCE, -1, -1, -1 });
        for (int ch = 0; ch < kChannelCount; ++ch) {
            records.append({ CMD_SET_OUTPUT, ch, -1, -1 });
            records.append({ CMD_SET_SPEAKER_TYPE, ch, -1, -1 });
            for (int band = 0; band < kEqBandCount; ++band)
                records.append({ CMD_SET_EQ_BAND, ch, band, -1 });
            records.append({ CMD_SET_HIGH_PASS, ch, kBandHighPass, -1 });
            records.append({ CMD_SET_LOW_PASS, ch, kBandLowPass, -1 });
            for (int source = 0; source < kSourceCount; ++source) {
                records.append({ CMD_SET_MIX_ROUTING, ch, -1, source });
                for (int input = 0; input < 8; ++input)
                    records.append({ CMD_SET_MIX_GAIN, ch, input, source });
            }
        }
        const DspConfig from = DspConfig::fromBytes(QByteArray(kConfigSize, '\x11'));
        const DspConfig blank = DspConfig::fromBytes(QByteArray(kConfigSize, '\x22'));
        for (const WriteRecord &record : records) {
            DspConfig to = blank;
            record.copyFields(from, to, 8);
            QList<int> changed;
            for (int i = 0; i < kConfigSize; ++i)
                if (to.bytes().at(i) != blank.bytes().at(i))
                    changed.append(i);
            const int index = int(offsets.size());
            indexOf.insert(record, index);
            offsets.append(changed);
            for (int i : changed)
                recordsAt[i].append(index);
        }
    }
    QHash<WriteRecord, int> indexOf;
    QList<QList<int>> offsets;
    QList<QList<int>> recordsAt;
};

QString hex(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// Everything of one run: the unit, the session and model on it, and what the
// checks follow.
class Run : public QObject, public ConfigLoadInterceptor
{
public:
    Run(quint32 seed, int steps, FaultSoak::Mode mode)
        : seed(seed)
        , steps(steps)
        , lateMode(mode == FaultSoak::Mode::LateAcrossDeadline)
        , random(seed)
    {
    }

    FaultSoak::Result execute();
    bool aboutToLoad(DspConfig &incoming) override;

private:
    // Actions.
    void step();
    void lateStep();
    void edit(int kind = -1, int ch = -1);
    void editBurst();
    void changeLateFaults();
    void sceneCommand();
    void reload();
    void changeFaults();
    void silence();
    void pullOut();
    void schedule(int delayMs, std::function<void()> action);
    bool waited(const QString &what, const std::function<bool()> &call);

    // Checks.
    void fail(const QString &text);
    void follow(const QByteArray &before, const QByteArray &after);
    void checkAcceptedBlock();
    void checkEditsKept(bool afterFinalExchange);
    bool settle(const QString &when);
    void watchWrites(const unsigned char *report, int length);

    int channelCount() const { return DevManager::instance()->outputCount(); }
    int pick(int bound) { return int(random.bounded(quint32(qMax(bound, 1)))); }
    bool chance(int percent) { return pick(100) < percent; }

    // With DSP_SOAK_TRACE set, a failing run prints what happened in it.
    void note(const QString &text);

    const quint32 seed;
    const int steps;
    const bool lateMode;
    const bool tracing = qEnvironmentVariableIsSet("DSP_SOAK_TRACE");
    std::mutex traceMutex;
    QStringList trace;
    QElapsedTimer clock;
    QRandomGenerator random;
    FaultSoak::Result result;
    bool stopping = false;
    int baseLatencyUs = 0;
    int lateModeLatencyUs = 0;
    int jitterUs = 0;

    std::unique_ptr<ScriptedSessionUi> ui;
    std::unique_ptr<DevManager> registry;
    std::unique_ptr<VirtualUnit> unit;
    std::unique_ptr<FaultyBackend> faulty;
    std::unique_ptr<DSPDevice> session;
    std::unique_ptr<DataManager> model;

    // Written on the link thread as the packets go out.
    std::mutex readMutex;
    DspConfig unitAtReadStart;
    bool unitChangedDuringRead = false;
    std::atomic<int> readsStarted { 0 };
    std::atomic<int> packets { 0 };

    // Bytes changed by edits and not yet shown replaced by a load.
    std::vector<bool> followed = std::vector<bool>(kConfigSize, false);
    // Bytes edited at any time in the run (a load may keep these only).
    std::vector<bool> everEdited = std::vector<bool>(kConfigSize, false);
    // Bytes edited with the unit connected since the latest read began.
    std::vector<bool> editedDuringRead = std::vector<bool>(kConfigSize, false);
    int editedDuringReadOf = -1;
    // The block just before a load is taken, and the block read.
    QByteArray beforeLoad;
    QByteArray readBlock;
    bool loadPending = false;
};

void Run::note(const QString &text)
{
    if (!tracing)
        return;
    std::lock_guard<std::mutex> lock(traceMutex);
    trace.append(QStringLiteral("%1 %2").arg(clock.nsecsElapsed() / 1000000.0, 9, 'f', 3).arg(text));
}

void Run::fail(const QString &text)
{
    note(QStringLiteral("FAIL ") + text);
    if (result.failures.size() < 20)
        result.failures.append(QStringLiteral("seed %1: %2").arg(seed).arg(text));
}

void Run::watchWrites(const unsigned char *report, int length)
{
    if (length < kReportPayloadAt + 8)
        return;
    // Numbered as the unit numbers what it receives (while it stays
    // plugged in); a reply carries that number as its sequence.
    const int number = packets.fetch_add(1) + 1;
    if (qFromLittleEndian<quint32>(report + kReportCommandAt) != CMD_READ_CONFIG) {
        note(QStringLiteral("-> #%1 %2 %3 %4").arg(number).arg(hex(qFromLittleEndian<quint32>(report + kReportCommandAt)))
                 .arg(qFromLittleEndian<qint32>(report + kReportPayloadAt)).arg(qFromLittleEndian<qint32>(report + kReportPayloadAt + 4)));
        return;
    }
    const quint32 offset = qFromLittleEndian<quint32>(report + kReportPayloadAt);
    if (offset != 0 && offset != quint32(kLastConfigChunk))
        return;
    const DspConfig now = unit->config();
    std::lock_guard<std::mutex> lock(readMutex);
    if (offset == 0) {
        note(QStringLiteral("-> read config from 0"));
        unitAtReadStart = now;
        unitChangedDuringRead = false;
        readsStarted.fetch_add(1);
    } else if (now.bytes() != unitAtReadStart.bytes()) {
        unitChangedDuringRead = true;
    }
}

bool Run::aboutToLoad(DspConfig &incoming)
{
    ++result.tally.loadsChecked;
    DspConfig expected;
    bool changed;
    {
        std::lock_guard<std::mutex> lock(readMutex);
        expected = unitAtReadStart;
        changed = unitChangedDuringRead;
    }
    if (changed)
        fail(QStringLiteral("the unit's block changed while it was being read"));
    if (incoming.bytes() != expected.bytes()) {
        int first = 0;
        while (first < kConfigSize && incoming.bytes().at(first) == expected.bytes().at(first))
            ++first;
        fail(QStringLiteral("a block read differs from the unit's at byte %1 (read %2, unit %3)")
                 .arg(first)
                 .arg(hex(qFromLittleEndian<quint32>(reinterpret_cast<const unsigned char *>(incoming.bytes().constData()) + first / 4 * 4)))
                 .arg(hex(qFromLittleEndian<quint32>(reinterpret_cast<const unsigned char *>(expected.bytes().constData()) + first / 4 * 4))));
    }
    beforeLoad = session->config().bytes();
    readBlock = incoming.bytes();
    loadPending = true;
    return true;
}

void Run::checkAcceptedBlock()
{
    if (!loadPending)
        return; // not a load of the unit's block
    loadPending = false;
    const QByteArray accepted = session->config().bytes();
    const bool duringThisRead = editedDuringReadOf == readsStarted.load();
    for (int i = 0; i < kConfigSize; ++i) {
        const char now = accepted.at(i);
        if (now != readBlock.at(i)) {
            if (!everEdited[size_t(i)] || now != beforeLoad.at(i)) {
                fail(QStringLiteral("a load took byte %1 neither from the unit nor from an edit "
                                    "(took %2, read %3, before %4, edited %5)")
                         .arg(i)
                         .arg(int(uchar(now)))
                         .arg(int(uchar(readBlock.at(i))))
                         .arg(int(uchar(beforeLoad.at(i))))
                         .arg(int(everEdited[size_t(i)])));
                return;
            }
        }
        if (duringThisRead && editedDuringRead[size_t(i)] && now != beforeLoad.at(i)) {
            fail(QStringLiteral("a load undid an edit made while it ran (byte %1)").arg(i));
            return;
        }
        // The screen now shows the unit's value here: the edit is not hidden.
        if (now != beforeLoad.at(i))
            followed[size_t(i)] = false;
    }
}

void Run::follow(const QByteArray &before, const QByteArray &after)
{
    const bool connected = session->isConnected();
    const int reads = readsStarted.load();
    if (connected && editedDuringReadOf != reads) {
        std::fill(editedDuringRead.begin(), editedDuringRead.end(), false);
        editedDuringReadOf = reads;
    }
    std::vector<bool> changed(size_t(kConfigSize), false);
    for (int i = 0; i < kConfigSize; ++i)
        changed[size_t(i)] = before.at(i) != after.at(i);
    changed = RecordBytes::instance().wholeRecords(changed);
    for (size_t i = 0; i < changed.size(); ++i) {
        if (!changed[i])
            continue;
        followed[i] = true;
        everEdited[i] = true;
        if (connected)
            editedDuringRead[i] = true;
    }
}

void Run::checkEditsKept(bool afterFinalExchange)
{
    const QByteArray mine = session->config().bytes();
    const QByteArray theirs = unit->config().bytes();
    std::vector<bool> marked(size_t(kConfigSize), false);
    const QList<WriteRecord> marks = session->notOnUnitRecords();
    for (const WriteRecord &record : marks)
        for (int i : RecordBytes::instance().offsetsOf(record))
            marked[size_t(i)] = true;
    const bool owed = session->parameterLoadOwed();
    if (afterFinalExchange && !marks.isEmpty())
        fail(QStringLiteral("%1 records still marked not on the unit after an answered exchange").arg(marks.size()));
    if (afterFinalExchange && owed)
        fail(QStringLiteral("a parameter load is still owed after an answered exchange"));
    for (int i = 0; i < kConfigSize; ++i) {
        if (!followed[size_t(i)] || mine.at(i) == theirs.at(i))
            continue;
        if (afterFinalExchange || (!marked[size_t(i)] && !owed)) {
            const int word = i / 4 * 4;
            fail(QStringLiteral("an edit of byte %1 (channel record %2) is not on the unit%3 (session %4, unit %5)")
                     .arg(i)
                     .arg(i / kChannelSize)
                     .arg(afterFinalExchange ? QStringLiteral(" after an answered exchange")
                                             : QStringLiteral(" and not marked"))
                     .arg(qFromLittleEndian<float>(reinterpret_cast<const unsigned char *>(mine.constData()) + word))
                     .arg(qFromLittleEndian<float>(reinterpret_cast<const unsigned char *>(theirs.constData()) + word)));
            return;
        }
    }
}

bool Run::settle(const QString &when)
{
    const bool settled = QTest::qWaitFor(
        [&] {
            return session->isConnected() && !session->isLoadingParameters() && session->queuedWrites() == 0
                   && session->dataTransfer()->pendingRequestCount() == 0;
        },
        FaultSoak::kSettleBoundMs);
    if (!settled)
        fail(QStringLiteral("hang: the session did not settle %1 (connected %2, loading %3, queued %4, pending %5)")
                 .arg(when)
                 .arg(int(session->isConnected()))
                 .arg(int(session->isLoadingParameters()))
                 .arg(session->queuedWrites())
                 .arg(session->dataTransfer()->pendingRequestCount()));
    return settled;
}

bool Run::waited(const QString &what, const std::function<bool()> &call)
{
    ++result.tally.waitedCalls;
    bool fired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        fired = true;
        fail(QStringLiteral("hang: %1 did not return within %2 ms").arg(what).arg(FaultSoak::kWaitedBoundMs));
        // Waiting callers return once the unit is gone.
        unit->setAnnouncing(true);
        unit->pullOut();
    });
    watchdog.start(FaultSoak::kWaitedBoundMs);
    const bool ok = call();
    watchdog.stop();
    if (fired)
        unit->plugIn();
    return ok;
}

void Run::schedule(int delayMs, std::function<void()> action)
{
    QTimer::singleShot(delayMs, this, [this, action] {
        if (!stopping)
            action();
    });
}

void Run::edit(int kind, int ch)
{
    ++result.tally.edits;
    if (ch < 0)
        ch = pick(channelCount());
    const QByteArray before = session->config().bytes();
    if (kind < 0)
        kind = pick(9);
    switch (kind) {
    case 0: // volume
        model->setChannelVolume(ch, -40.0 + pick(93) * 0.5, model->channelOn(ch));
        break;
    case 1: // mute
        model->setChannelVolume(ch, model->channelVolume(ch), !model->channelOn(ch));
        break;
    case 2: // delay
        model->setChannelDelay(ch, pick(1001) / 100.0);
        break;
    case 3: // one EQ band
        model->selectChannel(model->channel(ch));
        model->setBandFromGraph(ch, pick(kEqBandCount), 20 + pick(19980), -18.0 + pick(61) * 0.5,
                                0.7 + pick(84) * 0.1);
        break;
    case 4: { // a crossover's frequency or slope
        model->selectChannel(model->channel(ch));
        const int band = chance(50) ? kBandHighPass : kBandLowPass;
        if (chance(50))
            model->setBandEnable(band, pick(9));
        else
            model->setBandFromGraph(ch, band, 20 + pick(19980), DataManager::kCrossoverGain,
                                    DataManager::kCrossoverBaseQ);
        break;
    }
    case 5: // routing
        model->setRoutingMask(ch, quint32(pick(256)));
        break;
    case 6: // an input's gain
        model->setRoutingGain(ch, pick(DevManager::instance()->inputCount()), -40.0 + pick(47));
        break;
    case 7: // main volume and mute
        model->setMainVolume(DataManager::kMainVolumeMin + pick(47), chance(80));
        break;
    default: // polarity
        model->setChannelPhase(ch, model->channelPhase(ch) == 0.0 ? 180.0 : 0.0);
        break;
    }
    note(QStringLiteral("edit %1 ch %2 (main %3)").arg(kind).arg(ch).arg(session->config().mainVolume()));
    follow(before, session->config().bytes());
}

void Run::sceneCommand()
{
    ++result.tally.sceneCommands;
    const int slot = pick(kSceneSlotCount);
    const int operation = pick(4);
    note(QStringLiteral("scene %1 slot %2").arg(operation).arg(slot));
    switch (operation) {
    case 0:
        waited(QStringLiteral("saving slot %1").arg(slot), [&] { return model->saveScene(slot); });
        break;
    case 1: {
        // The unit's scene replaces what was edited before.
        std::fill(followed.begin(), followed.begin() + kSceneDataSize, false);
        const bool ok = waited(QStringLiteral("recalling slot %1").arg(slot), [&] { return model->loadScene(slot); });
        // As the scene box does.
        if (ok)
            reload();
        break;
    }
    case 2:
        // Deleting the current scene recalls another one.
        std::fill(followed.begin(), followed.begin() + kSceneDataSize, false);
        waited(QStringLiteral("deleting slot %1").arg(slot), [&] { return model->deleteScene(slot); });
        break;
    default:
        model->selectScene(slot);
        break;
    }
}

void Run::reload()
{
    ++result.tally.reloads;
    note(QStringLiteral("reload"));
    model->loadDspConfigs();
}

void Run::changeFaults()
{
    VirtualUnit::RandomFaults faults;
    faults.seed = random.generate();
    faults.jitterUs = jitterUs;
    const int kind = pick(4);
    const int most = kind == 0 ? 0 : kind == 1 ? 10 : 60; // per mille: calm, light, heavy
    faults.dropPerMille = pick(most + 1);
    faults.unansweredPerMille = pick(most + 1);
    faults.corruptPerMille = pick(most + 1);
    faults.shortenPerMille = pick(most + 1);
    faults.latePerMille = pick(most + 1);
    faults.lateMs = 5 + pick(200);
    unit->setRandomFaults(faults);
    note(QStringLiteral("faults %1/%2/%3/%4/%5 late %6 ms").arg(faults.dropPerMille).arg(faults.unansweredPerMille)
             .arg(faults.corruptPerMille).arg(faults.shortenPerMille).arg(faults.latePerMille).arg(faults.lateMs));
}

void Run::silence()
{
    ++result.tally.silences;
    schedule(pick(100), [this] {
        note(QStringLiteral("silent"));
        unit->setAnswering(false);
        schedule(10 + pick(400), [this] {
            note(QStringLiteral("answering"));
            unit->setAnswering(true);
        });
    });
}

void Run::pullOut()
{
    const bool announced = chance(70);
    ++result.tally.pullOuts;
    if (!announced)
        ++result.tally.unannouncedPullOuts;
    schedule(pick(150), [this, announced] {
        note(QStringLiteral("pull out, announced %1").arg(int(announced)));
        unit->setAnnouncing(announced);
        unit->pullOut();
        schedule(pick(300), [this] {
            note(QStringLiteral("plug in"));
            unit->plugIn();
            unit->setAnnouncing(true);
        });
    });
}

void Run::editBurst()
{
    // Every EQ band of every channel travels as its own record under one
    // command, as do the channels' output records (volume, mute, delay):
    // the link can tell the replies of such a burst apart only by their
    // order. EQ bands are many, so an edit the unit never took is seldom
    // hidden by a later edit of the same record.
    const bool bands = chance(80);
    const int count = 2 + pick(4);
    const int first = pick(channelCount());
    for (int i = 0; i < count; ++i)
        edit(bands ? 3 : pick(3), (first + i) % channelCount());
}

void Run::changeLateFaults()
{
    // Late by more than one reply deadline and less than two: the packet is
    // resent once, and the late reply comes while the resent one is out.
    // The reply to the resent packet follows one latency later, while the
    // session's next write may already be out.
    const int deadline = WaitScale::scaledReply(DspSession::kWriteTimeoutMs);
    const int latencyMs = lateModeLatencyUs / 1000;
    VirtualUnit::RandomFaults faults;
    faults.seed = random.generate();
    faults.jitterUs = jitterUs;
    faults.latePerMille = 100 + pick(150);
    faults.lateMs = deadline - latencyMs + 5 + pick(qMax(deadline - 10, 1));
    faults.dropPerMille = 50 + pick(100);
    if (chance(30)) {
        // Stalls: a reply holds back those behind it for several deadlines,
        // so that whole requests fail and their replies come much later.
        faults.latePerMille = 10 + pick(20);
        faults.lateMs = deadline * (3 + pick(8));
    }
    unit->setRandomFaults(faults);
    note(QStringLiteral("faults drop %1 late %2 by %3 ms").arg(faults.dropPerMille).arg(faults.latePerMille)
             .arg(faults.lateMs));
}

void Run::lateStep()
{
    const int roll = pick(100);
    // No reloads, scene commands or pull-outs (the mixed mode has those):
    // each makes the session read the whole block, slowly at this latency,
    // and a load shows the unit's values, which would hide an edit the unit
    // never took before the end of the run can see it.
    if (roll < 70) {
        editBurst();
        // The burst goes out under these faults, not after they are cleared.
        const bool sent = QTest::qWaitFor([this] {
            return session->queuedWrites() == 0 && session->dataTransfer()->pendingRequestCount() == 0;
        }, kBurstBoundMs);
        note(QStringLiteral("burst %1").arg(sent ? QStringLiteral("sent") : QStringLiteral("still going")));
    } else if (roll < 85)
        changeLateFaults();
    else
        QTest::qWait(pick(80));
}

void Run::step()
{
    if (lateMode) {
        lateStep();
        return;
    }
    const int roll = pick(100);
    // Some actions wait for a timer, so that they come inside another's wait.
    const bool later = chance(25);
    std::function<void()> action;
    if (roll < 55)
        action = [this] { edit(); };
    else if (roll < 65)
        action = [this] { sceneCommand(); };
    else if (roll < 71)
        action = [this] { reload(); };
    else if (roll < 80)
        action = [this] { changeFaults(); };
    else if (roll < 84)
        action = [this] { silence(); };
    else if (roll < 88)
        action = [this] { pullOut(); };
    else {
        QTest::qWait(pick(40));
        return;
    }
    if (later)
        schedule(pick(60), action);
    else
        action();
}

FaultSoak::Result Run::execute()
{
    result.seed = seed;
    WaitScale::setFactor(FaultSoak::kWaitScale);
    WaitScale::setReplyFactor(FaultSoak::kReplyScale);
    ui = std::make_unique<ScriptedSessionUi>();
    registry = std::make_unique<DevManager>();
    unit = std::make_unique<VirtualUnit>();
    DspConfig block = unit->config();
    for (int ch = 0; ch < kChannelCount; ++ch)
        block.setVolume(ch, -float(ch));
    unit->setConfig(block);
    // Late replies cross a deadline only to be caught while the next packet
    // is out: the reply to the resent packet must still be on its way when
    // the session sends its next write, which a unit of some milliseconds
    // per packet gives.
    baseLatencyUs = pick(400);
    lateModeLatencyUs = lateMode ? 8000 + pick(12000) : 0;
    jitterUs = pick(1500);
    unit->setReplyLatencyUs(baseLatencyUs);
    unit->attach();
    faulty = std::make_unique<FaultyBackend>(*unit);
    faulty->setBeforeWrite([this](const unsigned char *report, int length) { watchWrites(report, length); });
    if (tracing)
        faulty->setAlterReply([this](UCharBuffer &reply) {
            if (reply.size() >= 20 && qFromLittleEndian<quint32>(reply.constData() + 12) != CMD_READ_CONFIG)
                note(QStringLiteral("<- #%1 %2 %3 (%4 bytes)").arg(qFromLittleEndian<quint32>(reply.constData()))
                         .arg(hex(qFromLittleEndian<quint32>(reply.constData() + 12))).arg(int(checkPacket(reply))).arg(reply.size()));
        });
    clock.start();
    session = std::make_unique<DSPDevice>();
    session->setLoadInterceptor(this);
    QObject::connect(session.get(), &DSPDevice::dspParaLoaded, this, [this] { checkAcceptedBlock(); });
    model = std::make_unique<DataManager>(session.get());
    QObject::connect(session.get(), &DSPDevice::connectStateChanged, this,
                     [this] { note(QStringLiteral("connected %1").arg(int(session->isConnected()))); });
    QObject::connect(session.get(), &DSPDevice::dspParaLoaded, this, [this] { note(QStringLiteral("loaded")); });
    QObject::connect(session.get(), &DSPDevice::notOnUnitCountChanged, this,
                     [this](int count) { note(QStringLiteral("not on unit: %1").arg(count)); });

    if (settle(QStringLiteral("after the first connection"))) {
        if (lateMode) {
            unit->setReplyLatencyUs(lateModeLatencyUs);
            changeLateFaults();
        }
        for (int i = 0; i < steps; ++i)
            step();

        // Quiet: no more faults, the unit plugged in and announced.
        stopping = true;
        unit->clearFaults();
        unit->setReplyLatencyUs(baseLatencyUs);
        // A unit that answers one packet at a time may still owe replies
        // to packets resent under the faults; quiet means it has sent them.
        if (!QTest::qWaitFor([this] { return unit->pendingReplies() == 0; }, FaultSoak::kSettleBoundMs))
            fail(QStringLiteral("hang: the unit still owes %1 replies").arg(unit->pendingReplies()));
        unit->setAnnouncing(true);
        unit->plugIn();
        if (settle(QStringLiteral("once the faults were cleared"))) {
            checkEditsKept(false);
            const qint32 source = session->config().source();
            const bool answered = waited(QStringLiteral("the final exchange"), [&] {
                return session->queueWriteAndWait(CMD_SET_SOURCE, &source, 4);
            });
            if (!answered)
                fail(QStringLiteral("the final exchange failed on a quiet unit"));
            if (settle(QStringLiteral("after the final exchange")))
                checkEditsKept(true);
        }
    }
    stopping = true;
    if (tracing && !result.failures.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(trace.join(QLatin1Char('\n'))));

    const VirtualUnit::FaultTally faults = unit->faultTally();
    FaultSoak::Tally &tally = result.tally;
    tally.runs = 1;
    tally.failedRuns = result.failures.isEmpty() ? 0 : 1;
    tally.dropped = faults.dropped;
    tally.unanswered = faults.unanswered;
    tally.corrupted = faults.corrupted;
    tally.shortened = faults.shortened;
    tally.late = faults.late;
    tally.ignored = faults.ignored;
    tally.packets = packets.load();

    session->setLoadInterceptor(nullptr);
    model.reset();
    session.reset();
    faulty.reset();
    unit.reset();
    registry.reset();
    ui.reset();
    WaitScale::setReplyFactor(1.0);
    return result;
}

} // namespace

void FaultSoak::Tally::add(const Tally &o)
{
    runs += o.runs;
    failedRuns += o.failedRuns;
    dropped += o.dropped;
    unanswered += o.unanswered;
    corrupted += o.corrupted;
    shortened += o.shortened;
    late += o.late;
    ignored += o.ignored;
    silences += o.silences;
    pullOuts += o.pullOuts;
    unannouncedPullOuts += o.unannouncedPullOuts;
    edits += o.edits;
    sceneCommands += o.sceneCommands;
    reloads += o.reloads;
    waitedCalls += o.waitedCalls;
    loadsChecked += o.loadsChecked;
    packets += o.packets;
}

int FaultSoak::Tally::faults() const
{
    return dropped + unanswered + corrupted + shortened + late + silences + pullOuts;
}

QString FaultSoak::Tally::summary() const
{
    return QStringLiteral("runs %1, failed %2\n"
                          "faults %3: dropped %4, unanswered %5, corrupted %6, short %7, late %8, "
                          "silent spells %9 (%10 packets unanswered), pull-outs %11 (%12 unannounced)\n"
                          "packets %13, edits %14, scene commands %15, reloads %16, waited calls %17, "
                          "blocks checked %18")
        .arg(runs)
        .arg(failedRuns)
        .arg(faults())
        .arg(dropped)
        .arg(unanswered)
        .arg(corrupted)
        .arg(shortened)
        .arg(late)
        .arg(silences)
        .arg(ignored)
        .arg(pullOuts)
        .arg(unannouncedPullOuts)
        .arg(packets)
        .arg(edits)
        .arg(sceneCommands)
        .arg(reloads)
        .arg(waitedCalls)
        .arg(loadsChecked);
}

bool FaultSoak::modeFromName(const QString &name, Mode *mode)
{
    if (name == QLatin1String("mixed"))
        *mode = Mode::Mixed;
    else if (name == QLatin1String("late"))
        *mode = Mode::LateAcrossDeadline;
    else
        return false;
    return true;
}

FaultSoak::FaultSoak(int steps, Mode mode)
    : steps(steps)
    , mode(mode)
{
}

FaultSoak::Result FaultSoak::run(quint32 seed)
{
    Run run(seed, steps, mode);
    return run.execute();
}
