// Packet framing, checksum, payload layouts and the writer's sendCmd/writeData.
#include <QSignalSpy>
#include <QTest>

#include "link/commandpacket.h"
#include "link/datawriter.h"
#include <QtEndian>
#include "link/payloads.h"
#include "sim/virtualunit.h"

namespace {
// Parses hex with spaces removed, so fixtures can be written in four-byte groups.
UCharBuffer fromHex(const char *text)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return UCharBuffer(bytes.cbegin(), bytes.cend());
}

// Space-separated hex, so a failed QCOMPARE shows both buffers byte by byte.
QByteArray toHex(const UCharBuffer &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.constData()), bytes.size()).toHex(' ');
}

// A 64-byte packet with the sequence at offset 0, magic at 4, checksum at 8, command at 12 and
// payload from 16, all little-endian; the rest of the payload stays zero and the checksum is
// computed last, over the filled bytes.
UCharBuffer packetWith(quint32 sequence, quint32 magic, quint32 command, quint32 firstPayloadWord)
{
    UCharBuffer bytes(PACKET_SIZE, 0);
    qToLittleEndian<quint32>(sequence, bytes.data());
    qToLittleEndian<quint32>(magic, bytes.data() + 4);
    qToLittleEndian<quint32>(command, bytes.data() + 12);
    qToLittleEndian<quint32>(firstPayloadWord, bytes.data() + 16);
    qToLittleEndian<quint32>(packetChecksum(bytes.constData()), bytes.data() + 8);
    return bytes;
}
}

