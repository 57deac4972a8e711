/*
 * Checks the byte layout of the parameter block behind DspConfig and the free functions around it.
 * Every typed accessor must read and write one 32-bit little-endian word at a fixed offset.
 * Indexes, offsets and buffer sizes out of range must be refused without touching the block. Scene
 * data covers the channels and reserved0 but not the unit-wide tail. The tests also cover what
 * makeDefaultConfig writes for given output and input counts, and how flatViewBand and the
 * crossover Q helpers derive their values. The offsets used throughout place twelve 992-byte
 * channel records from offset 0, followed by the unit-wide words from 11904.
 */
#include <QTest>
#include <limits>
#include <QtEndian>
#include <cstring>
#include <functional>

#include "link/dspsessionlimits.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"

using namespace DspLayout;

namespace {

// Encodes a word as the four bytes the block stores, least significant first, so that expected and
// actual bytes can be compared directly.
QByteArray le32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(v, out.data());
    return out;
}

// Copies the float's bit pattern with memcpy instead of converting its value, then encodes it like
// any other word. For kProbe this gives the exact bytes a float field must hold.
QByteArray leFloat(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

// A field's written value always lands as one 32-bit little-endian word; the
// case says where, and how to read and write it through the typed accessors.
struct FieldCase
{
    const char *name;
    // Byte offset of the word within the whole block, not within a channel record.
    int offset;
    std::function<void(DspConfig &)> write;    // writes the case's value
    // True when the getter decodes a block that holds only this word as the case's value.
    std::function<bool(const DspConfig &)> readsBack;
    QByteArray raw;                             // the value's little-endian bytes
};

const float kProbe = -12.5f;   // a value whose bytes differ from zero and from every default

// Offsets are built from the 992-byte channel stride plus each field's place in a channel record.
// Bands take 20 bytes from 332, so band 30's kind is at 332 + 30 × 20 + 16 = 948. Band 31, the
// high-pass, starts at 952, and band 32, the low-pass, at 972; its kind at 988 is the last word
// before the next channel. Analog source 0 has 14 gains at 20 and 14 routed flags at 76, source 1
// starts at 132, and the 16-byte digital entries begin at 244. Integer cases use values other than
// zero, so a write that did nothing cannot pass.
QVector<FieldCase> fieldCases()
{
    const QByteArray f = leFloat(kProbe);
    auto isProbe = [](float v) { return v == kProbe; };
    const int ch3 = 3 * 992, ch5 = 5 * 992, ch11 = 11 * 992;
    return {
        {"mainWord0", 11908, [](DspConfig &b) { b.setMainWord0(kProbe); }, [=](const DspConfig &b) { return isProbe(b.mainWord0()); }, f},
        {"mainVolume", 11912, [](DspConfig &b) { b.setMainVolume(kProbe); }, [=](const DspConfig &b) { return isProbe(b.mainVolume()); }, f},
        {"mainWord2", 11916, [](DspConfig &b) { b.setMainWord2(kProbe); }, [=](const DspConfig &b) { return isProbe(b.mainWord2()); }, f},
        {"mainOn", 11920, [](DspConfig &b) { b.setMainOn(kProbe); }, [=](const DspConfig &b) { return isProbe(b.mainOn()); }, f},
        {"inputReserved[0]", 11924, [](DspConfig &b) { b.setInputReserved(0, kProbe); }, [=](const DspConfig &b) { return isProbe(b.inputReserved(0)); }, f},
        {"inputReserved[14]", 11980, [](DspConfig &b) { b.setInputReserved(14, kProbe); }, [=](const DspConfig &b) { return isProbe(b.inputReserved(14)); }, f},
        {"source", 11984, [](DspConfig &b) { b.setSource(-3); }, [](const DspConfig &b) { return b.source() == -3; }, le32(quint32(-3))},
        {"currentScene", 11988, [](DspConfig &b) { b.setCurrentScene(7); }, [](const DspConfig &b) { return b.currentScene() == 7; }, le32(7)},
        {"sceneMask", 11992, [](DspConfig &b) { b.setSceneMask(0x80000201u); }, [](const DspConfig &b) { return b.sceneMask() == 0x80000201u; }, le32(0x80000201u)},
        {"modelId", 11996, [](DspConfig &b) { b.setModelId(0x8CEDAB01u); }, [](const DspConfig &b) { return b.modelId() == 0x8CEDAB01u; }, le32(0x8CEDAB01u)},
        {"version", 12000, [](DspConfig &b) { b.setVersion(0x01020304u); }, [](const DspConfig &b) { return b.version() == 0x01020304u; }, le32(0x01020304u)},
        {"reserved0", 11904, [](DspConfig &b) { b.setInt32At(11904, 99); }, [](const DspConfig &b) { return b.reserved0() == 99; }, le32(99)},
        {"ch0 volume", 0, [](DspConfig &b) { b.setVolume(0, kProbe); }, [=](const DspConfig &b) { return isProbe(b.volume(0)); }, f},
        {"ch3 delay", ch3 + 4, [](DspConfig &b) { b.setDelay(3, kProbe); }, [=](const DspConfig &b) { return isProbe(b.delay(3)); }, f},
        {"ch11 phase", ch11 + 8, [](DspConfig &b) { b.setPhase(11, kProbe); }, [=](const DspConfig &b) { return isProbe(b.phase(11)); }, f},
        {"ch3 outputOn", ch3 + 12, [](DspConfig &b) { b.setOutputOn(3, kProbe); }, [=](const DspConfig &b) { return isProbe(b.outputOn(3)); }, f},
        {"ch3 eqBypass", ch3 + 16, [](DspConfig &b) { b.setEqBypass(3, kProbe); }, [=](const DspConfig &b) { return isProbe(b.eqBypass(3)); }, f},
        {"ch3 analog src0 gain[0]", ch3 + 20, [](DspConfig &b) { b.setAnalogGain(3, 0, 0, kProbe); }, [=](const DspConfig &b) { return isProbe(b.analogGain(3, 0, 0)); }, f},
        {"ch3 analog src0 routed[3]", ch3 + 20 + 56 + 12, [](DspConfig &b) { b.setAnalogRouted(3, 0, 3, kProbe); }, [=](const DspConfig &b) { return isProbe(b.analogRouted(3, 0, 3)); }, f},
        {"ch3 analog src1 gain[13]", ch3 + 132 + 52, [](DspConfig &b) { b.setAnalogGain(3, 1, 13, kProbe); }, [=](const DspConfig &b) { return isProbe(b.analogGain(3, 1, 13)); }, f},
        {"ch3 analog src1 routed[13]", ch3 + 132 + 56 + 52, [](DspConfig &b) { b.setAnalogRouted(3, 1, 13, kProbe); }, [=](const DspConfig &b) { return isProbe(b.analogRouted(3, 1, 13)); }, f},
        {"ch3 digital[0] gainL", ch3 + 244, [](DspConfig &b) { b.setDigitalMix(3, 0, {kProbe, 0, 0, 0}); }, [=](const DspConfig &b) { return isProbe(b.digitalMix(3, 0).gainL); }, f},
        {"ch3 digital[2] gainR", ch3 + 244 + 32 + 4, [](DspConfig &b) { b.setDigitalMix(3, 2, {0, kProbe, 0, 0}); }, [=](const DspConfig &b) { return isProbe(b.digitalMix(3, 2).gainR); }, f},
        {"ch3 digital[4] routedR", ch3 + 244 + 64 + 12, [](DspConfig &b) { b.setDigitalMix(3, 4, {0, 0, 0, kProbe}); }, [=](const DspConfig &b) { return isProbe(b.digitalMix(3, 4).routedR); }, f},
        {"ch3 speakerType", ch3 + 324, [](DspConfig &b) { b.setSpeakerType(3, 17); }, [](const DspConfig &b) { return b.speakerType(3) == 17; }, le32(17)},
        {"ch3 speakerTypeAux", ch3 + 328, [](DspConfig &b) { b.setSpeakerTypeAux(3, 5); }, [](const DspConfig &b) { return b.speakerTypeAux(3) == 5; }, le32(5)},
        {"ch5 eq[0] enable", ch5 + 332, [](DspConfig &b) { b.setBand(5, 0, {kProbe, 0, 0, 0, 0}); }, [=](const DspConfig &b) { return isProbe(b.band(5, 0).enable); }, f},
        {"ch5 eq[1] freq", ch5 + 352 + 4, [](DspConfig &b) { b.setBand(5, 1, {0, kProbe, 0, 0, 0}); }, [=](const DspConfig &b) { return isProbe(b.band(5, 1).freq); }, f},
        {"ch5 eq[30] kind", ch5 + 332 + 600 + 16, [](DspConfig &b) { b.setBand(5, 30, {0, 0, 0, 0, kProbe}); }, [=](const DspConfig &b) { return isProbe(b.band(5, 30).kind); }, f},
        {"ch5 highPass gain", ch5 + 952 + 8, [](DspConfig &b) { b.setBand(5, 31, {0, 0, kProbe, 0, 0}); }, [=](const DspConfig &b) { return isProbe(b.highPass(5).gain); }, f},
        {"ch11 lowPass q", ch11 + 972 + 12, [](DspConfig &b) { b.setBand(11, 32, {0, 0, 0, kProbe, 0}); }, [=](const DspConfig &b) { return isProbe(b.lowPass(11).q); }, f},
        {"ch11 lowPass kind (last word of channels)", ch11 + 988, [](DspConfig &b) { b.setBand(11, 32, {0, 0, 0, 0, kProbe}); }, [=](const DspConfig &b) { return isProbe(b.band(11, 32).kind); }, f},
    };
}

// True when every byte outside [from, from + length) is zero. After a write into an all-zero
// block, this shows the write stayed inside its own four bytes.
bool allZeroExcept(const QByteArray &bytes, int from, int length)
{
    for (int i = 0; i < bytes.size(); ++i) {
        if ((i < from || i >= from + length) && bytes.at(i) != '\0')
            return false;
    }
    return true;
}

// mid() stops at the end of the array, so a range that runs past the end compares unequal to the
// zero buffer and gives false.
bool rangeIsZero(const QByteArray &bytes, int from, int length)
{
    return bytes.mid(from, length) == QByteArray(length, '\0');
}

} // namespace

