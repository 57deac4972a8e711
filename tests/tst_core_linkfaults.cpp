// The link against a unit that misbehaves: one that always answers wrongly,
// garbage at any moment, failing writes, a unit pulled out at any point, and
// the once-only outcome of every started request. The virtual unit sits
// below a FaultyBackend that bends its replies and watches that only one
// thread at a time is inside the handle.
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "link/commandpacket.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include <QtEndian>
#include "link/linkthread.h"
#include "link/payloads.h"
#include "link/waitscale.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"
#include "support/faultybackend.h"
#include "support/scriptedsessionui.h"

namespace {
constexpr int kVid = VirtualUnit::kVendorId;
constexpr int kPid = VirtualUnit::kProductId;
// Ends a waited request that would otherwise never return.
constexpr int kWatchdogMs = 5000;

// The unit behind a FaultyBackend, opened and handed to an engine.
struct Rig
{
    VirtualUnit unit;
    std::unique_ptr<FaultyBackend> faulty;
    HidDevicePtr device;
    std::unique_ptr<DataTransfer> transfer;

    Rig()
    {
        unit.attach();
        faulty = std::make_unique<FaultyBackend>(unit);
        device.reset(new HidDevice(kVid, kPid));
        transfer = std::make_unique<DataTransfer>();
        transfer->setDevice(device);
    }
    ~Rig()
    {
        transfer.reset();
        device.reset();
        faulty.reset();
    }
};

CmdCode commandOf(const UCharBuffer &packet)
{
    return qFromLittleEndian<quint32>(packet.constData() + 12);
}

void resum(UCharBuffer &report)
{
    qToLittleEndian<quint32>(packetChecksum(report.constData()), report.data() + 8);
}

// Counts requestFinished per id and keeps the last outcome and data.
struct Outcomes
{
    QMap<RequestId, int> count;
    QMap<RequestId, bool> ok;
    QMap<RequestId, LinkOutcome> outcome;
    QMap<RequestId, UCharBuffer> data;

    explicit Outcomes(DataTransfer &transfer)
    {
        QObject::connect(&transfer, &DataTransfer::requestFinished, &transfer,
                         [this](RequestId id, LinkOutcome outcome, CmdCode, UCharBuffer bytes) {
                             count[id] += 1;
                             ok[id] = succeeded(outcome);
                             this->outcome[id] = outcome;
                             data[id] = bytes;
                         });
    }
};
}

class TestLinkFaults : public QObject
{
    Q_OBJECT

private slots:
    void alwaysWrongUnitFailsAfterItsTries_data();
    void alwaysWrongUnitFailsAfterItsTries();
    void onlyOneThreadEverTouchesTheHandle();
    void garbageAtAnyMomentIsNeverTrusted();
    void startedRequestsFinishExactlyOnce_data();
    void startedRequestsFinishExactlyOnce();
    void repeatedReadErrorsAreARemoval();
    void unitPulledOutWithoutNoticeIsClosedAndFoundAgain();
    void lateReplyOfAFailedWriteIsNotTheNextOnesAnswer();
    void strayReplyNeverAcknowledgesALostWrite();
    void badRepliesNeverPayADebt();
    void aLostPacketCostsOneTimeOut();
    void triesArePerPacket_data();
    void triesArePerPacket();
    void aStallNeverMisplacesAScene_data();
    void aStallNeverMisplacesAScene();
    void oneCountOfTries_data();
    void oneCountOfTries();
    void aSilentUnitMarksEveryWaitingWrite();
    void stepsStopOnAnUnreadUnit();
};

