// The request engine through the link thread against the virtual unit:
// chunking, progress, resends, time-outs and abandoning.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "link/commandpacket.h"
#include "link/datatransfer.h"
#include "link/hidwatcher.h"
#include <QtEndian>
#include "link/payloads.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"

namespace {
// Short per-packet time-out for the cases that wait for time-outs.
constexpr int kFastTimeoutMs = 300;

// Copies the bytes into a QByteArray so they can be compared with the QByteArray views the unit
// gives, such as config().bytes() and sceneSlot().
QByteArray asBytes(const UCharBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.constData()), buffer.size());
}

// Byte i is uchar(i * 7 + 3), so 0 gives 3, 1 gives 10, 36 gives 255 and 37 wraps to 6.
// Neighbouring bytes differ, so a chunk placed at the wrong offset shows up in a compare.
UCharBuffer pattern(int size)
{
    UCharBuffer bytes(size);
    for (int i = 0; i < size; ++i)
        bytes[i] = uchar(i * 7 + 3);
    return bytes;
}

// A reply as the unit would send it, for feeding the engine directly.
UCharBuffer reply(CmdCode cmd, quint32 word0 = 0, quint32 word1 = 0)
{
    // The first payload word is the chunk's word offset and the second its word count, both
    // little-endian, as readChunkHeader reads them. The checksum is updated only after the payload
    // is filled, so it matches the final bytes.
    CommandPacket packet;
    packet.command = cmd;
    qToLittleEndian<quint32>(word0, packet.payload.data());
    qToLittleEndian<quint32>(word1, packet.payload.data() + 4);
    packet.updateChecksum();
    return packet.encoded();
}
}

// QtTest runs the slots in declared order and calls init() before each one. The unit, the device
// handle and the engine are created once and shared by every test.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void readWholeBlockInChunks();
    void waitingReadFillsCallerBuffer();
    void writeChunking_data();
    void writeChunking();
    void firmwareImageChunks_data();
    void firmwareImageChunks();
    void singlePacketReadWithRequest();
    void faultsAndRetries_data();
    void faultsAndRetries();
    void scatteredTimeOutsInAChunkedRequest();
    void zeroWordCountResendsSameChunk();
    void outOfStepAndUnknownRepliesIgnored();
    void secondBackgroundReadContinuesThePendingOne();
    void lateReplyAfterFailureIgnored();
    void oversizeRequestIsASendError();
    void clearRequestsFailsWaitingAndDropsBackground();
    void pulledOutDuringWaitingRequest();
    void nestedWaitingRequests();

private:
    // init() clears the unit's list, so this holds only the current test's packets, unless a test
    // clears the list again itself.
    QList<UCharBuffer> packetsSinceInit() const { return unit->receivedPackets(); }
    // The unit numbers its packets over the whole run. Adding base turns k = 1 into the first
    // packet sent in this test, which is what dropReplies and the other fault lists expect.
    int nth(int k) const { return base + k; }

    VirtualUnit *unit = nullptr;
    HidDevicePtr device;
    DataTransfer *transfer = nullptr;
    int base = 0;
};

