// The virtual unit: its start state, every command it serves, its state file,
// the upgrade loader on the bus, its serial replies and the options that
// set it up (--simulate and --sim-*), with its plug schedule.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "link/commandpacket.h"
#include "link/datatransfer.h"
#include "link/hidwatcher.h"
#include <QtEndian>
#include "link/payloads.h"
#include "unitdata/dspconfig.h"
#include "link/waitscale.h"
#include "sim/plugschedule.h"
#include "sim/simoptions.h"
#include "sim/unitstate.h"
#include "sim/virtualunit.h"

using namespace DspLayout;

namespace {
using Field = QPair<int, quint32>; // block offset, expected raw little-endian word
using LateLatencies = QHash<int, int>; // packet number -> latencies it comes late
using Fields = QList<Field>;

// Reinterprets the float's bit pattern as a 32-bit word through memcpy, so the expected values can
// be compared with the raw words that uint32At reads from the block. For example, bitsOf(1.5f) is
// the IEEE-754 single-precision pattern of 1.5, not the integer 1.
quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Fills in the command and payload first and calls updateChecksum last, so the checksum is
// computed over the packet as it is finally filled in.
CommandPacket requestPacket(CmdCode cmd, const UCharBuffer &payload)
{
    CommandPacket packet;
    packet.command = cmd;
    packet.setPayload(payload.constData(), int(payload.size()));
    packet.updateChecksum();
    return packet;
}

// Drives UnitState::execute directly, without any transport, and returns the reply it built. The
// effect that execute reports is written out only when the caller passes a non-null pointer, so
// most tests can ignore it.
CommandPacket run(UnitState &state, CmdCode cmd, const UCharBuffer &payload,
                  UnitState::Effect *effect = nullptr)
{
    CommandPacket reply;
    const UnitState::Effect result = state.execute(requestPacket(cmd, payload), reply);
    if (effect)
        *effect = result;
    return reply;
}
}

// Registers the Fields list with the meta-type system so that QTest::addColumn<Fields> and QFETCH
// can carry it in data rows.
Q_DECLARE_METATYPE(Fields)

class TestVirtualUnit : public QObject
{
    Q_OBJECT

private slots:
    void startState_data();
    void startState();
    void settersStoreAtBlockOffsets_data();
    void settersStoreAtBlockOffsets();
    void repliesCarryTheCommandAndAValidChecksum();
    void chunkReadsEchoOffset();
    void sceneCommands();
    void sceneDataTransfer();
    void factoryResetRestoresStartState();
    void stateFileRoundTrip();
    void upgradeLoaderLeavesAndReturns();
    void randomFaults_data();
    void randomFaults();
    void randomFaultsFollowTheirSeed();
    void repliesAreSerial_data();
    void repliesAreSerial();
    void simOptions_data();
    void simOptions();
    void plugEventsInTimeOrder();
    void plugScheduleRuns_data();
    void plugScheduleRuns();
};

// Each row gives a model id with the output and input counts that the default block for that model
// is expected to have. The row names list inputs first, but the columns are output count and then
// input count.
void TestVirtualUnit::startState_data()
{
    QTest::addColumn<quint32>("modelId");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::newRow("KESTRIN-M, 8 in 12 out") << 0x8CEDAB01u << 12 << 8;
    QTest::newRow("KESTRIN-H, 6 in 8 out") << 0x6800AB01u << 8 << 6;
    QTest::newRow("family 0, 4 in 6 out") << 0x4600A101u << 6 << 4;
}

// Rebuilds the expected start block by hand: the default config for the counts, plus the model id,
// the firmware version, a scene mask with only bit 0 set, and current scene 0. Then it compares
// whole byte images. Slot 0 must already hold the start scene data, and slot 9 must still be all
// zeros.
void TestVirtualUnit::startState()
{
    QFETCH(quint32, modelId);
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    UnitState state(modelId);
    DspConfig expected;
    makeDefaultConfig(expected, outputs, inputs);
    expected.setModelId(modelId);
    expected.setVersion(UnitState::kFirmwareVersion);
    expected.setSceneMask(1);
    expected.setCurrentScene(0);
    QCOMPARE(state.block.bytes(), expected.bytes());
    QCOMPARE(state.sceneSlots[0], expected.sceneData());
    QCOMPARE(state.sceneSlots[9], QByteArray(kSceneDataSize, '\0'));
}