class TestDspConfig : public QObject
{
    Q_OBJECT

private slots:
    void fieldOffsets_data();
    void fieldOffsets();
    void outOfRangeIsRefused_data();
    void outOfRangeIsRefused();
    void rawAccessOutsideTheBlock_data();
    void rawAccessOutsideTheBlock();
    void wholeBlockAndSceneData();
    void outputRecord();
    void mixGainAddressesSourceField_data();
    void mixGainAddressesSourceField();
    void mixRouting_data();
    void mixRouting();
    void defaultBlock_data();
    void defaultBlock();
    void defaultBlockRouting();
    void defaultBlockFollowsRegistry();
    void flatViewOfBypassedChannel();
    void crossoverQCarriesType_data();
    void crossoverQCarriesType();
    void crossoverTypeOfAnyQ();
};

// Rows carry only an index into fieldCases(); the test rebuilds the list and picks the case by
// that index.
void TestDspConfig::fieldOffsets_data()
{
    QTest::addColumn<int>("index");
    const QVector<FieldCase> cases = fieldCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases.at(i).name) << i;
}

// The layout is checked in both directions. Writing through the setter into an all-zero block must
// put exactly the case's bytes at its offset and nothing anywhere else. A block holding only those
// bytes must then read back as the case's value through the getter.
void TestDspConfig::fieldOffsets()
{
    QFETCH(int, index);
    const FieldCase c = fieldCases().at(index);

    // A default-constructed block is all zero; allZeroExcept depends on that.
    DspConfig written;
    c.write(written);
    QCOMPARE(written.bytes().mid(c.offset, 4).toHex(' '), c.raw.toHex(' '));
    QVERIFY2(allZeroExcept(written.bytes(), c.offset, 4), "a write touched bytes outside its field");

    QByteArray raw(kConfigSize, '\0');
    raw.replace(c.offset, 4, c.raw);
    QVERIFY(c.readsBack(DspConfig::fromBytes(raw)));
}