class TestPacket : public QObject
{
    Q_OBJECT

private slots:
    void firstPacketCarriesSequenceOne();
    void payloadLayouts_data();
    void payloadLayouts();
    void chunkPayloads_data();
    void chunkPayloads();
    void checksumCoversAllButSequence_data();
    void checksumCoversAllButSequence();
    void checkPacketRejects_data();
    void checkPacketRejects();
    void encodeDecodeRoundTrip();
    void sendCmdSizes_data();
    void sendCmdSizes();
    void writeDataLimits();

private:
    // A writer feeding the virtual unit (it writes on the calling thread).
    struct WriterRig
    {
        VirtualUnit unit;
        HidDevicePtr device;
        DataWriter writerObject;
        // Points at writerObject, so tests use rig.writer as a pointer.
        DataWriter *writer = &writerObject;
        WriterRig()
        {
            // The virtual unit is attached before the device with its vendor and product ids is
            // created and handed to the writer.
            unit.attach();
            device.reset(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
            writer->setDevice(device);
        }
    };
};

void TestPacket::firstPacketCarriesSequenceOne()
{
    // nextSequence is shared by every writer in the process and reads the next number without
    // taking it; test functions run in declaration order, so this one runs before any packet is
    // sent and sees 1.
    QCOMPARE(DataWriter::nextSequence(), 1u);
    WriterRig rig;
    QVERIFY(rig.writer->sendCmd(CMD_SET_SOURCE, nullptr, 0));
    QTRY_COMPARE(rig.unit.packetsReceived(), 1);
    QCOMPARE(qFromLittleEndian<quint32>(rig.unit.receivedPackets().first().constData()), 1u);
    // One sent packet takes exactly one number.
    QCOMPARE(DataWriter::nextSequence(), 2u);
}

void TestPacket::payloadLayouts_data()
{
    QTest::addColumn<UCharBuffer>("payload");
    QTest::addColumn<UCharBuffer>("expected");

    // Slot and source words.
    QTest::newRow("slot 0") << slotPayload(0) << fromHex("00000000");
    QTest::newRow("slot 9") << slotPayload(9) << fromHex("09000000");
    // -1 appears as all ones, in two's complement.
    QTest::newRow("slot -1") << slotPayload(-1) << fromHex("ffffffff");
    QTest::newRow("source coax") << sourcePayload(4) << fromHex("04000000");
    // Main record: word0, volume, word2, on; the flags as 0.0 / 1.0.
    QTest::newRow("main -12 dB muted") << mainPayload(0.0, -12.0, true, false)
                                       << fromHex("00000000 000040c1 0000803f 00000000");
    QTest::newRow("main +6 dB on") << mainPayload(2.5, 6.0, false, true)
                                   << fromHex("00002040 0000c040 00000000 0000803f");
    // Output record: channel, volume, delay, phase, outputOn, eqBypass.
    QTest::newRow("output ch 11") << outputPayload(11, -3.5, 1.25, 180.0, 1.0, 0.0)
                                  << fromHex("0b000000 000060c0 0000a03f 00003443 0000803f 00000000");
    // Mix gain: channel, 0, input, gain, 0, source.
    QTest::newRow("mix gain") << mixGainPayload(2, 5, -15.0, 3)
                              << fromHex("02000000 00000000 05000000 000070c1 00000000 03000000");
    // Mix routing: channel, bits, 0, 0, 0, source.
    QTest::newRow("mix routing analog") << mixRoutingPayload(7, 0x81u, 1)
                                        << fromHex("07000000 81000000 00000000 00000000 00000000 01000000");
    QTest::newRow("mix routing spdif") << mixRoutingPayload(0, 0xC0u, 3)
                                       << fromHex("00000000 c0000000 00000000 00000000 00000000 03000000");
    // EQ band: channel, band, 8 zero bytes, enable, freq, gain, q, kind, 12 zero bytes.
    QTest::newRow("eq band 2") << eqBandPayload(1, 2, 1.0, 31.0, -6.0, 5.8, 0.0)
                               << fromHex("01000000 02000000 00000000 00000000 0000803f 0000f841 0000c0c0 9a99b940"
                                          " 00000000 00000000 00000000 00000000");
    QTest::newRow("high-pass") << eqBandPayload(0, 31, 4.0, 80.0, -3.0, 0.70710677, 3.0)
                               << fromHex("00000000 1f000000 00000000 00000000 00008040 0000a042 000040c0 f304353f"
                                          " 00004040 00000000 00000000 00000000");
    // Speaker type: channel, type, aux.
    QTest::newRow("speaker type") << speakerTypePayload(3, 18, 0) << fromHex("03000000 12000000 00000000");
    // UpgradeInfo: marker, 0, size, checksum, 12 zero bytes.
    QTest::newRow("upgrade info") << upgradeInfoPayload(0x11223344u, 1001u, 0xdeadbeefu)
                                  << fromHex("44332211 00000000 e9030000 efbeadde 00000000 00000000 00000000");
}

void TestPacket::payloadLayouts()
{
    QFETCH(UCharBuffer, payload);
    QFETCH(UCharBuffer, expected);
    QCOMPARE(toHex(payload), toHex(expected));
}

void TestPacket::chunkPayloads_data()
{
    QTest::addColumn<UCharBuffer>("payload");
    QTest::addColumn<UCharBuffer>("expected");
    const UCharBuffer twelveWords = fromHex("01000000 02000000 03000000 04000000 05000000 06000000 07000000 08000000"
                                            " 09000000 0a000000 0b000000 0c000000");
    // Offset and count in the first two words; with no data, the other ten words stay zero.
    QTest::newRow("read request") << chunkPayload(3000, 10, nullptr, 0)
                                  << fromHex("b80b0000 0a000000 00000000 00000000 00000000 00000000 00000000 00000000"
                                             " 00000000 00000000 00000000 00000000");
    // Twelve words are offered but only ten fit after the two header words in the 48-byte payload,
    // so words 11 and 12 are dropped.
    QTest::newRow("write: at most 10 data words")
        << chunkPayload(20, 10, twelveWords.constData(), 48)
        << fromHex("14000000 0a000000 01000000 02000000 03000000 04000000 05000000 06000000"
                   " 07000000 08000000 09000000 0a000000");
    // With a total given, eight data words fill words 2 to 9, the total goes in word 10 and word
    // 11 stays zero.
    QTest::newRow("image: 8 words and total in word 10")
        << chunkPayload(8, 8, twelveWords.constData(), 48, 250)
        << fromHex("08000000 08000000 01000000 02000000 03000000 04000000 05000000 06000000"
                   " 07000000 08000000 fa000000 00000000");
}

void TestPacket::chunkPayloads()
{
    QFETCH(UCharBuffer, payload);
    QFETCH(UCharBuffer, expected);
    QCOMPARE(toHex(payload), toHex(expected));
}

void TestPacket::checksumCoversAllButSequence_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("changesChecksum");
    // The sequence and checksum words are the two offsets the checksum must ignore.
    QTest::newRow("sequence") << 0 << false;
    QTest::newRow("magic") << 4 << true;
    QTest::newRow("checksum word itself") << 8 << false;
    QTest::newRow("command") << 12 << true;
    QTest::newRow("first payload word") << 16 << true;
    QTest::newRow("last payload word") << 60 << true;
}