// The unit is attached before the HidDevice is opened, so the device can find it by vendor and
// product id.
void TestEngine::initTestCase()
{
    unit = new VirtualUnit;
    unit->attach();
    device.reset(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    QVERIFY(device->isOpen());
    transfer = new DataTransfer;
    transfer->setDevice(device);
}

// Undoes whatever the previous test changed: a pull-out, fault lists, reply latency, received
// packets and any requests still pending.
void TestEngine::init()
{
    unit->plugIn();
    unit->clearFaults();
    unit->setReplyLatencyUs(0);
    unit->clearReceivedPackets();
    base = unit->packetsReceived();
    transfer->clearRequests();
    // A new handle: no reply of an earlier test is in doubt, and no round
    // trip measured yet shortens the time-outs.
    transfer->setDevice(HidDeviceRef());
    transfer->setDevice(device);
}

// Torn down in reverse order of creation, the engine first while the device and unit still exist.
void TestEngine::cleanupTestCase()
{
    delete transfer;
    device.reset();
    delete unit;
}

// A read with no buffer runs in the background. read() returns at once, and the whole block
// arrives in one dataRecieved signal.
void TestEngine::readWholeBlockInChunks()
{
    QSignalSpy data(transfer, &DataTransfer::dataRecieved);
    QSignalSpy progress(transfer, &DataTransfer::progressChanged);
    QVERIFY(transfer->read(CMD_READ_CONFIG, DspLayout::kConfigSize, nullptr, true, 5000));
    QVERIFY(data.wait(5000));
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.first().at(0).value<CmdCode>(), CMD_READ_CONFIG);
    QCOMPARE(asBytes(data.first().at(1).value<UCharBuffer>()), unit->config().bytes());

    // Progress goes up by 10 per chunk, from 10 to 3001, with the total as its third argument.
    // That gives 300 full chunks plus one more, so 301 packets.
    QCOMPARE(progress.count(), 301);
    QCOMPARE(progress.first().at(1).toInt(), 10);
    QCOMPARE(progress.last().at(1).toInt(), 3001);
    QCOMPARE(progress.last().at(2).toInt(), 3001);

    const QList<UCharBuffer> sent = packetsSinceInit();
    QCOMPARE(sent.size(), 301);
    // The last chunk asks for 10 words at 3000; the unit returns one.
    const ChunkHeader last = readChunkHeader(sent.last().constData() + PACKET_PAYLOAD_OFFSET);
    QCOMPARE(last.wordOffset, 3000u);
    QCOMPARE(last.wordCount, 10u);
    QCOMPARE(transfer->pendingRequestCount(), 0);
}

void TestEngine::waitingReadFillsCallerBuffer()
{
    // Varied bytes in the slot. The buffer is prefilled with 'x', so any byte the read leaves
    // unwritten makes the compare fail.
    QByteArray scene(DspLayout::kSceneDataSize, '\0');
    for (int i = 0; i < scene.size(); ++i)
        scene[i] = char(i % 251);
    unit->setSceneSlot(3, scene);
    // Selecting slot 3 first makes CMD_SCENE_READ return that slot's data.
    QVERIFY(transfer->write(CMD_SCENE_SELECT, slotPayload(3).constData(), 4, false, 1000));
    QByteArray buffer(DspLayout::kSceneDataSize, 'x');
    QSignalSpy data(transfer, &DataTransfer::dataRecieved);
    // With a caller buffer the read waits and returns only when the buffer is filled or the read
    // has failed.
    QVERIFY(transfer->read(CMD_SCENE_READ, scene.size(), reinterpret_cast<uchar *>(buffer.data()), true, 1000));
    QCOMPARE(buffer, scene);
    QCOMPARE(data.count(), 0); // a waiting read hands its data to the caller only
    // One packet for the select and 298 chunk packets of 10 words each for the scene.
    QCOMPARE(packetsSinceInit().size(), 1 + 298);
}

// Up to 48 bytes go as one plain packet unless chunking is forced. 49 bytes are 13 words, which
// split into chunks of 10 and 3. Even 0 bytes still sends one packet.
void TestEngine::writeChunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("forceMulti");
    QTest::addColumn<int>("packets");
    QTest::newRow("40 bytes, one plain packet") << 40 << false << 1;
    QTest::newRow("40 bytes forced: one chunk") << 40 << true << 1;
    QTest::newRow("48 bytes, one plain packet") << 48 << false << 1;
    QTest::newRow("49 bytes: two chunks") << 49 << false << 2;
    QTest::newRow("0 bytes: one packet still") << 0 << false << 1;
    QTest::newRow("scene data: 298 chunks") << DspLayout::kSceneDataSize << false << 298;
}