void TestDspConfig::outOfRangeIsRefused_data()
{
    // Valid ranges shown by the checks below: channel 0 … 11, band 0 … 32, analog source 0 or 1
    // with inputs 0 … 13, and digital entries below 5.
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("digital");
    QTest::newRow("channel 12") << 12 << 0 << 0 << 0 << 0;
    QTest::newRow("channel -1") << -1 << 0 << 0 << 0 << 0;
    QTest::newRow("band 33") << 0 << 33 << 0 << 0 << 0;
    QTest::newRow("band -1") << 0 << -1 << 0 << 0 << 0;
    QTest::newRow("analog source 2") << 0 << 0 << 2 << 0 << 0;
    QTest::newRow("input slot 14") << 0 << 0 << 0 << 14 << 0;
    QTest::newRow("digital entry 5") << 0 << 0 << 0 << 0 << 5;
}

// Each setter returns whether its indexes were valid. For a bad channel, the block must also stay
// byte for byte as it was, and every getter must return zero or a default-constructed value.
void TestDspConfig::outOfRangeIsRefused()
{
    QFETCH(int, ch);
    QFETCH(int, band);
    QFETCH(int, source);
    QFETCH(int, input);
    QFETCH(int, digital);

    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    const QByteArray before = block.bytes();
    const bool channelOk = isValidChannel(ch);
    const bool analogOk = channelOk && source >= 0 && source < 2 && input >= 0 && input < 14;

    QCOMPARE(block.setBand(ch, band, {1, 2, 3, 4, 5}), channelOk && isValidBand(band));
    QCOMPARE(block.setAnalogGain(ch, source, input, 7), analogOk);
    QCOMPARE(block.setAnalogRouted(ch, source, input, 7), analogOk);
    QCOMPARE(block.setDigitalMix(ch, digital, {1, 2, 3, 4}), channelOk && digital < 5);
    QCOMPARE(block.setVolume(ch, 3), channelOk);
    if (channelOk)
        return;   // the remaining checks are about a channel out of range
    QCOMPARE(block.bytes(), before);
    QCOMPARE(block.volume(ch), 0.0f);
    QCOMPARE(block.speakerType(ch), 0);
    QCOMPARE(block.band(ch, 0), EqBand());
    QCOMPARE(block.digitalMix(ch, 0), StereoMix());
}