void TestLinkFaults::lateReplyOfAFailedWriteIsNotTheNextOnesAnswer()
{
    // A busy unit answers the three packets of a write only after it gave
    // up; the next write of that command is lost on its way. The late
    // replies must not pass for its answer: it is sent again, reaches the
    // unit and only then succeeds.
    Rig rig;
    VirtualUnit::RandomFaults late;
    late.latePerMille = 1000;
    late.lateMs = 450; // all three come within the next write's first deadline
    rig.unit.setRandomFaults(late);
    QVERIFY(!rig.transfer->write(CMD_SET_SOURCE, sourcePayload(2).constData(), 4, false, 100));
    QCOMPARE(rig.unit.config().source(), 2);
    rig.unit.setRandomFaults({});
    rig.unit.dropReplies({ rig.unit.packetsReceived() + 1 });
    QVERIFY(rig.transfer->write(CMD_SET_SOURCE, sourcePayload(3).constData(), 4, false, 1000));
    QCOMPARE(rig.unit.config().source(), 3);
}

void TestLinkFaults::strayReplyNeverAcknowledgesALostWrite()
{
    // A unit of the test's own: it takes every packet and answers each, in
    // order, only when the test says so. Write A's first packet is answered
    // after A's deadline, so A goes out twice, completes on the late answer
    // and leaves the answer to its second packet owed. B and C follow (same
    // command); C's first packet is lost on its way. Every write may only
    // complete on the answer to one of its own packets.
    Rig rig;
    rig.unit.setAnswering(false);
    Outcomes outcomes(*rig.transfer);
    int answered = 0; // packets of the log answered or lost so far
    QList<UCharBuffer> answers;
    auto answerUpTo = [&](int packets, UCharBuffer &lostPayload) {
        const QList<UCharBuffer> log = rig.unit.receivedPackets();
        for (; answered < packets && answered < log.size(); ++answered) {
            UCharBuffer reply = log.at(answered);
            const UCharBuffer payload(reply.constData() + PACKET_PAYLOAD_OFFSET,
                                      reply.constData() + PACKET_PAYLOAD_OFFSET + 4);
            if (!lostPayload.isEmpty() && payload == lostPayload) {
                lostPayload.clear();
                continue;
            }
            resum(reply);
            answers.append(payload);
            rig.transfer->doDataRecieved(reply, false);
        }
    };
    const RequestId a = rig.transfer->startWrite(CMD_SET_SOURCE, sourcePayload(1), false, 150);
    QTRY_COMPARE(rig.unit.packetsReceived(), 2); // A timed out and went out again
    UCharBuffer nothingLost;
    answerUpTo(1, nothingLost);
    QTRY_COMPARE(outcomes.count.value(a), 1);
    QVERIFY(outcomes.ok.value(a));

    const RequestId b = rig.transfer->startWrite(CMD_SET_SOURCE, sourcePayload(2), false, 150);
    const RequestId c = rig.transfer->startWrite(CMD_SET_SOURCE, sourcePayload(3), false, 150);
    QTRY_COMPARE(rig.unit.packetsReceived(), 3);
    // Whether one of C's own packets had been answered when C completed.
    bool cAnswered = false;
    QObject::connect(rig.transfer.get(), &DataTransfer::requestFinished, rig.transfer.get(),
                     [&](RequestId id, LinkOutcome, CmdCode, const UCharBuffer &) {
                         if (id == c)
                             cAnswered = answers.contains(sourcePayload(3));
                     });
    // The unit answers everything it got, in order, as it comes; but C's
    // first packet never reached it.
    UCharBuffer lostC = sourcePayload(3);
    QElapsedTimer clock;
    clock.start();
    while (outcomes.count.value(c) == 0 && clock.elapsed() < kWatchdogMs) {
        answerUpTo(rig.unit.packetsReceived(), lostC);
        QTest::qWait(5);
    }
    QCOMPARE(outcomes.count.value(b), 1);
    QVERIFY(outcomes.ok.value(b));
    QCOMPARE(outcomes.count.value(c), 1);
    QVERIFY(outcomes.ok.value(c));
    QVERIFY(cAnswered);
}