void TestEngine::writeChunking()
{
    QFETCH(int, size);
    QFETCH(bool, forceMulti);
    QFETCH(int, packets);
    // The select is sent and then cleared from the list, so only the write's own packets are
    // counted.
    QVERIFY(transfer->write(CMD_SCENE_SELECT, slotPayload(6).constData(), 4, false, 1000));
    unit->clearReceivedPackets();
    const UCharBuffer data = pattern(size);
    QVERIFY(transfer->write(CMD_SCENE_WRITE, data.constData(), size, forceMulti, 1000));
    const QList<UCharBuffer> sent = packetsSinceInit();
    QCOMPARE(sent.size(), packets);
    // The same rule the engine follows: chunk when the data exceeds one packet's 48 bytes or when
    // forced.
    const bool chunked = size > 48 || forceMulti;
    if (!chunked) {
        // A plain packet carries the raw data, zero-padded to the full payload size.
        UCharBuffer payload = data;
        payload.resize(PACKET_PAYLOAD_SIZE, 0);
        QCOMPARE(sent.first().mid(PACKET_PAYLOAD_OFFSET), payload);
        return;
    }
    // Every chunk: wordOffset, wordCount, the data words, zeros past the end.
    QByteArray reassembled;
    for (int i = 0; i < sent.size(); ++i) {
        const unsigned char *payload = sent[i].constData() + PACKET_PAYLOAD_OFFSET;
        const ChunkHeader header = readChunkHeader(payload);
        QCOMPARE(header.wordOffset, quint32(i * 10));
        // Words are rounded up. For 49 bytes, (49 + 3) / 4 = 13 words, so chunk 0 carries 10 and
        // chunk 1 carries 3, with the data starting 8 bytes into each payload.
        const int totalWords = (size + 3) / 4;
        QCOMPARE(header.wordCount, quint32(qMin(10, totalWords - i * 10)));
        reassembled.append(reinterpret_cast<const char *>(payload + 8), int(header.wordCount) * 4);
    }
    QCOMPARE(reassembled.left(size), asBytes(data));
    // The rounding tail must be zeros. For 49 bytes, 52 bytes are reassembled and the last 3 are
    // 0.
    QVERIFY(reassembled.mid(size).count('\0') == reassembled.size() - size);
    // Only a full-size write fills the whole slot, so only then can it be compared with the unit's
    // stored slot.
    if (size == DspLayout::kSceneDataSize)
        QCOMPARE(unit->sceneSlot(6), asBytes(data));
}

// Firmware chunks carry 8 words each, and the total word count sits 40 bytes into each payload.
// 1000 bytes are 250 words, giving 31 chunks of 8 plus one of 2. 1001 bytes are 251 words, giving
// 31 plus one of 3. Both need 32 packets.
void TestEngine::firmwareImageChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("totalWords");
    QTest::addColumn<int>("packets");
    QTest::newRow("1000 bytes") << 1000 << 250 << 32;
    QTest::newRow("1001 bytes") << 1001 << 251 << 32;
    QTest::newRow("32 bytes") << 32 << 8 << 1;
}

void TestEngine::firmwareImageChunks()
{
    QFETCH(int, size);
    QFETCH(int, totalWords);
    QFETCH(int, packets);
    const UCharBuffer image = pattern(size);
    QVERIFY(transfer->write(CMD_UPGRADE_SEND_APP, image.constData(), size, true, 3000));
    const QList<UCharBuffer> sent = packetsSinceInit();
    QCOMPARE(sent.size(), packets);
    for (int i = 0; i < sent.size(); ++i) {
        const unsigned char *payload = sent[i].constData() + PACKET_PAYLOAD_OFFSET;
        QCOMPARE(readChunkHeader(payload).wordOffset, quint32(i * 8));
        QCOMPARE(readChunkHeader(payload).wordCount, quint32(qMin(8, totalWords - i * 8)));
        QCOMPARE(qFromLittleEndian<quint32>(payload + 40), quint32(totalWords));
    }
    QByteArray expected = asBytes(image);
    // The unit stores whole words, so the image is padded to totalWords * 4 bytes. For 1001 bytes
    // that is 1004, with 3 zero bytes.
    expected.append(QByteArray(totalWords * 4 - size, '\0'));
    QCOMPARE(unit->receivedImage(false), expected);
}