// A word access needs all four bytes inside the block. kConfigSize - 3 starts inside but ends one
// byte past the end. For INT_MAX - 3 and INT_MAX, offset + 4 no longer fits in an int. All rows,
// like the plainly negative and past-the-end ones, expect reads of 0 and refused writes.
void TestDspConfig::rawAccessOutsideTheBlock_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("-1") << -1;
    QTest::newRow("last word but one byte") << kConfigSize - 3;
    QTest::newRow("end of the block") << kConfigSize;
    QTest::newRow("INT_MAX - 3") << std::numeric_limits<int>::max() - 3;
    QTest::newRow("INT_MAX") << std::numeric_limits<int>::max();
    QTest::newRow("INT_MIN") << std::numeric_limits<int>::min();
}

void TestDspConfig::rawAccessOutsideTheBlock()
{
    QFETCH(int, offset);
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    const QByteArray before = block.bytes();
    QCOMPARE(block.uint32At(offset), 0u);
    QCOMPARE(block.floatAt(offset), 0.0f);
    QVERIFY(!block.setUInt32At(offset, 1));
    QVERIFY(!block.setFloatAt(offset, 1.0f));
    QCOMPARE(block.bytes(), before);
}

// setBytes needs exactly kConfigSize bytes and setSceneData exactly 11908, the channels plus
// reserved0. A buffer one byte short or long is refused and leaves the block as it was.
void TestDspConfig::wholeBlockAndSceneData()
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setMainVolume(-7);
    const QByteArray before = block.bytes();

    QVERIFY(!block.setBytes(QByteArray(kConfigSize - 1, '\x55')));
    QVERIFY(!block.setBytes(QByteArray(kConfigSize + 1, '\x55')));
    QCOMPARE(block.bytes(), before);

    const QByteArray scene = block.sceneData();
    QCOMPARE(scene.size(), 11908);
    QCOMPARE(scene, before.left(11908));

    QVERIFY(!block.setSceneData(QByteArray(11907, '\x11')));
    QCOMPARE(block.bytes(), before);

    // A scene replaces the channels and reserved0, never the unit-wide tail.
    QByteArray other(11908, '\0');
    // reserved0 is the last word of the scene range, at 11904, so reading it back shows the scene
    // reaches that far.
    qToLittleEndian<quint32>(0x11223344u, other.data() + 11904);
    QVERIFY(block.setSceneData(other));
    QCOMPARE(block.reserved0(), qint32(0x11223344));
    QCOMPARE(block.volume(0), 0.0f);
    QCOMPARE(block.band(0, 0), EqBand());
    // mainVolume at 11912 lies past the scene, so it keeps the -7 set before; the version keeps
    // the default written by makeDefaultConfig.
    QCOMPARE(block.mainVolume(), -7.0f);
    QCOMPARE(block.version(), kDefaultVersion);

    // A copy does not share edits.
    DspConfig copy = block;
    copy.setVolume(0, 4);
    QCOMPARE(block.volume(0), 0.0f);
}