void TestPacket::checksumCoversAllButSequence()
{
    QFETCH(int, offset);
    QFETCH(bool, changesChecksum);
    UCharBuffer packet = packetWith(7, PACKET_MAGIC, CMD_SET_OUTPUT, 3);
    const quint32 before = packetChecksum(packet.constData());
    // Flips one bit in the second byte of the word at offset, leaving all other bytes as they
    // were.
    packet[offset + 1] ^= 0x40;
    QCOMPARE(packetChecksum(packet.constData()) != before, changesChecksum);
}

void TestPacket::checkPacketRejects_data()
{
    QTest::addColumn<UCharBuffer>("packet");
    QTest::addColumn<bool>("good");

    // A well-formed packet, the baseline that every other row breaks in one way.
    const UCharBuffer good = packetWith(1, PACKET_MAGIC, CMD_READ_CONFIG, 0);
    QTest::newRow("good") << good << true;
    // Only the sequence set: the sum is 0, and so is the checksum word.
    UCharBuffer zero(PACKET_SIZE, 0);
    qToLittleEndian<quint32>(0x12345678u, zero.data());
    // The sequence is outside the checksum, so everything covered is zero and the zero checksum
    // matches; checkPacket must still reject it.
    QTest::newRow("sum of zero matching a zero checksum") << zero << false;
    // Words that wrap around to exactly 0.
    QTest::newRow("wrapping sum of zero") << packetWith(9, 0x80000000u, 0x80000000u, 0) << false;
    UCharBuffer wrong = good;
    // Flips the lowest bit of the checksum's first byte, so the stored word is one off from the
    // computed one.
    wrong[8] ^= 1;
    QTest::newRow("checksum off by one") << wrong << false;
    // Only exactly PACKET_SIZE bytes pass; one short or one over is rejected whatever the
    // contents.
    QTest::newRow("63 bytes") << UCharBuffer(good.mid(0, 63)) << false;
    UCharBuffer longer = good;
    longer.append(0);
    QTest::newRow("65 bytes") << longer << false;
    // A sum that wraps past 2^32 is still good when it matches.
    QTest::newRow("wrapping non-zero sum") << packetWith(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 5) << true;
}

void TestPacket::checkPacketRejects()
{
    QFETCH(UCharBuffer, packet);
    QFETCH(bool, good);
    QCOMPARE(checkPacket(packet), good);
}

void TestPacket::encodeDecodeRoundTrip()
{
    CommandPacket packet;
    packet.sequence = 0x01020304u;
    packet.command = CMD_SET_EQ_BAND;
    const UCharBuffer payload = eqBandPayload(3, 4, 1, 100, 2, 3, 0);
    QVERIFY(packet.setPayload(payload.constData(), int(payload.size())));
    packet.updateChecksum();
    const UCharBuffer bytes = packet.encoded();
    // The first 16 bytes are sequence, magic, checksum and command; the checksum part is copied
    // from the encoded bytes themselves, since its correctness is checked by checkPacket below.
    QCOMPARE(toHex(bytes.mid(0, 16)), toHex(fromHex("04030201 e3feefbe") + bytes.mid(8, 4) + fromHex("05000020")));
    const CommandPacket back = CommandPacket::decode(bytes);
    QCOMPARE(back.sequence, packet.sequence);
    QCOMPARE(back.command, packet.command);
    QCOMPARE(back.checksum, packet.checksum);
    QVERIFY(back.payload == packet.payload);
    QVERIFY(checkPacket(bytes));
    // 49 bytes exceed the 48-byte payload, so setPayload refuses.
    QVERIFY(!packet.setPayload(payload.constData(), 49));
}