// Uploads an image and then asks for its checksum with a single request packet. The 28-byte answer
// holds the wordSum of the image in bytes 12 to 15.
void TestEngine::singlePacketReadWithRequest()
{
    const QByteArray image(1001, '\x5a');
    QVERIFY(transfer->write(CMD_UPGRADE_SEND_APP, reinterpret_cast<const uchar *>(image.constData()),
                            int(image.size()), true, 3000));
    const quint32 expected = wordSum(reinterpret_cast<const uchar *>(image.constData()), int(image.size()));
    const UCharBuffer info = upgradeInfoPayload(UPGRADE_MARKER_MAIN, quint32(image.size()), expected);
    unsigned char answer[28] = {};
    QVERIFY(transfer->readWithRequest(CMD_UPGRADE_QUERY_CHECKSUM, info.constData(), int(info.size()), 28, answer,
                                      false, 1000));
    QCOMPARE(qFromLittleEndian<quint32>(answer + 12), expected);
    // The request payload travels unchunked, at the start of the last packet's payload.
    QCOMPARE(packetsSinceInit().last().mid(PACKET_PAYLOAD_OFFSET, 28), info);
}

void TestEngine::faultsAndRetries_data()
{
    // Faults by the number of the packet the unit received (from 1).
    QTest::addColumn<QList<int>>("drop");
    // Corrupted replies have a bad checksum, and shortened ones arrive as 63-byte reports. Both
    // count as bad replies.
    QTest::addColumn<QList<int>>("corrupt");
    QTest::addColumn<QList<int>>("shorten");
    // The columns give the expected outcome, the total packets the unit receives and how many
    // time-outs the engine logs.
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("timeOuts");

    // A bad reply is resent at once, with no time-out wait. A packet fails on its third failed
    // try, whether each failure was a time-out or a bad reply.
    QTest::newRow("clean") << QList<int>() << QList<int>() << QList<int>() << true << 1 << 0;
    QTest::newRow("bad checksum: resent at once") << QList<int>() << QList<int>{ 1 } << QList<int>() << true << 2
                                                  << 0;
    QTest::newRow("63-byte report: resent at once") << QList<int>() << QList<int>() << QList<int>{ 1 } << true << 2
                                                    << 0;
    QTest::newRow("two time-outs survive") << QList<int>{ 1, 2 } << QList<int>() << QList<int>() << true << 3 << 2;
    QTest::newRow("third time-out fails") << QList<int>{ 1, 2, 3 } << QList<int>() << QList<int>() << false << 3
                                          << 3;
    QTest::newRow("two bad replies survive") << QList<int>() << QList<int>{ 1, 2 } << QList<int>() << true << 3 << 0;
    QTest::newRow("third bad reply fails") << QList<int>() << QList<int>{ 1, 2 } << QList<int>{ 3 } << false << 3
                                           << 0;
    // Bad replies and time-outs share the three tries of a packet.
    QTest::newRow("a bad reply and a time-out, then the answer")
        << QList<int>{ 2 } << QList<int>{ 1 } << QList<int>() << true << 3 << 1;
    QTest::newRow("third try fails amid bad replies and time-outs")
        << QList<int>{ 2 } << QList<int>{ 1, 3 } << QList<int>() << false << 3 << 1;
}