void TestDspConfig::outputRecord()
{
    DspConfig block;
    const OutputRecord r{-6.0f, 2.5f, 180.0f, 1.0f, 1.0f};
    QVERIFY(block.setOutputRecord(4, r));
    QCOMPARE(block.outputRecord(4), r);
    // The record is the first 20 bytes of channel 4, at 4 × 992 = 3968. These are the same words
    // the volume, delay, phase, outputOn and eqBypass accessors use, so all five floats appear in
    // that order. Channel 12 is refused.
    QCOMPARE(block.bytes().mid(4 * 992, 20),
             leFloat(-6.0f) + leFloat(2.5f) + leFloat(180.0f) + leFloat(1.0f) + leFloat(1.0f));
    QVERIFY(!block.setOutputRecord(12, r));
}

// Sources 0 and 1 address the analog gain arrays at 20 and 132, one word per input. Sources 2 … 4
// address digital entries 0 … 2 at 244 + 16 × (source − 2), where an even input picks the left
// gain and an odd one the right. For COAX input 3 that is 244 + 32 + 4 = 280.
void TestDspConfig::mixGainAddressesSourceField_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("offset");   // within channel 2's record; -1: refused
    QTest::newRow("HIGH IN input 0") << 0 << 0 << 20;
    QTest::newRow("HIGH IN input 7") << 0 << 7 << 20 + 28;
    QTest::newRow("LOW IN input 5") << 1 << 5 << 132 + 20;
    QTest::newRow("BT even input: left") << 2 << 4 << 244;
    QTest::newRow("BT odd input: right") << 2 << 1 << 244 + 4;
    QTest::newRow("SPDIF left") << 3 << 0 << 260;
    QTest::newRow("COAX right") << 4 << 3 << 276 + 4;
    QTest::newRow("source 5") << 5 << 0 << -1;
    QTest::newRow("source -1") << -1 << 0 << -1;
    QTest::newRow("input 14") << 0 << 14 << -1;
    QTest::newRow("digital input 14") << 2 << 14 << -1;
}