void TestLinkFaults::badRepliesNeverPayADebt()
{
    // A write that got no answer in three tries leaves three replies in
    // doubt, so the next write of that command waits behind a fence. A unit
    // that then answers everything wrongly gets the fence three times and
    // the write never: nothing proved that its answer could not be an
    // earlier one's.
    Rig rig;
    rig.unit.setAnswering(false);
    QVERIFY(!rig.transfer->write(CMD_SET_SOURCE, sourcePayload(1).constData(), 4, false, 60));
    QCOMPARE(rig.unit.packetsReceived(), 3);
    rig.unit.setAnswering(true);
    rig.faulty->setAlterReply([](UCharBuffer &report) { report[8] ^= 1; });
    QTimer::singleShot(kWatchdogMs, rig.transfer.get(), &DataTransfer::clearRequests);
    QVERIFY(!rig.transfer->write(CMD_SET_SOURCE, sourcePayload(2).constData(), 4, false, 1000));
    int sourcePackets = 0;
    for (const UCharBuffer &packet : rig.unit.receivedPackets())
        sourcePackets += commandOf(packet) == CMD_SET_SOURCE ? 1 : 0;
    QCOMPARE(sourcePackets, 3);
    QCOMPARE(rig.unit.packetsReceived(), 3 + 3);
}

void TestLinkFaults::aLostPacketCostsOneTimeOut()
{
    // The first packet of a write is lost on its way, its resend is
    // answered: the reply in doubt for the lost packet never comes. The
    // next write of that command waits it out behind one fence, a one-word
    // parameter read (the unit answers in order), not behind a deadline;
    // the ones after it go out once each.
    Rig rig;
    rig.unit.dropReplies({ 1 });
    QVERIFY(rig.transfer->write(CMD_SET_SOURCE, sourcePayload(1).constData(), 4, false, 200));
    QCOMPARE(rig.unit.packetsReceived(), 2);
    for (int source = 2; source <= 6; ++source)
        QVERIFY(rig.transfer->write(CMD_SET_SOURCE, sourcePayload(source % 5).constData(), 4, false, 60000));
    QCOMPARE(rig.unit.packetsReceived(), 2 + 1 + 5);
    QCOMPARE(commandOf(rig.unit.receivedPackets().at(2)), LinkThread::kFenceCmd);
    QCOMPARE(rig.unit.config().source(), 6 % 5);
}

void TestLinkFaults::triesArePerPacket_data()
{
    // A block read of 12004 bytes is 301 packets; a scene read of 400 bytes
    // is 10. Faults name the unit's packets, counted from 1.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QList<int>>("corrupted");
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<int>("silentFrom"); // 0: never
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("packets"); // -1: whatever it took
    QTest::newRow("three garbled replies far apart") << 12004 << QList<int> { 3, 150, 280 } << QList<int>() << 0
                                                     << true << 304;
    QTest::newRow("three lost replies far apart") << 12004 << QList<int>() << QList<int> { 3, 150, 280 } << 0
                                                  << true << 304;
    QTest::newRow("a packet garbled twice, another lost twice")
        << 12004 << QList<int> { 20, 21 } << QList<int> { 200, 201 } << 0 << true << 305;
    QTest::newRow("one packet garbled three times") << 12004 << QList<int> { 40, 41, 42 } << QList<int>() << 0
                                                    << false << 42;
    QTest::newRow("one packet lost three times") << 12004 << QList<int>() << QList<int> { 40, 41, 42 } << 0
                                                 << false << 42;
    QTest::newRow("silent in the middle") << 12004 << QList<int>() << QList<int>() << 100 << false << 102;
    QTest::newRow("short transfer: time-outs beyond its budget")
        << 400 << QList<int>() << QList<int> { 1, 3, 5, 7 } << 0 << false << 7;
}