void TestEngine::faultsAndRetries()
{
    QFETCH(QList<int>, drop);
    QFETCH(QList<int>, corrupt);
    QFETCH(QList<int>, shorten);
    QFETCH(bool, succeeds);
    QFETCH(int, packets);
    QFETCH(int, timeOuts);
    // Turns the test-relative packet numbers into the unit's absolute numbers.
    auto shift = [this](QList<int> numbers) {
        for (int &n : numbers)
            n = nth(n);
        return numbers;
    };
    unit->dropReplies(shift(drop));
    unit->corruptReplies(shift(corrupt));
    unit->shortenReplies(shift(shorten));
    QSignalSpy failed(transfer, &DataTransfer::reloadTimeOut);
    QSignalSpy failedCmds(transfer, &DataTransfer::requestFailed);
    // One ignored debug message for each expected time-out, matching the line the engine logs for
    // each one.
    for (int i = 0; i < timeOuts; ++i)
        QTest::ignoreMessage(QtDebugMsg, "recive data timeout, pReq->Cmd:0x2000001a  !!!!");
    const UCharBuffer payload = sourcePayload(2);
    // The short time-out keeps the failing rows quick: three time-outs take about 900 ms.
    QCOMPARE(transfer->write(CMD_SET_SOURCE, payload.constData(), 4, false, kFastTimeoutMs), succeeds);
    QCOMPARE(unit->packetsReceived() - base, packets);
    QCOMPARE(failed.count(), succeeds ? 0 : 1);
    QCOMPARE(failedCmds.count(), succeeds ? 0 : 1);
    if (!succeeds)
        QCOMPARE(failedCmds.first().at(0).value<CmdCode>(), CMD_SET_SOURCE);
    QCOMPARE(transfer->pendingRequestCount(), 0);
    // Every resend is a new packet with a new sequence number.
    const QList<UCharBuffer> sent = packetsSinceInit();
    // The sequence number is the packet's first little-endian word, and it rises by one for every
    // packet, resends included.
    for (int i = 1; i < sent.size(); ++i)
        QCOMPARE(qFromLittleEndian<quint32>(sent[i].constData()), qFromLittleEndian<quint32>(sent[i - 1].constData()) + 1);
}

void TestEngine::scatteredTimeOutsInAChunkedRequest()
{
    // Two time-outs early in a 298-chunk write, the third much later: each
    // packet has tries of its own, so the write goes through.
    unit->dropReplies({ nth(2), nth(40), nth(250) });
    // Packet 1 is this select, so packets 2, 40 and 250 all fall inside the chunked write.
    QVERIFY(transfer->write(CMD_SCENE_SELECT, slotPayload(1).constData(), 4, false, 1000));
    const UCharBuffer scene = pattern(DspLayout::kSceneDataSize);
    QTest::ignoreMessage(QtDebugMsg, "recive data timeout, pReq->Cmd:0x1712005e  !!!!");
    QTest::ignoreMessage(QtDebugMsg, "recive data timeout, pReq->Cmd:0x1712005e  !!!!");
    QTest::ignoreMessage(QtDebugMsg, "recive data timeout, pReq->Cmd:0x1712005e  !!!!");
    QVERIFY(transfer->write(CMD_SCENE_WRITE, scene.constData(), int(scene.size()), false, kFastTimeoutMs));
    // 1 select + 298 chunks + a resend for each lost reply.
    QCOMPARE(unit->packetsReceived() - base, 1 + 298 + 3);
}

// The unit stays silent here, so the test feeds replies to the engine itself. An 80-byte read is
// 20 words, sent as two chunks of 10.
void TestEngine::zeroWordCountResendsSameChunk()
{
    unit->setAnswering(false);
    QSignalSpy progress(transfer, &DataTransfer::progressChanged);
    QSignalSpy data(transfer, &DataTransfer::dataRecieved);
    QVERIFY(transfer->read(CMD_READ_CONFIG, 80, nullptr, true, 5000));
    QTRY_COMPARE(unit->packetsReceived() - base, 1);
    // A reply reporting 0 words leaves progress at 0 and makes the engine resend the chunk at word
    // offset 0 as a second packet.
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 0, 0), false);
    QTRY_COMPARE(progress.count(), 1);
    QCOMPARE(progress.last().at(1).toInt(), 0);
    QTRY_COMPARE(unit->packetsReceived() - base, 2);
    QCOMPARE(readChunkHeader(packetsSinceInit().last().constData() + 16).wordOffset, 0u);
    // A bad packet resends the same chunk too, and reports unchanged progress.
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 0, 10).mid(0, 63), true);
    QTRY_COMPARE(unit->packetsReceived() - base, 3);
    QCOMPARE(progress.last().at(1).toInt(), 0);
    // A full 10-word reply moves the read on, and the next packet asks for offset 10.
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 0, 10), false);
    QTRY_COMPARE(unit->packetsReceived() - base, 4);
    QCOMPARE(readChunkHeader(packetsSinceInit().last().constData() + 16).wordOffset, 10u);
    // The last chunk completes the 20 words, so dataRecieved fires and progress reaches 20.
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 10, 10), false);
    QTRY_COMPARE(data.count(), 1);
    QCOMPARE(progress.last().at(1).toInt(), 20);
}