// A refused call must leave the block equal to a fresh one and read back 0. An accepted call must
// put kProbe into exactly one word of channel 2.
void TestDspConfig::mixGainAddressesSourceField()
{
    QFETCH(int, source);
    QFETCH(int, input);
    QFETCH(int, offset);

    DspConfig block;
    QCOMPARE(block.setMixGain(2, source, input, kProbe), offset >= 0);
    if (offset < 0) {
        QCOMPARE(block.bytes(), DspConfig().bytes());
        QCOMPARE(block.mixGain(2, source, input), 0.0f);
        return;
    }
    QCOMPARE(block.bytes().mid(2 * 992 + offset, 4), leFloat(kProbe));
    QVERIFY(allZeroExcept(block.bytes(), 2 * 992 + offset, 4));
    QCOMPARE(block.mixGain(2, source, input), kProbe);
}

// For analog sources, bit i routes input i, and only bits below the input count are used, so 0xFF
// with 4 inputs reads back 0x0F. Digital source s uses bit 2s for the left side and bit 2s + 1 for
// the right, and ignores all other bits. COAX, source 4, takes bits 8 and 9, so 0x13F reads back
// 0x100, left only. A routed side counts as routed for every input of that parity; that is why
// SPDIF right routes inputs 1, 3, 5 and 7.
void TestDspConfig::mixRouting_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QList<int>>("routedInputs");   // inputs 0 … 7 that read routed afterwards
    QTest::addColumn<quint32>("readBack");
    QTest::newRow("HIGH IN, inputs 0 and 2") << 0 << 0x5u << 8 << QList<int>{0, 2} << 0x5u;
    QTest::newRow("LOW IN clears the rest") << 1 << 0x80u << 8 << QList<int>{7} << 0x80u;
    QTest::newRow("bits beyond the input count ignored") << 0 << 0xFFu << 4 << QList<int>{0, 1, 2, 3} << 0x0Fu;
    QTest::newRow("BT left and right") << 2 << 0x30u << 8 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 0x30u;
    QTest::newRow("SPDIF right only") << 3 << 0x80u << 8 << QList<int>{1, 3, 5, 7} << 0x80u;
    QTest::newRow("COAX left, other sources' bits ignored") << 4 << 0x13Fu << 8 << QList<int>{0, 2, 4, 6} << 0x100u;
}

void TestDspConfig::mixRouting()
{
    QFETCH(int, source);
    QFETCH(quint32, bits);
    QFETCH(int, inputs);
    QFETCH(QList<int>, routedInputs);
    QFETCH(quint32, readBack);

    DspConfig block;
    // The default block already routes channel 1's own input 1 on both analog sources, so the LOW
    // IN row shows that a mask clears every bit it does not set.
    makeDefaultConfig(block, 12, 8);
    QVERIFY(block.setMixRouting(1, source, bits, inputs));
    // Inputs at or past the count are not checked, because the mask ignores them.
    for (int i = 0; i < 8; ++i)
        QVERIFY2(block.isMixRouted(1, source, i) == routedInputs.contains(i) || i >= inputs,
                 qPrintable(QStringLiteral("input %1").arg(i)));
    QCOMPARE(block.mixRouting(1, source, inputs), readBack);
    QVERIFY(!block.setMixRouting(1, 5, bits, inputs));
    QVERIFY(!block.setMixRouting(12, source, bits, inputs));
}

void TestDspConfig::defaultBlock_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::newRow("4 in, 6 out") << 6 << 4;
    QTest::newRow("6 in, 8 out") << 8 << 6;
    QTest::newRow("8 in, 12 out") << 12 << 8;
}