void TestLinkFaults::triesArePerPacket()
{
    QFETCH(int, bytes);
    QFETCH(QList<int>, corrupted);
    QFETCH(QList<int>, lost);
    QFETCH(int, silentFrom);
    QFETCH(bool, ok);
    QFETCH(int, packets);
    Rig rig;
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setSource(3);
    rig.unit.setConfig(block);
    rig.unit.corruptReplies(corrupted);
    rig.unit.dropReplies(lost);
    if (silentFrom > 0) {
        rig.faulty->setBeforeWrite([&rig, silentFrom](const unsigned char *, int) {
            if (rig.unit.packetsReceived() + 1 >= silentFrom)
                rig.unit.setAnswering(false);
        });
    }
    QTimer::singleShot(20000, rig.transfer.get(), &DataTransfer::clearRequests);
    UCharBuffer read(bytes, 0);
    // Lost replies cost a deadline each; the rest come at once.
    const int timeoutMs = lost.isEmpty() && silentFrom == 0 ? 5000 : 300;
    const bool done = rig.transfer->read(CMD_READ_CONFIG, bytes, read.data(), true, timeoutMs);
    QCOMPARE(done, ok);
    if (packets >= 0)
        QCOMPARE(rig.unit.packetsReceived(), packets);
    if (ok)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(read.constData()), bytes), block.bytes().left(bytes));
}

void TestLinkFaults::alwaysWrongUnitFailsAfterItsTries_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("chunked");
    QTest::newRow("wrong checksum") << "checksum" << false;
    QTest::newRow("63-byte report") << "short" << false;
    QTest::newRow("over-long report") << "long" << false;
    QTest::newRow("wrong checksum, chunked") << "checksum" << true;
    QTest::newRow("chunk reply with word count 0") << "empty" << true;
}

void TestLinkFaults::alwaysWrongUnitFailsAfterItsTries()
{
    QFETCH(QString, fault);
    QFETCH(bool, chunked);
    Rig rig;
    rig.faulty->setAlterReply([fault](UCharBuffer &report) {
        if (fault == QLatin1String("checksum")) {
            report[8] ^= 1;
        } else if (fault == QLatin1String("short")) {
            report.resize(63);
        } else if (fault == QLatin1String("long")) {
            report.append(0);
        } else {
            qToLittleEndian<quint32>(0, report.data() + PACKET_PAYLOAD_OFFSET + 4);
            resum(report);
        }
    });
    QSignalSpy failed(rig.transfer.get(), &DataTransfer::requestFailed);
    // On a link that resends forever the watchdog ends the wait.
    QTimer::singleShot(kWatchdogMs, rig.transfer.get(), &DataTransfer::clearRequests);
    unsigned char buffer[400];
    const bool ok = chunked ? rig.transfer->read(CMD_SCENE_READ, 400, buffer, true, 1000)
                            : rig.transfer->write(CMD_SET_SOURCE, sourcePayload(2).constData(), 4, false, 1000);
    QVERIFY(!ok);
    QCOMPARE(rig.unit.packetsReceived(), 3); // the first packet and two resends
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).value<CmdCode>(), chunked ? CMD_SCENE_READ : CMD_SET_SOURCE);
    QCOMPARE(rig.transfer->pendingRequestCount(), 0);
}

void TestLinkFaults::onlyOneThreadEverTouchesTheHandle()
{
    // Reads, waits and failing writes of every kind: the handle is only
    // ever entered by one thread, one call at a time.
    Rig rig;
    int writes = 0;
    rig.faulty->setFailWrite([&writes] { return ++writes % 3 == 0; });
    rig.unit.setReplyLatencyUs(200);
    Outcomes outcomes(*rig.transfer);
    QList<RequestId> ids;
    for (int i = 0; i < 30; ++i) {
        ids.append(rig.transfer->startWrite(CMD_SET_OUTPUT, outputPayload(i % 6, -i, 0, 0, 1, 0), false, 30));
        if (i % 10 == 0)
            ids.append(rig.transfer->startRead(CMD_READ_CONFIG, 400, true, 30));
    }
    int waitedOk = 0;
    for (int i = 0; i < 5; ++i) {
        QTimer::singleShot(i * 7, rig.transfer.get(), [&] {
            waitedOk += rig.transfer->write(CMD_SET_SOURCE, sourcePayload(1).constData(), 4, false, 30) ? 1 : 0;
        });
    }
    // A chunked waited write among them; some of its packets fail too.
    rig.transfer->write(CMD_SCENE_WRITE, UCharBuffer(2000, 7).constData(), 2000, false, 30);
    auto allFinished = [&] {
        for (RequestId id : ids) {
            if (!outcomes.count.contains(id))
                return false;
        }
        return rig.transfer->pendingRequestCount() == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(), 20000);
    QVERIFY(rig.faulty->mostInside() == 1);
    QCOMPARE(rig.faulty->threadsSeen(), 1);
    for (RequestId id : ids)
        QCOMPARE(outcomes.count.value(id), 1);
}