// None of the replies below matches the pending chunk, so nothing may change: no progress, no
// resend, and the read stays pending.
void TestEngine::outOfStepAndUnknownRepliesIgnored()
{
    unit->setAnswering(false);
    QSignalSpy progress(transfer, &DataTransfer::progressChanged);
    QVERIFY(transfer->read(CMD_READ_CONFIG, 400, nullptr, true, 5000));
    QTRY_COMPARE(unit->packetsReceived() - base, 1);
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 10, 10), false); // out of step
    transfer->doDataRecieved(reply(0x12345678u, 0, 10), false);      // nobody asked
    transfer->doDataRecieved(reply(CMD_SCENE_READ, 0, 10), false);   // not pending
    transfer->doDataRecieved(UCharBuffer(8, 0), true);               // too short to name a command
    QTest::qWait(50);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(transfer->pendingRequestCount(), 1);
    QCOMPARE(unit->packetsReceived() - base, 1);
    // Drops the read that never finished.
    transfer->clearRequests();
}

void TestEngine::secondBackgroundReadContinuesThePendingOne()
{
    // Loading the parameters twice in a row: the second call resends the
    // current chunk of the pending read instead of starting another one.
    unit->setAnswering(false);
    QSignalSpy data(transfer, &DataTransfer::dataRecieved);
    // The second read of the same command finds the first still pending. It resends chunk 0
    // instead of adding a request, so the count stays at 1 and two packets ask for offset 0.
    QVERIFY(transfer->read(CMD_READ_CONFIG, 80, nullptr, true, 5000));
    QVERIFY(transfer->read(CMD_READ_CONFIG, 80, nullptr, true, 5000));
    QCOMPARE(transfer->pendingRequestCount(), 1);
    QTRY_COMPARE(unit->packetsReceived() - base, 2);
    for (const UCharBuffer &packet : packetsSinceInit())
        QCOMPARE(readChunkHeader(packet.constData() + PACKET_PAYLOAD_OFFSET).wordOffset, 0u);
    // Both copies of the first chunk are answered; the second is out of step.
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 0, 10), false);
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 0, 10), false);
    transfer->doDataRecieved(reply(CMD_READ_CONFIG, 10, 10), false);
    QTRY_COMPARE(data.count(), 1);
    QCOMPARE(transfer->pendingRequestCount(), 0);
}

// A waiting read that fails after three time-outs is removed. A reply arriving afterwards must
// neither emit data nor revive it.
void TestEngine::lateReplyAfterFailureIgnored()
{
    unit->setAnswering(false);
    QSignalSpy data(transfer, &DataTransfer::dataRecieved);
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtDebugMsg, "recive data timeout, pReq->Cmd:0x20000016  !!!!");
    unsigned char levels[40];
    // The read must fail: the unit stays silent through all three tries.
    QVERIFY(!transfer->read(CMD_READ_MIC_LEVELS, 40, levels, false, kFastTimeoutMs));
    transfer->doDataRecieved(reply(CMD_READ_MIC_LEVELS, 1, 2), false);
    QTest::qWait(20);
    QCOMPARE(data.count(), 0);
    QCOMPARE(transfer->pendingRequestCount(), 0);
    // A new request of the same code is not disturbed by a stale reply.
    unit->setAnswering(true);
    unit->setMicLevels(QByteArray(32, '\x40'));
    // The same command works again with the unit answering. Byte 8 of the fresh answer carries one
    // of the set level bytes.
    QVERIFY(transfer->read(CMD_READ_MIC_LEVELS, 40, levels, false, 1000));
    QCOMPARE(levels[8], uchar(0x40));
}

