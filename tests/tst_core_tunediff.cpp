/*
 * Checks the text and JSON that TuneDiff produces when it compares two DSP blocks. Each case
 * starts from a block shaped like a factory-reset unit. It builds a "from" block and a "to" block
 * from it with small edits, then matches the output of TuneDiff::compare against a fixed list. The
 * data rows fix the formatting, the one-based channel and band numbers, the order of lines and how
 * bytes with no named setting are counted. Further tests cover equal blocks, the scene scope,
 * units with fewer channels and the JSON form.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <functional>

#include "model/tunediff.h"
#include "unitdata/dspconfig.h"

using namespace DspLayout;

namespace {

using Edit = std::function<void(DspConfig &)>;

constexpr quint32 kModel = 0x8CEDAB01u;   // 8 inputs, 12 outputs
constexpr int kOutputs = 12;
constexpr int kInputs = 8;

// A unit's block as it comes after a factory reset.
DspConfig unitBlock()
{
    // makeDefaultConfig lays out records for kOutputs outputs and kInputs inputs. The compare
    // calls below pass the same counts; smaller counts turn the extra records into unnamed bytes,
    // as channelsBeyondTheUnitAreOtherBytes shows.
    DspConfig block;
    makeDefaultConfig(block, kOutputs, kInputs);
    block.setModelId(kModel);
    // Main on is 1.0, so "main mute" starts as off, and a row that writes 0.0 reads as mute on.
    block.setMainOn(1.0f);
    return block;
}

EqBand peak(float freq, float gain, float q)
{
    // The first field 1.0 marks the band as enabled; writing 0.0 there gives the "(off)" suffix in
    // the "band switched off" row.
    return {1.0f, freq, gain, q, kKindPeaking};
}

EqBand highPass(float slopeIndex, float freq, int type)
{
    // The filter type travels in the Q field: crossoverQ(0) prints as Butterworth, 1 as Bessel and
    // 2 as Linkwitz-Riley. A slopeIndex of 0 prints the filter as off.
    return {slopeIndex, freq, kCrossoverGain, float(crossoverQ(type)), kKindHighPass};
}

} // namespace

class TestTuneDiff : public QObject
{
    Q_OBJECT

private slots:
    void oneLinePerSetting_data();
    void oneLinePerSetting();
    void equalBlocksHaveNoChanges();
    void sceneScopeLeavesTheUnitWordsOut();
    void channelsBeyondTheUnitAreOtherBytes();
    void jsonCarriesKeysAndValues();
};

// `setup` makes the "from" block out of a unit's block; `edit` then makes the
// "to" block out of that one.
void TestTuneDiff::oneLinePerSetting_data()
{
    QTest::addColumn<Edit>("setup");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    // Rows that test a change from the factory state use this no-op setup.
    const Edit none = [](DspConfig &) {};
    // Channel arguments are zero-based and print one-based, so index 2 is CH3.
    QTest::newRow("volume") << Edit([](DspConfig &b) { b.setVolume(2, -4.0f); })
                            << Edit([](DspConfig &b) { b.setVolume(2, -2.5f); })
                            << QStringList {"CH3 volume: -4.0 dB -> -2.5 dB"};
    // -4.04 needs two decimals, so the printed precision grows with the value while -4.0 keeps
    // one.
    QTest::newRow("volume with hundredths") << Edit([](DspConfig &b) { b.setVolume(2, -4.0f); })
                                            << Edit([](DspConfig &b) { b.setVolume(2, -4.04f); })
                                            << QStringList {"CH3 volume: -4.0 dB -> -4.04 dB"};
    // The two floats differ by one ulp. The text prints them with enough digits (-4 against
    // -3.99999976) that a changed setting never reads as unchanged.
    QTest::newRow("volume one float step apart")
        << Edit([](DspConfig &b) { b.setVolume(2, -4.0f); })
        << Edit([](DspConfig &b) { b.setVolume(2, std::nextafter(-4.0f, 0.0f)); })
        << QStringList {"CH3 volume: -4 dB -> -3.99999976 dB"};
    QTest::newRow("mute") << none << Edit([](DspConfig &b) { b.setOutputOn(0, 0.0f); })
                          << QStringList {"CH1 mute: off -> on"};
    QTest::newRow("delay") << none << Edit([](DspConfig &b) { b.setDelay(1, 1.25f); })
                           << QStringList {"CH2 delay: 0.00 ms -> 1.25 ms"};
    QTest::newRow("phase") << none << Edit([](DspConfig &b) { b.setPhase(3, 180.0f); })
                           << QStringList {"CH4 phase: 0\u00b0 -> 180\u00b0"};
    QTest::newRow("EQ bypass") << none << Edit([](DspConfig &b) { b.setEqBypass(2, 1.0f); })
                               << QStringList {"CH3 EQ bypass: off -> on"};
    QTest::newRow("speaker") << Edit([](DspConfig &b) { b.setSpeakerType(5, 3); })
                             << Edit([](DspConfig &b) { b.setSpeakerType(5, 17); })
                             << QStringList {"CH6 speaker: FL TW -> SUB1"};
    // Band index 11 prints as "band 12", and both sides show the whole band, not only the field
    // that moved.
    QTest::newRow("band frequency")
        << Edit([](DspConfig &b) { b.setBand(4, 11, peak(1000, 3.0f, 1.4f)); })
        << Edit([](DspConfig &b) { b.setBand(4, 11, peak(1250, 3.0f, 1.4f)); })
        << QStringList {"CH5 band 12: 1000 Hz +3.0 dB Q 1.40 -> 1250 Hz +3.0 dB Q 1.40"};
    QTest::newRow("band switched off")
        << Edit([](DspConfig &b) { b.setBand(0, 0, peak(20, -6.0f, 5.8f)); })
        << Edit([](DspConfig &b) { b.setBand(0, 0, {0.0f, 20, -6.0f, 5.8f, kKindPeaking}); })
        << QStringList {"CH1 band 1: 20 Hz -6.0 dB Q 5.80 -> 20 Hz -6.0 dB Q 5.80 (off)"};
    QTest::newRow("high-pass off") << Edit([](DspConfig &b) { b.setBand(6, kBandHighPass, highPass(4, 80, 2)); })
                                   << Edit([](DspConfig &b) { b.setBand(6, kBandHighPass, highPass(0, 80, 2)); })
                                   << QStringList {"CH7 high-pass: Linkwitz-Riley 24 dB/oct 80 Hz -> off"};
    // The corner of a filter that is off comes back when it is switched on.
    QTest::newRow("corner of a filter that is off")
        << none << Edit([](DspConfig &b) { b.setBand(6, kBandHighPass, highPass(0, 80, 0)); })
        << QStringList {"CH7 high-pass: off (Butterworth 20 Hz, slope index 0) -> off (Butterworth 80 Hz, slope index 0)"};
    // The slope index and corner stay the same and only the Q differs, yet the line names the type
    // change.
    QTest::newRow("low-pass type") << Edit([](DspConfig &b) { b.setBand(0, kBandLowPass, {2, 3000, -3, float(crossoverQ(0)), 4}); })
                                   << Edit([](DspConfig &b) { b.setBand(0, kBandLowPass, {2, 3000, -3, float(crossoverQ(1)), 4}); })
                                   << QStringList {"CH1 low-pass: Butterworth 12 dB/oct 3000 Hz -> Bessel 12 dB/oct 3000 Hz"};
    // A strip's input button writes the gain along with the routing flag:
    // one change, one line.
    QTest::newRow("routing")
        << Edit([](DspConfig &b) { b.setAnalogRouted(1, 0, 0, 1.0f); })
        << Edit([](DspConfig &b) {
               // Clearing the route flag and setting the gain to -40 together must still give one
               // routing line, with no separate gain line.
               b.setAnalogRouted(1, 0, 1, 0.0f);
               b.setAnalogGain(1, 0, 1, -40.0f);
           })
        << QStringList {"CH2 routing: 1,2 -> 1"};
    // The route changes on analog source index 1 while the unit has another source selected, so
    // the line names that source in brackets.
    QTest::newRow("routing of a source not selected")
        << none << Edit([](DspConfig &b) { b.setAnalogRouted(1, 1, 0, 1.0f); })
        << QStringList {"CH2 routing (LOW IN): 2 -> 1,2"};
    // With source 3 (SPDIF) selected, routing is read from the digital mix, not from the analog
    // flags.
    QTest::newRow("digital routing")
        << Edit([](DspConfig &b) { b.setSource(3); })
        << Edit([](DspConfig &b) { b.setDigitalMix(0, 1, {-15, -15, 1, 1}); })
        << QStringList {"CH1 routing: 1 -> 1,2"};
    // A gain change with no change to the route flag gets its own input gain line.
    QTest::newRow("input gain alone") << none << Edit([](DspConfig &b) { b.setAnalogGain(0, 0, 0, -6.0f); })
                                      << QStringList {"CH1 input 1 gain: 0.0 dB -> -6.0 dB"};
    QTest::newRow("source") << Edit([](DspConfig &b) { b.setSource(3); }) << Edit([](DspConfig &b) { b.setSource(4); })
                            << QStringList {"source: SPDIF -> COAX"};
    // Both codes print as LOW IN, so the raw code is added to tell the two sides apart.
    QTest::newRow("source code out of range reads as LOW IN")
        << Edit([](DspConfig &b) { b.setSource(1); }) << Edit([](DspConfig &b) { b.setSource(9); })
        << QStringList {"source: LOW IN (code 1) -> LOW IN (code 9)"};
    QTest::newRow("main volume") << none << Edit([](DspConfig &b) { b.setMainVolume(-10.0f); })
                                 << QStringList {"main volume: 0.0 dB -> -10.0 dB"};
    QTest::newRow("main mute") << none << Edit([](DspConfig &b) { b.setMainOn(0.0f); })
                               << QStringList {"main mute: off -> on"};
    // Mask bits are slots numbered from one: 0x3 is slots 1,2 and 0x201 is slots 1,10. Current
    // scene 9 prints as 10, and its line comes before the mask line.
    QTest::newRow("scene slots") << Edit([](DspConfig &b) { b.setSceneMask(0x3); })
                                 << Edit([](DspConfig &b) {
                                        b.setSceneMask(0x201);
                                        b.setCurrentScene(9);
                                    })
                                 << QStringList {"scene in use: 1 -> 10", "scene slots in use: 1,2 -> 1,10"};
    QTest::newRow("firmware") << none << Edit([](DspConfig &b) { b.setVersion(0x20180201); })
                              << QStringList {"firmware version: 24.1.4 -> 24.2.1"};
    // Writes with no named setting are counted in bytes, not in settings, and merge into a single
    // line.
    QTest::newRow("bytes no setting names")
        << none
        << Edit([](DspConfig &b) {
               b.setInt32At(kOffReserved0, 0x01020304);
               b.setSpeakerTypeAux(0, 0x05060708);
           })
        << QStringList {"other settings differ (8 bytes)"};
    // A band's kind field has no line of its own, even though it lies inside a named band.
    QTest::newRow("a band's kind word") << none
                                        << Edit([](DspConfig &b) { b.setFloatAt(bandOffset(0, 3) + kBandKind, 1.0f); })
                                        << QStringList {"other settings differ (2 bytes)"};
    // The edits run in the reverse of the expected order. The output puts main words first, then
    // channels in ascending order with volume before bands, then unnamed bytes last (here the main
    // word 2 write).
    QTest::newRow("unit first, then channel by channel, then the rest")
        << none
        << Edit([](DspConfig &b) {
               b.setBand(1, 0, peak(20, 2.0f, 5.8f));
               b.setVolume(1, -3.0f);
               b.setVolume(0, -1.0f);
               b.setMainWord2(1.0f);
               b.setMainVolume(-5.0f);
           })
        << QStringList {"main volume: 0.0 dB -> -5.0 dB", "CH1 volume: 0.0 dB -> -1.0 dB",
                        "CH2 volume: 0.0 dB -> -3.0 dB", "CH2 band 1: 20 Hz 0.0 dB Q 5.80 -> 20 Hz +2.0 dB Q 5.80",
                        "other settings differ (2 bytes)"};
}

void TestTuneDiff::oneLinePerSetting()
{
    QFETCH(Edit, setup);
    QFETCH(Edit, edit);
    QFETCH(QStringList, expected);
    DspConfig from = unitBlock();
    setup(from);
    // The copy is taken after setup, so only the edit separates the two blocks.
    DspConfig to = from;
    edit(to);
    // lines() turns the change list into text; the last two arguments of compare give the output
    // and input counts.
    QCOMPARE(TuneDiff::lines(TuneDiff::compare(from, to, kOutputs, kInputs)), expected);
}

void TestTuneDiff::equalBlocksHaveNoChanges()
{
    DspConfig block = unitBlock();
    block.setBand(3, 5, peak(63, 4.5f, 2.0f));
    // Comparing a block with itself yields no change in either scope, even with a non-default band
    // present.
    QVERIFY(TuneDiff::compare(block, block, kOutputs, kInputs).isEmpty());
    QVERIFY(TuneDiff::compare(block, block, kOutputs, kInputs, TuneDiff::Scope::SceneData).isEmpty());
}

// A scene file holds no main output, source or unit words: comparing
// scenes must not report them, and names every source's routing.
void TestTuneDiff::sceneScopeLeavesTheUnitWordsOut()
{
    const DspConfig from = unitBlock();
    DspConfig to = from;
    // Of these three edits only the routing reaches the output.
    to.setMainVolume(-20.0f);
    to.setVersion(1);
    to.setAnalogRouted(2, 0, 0, 1.0f);
    QCOMPARE(TuneDiff::lines(TuneDiff::compare(from, to, kOutputs, kInputs, TuneDiff::Scope::SceneData)),
             QStringList {"CH3 routing (HIGH IN): 3 -> 1,3"});
}

// A unit with fewer channels has no setting for the records past its own.
void TestTuneDiff::channelsBeyondTheUnitAreOtherBytes()
{
    const DspConfig from = unitBlock();
    DspConfig to = from;
    to.setVolume(9, -12.5f);     // 0xC1480000: two bytes differ from 0.0
    to.setAnalogRouted(0, 0, 6, 1.0f);  // input 7 of a 6-input unit
    // With 8 outputs and 6 inputs, the CH10 volume (2 bytes) and the input 7 route flag fall
    // outside the named records, and together they come to 4 bytes.
    QCOMPARE(TuneDiff::lines(TuneDiff::compare(from, to, 8, 6)), QStringList {"other settings differ (4 bytes)"});
}

void TestTuneDiff::jsonCarriesKeysAndValues()
{
    DspConfig from = unitBlock();
    from.setBand(4, 11, peak(1000, 3.0f, 1.4f));
    DspConfig to = from;
    to.setVolume(2, -2.5f);
    to.setBand(4, 11, peak(1250, 3.0f, 1.4f));
    to.setSource(2);
    to.setInt32At(kOffReserved0, 7);
    // The entries follow the same order as lines(): unit words, then channels, then other bytes.
    const QJsonArray json = TuneDiff::json(TuneDiff::compare(from, to, kOutputs, kInputs));
    // Each entry carries a dotted setting key, the raw from and to values (a band as an object)
    // and the same text as lines(). The "other" entry carries a byte count in place of values and
    // says "byte" in the singular when the count is 1.
    const QJsonArray expected {
        QJsonObject {{"setting", "source"}, {"from", "high"}, {"to", "bt"}, {"text", "source: HIGH IN -> BT"}},
        QJsonObject {{"setting", "ch3.volume"}, {"from", 0}, {"to", -2.5}, {"text", "CH3 volume: 0.0 dB -> -2.5 dB"}},
        QJsonObject {{"setting", "ch5.band12"},
                     {"from", QJsonObject {{"enabled", true}, {"frequency", 1000}, {"gain", 3}, {"q", 1.4}}},
                     {"to", QJsonObject {{"enabled", true}, {"frequency", 1250}, {"gain", 3}, {"q", 1.4}}},
                     {"text", "CH5 band 12: 1000 Hz +3.0 dB Q 1.40 -> 1250 Hz +3.0 dB Q 1.40"}},
        QJsonObject {{"setting", "other"}, {"bytes", 1}, {"text", "other settings differ (1 byte)"}},
    };
    QCOMPARE(json, expected);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTuneDiff)
#include "tst_core_tunediff.moc"