// Each row names a command, its payload and the (block offset, raw word) pairs that must hold
// afterwards. Flags and numbers in float records are stored as float bits, so true becomes
// bitsOf(1.f); speaker type and source are stored as plain integers.
void TestVirtualUnit::settersStoreAtBlockOffsets_data()
{
    QTest::addColumn<CmdCode>("cmd");
    QTest::addColumn<UCharBuffer>("payload");
    QTest::addColumn<Fields>("fields");

    QTest::newRow("main record") << CMD_SET_MAIN << mainPayload(1.5, -20, true, false)
                                 << Fields{ { kOffMainWord0, bitsOf(1.5f) }, { kOffMainVolume, bitsOf(-20.f) },
                                            { kOffMainWord2, bitsOf(1.f) }, { kOffMainOn, bitsOf(0.f) } };
    // Channel records sit kChannelSize bytes apart, so channel 5's record starts at five times
    // that size.
    const int ch5 = 5 * kChannelSize;
    // outputPayload(5, -7, 2.5, 180, 0, 1) is expected to land as volume -7, delay 2.5, phase 180,
    // output on 0.0 and EQ bypass 1.0 inside channel 5's record.
    QTest::newRow("output record ch 5")
        << CMD_SET_OUTPUT << outputPayload(5, -7, 2.5, 180, 0, 1)
        << Fields{ { ch5 + kChVolume, bitsOf(-7.f) }, { ch5 + kChDelay, bitsOf(2.5f) },
                   { ch5 + kChPhase, bitsOf(180.f) }, { ch5 + kChOutputOn, bitsOf(0.f) },
                   { ch5 + kChEqBypass, bitsOf(1.f) } };
    // The expected offset adds one kAnalogMixSize after the analog mix start of channel 2, and
    // then input 3 at 4 bytes per word: 2*kChannelSize + kChAnalogMix + kAnalogMixSize + 12.
    QTest::newRow("mix gain analog source 1, input 3")
        << CMD_SET_MIX_GAIN << mixGainPayload(2, 3, -4.5, 1)
        << Fields{ { 2 * kChannelSize + kChAnalogMix + kAnalogMixSize + 3 * 4, bitsOf(-4.5f) } };
    // Input 1 is odd, so gain -9 goes to the right word of the first stereo mix in channel 0. The
    // left word is checked too, at -15.
    QTest::newRow("mix gain BT odd input: right")
        << CMD_SET_MIX_GAIN << mixGainPayload(0, 1, -9, 2)
        << Fields{ { kChDigitalMix + kStereoGainR, bitsOf(-9.f) }, { kChDigitalMix + kStereoGainL, bitsOf(-15.f) } };
    // Input 4 is even, so gain -2 goes to the left word, here in the third stereo mix (2 *
    // kStereoMixSize past kChDigitalMix).
    QTest::newRow("mix gain COAX even input: left")
        << CMD_SET_MIX_GAIN << mixGainPayload(0, 4, -2, 4)
        << Fields{ { kChDigitalMix + 2 * kStereoMixSize + kStereoGainL, bitsOf(-2.f) } };
    // The routing words follow the analog gain words: kAnalogSlots words of 4 bytes after
    // kChAnalogMix.
    const int routed0 = kChAnalogMix + kAnalogSlots * 4;
    // Mask 0x82 is binary 10000010: bits 1 and 7 set. So routed words 1 and 7 become 1.0, and word
    // 0 must read 0.0.
    QTest::newRow("mix routing analog source 0")
        << CMD_SET_MIX_ROUTING << mixRoutingPayload(0, 0x82u, 0)
        << Fields{ { routed0, bitsOf(0.f) }, { routed0 + 4, bitsOf(1.f) }, { routed0 + 7 * 4, bitsOf(1.f) } };
    // Mask 0x80 sets only bit 7, so in channel 1's second stereo mix the left routed word (bit 6)
    // is 0.0 and the right one (bit 7) is 1.0.
    QTest::newRow("mix routing SPDIF bits 6 and 7")
        << CMD_SET_MIX_ROUTING << mixRoutingPayload(1, 0x80u, 3)
        << Fields{ { kChannelSize + kChDigitalMix + kStereoMixSize + kStereoRoutedL, bitsOf(0.f) },
                   { kChannelSize + kChDigitalMix + kStereoMixSize + kStereoRoutedR, bitsOf(1.f) } };
    // Byte offset of band 4 inside channel 3's EQ: the channel start, plus kChEq, plus four band
    // records.
    const int band4 = 3 * kChannelSize + kChEq + 4 * kEqBandSize;
    QTest::newRow("EQ band 4 of ch 3")
        << CMD_SET_EQ_BAND << eqBandPayload(3, 4, 0, 125, 6, 2.5, 0)
        << Fields{ { band4 + kBandEnable, bitsOf(0.f) }, { band4 + kBandFreq, bitsOf(125.f) },
                   { band4 + kBandGain, bitsOf(6.f) }, { band4 + kBandQ, bitsOf(2.5f) } };
    // The high-pass command uses band number 31 and stores into the kChHighPass record of channel
    // 0. Its enable field is stored as the float 4.0, whatever value was sent.
    QTest::newRow("high-pass")
        << CMD_SET_HIGH_PASS << eqBandPayload(0, 31, 4, 90, -3, 0.72010677, 3)
        << Fields{ { kChHighPass + kBandEnable, bitsOf(4.f) }, { kChHighPass + kBandFreq, bitsOf(90.f) },
                   { kChHighPass + kBandGain, bitsOf(-3.f) } };
    // The low-pass command uses band number 32 and targets channel 11. Only the frequency word is
    // checked.
    QTest::newRow("low-pass")
        << CMD_SET_LOW_PASS << eqBandPayload(11, 32, 2, 3000, -3, 0.70710677, 4)
        << Fields{ { 11 * kChannelSize + kChLowPass + kBandFreq, bitsOf(3000.f) } };
    QTest::newRow("speaker type")
        << CMD_SET_SPEAKER_TYPE << speakerTypePayload(7, 12, 0)
        << Fields{ { 7 * kChannelSize + kChSpeakerType, 12u }, { 7 * kChannelSize + kChSpeakerTypeAux, 0u } };
    // Source is stored as an integer word at kOffSource, not as float bits.
    QTest::newRow("source") << CMD_SET_SOURCE << sourcePayload(3) << Fields{ { kOffSource, 3u } };
    // Out of range: acknowledged, nothing stored.
    QTest::newRow("source 5 ignored") << CMD_SET_SOURCE << sourcePayload(5) << Fields{ { kOffSource, 0u } };
    // Band 31 sent through the EQ-band command is not stored: the high-pass frequency keeps 20
    // instead of becoming 999.
    QTest::newRow("EQ band command naming the high-pass ignored")
        << CMD_SET_EQ_BAND << eqBandPayload(0, 31, 4, 999, -3, 1, 3)
        << Fields{ { kChHighPass + kBandFreq, bitsOf(20.f) } };
}