void TestLinkFaults::garbageAtAnyMomentIsNeverTrusted()
{
    // Between the unit's replies come reports of any length and content
    // (none names a pending command with a valid checksum). Every request
    // still gets the unit's own data.
    Rig rig;
    QRandomGenerator random(20261215);
    rig.faulty->setExtraReport([&random]() -> std::optional<UCharBuffer> {
        if (random.bounded(4) != 0)
            return std::nullopt;
        UCharBuffer garbage(int(random.bounded(200)), 0);
        for (unsigned char &byte : garbage)
            byte = uchar(random.bounded(256));
        if (garbage.size() >= 16)
            qToLittleEndian<quint32>(0x7f000000u | random.bounded(0xffff), garbage.data() + 12);
        return garbage;
    });
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setSource(3);
    rig.unit.setConfig(block);
    QSignalSpy data(rig.transfer.get(), &DataTransfer::dataRecieved);
    QVERIFY(rig.transfer->read(CMD_READ_CONFIG, DspLayout::kConfigSize, nullptr, true, 5000));
    QVERIFY(data.wait(10000));
    const UCharBuffer read = data.first().at(1).value<UCharBuffer>();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(read.constData()), int(read.size())), block.bytes());
    for (int i = 0; i < 20; ++i)
        QVERIFY(rig.transfer->write(CMD_SET_SOURCE, sourcePayload(i % 5).constData(), 4, false, 1000));
    QCOMPARE(rig.unit.config().source(), 19 % 5);
}

void TestLinkFaults::startedRequestsFinishExactlyOnce_data()
{
    // The outcome says why a request ended, as the link thread saw it.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<LinkOutcome>("outcome");
    QTest::newRow("answered") << "answered" << LinkOutcome::Completed;
    QTest::newRow("never answered") << "silent" << LinkOutcome::TimedOut;
    QTest::newRow("abandoned") << "clear" << LinkOutcome::Cancelled;
    QTest::newRow("pulled out") << "pullOut" << LinkOutcome::NoDevice;
    QTest::newRow("device detached") << "detach" << LinkOutcome::NoDevice;
}

void TestLinkFaults::startedRequestsFinishExactlyOnce()
{
    QFETCH(QString, ending);
    QFETCH(LinkOutcome, outcome);
    const bool ok = succeeded(outcome);
    Rig rig;
    rig.unit.setReplyLatencyUs(500);
    if (ending != QLatin1String("answered"))
        rig.unit.setAnswering(false);
    Outcomes outcomes(*rig.transfer);
    QSignalSpy progress(rig.transfer.get(), &DataTransfer::progressChanged);
    QSignalSpy lost(rig.transfer.get(), &DataTransfer::deviceLost);
    const UCharBuffer scene(200, 0x5a);
    const QList<RequestId> ids {
        rig.transfer->startWrite(CMD_SET_SOURCE, sourcePayload(4), false, 40),
        rig.transfer->startRead(CMD_READ_CONFIG, 400, true, 40),
        rig.transfer->startWrite(CMD_SCENE_WRITE, scene, false, 40),
        rig.transfer->startRead(CMD_UPGRADE_QUERY_CHECKSUM, 28, false, 40,
                                upgradeInfoPayload(UPGRADE_MARKER_MAIN, 0, 0)),
    };
    for (RequestId id : ids)
        QVERIFY(id != 0);
    QVERIFY(outcomes.count.isEmpty()); // never from inside the call that started it

    if (ending == QLatin1String("clear"))
        rig.transfer->clearRequests();
    else if (ending == QLatin1String("pullOut"))
        rig.unit.pullOut();
    else if (ending == QLatin1String("detach"))
        rig.transfer->setDevice(HidDeviceRef());
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.count.size(), ids.size(), 5000);
    QTest::qWait(100); // nothing more comes
    for (RequestId id : ids) {
        QCOMPARE(outcomes.count.value(id), 1);
        QCOMPARE(outcomes.outcome.value(id), outcome);
    }
    QCOMPARE(rig.transfer->pendingRequestCount(), 0);
    if (ok) {
        QCOMPARE(int(outcomes.data.value(ids[1]).size()), 400);
        QCOMPARE(int(outcomes.data.value(ids[3]).size()), 28);
        QCOMPARE(rig.unit.config().source(), 4);
        QCOMPARE(progress.count(), 10 + 5); // the two chunked requests, chunk by chunk
    }
    QCOMPARE(lost.count(), ending == QLatin1String("pullOut") ? 1 : 0);
    // Without a unit nothing starts and nothing is reported.
    if (!rig.transfer->hasDevice())
        QCOMPARE(rig.transfer->startWrite(CMD_SET_SOURCE, sourcePayload(1), false, 40), RequestId(0));
}