void TestDspConfig::defaultBlock()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);

    DspConfig block;
    block.setBytes(QByteArray(kConfigSize, '\x7f'));   // defaults must not depend on what was there
    makeDefaultConfig(block, outputs, inputs);

    // The last four bytes must hold the default version word, least significant byte first,
    // whatever the buffer held before.
    QCOMPARE(block.bytes().right(4).toHex(' '), QByteArray("04 01 18 20"));
    QCOMPARE(block.mainRecord(), MainRecord());
    QCOMPARE(block.source(), 0);
    QCOMPARE(block.sceneMask(), 0u);
    QCOMPARE(block.modelId(), 0u);

    for (int c = 0; c < outputs; ++c) {
        QCOMPARE(block.outputOn(c), 1.0f);
        QCOMPARE(block.volume(c), 0.0f);
        QCOMPARE(block.eqBypass(c), 0.0f);
        QCOMPARE(block.speakerType(c), 0);
        // Bands below kEqBandCount default to enabled, flat gain, Q 5.8 and kind 0, at the
        // frequencies from eqFrequencies(). The crossovers start off at 20 Hz and 20 kHz with Q
        // 0.70710677 and kinds 3 and 4.
        for (int b = 0; b < kEqBandCount; ++b) {
            const EqBand expected{1.0f, float(eqFrequencies().at(b)), 0.0f, 5.8f, 0.0f};
            QCOMPARE(block.band(c, b), expected);
        }
        QCOMPARE(block.band(c, kBandHighPass), (EqBand{0, 20, 0, 0.70710677f, 3}));
        QCOMPARE(block.band(c, kBandLowPass), (EqBand{0, 20000, 0, 0.70710677f, 4}));
        QCOMPARE(block.band(c, 2).freq, 31.0f);
    }
    // Channels past the output count are left entirely zero rather than given defaults.
    for (int c = outputs; c < kChannelCount; ++c)
        QVERIFY2(rangeIsZero(block.bytes(), c * kChannelSize, kChannelSize),
                 qPrintable(QStringLiteral("channel %1 is not all zero").arg(c)));
}

void TestDspConfig::defaultBlockRouting()
{
    // With 6 outputs and 4 inputs, output c routes only analog input c on both sources, and only
    // while c < 4, so outputs 4 and 5 route nothing.
    DspConfig small;
    makeDefaultConfig(small, 6, 4);
    for (int c = 0; c < 6; ++c) {
        for (int j = 0; j < 14; ++j) {
            const float own = (j == c && j < 4) ? 1.0f : 0.0f;
            QCOMPARE(small.analogRouted(c, 0, j), own);
            QCOMPARE(small.analogRouted(c, 1, j), own);
        }
    }

    DspConfig full;
    makeDefaultConfig(full, 12, 8);
    // With 12 outputs and only 8 inputs, outputs 8 … 11 have no input of their own. On source 0,
    // even outputs route input 0 and odd ones input 1, while their source-1 array stays all zero.
    for (int c = 8; c < 12; ++c) {
        QCOMPARE(full.analogRouted(c, 0, 0), c % 2 == 0 ? 1.0f : 0.0f);
        QCOMPARE(full.analogRouted(c, 0, 1), c % 2 == 1 ? 1.0f : 0.0f);
        QVERIFY(rangeIsZero(full.bytes(), c * kChannelSize + kChAnalogMix + kAnalogMixSize, kAnalogMixSize));
    }
    // Every digital entry starts at -15 gain on both sides; even channels route the left side and
    // odd channels the right.
    for (int k = 0; k < kDigitalMixCount; ++k) {
        QCOMPARE(full.digitalMix(0, k), (StereoMix{-15, -15, 1, 0}));
        QCOMPARE(full.digitalMix(1, k), (StereoMix{-15, -15, 0, 1}));
        QCOMPARE(full.digitalMix(10, k), (StereoMix{-15, -15, 1, 0}));
    }
}