// Every row starts from a fresh default state, so an untouched field still holds its start value.
// The reply must echo the command code before the stored words are checked one by one.
void TestVirtualUnit::settersStoreAtBlockOffsets()
{
    QFETCH(CmdCode, cmd);
    QFETCH(UCharBuffer, payload);
    QFETCH(Fields, fields);
    UnitState state;
    const CommandPacket reply = run(state, cmd, payload);
    QCOMPARE(reply.command, cmd);
    for (const Field &field : fields)
        QCOMPARE(state.block.uint32At(field.first), field.second);
}

// Goes the full path: the attached virtual unit is opened as a HID device by its vendor and
// product ids, and DataTransfer sends each request through it.
void TestVirtualUnit::repliesCarryTheCommandAndAValidChecksum()
{
    VirtualUnit unit;
    unit.attach();
    HidDevicePtr device(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    DataTransfer transfer;
    transfer.setDevice(device);
    // Every code, also one the unit does not know, gets an answer.
    const QList<CmdCode> codes { CMD_SET_MAIN, CMD_SET_SOURCE, CMD_SCENE_SELECT, CMD_READ_MIC_LEVELS, 0x7000ABCDu };
    for (CmdCode code : codes) {
        // Reset for each code, so an answer left over from the previous round cannot make the
        // comparison pass.
        CmdCode answered = 0;
        unsigned char buffer[4];
        QVERIFY(transfer.request({ code }, UCharBuffer(), false, 4, buffer, &answered, false, 1000));
        QCOMPARE(answered, code);
    }
}

// Chunk reads: the reply header carries wordOffset and wordCount, and the data words start at byte
// 8 of the payload.
void TestVirtualUnit::chunkReadsEchoOffset()
{
    UnitState state;
    const CommandPacket first = run(state, CMD_READ_CONFIG, chunkPayload(0, 10, nullptr, 0));
    QCOMPARE(readChunkHeader(first.payload.data()).wordCount, 10u);
    // Ten words are 40 bytes, matched against the first 40 bytes of the block image.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(first.payload.data()) + 8, 40), state.block.bytes().left(40));
    // Asking for 10 words at offset 3000 yields only 1, so the block ends after word 3000. That
    // last word is expected to hold the firmware version.
    const CommandPacket last = run(state, CMD_READ_CONFIG, chunkPayload(3000, 10, nullptr, 0));
    QCOMPARE(readChunkHeader(last.payload.data()).wordOffset, 3000u);
    QCOMPARE(readChunkHeader(last.payload.data()).wordCount, 1u);
    QCOMPARE(qFromLittleEndian<quint32>(last.payload.data() + 8), UnitState::kFirmwareVersion);
    // At offset 3001, past the end, the unit still replies, but with a word count of 0.
    const CommandPacket beyond = run(state, CMD_READ_CONFIG, chunkPayload(3001, 10, nullptr, 0));
    QCOMPARE(readChunkHeader(beyond.payload.data()).wordCount, 0u);
}

void TestVirtualUnit::sceneCommands()
{
    // Changing a channel volume alters the scene data. Saving to slot 4 then sets bit 4 next to
    // bit 0 (0x01 | 0x10 = 0x11), makes 4 the current scene, and copies the scene data into the
    // slot.
    UnitState state;
    const QByteArray start = state.block.sceneData();
    state.block.setVolume(0, -11);
    run(state, CMD_SCENE_SAVE, slotPayload(4));
    QCOMPARE(state.block.sceneMask(), 0x11u);
    QCOMPARE(state.block.currentScene(), 4);
    QCOMPARE(state.sceneSlots[4], state.block.sceneData());

    // Recall copies the slot over the scene data only; the main record stays.
    state.block.setMainVolume(-30);
    run(state, CMD_SCENE_RECALL, slotPayload(0));
    QCOMPARE(state.block.sceneData(), start);
    QCOMPARE(state.block.mainVolume(), -30.f);
    QCOMPARE(state.block.currentScene(), 0);

    // Setting the current scene only changes the number. Deleting slot 4 clears bit 4 again, which
    // leaves 0x1.
    run(state, CMD_SET_CURRENT_SCENE, slotPayload(4));
    QCOMPARE(state.block.currentScene(), 4);
    run(state, CMD_SCENE_DELETE, slotPayload(4));
    QCOMPARE(state.block.sceneMask(), 0x1u);
    // An empty slot recalled changes no parameters.
    const QByteArray before = state.block.sceneData();
    run(state, CMD_SCENE_RECALL, slotPayload(4));
    QCOMPARE(state.block.sceneData(), before);
    // Out-of-range slots change nothing.
    run(state, CMD_SCENE_SAVE, slotPayload(10));
    run(state, CMD_SCENE_DELETE, slotPayload(-1));
    QCOMPARE(state.block.sceneMask(), 0x1u);
}

void TestVirtualUnit::sceneDataTransfer()
{
    // The same scene commands, but through the HID transport. SCENE_SELECT picks the slot that the
    // next SCENE_WRITE or SCENE_READ works on.
    VirtualUnit unit;
    unit.attach();
    HidDevicePtr device(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    DataTransfer transfer;
    transfer.setDevice(device);
    QByteArray scene(kSceneDataSize, '\0');
    // The byte i*13, truncated to char, gives a pattern that differs from a zero-filled slot, so a
    // write that went nowhere would not pass.
    for (int i = 0; i < scene.size(); ++i)
        scene[i] = char(i * 13);
    QVERIFY(transfer.write(CMD_SCENE_SELECT, slotPayload(7).constData(), 4, false, 1000));
    QVERIFY(transfer.write(CMD_SCENE_WRITE, reinterpret_cast<const uchar *>(scene.constData()), kSceneDataSize,
                           false, 1000));
    QCOMPARE(unit.sceneSlot(7), scene);
    // Slot 7 written gives bit 7 next to the bit 0 of the start state: 0x80 | 0x01 = 0x81.
    QCOMPARE(unit.sceneMask(), 0x81u);
    QVERIFY(transfer.write(CMD_SCENE_SELECT, slotPayload(0).constData(), 4, false, 1000));
    // Filled with 'x' so the comparison fails unless the read really overwrote every byte.
    QByteArray back(kSceneDataSize, 'x');
    QVERIFY(transfer.read(CMD_SCENE_READ, kSceneDataSize, reinterpret_cast<uchar *>(back.data()), true, 1000));
    QCOMPARE(back, unit.config().sceneData());
    // Recall copies slot 7 into the working config's scene data.
    QVERIFY(transfer.write(CMD_SCENE_RECALL, slotPayload(7).constData(), 4, false, 1000));
    QCOMPARE(unit.config().sceneData(), scene);
}

void TestVirtualUnit::factoryResetRestoresStartState()
{
    // The start image is taken right after construction. A source change and a saved slot 6 must
    // then both be undone by the reset.
    UnitState state(0x6800AB01u);
    const QByteArray start = state.block.bytes();
    run(state, CMD_SET_SOURCE, sourcePayload(2));
    run(state, CMD_SCENE_SAVE, slotPayload(6));
    run(state, CMD_FACTORY_RESET, UCharBuffer());
    QCOMPARE(state.block.bytes(), start);
    QCOMPARE(state.sceneSlots[6], QByteArray(kSceneDataSize, '\0'));
}

void TestVirtualUnit::stateFileRoundTrip()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("unit.state"));
    // A non-default model id is used so the round trip shows that loadState restores the model
    // too: the second unit is default-constructed.
    VirtualUnit first(0x68EDAB01u);
    DspConfig block = first.config();
    block.setMainVolume(-17);
    // Mask 0x205 has bits 0, 2 and 9 set. It is written through setConfig and read back through
    // sceneMask on the loaded unit.
    block.setSceneMask(0x205);
    first.setConfig(block);
    first.setSceneSlot(9, QByteArray(kSceneDataSize, '\x33'));
    QVERIFY(first.saveState(fileName));

    VirtualUnit second;
    QVERIFY(second.loadState(fileName));
    QCOMPARE(second.config().bytes(), first.config().bytes());
    QCOMPARE(second.modelId(), 0x68EDAB01u);
    QCOMPARE(second.sceneSlot(9), QByteArray(kSceneDataSize, '\x33'));
    QCOMPARE(second.sceneMask(), 0x205u);

    // A file that is not a state file leaves the unit as it was.
    QFile junk(dir.filePath(QStringLiteral("junk")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(100, 'j'));
    junk.close();
    QString error;
    // 100 bytes of 'j' are rejected, an error message is filled in, and the block keeps the bytes
    // loaded before.
    QVERIFY(!second.loadState(junk.fileName(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(second.config().bytes(), first.config().bytes());
    // A file that does not exist also fails, here without asking for the error text.
    QVERIFY(!second.loadState(dir.filePath(QStringLiteral("missing"))));
}

void TestVirtualUnit::upgradeLoaderLeavesAndReturns()
{
    // A loader delay of 200 ms sets how long the unit stays away while it switches between
    // firmware and loader. The watcher is created before attach, so it hears the first connect.
    VirtualUnit unit;
    unit.setLoaderDelayMs(200);
    HidWatcher watcher(VirtualUnit::kVendorId, VirtualUnit::kProductId);
    unit.attach();
    HidDevicePtr device(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    DataTransfer transfer;
    transfer.setDevice(device);
    QSignalSpy removed(&watcher, &HidWatcher::removed);
    QSignalSpy connected(&watcher, &HidWatcher::connected);
    QVERIFY(connected.wait(1000));

    // After the reset command, the device must vanish from the bus before it comes back in the
    // loader.
    QVERIFY(transfer.write(CMD_UPGRADE_RESET, nullptr, 0, false, 1000));
    QVERIFY(removed.wait(2000));
    // Pending requests and the old device are dropped before the reconnect, so nothing still holds
    // the handle of the device that left.
    transfer.clearRequests();
    transfer.setDevice(HidDeviceRef());
    device.reset();
    QVERIFY(connected.wait(2000));
    QVERIFY(unit.inLoader());
    device.reset(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    QVERIFY(device->isOpen());
    transfer.setDevice(device);

    unsigned char ready[6];
    QVERIFY(transfer.read(CMD_UPGRADE_READY, 6, ready, false, 1000));
    // 1001 bytes is not a multiple of 4, so the word sum and the stored image also cover a
    // trailing partial word.
    QByteArray image(1001, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 31 + 1);
    QVERIFY(transfer.write(CMD_UPGRADE_SEND_APP, reinterpret_cast<const uchar *>(image.constData()),
                           int(image.size()), true, 3000));
    const quint32 checksum = wordSum(reinterpret_cast<const uchar *>(image.constData()), int(image.size()));
    // The same 28-byte info payload, with marker, size and word sum, serves both the checksum
    // query and the finish command. The unit's answer carries its own sum at byte 12.
    const UCharBuffer info = upgradeInfoPayload(UPGRADE_MARKER_MAIN, quint32(image.size()), checksum);
    unsigned char answer[28];
    QVERIFY(transfer.readWithRequest(CMD_UPGRADE_QUERY_CHECKSUM, info.constData(), 28, 28, answer, false, 1000));
    QCOMPARE(qFromLittleEndian<quint32>(answer + 12), checksum);
    QVERIFY(transfer.write(CMD_UPGRADE_FINISH, info.constData(), 28, false, 1000));
    QCOMPARE(unit.finishedImages(), 1);
    // The stored image is compared only over its first 1001 bytes, since firmwareImage may return
    // more.
    QCOMPARE(unit.firmwareImage(false).left(1001), image);
    // After the finish the unit restarts into its firmware.
    QVERIFY(removed.wait(2000));
    // The device is released again, so the reconnect after the restart can be observed.
    transfer.setDevice(HidDeviceRef());
    device.reset();
    QVERIFY(connected.wait(2000));
    QVERIFY(!unit.inLoader());
}

namespace {
// Writes one packet through the backend handle; what came back within waitMs.
struct Exchange
{
    // Bytes the handle accepted, bytes it returned within the wait (0 when none came), and the
    // reply buffer.
    int written = 0;
    int read = 0;
    UCharBuffer reply;
};

// Prefixes the encoded packet with one zero byte as the HID report number, so a full packet is
// written as 65 bytes. It then waits up to waitMs for one reply of at most PACKET_SIZE bytes.
Exchange exchange(HidBackendHandle &handle, CmdCode cmd, const UCharBuffer &payload, int waitMs)
{
    const UCharBuffer packet = requestPacket(cmd, payload).encoded();
    UCharBuffer report(1, 0);
    report.append(packet);
    Exchange result;
    result.written = handle.write(report.constData(), int(report.size()));
    result.reply = UCharBuffer(PACKET_SIZE, 0);
    result.read = handle.read(result.reply.data(), PACKET_SIZE, waitMs);
    return result;
}
}

// replyBytes is what the first read returns within 30 ms. taken tells whether the unit applied
// source 3. In short: a drop never reaches the unit, unanswered is applied but silent, corrupt
// gives 64 bytes with a bad checksum, shorten gives 63 bytes, and late is applied but answers
// after the wait.
void TestVirtualUnit::randomFaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("replyBytes"); // 0: no reply within the wait
    QTest::addColumn<bool>("validChecksum");
    QTest::addColumn<bool>("taken");
    QTest::newRow("dropped") << "drop" << 0 << false << false;
    QTest::newRow("unanswered") << "unanswered" << 0 << false << true;
    QTest::newRow("corrupted") << "corrupt" << 64 << false << true;
    QTest::newRow("shortened") << "shorten" << 63 << false << true;
    QTest::newRow("late") << "late" << 0 << false << true;
}

void TestVirtualUnit::randomFaults()
{
    // Every packet draws the fault of the row; each reply that comes is
    // still the unit's own.
    QFETCH(QString, kind);
    QFETCH(int, replyBytes);
    QFETCH(bool, validChecksum);
    QFETCH(bool, taken);
    constexpr int kLateMs = 150;
    VirtualUnit unit;
    unit.attach();
    VirtualUnit::RandomFaults faults;
    // A rate of 1000 per mille makes the chosen fault hit every packet, and every other rate is 0.
    faults.dropPerMille = kind == QLatin1String("drop") ? 1000 : 0;
    faults.unansweredPerMille = kind == QLatin1String("unanswered") ? 1000 : 0;
    faults.corruptPerMille = kind == QLatin1String("corrupt") ? 1000 : 0;
    faults.shortenPerMille = kind == QLatin1String("shorten") ? 1000 : 0;
    faults.latePerMille = kind == QLatin1String("late") ? 1000 : 0;
    faults.lateMs = kLateMs;
    unit.setRandomFaults(faults);
    HidOpenError error;
    const std::unique_ptr<HidBackendHandle> handle = unit.open(VirtualUnit::kVendorId, VirtualUnit::kProductId, &error);
    QVERIFY(handle);

    const Exchange first = exchange(*handle, CMD_SET_SOURCE, sourcePayload(3), 30);
    QCOMPARE(first.written, 65);
    QCOMPARE(first.read, replyBytes);
    // The checksum is checked only for a full-size reply. A shortened one is not.
    if (replyBytes == PACKET_SIZE)
        QCOMPARE(checkPacket(first.reply), validChecksum);
    if (replyBytes > 0) {
        // Even a corrupted or shortened reply must still carry CMD_SET_SOURCE at byte 12.
        QCOMPARE(qFromLittleEndian<quint32>(first.reply.constData() + 12), CMD_SET_SOURCE);
    }
    QCOMPARE(unit.config().source(), taken ? 3 : 0);
    const VirtualUnit::FaultTally tally = unit.faultTally();
    // One packet sent means exactly one fault counted, whatever its kind.
    QCOMPARE(tally.dropped + tally.unanswered + tally.corrupted + tally.shortened + tally.late, 1);

    if (kind == QLatin1String("late")) {
        // The late reply comes after its delay, and the reply of a packet
        // sent meanwhile comes only after it, in order.
        unit.setRandomFaults({});
        // With the faults switched off, the second packet is still held behind the late reply. Its
        // own reply cannot arrive within 30 ms.
        const Exchange second = exchange(*handle, CMD_SET_MAIN, mainPayload(0, -5, false, true), 30);
        QCOMPARE(second.read, 0);
        UCharBuffer bytes(PACKET_SIZE, 0);
        // A wait of four late delays leaves room for the 150 ms delay plus scheduling.
        QCOMPARE(handle->read(bytes.data(), PACKET_SIZE, kLateMs * 4), 64);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 12), CMD_SET_SOURCE);
        QCOMPARE(handle->read(bytes.data(), PACKET_SIZE, kLateMs), 64);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 12), CMD_SET_MAIN);
    }
    // Cleared, the unit answers every packet again.
    unit.clearFaults();
    // The 1000 ms wait gives any reply still queued time to clear before the packet is checked.
    const Exchange after = exchange(*handle, CMD_SET_SOURCE, sourcePayload(1), 1000);
    QCOMPARE(after.read, 64);
    QVERIFY(checkPacket(after.reply));
}

void TestVirtualUnit::randomFaultsFollowTheirSeed()
{
    // The same seed draws the same faults for the same packets; jitter
    // only delays.
    auto pattern = [](quint32 seed) {
        // 300 per mille drops about 30% of 40 packets. The 2 ms jitter stays well below the 20 ms
        // wait, so a missing reply can only be a drop.
        VirtualUnit unit;
        unit.attach();
        VirtualUnit::RandomFaults faults;
        faults.seed = seed;
        faults.dropPerMille = 300;
        faults.jitterUs = 2000;
        unit.setRandomFaults(faults);
        HidOpenError error;
        const std::unique_ptr<HidBackendHandle> handle =
            unit.open(VirtualUnit::kVendorId, VirtualUnit::kProductId, &error);
        QString answered;
        for (int i = 0; i < 40; ++i)
            answered += exchange(*handle, CMD_SET_SOURCE, sourcePayload(i % 5), 20).read > 0 ? QLatin1Char('a')
                                                                                             : QLatin1Char('-');
        // Returns the answered/missing string together with the drop count, so one comparison
        // covers both.
        return qMakePair(answered, unit.faultTally().dropped);
    };
    const auto first = pattern(7);
    QCOMPARE(pattern(7), first);
    QVERIFY(first.second > 0);
    // Each '-' must be a counted drop, and each counted drop a '-'.
    QCOMPARE(first.first.count(QLatin1Char('-')), first.second);
    // Seed 8 is expected to produce a different pattern from seed 7.
    QVERIFY(pattern(8).first != first.first);
}

void TestVirtualUnit::repliesAreSerial_data()
{
    // Replies due, in latencies after the packets were written back to
    // back, for packets 1, 2, 3 with some of them late.
    QTest::addColumn<LateLatencies>("lateLatencies");
    QTest::addColumn<QList<int>>("earliest");
    // The values are in units of kLatencyMs. With packet 1 late by 3, reply 1 is due at 1+3=4, and
    // replies 2 and 3 follow it at 5 and 6. With packet 2 late by 2: 1, then 2+2=4, then 5. With
    // packet 3 late by 2: 1, 2, then 3+2=5.
    QTest::newRow("one after another") << LateLatencies{} << QList<int>{ 1, 2, 3 };
    QTest::newRow("a late first reply holds back the rest") << LateLatencies{ { 1, 3 } } << QList<int>{ 4, 5, 6 };
    QTest::newRow("a late middle reply") << LateLatencies{ { 2, 2 } } << QList<int>{ 1, 4, 5 };
    QTest::newRow("a late last reply") << LateLatencies{ { 3, 2 } } << QList<int>{ 1, 2, 5 };
}

void TestVirtualUnit::repliesAreSerial()
{
    // The firmware takes one packet at a time: the reply to a packet that
    // came while it was busy is made only after the reply before it went
    // out, so replies never arrive together, and a late reply keeps its
    // place in the order.
    QFETCH(LateLatencies, lateLatencies);
    QFETCH(QList<int>, earliest);
    constexpr int kLatencyMs = 30;
    VirtualUnit unit;
    unit.setReplyLatencyMs(kLatencyMs);
    // Turns latency counts into milliseconds, for example 3 latencies into 90 ms. The delays are
    // set before attach, so they are in place for packet 1.
    QHash<int, int> late;
    for (auto it = lateLatencies.cbegin(); it != lateLatencies.cend(); ++it)
        late.insert(it.key(), it.value() * kLatencyMs);
    unit.delayReplies(late);
    unit.attach();
    HidOpenError error;
    const std::unique_ptr<HidBackendHandle> handle = unit.open(VirtualUnit::kVendorId, VirtualUnit::kProductId, &error);
    QVERIFY(handle);

    QElapsedTimer clock;
    clock.start();
    // All packets are written before any read, so the unit receives them back to back.
    for (int i = 0; i < earliest.size(); ++i) {
        UCharBuffer report(1, 0);
        report.append(requestPacket(CMD_SET_SOURCE, sourcePayload(i)).encoded());
        QCOMPARE(handle->write(report.constData(), int(report.size())), 65);
    }
    for (int i = 0; i < earliest.size(); ++i) {
        UCharBuffer reply(PACKET_SIZE, 0);
        // Only lower bounds are checked: a reply may come later than its earliest time, never
        // sooner.
        QCOMPARE(handle->read(reply.data(), PACKET_SIZE, 2000), PACKET_SIZE);
        const qint64 at = clock.elapsed();
        QCOMPARE(qFromLittleEndian<quint32>(reply.constData()), quint32(i + 1)); // the reply's sequence: the packet's number
        QVERIFY2(at >= earliest.at(i) * kLatencyMs,
                 qPrintable(QStringLiteral("reply %1 after %2 ms").arg(i + 1).arg(at)));
    }
    // One late fault is counted per delayed packet.
    QCOMPARE(unit.faultTally().late, int(lateLatencies.size()));
}

void TestVirtualUnit::simOptions_data()
{
    // One option at a time, as both programs hand them over (name without
    // dashes); --simulate is added unless the row is about its absence.
    QTest::addColumn<QString>("name");
    // A null QString means the option was given with no value. An empty one means it was given
    // with an empty value, and the rows show these two cases get different errors.
    QTest::addColumn<QString>("value"); // null: given without a value
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<QString>("result"); // what was read, in short

    const QString none;
    QTest::newRow("simulate, default model") << "simulate" << none << true << "" << "model 8cedab01";
    QTest::newRow("simulate, hex model") << "simulate" << "6800ab01" << true << "" << "model 6800ab01";
    QTest::newRow("simulate, 0x") << "simulate" << "0x68EDAB01" << true << "" << "model 68edab01";
    QTest::newRow("simulate, not hex") << "simulate" << "KESTRIN" << true
                                       << "model id \"KESTRIN\" is not a hexadecimal number of up to 8 digits" << "";
    QTest::newRow("simulate, empty") << "simulate" << "" << true << "model id \"\" is not a hexadecimal" << "";
    QTest::newRow("simulate, 9 digits") << "simulate" << "18CEDAB01" << true << "is not a hexadecimal" << "";
    QTest::newRow("latency") << "sim-latency" << "25" << true << "" << "latency 25";
    QTest::newRow("latency negative") << "sim-latency" << "-5" << true << "--sim-latency -5 is out of range 0…60000 ms" << "";
    QTest::newRow("latency fraction") << "sim-latency" << "2.5" << true << "--sim-latency 2.5 is not a whole number" << "";
    QTest::newRow("latency without value") << "sim-latency" << none << true << "option --sim-latency needs a value" << "";
    // Duplicates are dropped and first appearance sets the order: "3,1,3" reads as 3 then 1.
    QTest::newRow("drop") << "sim-drop" << "3,1,3" << true << "" << "drop 3 1";
    QTest::newRow("drop 0") << "sim-drop" << "3,0" << true << "--sim-drop: \"0\" is not a packet number (counted from 1)" << "";
    QTest::newRow("corrupt word") << "sim-corrupt" << "x" << true << "--sim-corrupt: \"x\" is not a packet number" << "";
    QTest::newRow("late") << "sim-late" << "4:150,2:30" << true << "" << "late 4:150 2:30";
    // For a packet named twice, the last delay wins: 4:150 then 4:20 leaves 4:20.
    QTest::newRow("late, same packet twice") << "sim-late" << "4:150,4:20" << true << "" << "late 4:20";
    QTest::newRow("late without delay") << "sim-late" << "4" << true << "--sim-late: \"4\" is not N:MS" << "";
    QTest::newRow("late, packet 0") << "sim-late" << "0:50" << true << "--sim-late: \"0:50\" is not N:MS" << "";
    QTest::newRow("late, negative delay") << "sim-late" << "2:-1" << true << "--sim-late: \"2:-1\" is not N:MS" << "";
    QTest::newRow("late, delay too long") << "sim-late" << "2:60001" << true << "a delay of 0…60000 ms" << "";
    QTest::newRow("late, three fields") << "sim-late" << "1:2:3" << true << "\"1:2:3\" is not N:MS" << "";
    QTest::newRow("late, empty entry") << "sim-late" << "1:5," << true << "--sim-late: \"\" is not N:MS" << "";
    QTest::newRow("loader delay") << "sim-loader-delay" << "0" << true << "" << "loader delay 0";
    QTest::newRow("loader delay negative") << "sim-loader-delay" << "-1" << true
                                           << "--sim-loader-delay -1 is out of range 0…600000 ms" << "";
    QTest::newRow("loader fault") << "sim-loader-fault" << "pulled-out" << true << "" << "loader fault pulled-out";
    QTest::newRow("unknown loader fault") << "sim-loader-fault" << "late" << true
                                          << "unknown loader fault \"late\" (one of never-returns, stops-answering, "
                                             "wrong-checksum, pulled-out)" << "";
    // Plug times are given in seconds and kept in milliseconds: 2.5 s becomes 2500.
    QTest::newRow("plug at") << "sim-plug-at" << "2.5" << true << "" << "plug 2500";
    QTest::newRow("unplug at 0") << "sim-unplug-at" << "0" << true << "" << "unplug 0";
    QTest::newRow("plug at a word") << "sim-plug-at" << "soon" << true << "--sim-plug-at \"soon\" is not a number" << "";
    QTest::newRow("unplug at -1") << "sim-unplug-at" << "-1" << true << "--sim-unplug-at -1 is out of range 0…86400 s" << "";
    QTest::newRow("plug at, decimal comma") << "sim-plug-at" << "1,5" << true << "is not a number" << "";
    QTest::newRow("state") << "sim-state" << "unit.state" << true << "" << "state unit.state";
    QTest::newRow("state, empty name") << "sim-state" << "" << true << "option --sim-state needs a value" << "";

    // Without --simulate there is no unit to set up.
    QTest::newRow("drop without simulate") << "sim-drop" << "3" << false << "option --sim-drop only goes with --simulate" << "";
    QTest::newRow("late without simulate") << "sim-late" << "3:10" << false << "option --sim-late only goes with --simulate" << "";
    QTest::newRow("plug at without simulate") << "sim-plug-at" << "1" << false
                                              << "option --sim-plug-at only goes with --simulate" << "";
    QTest::newRow("unplug at without simulate") << "sim-unplug-at" << "1" << false
                                                << "option --sim-unplug-at only goes with --simulate" << "";
}

void TestVirtualUnit::simOptions()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, simulate);
    QFETCH(QString, error);
    QFETCH(QString, result);
    SimOptions options;
    QString problem;
    QVERIFY(SimOptions::isOption(name));
    // For rows that need --simulate, it is read first without a value, unless the row's own option
    // is simulate. read and check both have to succeed.
    bool ok = !simulate || name == QLatin1String("simulate") || options.read(QStringLiteral("simulate"), false, {}, &problem);
    ok = ok && options.read(name, !value.isNull(), value, &problem) && options.check(&problem);
    if (!error.isEmpty()) {
        QVERIFY2(!ok, qPrintable(result));
        // An error row only needs its text to appear in the message, and the message must stay on
        // one line.
        QVERIFY2(problem.contains(error), qPrintable(problem));
        QVERIFY(!problem.contains(QLatin1Char('\n')));
        return;
    }
    QVERIFY2(ok, qPrintable(problem));
    QStringList seen;
    if (name == QLatin1String("simulate"))
        seen << QStringLiteral("model %1").arg(options.model(), 8, 16, QLatin1Char('0'));
    // Latency shows only when it is nonzero. Loader delay shows whenever it is not negative, so a
    // given 0 still prints.
    if (options.latencyMs)
        seen << QStringLiteral("latency %1").arg(options.latencyMs);
    if (!options.drop.isEmpty())
        seen << QStringLiteral("drop");
    // The numbers go onto the "drop" entry pushed just above. It is still the last entry, since
    // nothing is appended between the two steps.
    for (int n : std::as_const(options.drop))
        seen.last() += QStringLiteral(" %1").arg(n);
    if (!options.late.isEmpty())
        seen << QStringLiteral("late");
    for (const auto &entry : std::as_const(options.late))
        seen.last() += QStringLiteral(" %1:%2").arg(entry.first).arg(entry.second);
    if (options.loaderDelayMs >= 0)
        seen << QStringLiteral("loader delay %1").arg(options.loaderDelayMs);
    if (!options.loaderFault.isEmpty())
        seen << QStringLiteral("loader fault ") + options.loaderFault;
    for (int ms : std::as_const(options.plugAtMs))
        seen << QStringLiteral("plug %1").arg(ms);
    for (int ms : std::as_const(options.unplugAtMs))
        seen << QStringLiteral("unplug %1").arg(ms);
    if (!options.stateFile.isEmpty())
        seen << QStringLiteral("state ") + options.stateFile;
    QCOMPARE(seen.join(QStringLiteral(", ")), result);
}