void TestLinkFaults::repeatedReadErrorsAreARemoval()
{
    // The unit is gone but nobody said so: the waited call ends at once with
    // false, not after its time-outs, and the engine reports the loss.
    Rig rig;
    rig.unit.setAnswering(false);
    QSignalSpy lost(rig.transfer.get(), &DataTransfer::deviceLost);
    QTimer::singleShot(20, &rig.unit, [&] { rig.unit.pullOut(); });
    QVERIFY(!rig.transfer->write(CMD_SCENE_SAVE, slotPayload(1).constData(), 4, false, 60000));
    // Both reports are queued: the loss may come just after the outcome.
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!rig.transfer->hasDevice());
}

void TestLinkFaults::unitPulledOutWithoutNoticeIsClosedAndFoundAgain()
{
    // No udev monitor: the unit leaves and comes back without a word. The
    // session closes it on the read errors and finds it again by itself.
    WaitScale::setFactor(0.05);
    ScriptedSessionUi ui;
    VirtualUnit unit;
    unit.setAnnouncing(false);
    unit.attach();
    DSPDevice session;
    QVERIFY(session.isConnected());
    QSignalSpy loaded(&session, &DSPDevice::dspParaLoaded);
    QVERIFY(loaded.wait(5000));
    unit.pullOut();
    QTRY_VERIFY(!session.isConnected());
    QVERIFY(ui.noticeTexts().contains(QStringLiteral("Device disconnected, waiting connect ...")));
    unit.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(session.isConnected(), 5000);
    QVERIFY(loaded.wait(5000));
    QVERIFY(session.queueWriteAndWait(CMD_SET_SOURCE, sourcePayload(2).constData(), 4));
    QCOMPARE(unit.config().source(), 2);
    WaitScale::setFactor(1.0);
}

void TestLinkFaults::aStallNeverMisplacesAScene_data()
{
    // Scenes go to slots 1, 2 and 3 as the session writes them: the slot is
    // chosen, then the scene written, and a failed choice skips the scene.
    // The unit answers one choice late (the replies behind it wait), and a
    // later choice is lost on its way. Time-outs are a tenth of the table's.
    QTest::addColumn<int>("stallSlot");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("lostSlot");
    QTest::newRow("a choice answered late, a later one lost") << 2 << 1050 << 3;
    QTest::newRow("a choice stalled past the fence's tries, a later one lost") << 2 << 3500 << 3;
    QTest::newRow("the next choice lost right behind the late one") << 1 << 1050 << 2;
    QTest::newRow("late and lost the same choice") << 2 << 1050 << 2;
}