void TestPacket::sendCmdSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    QTest::newRow("empty payload") << 0 << true;
    QTest::newRow("24 bytes") << 24 << true;
    QTest::newRow("48 bytes, whole") << 48 << true;
    QTest::newRow("49 bytes, refused") << 49 << false;
}

void TestPacket::sendCmdSizes()
{
    QFETCH(int, size);
    QFETCH(bool, sent);
    WriterRig rig;
    UCharBuffer data(64);
    // Distinct bytes from 0xA0 upward, so a payload moved or cut short shows in the hex; 64 of
    // them so the 49-byte case reads within the buffer.
    for (int i = 0; i < data.size(); ++i)
        data[i] = uchar(0xA0 + i);
    const quint32 sequence = DataWriter::nextSequence();
    if (!sent)
        QTest::ignoreMessage(QtDebugMsg, "sendCmd(): data size(49) too long, max bytes:48 !!!");
    QCOMPARE(rig.writer->sendCmd(CMD_SET_MAIN, data.constData(), size), sent);
    // The number is used up also by a refused packet.
    QCOMPARE(DataWriter::nextSequence(), sequence + 1);
    // A marker packet behind it shows that everything before it has arrived.
    QVERIFY(rig.writer->sendCmd(CMD_SET_SOURCE, nullptr, 0));
    // Polling waits for the marker; when the first packet was refused, only the marker arrives and
    // nothing else is left to check.
    QTRY_COMPARE(rig.unit.packetsReceived(), sent ? 2 : 1);
    if (!sent)
        return;
    const UCharBuffer packet = rig.unit.receivedPackets().first();
    QCOMPARE(qFromLittleEndian<quint32>(packet.constData()), sequence);
    QCOMPARE(qFromLittleEndian<quint32>(packet.constData() + 4), PACKET_MAGIC);
    QCOMPARE(qFromLittleEndian<quint32>(packet.constData() + 12), CMD_SET_MAIN);
    QVERIFY(checkPacket(packet));
    UCharBuffer expectedPayload = data.mid(0, size);
    // Bytes beyond size are padded with zeros up to PACKET_PAYLOAD_SIZE.
    expectedPayload.resize(PACKET_PAYLOAD_SIZE, 0);
    QCOMPARE(toHex(packet.mid(16)), toHex(expectedPayload));
}

void TestPacket::writeDataLimits()
{
    WriterRig rig;
    const UCharBuffer packet = packetWith(5, PACKET_MAGIC, CMD_SET_SOURCE, 2);
    // A null pointer, zero size and negative size all return true, yet none is sent, since only
    // one packet reaches the unit below.
    QVERIFY(rig.writer->writeData(nullptr, 10));
    QVERIFY(rig.writer->writeData(packet.constData(), 0));
    QVERIFY(rig.writer->writeData(packet.constData(), -3));
    UCharBuffer tooLong(65, 1);
    QTest::ignoreMessage(QtDebugMsg, "DSPDevice::writeData(): size(65) > 64 !!!");
    // More than 64 bytes is refused with a debug message.
    QVERIFY(!rig.writer->writeData(tooLong.constData(), 65));
    QVERIFY(rig.writer->writeData(packet.constData(), PACKET_SIZE));
    QTRY_COMPARE(rig.unit.packetsReceived(), 1);
    // writeData sends the bytes as given: sequence 5 and its checksum go out unchanged, not
    // renumbered as sendCmd numbers its packets.
    QCOMPARE(toHex(rig.unit.receivedPackets().first()), toHex(packet));
}

QTEST_GUILESS_MAIN(TestPacket)
#include "tst_core_packet.moc"