void TestVirtualUnit::plugEventsInTimeOrder()
{
    using Event = PlugSchedule::Event;
    // Plug times (true) and unplug times (false) are merged into one list by time: 500 unplug,
    // 1000 plug, 2000 unplug, 3000 plug.
    QCOMPARE(PlugSchedule::events({ 3000, 1000 }, { 2000, 500 }),
             (QList<Event>{ { 500, false }, { 1000, true }, { 2000, false }, { 3000, true } }));
    SimOptions options;
    QString problem;
    QVERIFY(options.read(QStringLiteral("simulate"), false, {}, &problem));
    QVERIFY(options.read(QStringLiteral("sim-plug-at"), true, QStringLiteral("2"), &problem));
    // "2" and "2.0" both read as 2 s, so check rejects the two options naming the same moment.
    QVERIFY(options.read(QStringLiteral("sim-unplug-at"), true, QStringLiteral("2.0"), &problem));
    QVERIFY(!options.check(&problem));
    QCOMPARE(problem, QStringLiteral("--sim-plug-at and --sim-unplug-at both name 2 s"));
}

void TestVirtualUnit::plugScheduleRuns_data()
{
    QTest::addColumn<QStringList>("plugAt");
    QTest::addColumn<QStringList>("unplugAt");
    QTest::addColumn<bool>("pluggedAtStart");
    QTest::addColumn<QList<bool>>("steps");
    // steps lists the plugged state after each applied event. In each row the unit starts in the
    // state opposite to its first event: unplug at 1 s, plug at 2 s, unplug at 3.5 s gives false,
    // true, false.
    QTest::newRow("out and back") << QStringList{ "2" } << QStringList{ "1", "3.5" } << true
                                  << QList<bool>{ false, true, false };
    QTest::newRow("comes later") << QStringList{ "0.5", "3" } << QStringList{ "2" } << false
                                 << QList<bool>{ true, false, true };
    // 1000 and 1001 ms scale to the same tick; the order still holds.
    QTest::newRow("times a tick apart") << QStringList{ "1.001" } << QStringList{ "1" } << true
                                        << QList<bool>{ false, true };
}