void TestLinkFaults::aStallNeverMisplacesAScene()
{
    QFETCH(int, stallSlot);
    QFETCH(int, stallMs);
    QFETCH(int, lostSlot);
    Rig rig;
    // On the link thread only.
    bool stalled = false;
    bool lost = false;
    rig.faulty->setBeforeWrite([&](const unsigned char *report, int length) {
        if (length < 1 + PACKET_SIZE)
            return;
        const UCharBuffer packet(report + 1, report + 1 + PACKET_SIZE);
        if (commandOf(packet) != CMD_SCENE_SELECT)
            return;
        const int slot = qFromLittleEndian<qint32>(packet.constData() + PACKET_PAYLOAD_OFFSET);
        const int next = rig.unit.packetsReceived() + 1;
        if (slot == stallSlot && !stalled) {
            stalled = true;
            rig.unit.delayReplies({ { next, stallMs } });
        } else if (slot == lostSlot && !lost) {
            lost = true;
            rig.unit.dropReplies({ next });
        }
    });
    auto sceneOf = [](int slot) {
        UCharBuffer scene(DspLayout::kSceneDataSize, 0);
        for (int i = 0; i < int(scene.size()); ++i)
            scene[i] = uchar((i * 7 + slot * 31) & 0xff);
        return scene;
    };
    QMap<int, bool> written;
    for (int slot = 1; slot <= 3; ++slot) {
        const UCharBuffer scene = sceneOf(slot);
        written[slot] = rig.transfer->write(CMD_SCENE_SELECT, slotPayload(slot).constData(), 4, false, 100)
                        && rig.transfer->write(CMD_SCENE_WRITE, scene.constData(), int(scene.size()), false, 100);
    }
    QVERIFY(stalled);
    for (int slot = 1; slot <= 3; ++slot) {
        const QByteArray held = rig.unit.sceneSlot(slot);
        // A scene reported written is where it belongs; none is anywhere else.
        if (written.value(slot)) {
            const UCharBuffer scene = sceneOf(slot);
            QCOMPARE(held, QByteArray(reinterpret_cast<const char *>(scene.constData()), int(scene.size())));
        }
        for (int other = 1; other <= 3; ++other) {
            if (other == slot)
                continue;
            const UCharBuffer scene = sceneOf(other);
            QVERIFY2(held != QByteArray(reinterpret_cast<const char *>(scene.constData()), int(scene.size())),
                     qPrintable(QStringLiteral("slot %1 holds scene %2").arg(slot).arg(other)));
        }
    }
    // Only the stalled choice may fail, and the scene behind it.
    QVERIFY(written.value(3) || stallSlot == 3 || stallMs > 3000 || lostSlot == stallSlot);
}

void TestLinkFaults::oneCountOfTries_data()
{
    // What each send of a write gets, by packet (n: lost, c: corrupted).
    QTest::addColumn<QString>("faults");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("packets");
    QTest::addColumn<QString>("detail");
    QTest::newRow("answered at the third send") << "nc" << true << 3 << "";
    QTest::newRow("no answer twice, then a corrupted answer") << "nnc" << false << 3
                                                               << "no answer twice, then a corrupted answer";
    QTest::newRow("corrupted twice, then no answer") << "ccn" << false << 3
                                                      << "a corrupted answer twice, then no answer";
    QTest::newRow("never answered") << "nnn" << false << 3 << "no answer 3 times";
    QTest::newRow("mixed") << "cnc" << false << 3
                           << "a corrupted answer, no answer, then a corrupted answer";
}

void TestLinkFaults::oneCountOfTries()
{
    QFETCH(QString, faults);
    QFETCH(bool, ok);
    QFETCH(int, packets);
    QFETCH(QString, detail);
    Rig rig;
    for (int i = 0; i < faults.size(); ++i) {
        if (faults.at(i) == QLatin1Char('n'))
            rig.unit.dropReplies({ i + 1 });
        else
            rig.unit.corruptReplies({ i + 1 });
    }
    QSignalSpy failed(rig.transfer.get(), &DataTransfer::requestFailed);
    QCOMPARE(rig.transfer->write(CMD_SET_SOURCE, sourcePayload(2).constData(), 4, false, 100), ok);
    QCOMPARE(rig.unit.packetsReceived(), packets);
    QCOMPARE(failed.count(), ok ? 0 : 1);
    if (!ok)
        QCOMPARE(failed.first().at(2).toString(), detail);
}