void TestDspConfig::defaultBlockFollowsRegistry()
{
    DevManager registry;
    registry.setFamily(0);   // 4 inputs, 6 outputs
    // The registry hands its counts to the session, whose blocks follow them.
    DspConfig block;
    makeDefaultConfig(block, DspSession::outputCount(), DspSession::inputCount());
    // Family 0 gives 6 outputs and 4 inputs, so output 5 is on and output 6 is not, and output 3
    // routes its own input 3 while output 4 has no input to route.
    QCOMPARE(block.outputOn(5), 1.0f);
    QCOMPARE(block.outputOn(6), 0.0f);
    QCOMPARE(block.analogRouted(3, 0, 3), 1.0f);
    QCOMPARE(block.analogRouted(4, 0, 4), 0.0f);
}

void TestDspConfig::flatViewOfBypassedChannel()
{
    // flatViewBand takes each band value from the live block or from a flat reference block. While
    // the channel is not bypassed, the live band is returned unchanged.
    DspConfig flat;
    makeDefaultConfig(flat, 12, 8);
    DspConfig live = flat;
    live.setBand(2, 5, {0.0f, 1234.0f, 6.0f, 2.0f, 0.0f});
    live.setBand(2, kBandHighPass, {4.0f, 80.0f, 0.0f, float(crossoverQ(2)), 3.0f});

    QCOMPARE(flatViewBand(live, flat, 2, 5), (EqBand{0.0f, 1234.0f, 6.0f, 2.0f, 0.0f}));

    // Once eqBypass is set, gain, frequency and Q come from the flat block, so band 5 reads as a
    // default band.
    live.setEqBypass(2, 1.0f);
    const EqBand shown = flatViewBand(live, flat, 2, 5);
    QCOMPARE(shown.gain, 0.0f);
    QCOMPARE(shown.freq, float(eqFrequencies().at(5)));
    QCOMPARE(shown.q, 5.8f);
    QCOMPARE(shown.enable, 0.0f);                  // enable always from the live block
    QCOMPARE(live.band(2, 5).gain, 6.0f);          // the stored value is kept

    // Crossovers come from the live block, bypassed or not, and read gain −3.
    QCOMPARE(flatViewBand(live, flat, 2, kBandHighPass), (EqBand{4.0f, 80.0f, -3.0f, float(crossoverQ(2)), 3.0f}));
    QCOMPARE(flatViewBand(live, flat, 3, kBandLowPass).gain, -3.0f);
    // A band or channel out of range gives a default EqBand.
    QCOMPARE(flatViewBand(live, flat, 2, 33), EqBand());
    QCOMPARE(flatViewBand(live, flat, 12, 0), EqBand());
}

// The crossover type is carried in the Q value: each type adds 0.013 to the Butterworth value
// 0.70710677, so type 2 gives 0.73310677.
void TestDspConfig::crossoverQCarriesType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("q");
    QTest::newRow("BUTTER_W") << 0 << 0.70710677;
    QTest::newRow("BESSEL") << 1 << 0.72010677;
    QTest::newRow("LINKWITZ") << 2 << 0.73310677;
}

void TestDspConfig::crossoverQCarriesType()
{
    QFETCH(int, type);
    QFETCH(double, q);
    QVERIFY(qAbs(crossoverQ(type) - q) < 1e-9);
    // Stored as a float and read back, the type survives.
    QCOMPARE(crossoverType(double(float(q))), type);
}

void TestDspConfig::crossoverTypeOfAnyQ()
{
    // A block from a unit may hold any Q word; the type stays one of the three.
    QCOMPARE(crossoverType(std::numeric_limits<double>::quiet_NaN()), 0);
    // A huge Q gives the highest type, 2, while a huge negative Q, zero and the NaN above all give
    // type 0.
    QCOMPARE(crossoverType(1e30), 2);
    QCOMPARE(crossoverType(-1e30), 0);
    QCOMPARE(crossoverType(0.0), 0);
}

QTEST_GUILESS_MAIN(TestDspConfig)
#include "tst_core_dspconfig.moc"