void TestVirtualUnit::plugScheduleRuns()
{
    // Seconds on the command line, milliseconds here: the schedule's waits
    // pass through the wait scale like the program's other waits.
    QFETCH(QStringList, plugAt);
    QFETCH(QStringList, unplugAt);
    QFETCH(bool, pluggedAtStart);
    QFETCH(QList<bool>, steps);
    // At factor 0.005, 3.5 s of schedule shrinks to 17.5 ms. The old factor is kept so it can be
    // put back at the end.
    const double oldFactor = WaitScale::factor();
    WaitScale::setFactor(0.005);
    SimOptions options;
    QString problem;
    QVERIFY(options.read(QStringLiteral("simulate"), false, {}, &problem));
    for (const QString &at : std::as_const(plugAt))
        QVERIFY(options.read(QStringLiteral("sim-plug-at"), true, at, &problem));
    for (const QString &at : std::as_const(unplugAt))
        QVERIFY(options.read(QStringLiteral("sim-unplug-at"), true, at, &problem));
    QVERIFY(options.check(&problem));

    VirtualUnit unit;
    HidWatcher watcher(VirtualUnit::kVendorId, VirtualUnit::kProductId);
    QSignalSpy connected(&watcher, &HidWatcher::connected);
    QSignalSpy removed(&watcher, &HidWatcher::removed);
    // setUpVirtualUnit applies the options. It sets the starting plugged state and creates the
    // PlugSchedule as a child of the unit, where findChild picks it up.
    QVERIFY(setUpVirtualUnit(unit, options, &problem));
    QCOMPARE(unit.isPluggedIn(), pluggedAtStart);
    auto *schedule = unit.findChild<PlugSchedule *>();
    QVERIFY(schedule);
    QSignalSpy applied(schedule, &PlugSchedule::applied);
    QTRY_COMPARE_WITH_TIMEOUT(applied.count(), steps.size(), 5000);
    QList<bool> seen;
    for (const QList<QVariant> &call : std::as_const(applied))
        seen << call.at(0).toBool();
    QCOMPARE(seen, steps);
    QCOMPARE(unit.isPluggedIn(), steps.last());
    // The watchers heard every change (a unit plugged in at start is heard
    // too). A unit left plugged in and not opened is announced again by the
    // watcher's poll, so its count only has a floor.
    QTRY_VERIFY2(connected.count() >= int(steps.count(true)) + int(pluggedAtStart),
                 qPrintable(QString::number(connected.count())));
    QTRY_COMPARE(removed.count(), int(steps.count(false)));
    WaitScale::setFactor(oldFactor);
}

QTEST_GUILESS_MAIN(TestVirtualUnit)
#include "tst_core_virtualunit.moc"