void TestLinkFaults::aSilentUnitMarksEveryWaitingWrite()
{
    // The unit stops answering right after its parameter read, with many
    // writes queued: a few requests in a row get no reply at all, then the
    // unit is taken as silent and every waiting write is marked at once,
    // instead of each waiting out its own tries.
    WaitScale::setFactor(0.05);
    WaitScale::setReplyFactor(0.1);
    ScriptedSessionUi ui;
    VirtualUnit unit;
    unit.attach();
    DSPDevice session;
    QSignalSpy loaded(&session, &DSPDevice::dspParaLoaded);
    QVERIFY(loaded.wait(5000));
    QTRY_VERIFY(session.dataTransfer()->pendingRequestCount() == 0);
    QSignalSpy silent(session.dataTransfer(), &DataTransfer::unitSilent);
    unit.setSilentFrom(unit.packetsReceived() + 1);
    constexpr int kRecords = 40;
    for (int i = 0; i < kRecords; ++i)
        session.writeChannelVolume(i % 12, -double(i), true);
    const int sentBefore = unit.packetsReceived();
    QTRY_COMPARE_WITH_TIMEOUT(silent.count(), 1, 10000);
    QTRY_COMPARE(session.queuedWrites(), 0);
    QCOMPARE(session.notOnUnitCount(), 12); // every channel's volume record
    // A handful of requests went out, not one per record.
    QVERIFY2(unit.packetsReceived() - sentBefore <= 3 * LinkThread::kSilentRequests + 3,
             qPrintable(QString::number(unit.packetsReceived() - sentBefore)));
    QVERIFY(ui.noticeTexts().contains(
        QStringLiteral("The device does not answer any more: the changes not on it are marked.")));
    WaitScale::setReplyFactor(1.0);
    WaitScale::setFactor(1.0);
}

void TestLinkFaults::stepsStopOnAnUnreadUnit()
{
    // The parameter read fails, and so does the read made again at once:
    // nothing is known of the unit, so a factory reset (which keeps a
    // backup of the unit's settings first) stops and sends nothing.
    WaitScale::setFactor(0.05);
    WaitScale::setReplyFactor(0.1);
    ScriptedSessionUi ui;
    VirtualUnit unit;
    // The first read loses its fifth chunk three times; the second read's
    // fence is lost three times.
    unit.dropReplies({ 5, 6, 7, 8, 9, 10 });
    unit.attach();
    DSPDevice session;
    QSignalSpy unreadable(&session, &DSPDevice::parametersUnreadable);
    QVERIFY(unreadable.wait(5000));
    QVERIFY(session.parametersUnread());
    const int sent = unit.packetsReceived();
    ui.answers.enqueue(true);
    QVERIFY(!session.factoryReset());
    QCOMPARE(unit.packetsReceived(), sent);
    QCOMPARE(ui.lastText(), DSPDevice::unreadReason());

    // One read that fails is made again: the session reads the block.
    unit.clearFaults();
    unit.pullOut();
    QTRY_VERIFY(!session.isConnected());
    unit.dropReplies({ unit.packetsReceived() + 5, unit.packetsReceived() + 6, unit.packetsReceived() + 7 });
    QSignalSpy loaded(&session, &DSPDevice::dspParaLoaded);
    unit.plugIn();
    QVERIFY(loaded.wait(5000));
    QVERIFY(!session.parametersUnread());
    QCOMPARE(unreadable.count(), 1);
    WaitScale::setReplyFactor(1.0);
    WaitScale::setFactor(1.0);
}

QTEST_GUILESS_MAIN(TestLinkFaults)
#include "tst_core_linkfaults.moc"