// Request payloads are never chunked. 49 bytes exceed the 48-byte limit, so the send fails before
// anything is queued, and cmdSendError names the command.
void TestEngine::oversizeRequestIsASendError()
{
    QSignalSpy sendErrors(transfer, &DataTransfer::cmdSendError);
    const UCharBuffer tooLong(49, 1);
    QTest::ignoreMessage(QtDebugMsg, "sendCmd(): data size(49) too long, max bytes:48 !!!");
    QVERIFY(!transfer->readWithRequest(CMD_UPGRADE_QUERY_CHECKSUM, tooLong.constData(), 49, 28, nullptr, false,
                                       1000));
    QCOMPARE(sendErrors.count(), 1);
    QCOMPARE(sendErrors.first().at(0).value<CmdCode>(), CMD_UPGRADE_QUERY_CHECKSUM);
    QCOMPARE(transfer->pendingRequestCount(), 0);
}

// A background read sits pending while the unit is silent. The timer can only fire because the
// waiting write runs the event loop. clearRequests must end the write early and drop the
// background read, so it delivers nothing even after answering resumes.
void TestEngine::clearRequestsFailsWaitingAndDropsBackground()
{
    unit->setAnswering(false);
    QSignalSpy data(transfer, &DataTransfer::dataRecieved);
    QVERIFY(transfer->read(CMD_READ_CONFIG, DspLayout::kConfigSize, nullptr, true, 5000));
    QTimer::singleShot(30, transfer, &DataTransfer::clearRequests);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!transfer->write(CMD_SCENE_SAVE, slotPayload(2).constData(), 4, false, 5000));
    QVERIFY(clock.elapsed() < 5000); // ended by clearRequests, not by its time-out
    QCOMPARE(transfer->pendingRequestCount(), 0);
    unit->setAnswering(true);
    QTest::qWait(50);
    QCOMPARE(data.count(), 0);
}

// With 20 ms per reply, the 298-chunk write would take about 6 s. The pull-out at 100 ms lands
// mid-write, and the write must fail within a second.
void TestEngine::pulledOutDuringWaitingRequest()
{
    // What the session does: the watcher's removed() abandons the requests.
    HidWatcher watcher(VirtualUnit::kVendorId, VirtualUnit::kProductId);
    connect(&watcher, &HidWatcher::removed, transfer, &DataTransfer::clearRequests);
    unit->setReplyLatencyUs(20000);
    QTimer::singleShot(100, unit, &VirtualUnit::pullOut);
    const UCharBuffer scene = pattern(DspLayout::kSceneDataSize);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!transfer->write(CMD_SCENE_WRITE, scene.constData(), int(scene.size()), false, 1000));
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(transfer->pendingRequestCount(), 0);
    // Plugged in again, the same device is stale; a new one works.
    unit->setReplyLatencyUs(0);
    unit->plugIn();
    // The engine is detached from the old handle before that handle is released, then given a
    // newly opened one.
    transfer->setDevice(HidDeviceRef());
    device.reset();
    device.reset(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    QVERIFY(device->isOpen());
    transfer->setDevice(device);
    QVERIFY(transfer->write(CMD_SET_SOURCE, sourcePayload(1).constData(), 4, false, 1000));
}

// At 30 ms per reply the outer select is still waiting when the 5 ms timer runs the inner write
// from inside that wait. The unit's state then shows that both commands took effect.
void TestEngine::nestedWaitingRequests()
{
    // A second waiting request started while the first one waits: both end
    // with their own results.
    unit->setReplyLatencyUs(30000);
    bool innerResult = false;
    QTimer::singleShot(5, transfer, [&] {
        innerResult = transfer->write(CMD_SET_SOURCE, sourcePayload(3).constData(), 4, false, 1000);
    });
    QVERIFY(transfer->write(CMD_SCENE_SELECT, slotPayload(4).constData(), 4, false, 1000));
    QTRY_VERIFY(innerResult);
    QCOMPARE(unit->config().source(), 3);
    QCOMPARE(unit->selectedSlot(), 4);
}

// Runs the tests with a QCoreApplication event loop and no GUI.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_core_engine.moc"
