// The exact packets every dsplink set and scene command sends to the
// virtual unit, read back from the packet trace.
#include "support/dsplinkrun.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DsplinkRun;

// 1/√2 as a float, the Q the program gives a Butterworth crossover; the Linkwitz row below adds to
// it.
constexpr float kButterworthQ = 0.70710677f;
// 298 is 11908 bytes over 40-byte chunks, rounded up: 297 chunks would hold only 11880 bytes, so
// the last chunk is partly filled.
constexpr int kSceneChunks = 298; // 11908 bytes in chunks of 10 words

// A band record as the unit receives it: channel, band, 8 zero bytes, then
// enable, frequency, gain, Q and kind.
QByteArray band(int ch, int index, float enable, float freq, float gain, float q, float kind)
{
    // The field order must match the program's encoding exactly, since expected and traced packets
    // are compared as whole strings; ch and index are zero-based, so band 5 of output 1 is band(0,
    // 4, …).
    return i32(ch) + i32(index) + QByteArray(8, '\0') + f32(enable) + f32(freq) + f32(gain) + f32(q) + f32(kind);
}

// Fields are channel, volume, delay, phase, on, bypass; ch is zero-based, so "volume 2" gives
// outputRecord(1, …). A mute sends on = 0, and a bypass sends bypass = 1.
QByteArray outputRecord(int ch, float volume, float delay, float phase, float on, float bypass)
{
    return i32(ch) + f32(volume) + f32(delay) + f32(phase) + f32(on) + f32(bypass);
}

} // namespace

// Each row runs its setup commands on a fresh simulated unit, then runs one traced command and
// compares the packets it sent.
class TestDsplinkPackets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandPackets_data();
    void commandPackets();
};

void TestDsplinkPackets::initTestCase()
{
    // Skips every row when no built program is found, rather than failing them.
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
}

void TestDsplinkPackets::commandPackets_data()
{
    // These commands run untraced before the measured one, to move the unit away from the factory
    // state.
    QTest::addColumn<QList<QStringList>>("setup");
    QTest::addColumn<QStringList>("args");
    // Packets in send order, as packet() and chunks() format them; an empty list means the command
    // must send nothing.
    QTest::addColumn<QStringList>("expected");

    const QList<QStringList> none;
    // The virtual unit starts from the factory block: every output at 0 dB,
    // on, output c routed from input c, EQ bands on at Q 5.8, crossovers off,
    // main output 0 dB and off, source 0, slot 1 the only scene.

    // Main output.
    QTest::newRow("main volume") << none << QStringList {"set", "main-volume", "-10"}
        << QStringList {packet(kSetMain, f32(0) + f32(-10) + f32(0) + f32(0))};
    // The fourth float is the on flag. The factory main output is off, so "mute off" sends 1,
    // while "mute on" in the next row matches the factory state and sends nothing.
    QTest::newRow("main mute off") << none << QStringList {"set", "main-mute", "off"}
        << QStringList {packet(kSetMain, f32(0) + f32(0) + f32(0) + f32(1))};
    QTest::newRow("main mute as it is") << none << QStringList {"set", "main-mute", "on"} << QStringList {};

    // Output records.
    QTest::newRow("volume") << none << QStringList {"set", "volume", "2", "-3.5"}
        << QStringList {packet(kSetOutput, outputRecord(1, -3.5f, 0, 0, 1, 0))};
    // 0 dB is already the factory volume, so no packet goes out; every "as it is" row works the
    // same way.
    QTest::newRow("volume as it is") << none << QStringList {"set", "volume", "2", "0"} << QStringList {};
    QTest::newRow("mute") << none << QStringList {"set", "mute", "3", "on"}
        << QStringList {packet(kSetOutput, outputRecord(2, 0, 0, 0, 0, 0))};
    // The setup's -12 dB is still in the mute record, so the whole record is rebuilt from the
    // unit's current values, not from factory defaults.
    QTest::newRow("mute keeps volume") << QList<QStringList> {{"set", "volume", "3", "-12"}}
        << QStringList {"set", "mute", "3", "on"}
        << QStringList {packet(kSetOutput, outputRecord(2, -12, 0, 0, 0, 0))};
    QTest::newRow("delay") << none << QStringList {"set", "delay", "4", "2.5"}
        << QStringList {packet(kSetOutput, outputRecord(3, 0, 2.5f, 0, 1, 0))};
    // A "CH" prefix is accepted as well as a bare number.
    QTest::newRow("phase") << none << QStringList {"set", "phase", "CH5", "180"}
        << QStringList {packet(kSetOutput, outputRecord(4, 0, 0, 180, 1, 0))};
    QTest::newRow("bypass") << none << QStringList {"set", "bypass", "6", "on"}
        << QStringList {packet(kSetOutput, outputRecord(5, 0, 0, 0, 1, 1))};

    // Source and speaker types (which set up the crossovers).
    QTest::newRow("source") << none << QStringList {"set", "source", "spdif"} << QStringList {packet(kSetSource, i32(3))};
    // A speaker type sends the type packet and then both crossovers, in band slots 31 and 32. For
    // "FL WF" these are a 60 Hz high-pass and an 800 Hz low-pass, each with enable field 2, gain
    // -3, Butterworth Q and kinds 3 and 4.
    QTest::newRow("speaker FL WF") << none << QStringList {"set", "speaker", "1", "FL WF"}
        << QStringList {packet(kSetSpeakerType, i32(0) + i32(7) + i32(0)),
                        packet(kSetHighPass, band(0, 31, 2, 60, -3, kButterworthQ, 3)),
                        packet(kSetLowPass, band(0, 32, 2, 800, -3, kButterworthQ, 4))};
    // The type name matches regardless of case. Here the high-pass stays off (enable 0) at 20 Hz,
    // and only the 150 Hz low-pass is switched on.
    QTest::newRow("speaker sub1 in lower case") << none << QStringList {"set", "speaker", "12", "sub1"}
        << QStringList {packet(kSetSpeakerType, i32(11) + i32(17) + i32(0)),
                        packet(kSetHighPass, band(11, 31, 0, 20, -3, kButterworthQ, 3)),
                        packet(kSetLowPass, band(11, 32, 2, 150, -3, kButterworthQ, 4))};

    // Routing: the mask, and the gains of inputs whose state changes.
    QTest::newRow("route inputs 1 and 2") << none << QStringList {"set", "route", "1", "1,2"}
        << QStringList {packet(kSetMixRouting, i32(0) + i32(3) + i32(0) + i32(0) + i32(0) + i32(0))};
    // In these rows only an input dropped from the mask gets a gain packet, at -40, sent before
    // the mask. In the previous row input 1 is kept and input 2 is added, so mask 3 (bits 0 and 1)
    // goes out alone.
    QTest::newRow("route none") << none << QStringList {"set", "route", "2", "none"}
        << QStringList {packet(kSetMixGain, i32(1) + i32(0) + i32(1) + f32(-40) + i32(0) + i32(0)),
                        packet(kSetMixRouting, i32(1) + i32(0) + i32(0) + i32(0) + i32(0) + i32(0))};
    // With bt as the source, input 2 maps to mask bit 5 instead of bit 1, and both packets end in
    // 2 where the factory-source rows end in 0.
    QTest::newRow("route right of bt") << QList<QStringList> {{"set", "source", "bt"}}
        << QStringList {"set", "route", "3", "2"}
        << QStringList {packet(kSetMixGain, i32(2) + i32(0) + i32(0) + f32(-40) + i32(0) + i32(2)),
                        packet(kSetMixRouting, i32(2) + i32(1 << 5) + i32(0) + i32(0) + i32(0) + i32(2))};

    // EQ bands.
    QTest::newRow("band gain") << none << QStringList {"set", "band", "1", "5", "--gain", "4.5"}
        << QStringList {packet(kSetEqBand, band(0, 4, 1, 50, 4.5f, 5.8f, 0))};
    // The three edits of one band wait in the queue together: the unit gets their sum.
    QTest::newRow("band freq, q, off") << none << QStringList {"set", "band", "2", "31", "--freq", "18000", "--q", "2", "--off"}
        << QStringList {packet(kSetEqBand, band(1, 30, 0, 18000, 0, 2, 0))};
    // Factory bands are already on, so --on alone sends nothing.
    QTest::newRow("band on as it is") << none << QStringList {"set", "band", "1", "1", "--on"} << QStringList {};

    // Crossovers.
    const float linkwitzQ = float(0.70710677 + 0.013 * 2);
    // The Linkwitz type raises Q by 0.026 over Butterworth, to about 0.733. Slope 24 shows up as 4
    // in the enable field, and 48 as 8 in the next row.
    QTest::newRow("highpass") << none
        << QStringList {"set", "highpass", "3", "--freq", "80", "--slope", "24", "--type", "linkwitz"}
        << QStringList {packet(kSetHighPass, band(2, 31, 4, 80, -3, linkwitzQ, 3))};
    // Only the slope changes; the frequency stays at the factory 20000 Hz and Q stays at
    // Butterworth.
    QTest::newRow("lowpass slope") << none << QStringList {"set", "lowpass", "4", "--slope", "48"}
        << QStringList {packet(kSetLowPass, band(3, 32, 8, 20000, -3, kButterworthQ, 4))};
    // Crossovers start off, so turning one off sends nothing.
    QTest::newRow("lowpass off as it is") << none << QStringList {"set", "lowpass", "4", "--slope", "off"} << QStringList {};

    // Scene slots.
    QTest::newRow("save") << none << QStringList {"scene", "save", "3"} << QStringList {packet(kSceneSave, i32(2))};
    // A recall or an import that then plays reads the memory that plays, to
    // compare it with the live settings, first.
    QTest::newRow("recall") << none << QStringList {"scene", "recall", "1"}
        << QStringList {packet(kSceneSelect, i32(0)), chunks(kSceneRead, kSceneChunks), packet(kSceneRecall, i32(0))};
    // Slot 10 is saved first so that it exists; selecting it then sends only the zero-based index
    // 9, with no read.
    QTest::newRow("select") << QList<QStringList> {{"scene", "save", "10"}}
        << QStringList {"scene", "select", "10"} << QStringList {packet(kSetCurrentScene, i32(9))};
    // Slot 3 is not the one playing: it is selected and read as the backup, then deleted, and no
    // recall follows.
    QTest::newRow("delete another slot") << QList<QStringList> {{"scene", "save", "3"}, {"scene", "save", "2"}}
        << QStringList {"scene", "delete", "3"}
        // What a step replaces is read first, for its backup.
        << QStringList {packet(kSceneSelect, i32(2)), chunks(kSceneRead, kSceneChunks), packet(kSceneDelete, i32(2))};
    // Deleting the slot that plays falls back to slot 1: setting current scene 0 and recalling it
    // follow the delete.
    QTest::newRow("delete the current scene") << QList<QStringList> {{"scene", "save", "2"}}
        << QStringList {"scene", "delete", "2"}
        << QStringList {packet(kSceneSelect, i32(1)), chunks(kSceneRead, kSceneChunks), packet(kSceneDelete, i32(1)),
                        packet(kSetCurrentScene, i32(0)), packet(kSceneRecall, i32(0))};

    // Scene data transfers.
    QTest::newRow("export slot") << none << QStringList {"scene", "export", "1", "%DIR%/one.dspcfg"}
        << QStringList {packet(kSceneSelect, i32(0)), chunks(kSceneRead, kSceneChunks)};
    // Exporting "current" sends no packets, unlike a slot export, which selects the slot and reads
    // its chunks.
    QTest::newRow("export current") << none << QStringList {"scene", "export", "current", "%DIR%/now.dspcfg"} << QStringList {};
    // The setup exports slot 1 to the file that is imported. Slot 1, which plays, is read first;
    // then index 3 is selected, written and recalled.
    QTest::newRow("import into slot") << QList<QStringList> {{"scene", "export", "1", "%DIR%/one.dspcfg"}}
        << QStringList {"scene", "import", "%DIR%/one.dspcfg", "4"}
        << QStringList {packet(kSceneSelect, i32(0)), chunks(kSceneRead, kSceneChunks),
                        packet(kSceneSelect, i32(3)), chunks(kSceneWrite, kSceneChunks), packet(kSceneRecall, i32(3))};
    // Each existing slot is read in slot order, index 0 then index 3, each after its own select.
    QTest::newRow("export all") << QList<QStringList> {{"scene", "save", "4"}}
        << QStringList {"scene", "export", "all", "%DIR%/backup"}
        << QStringList {packet(kSceneSelect, i32(0)), chunks(kSceneRead, kSceneChunks),
                        packet(kSceneSelect, i32(3)), chunks(kSceneRead, kSceneChunks)};
    // Import all reads index 3 and then index 0, writes the slots in order 0 then 3, and finally
    // recalls index 3.
    QTest::newRow("import all") << QList<QStringList> {{"scene", "save", "4"}, {"scene", "export", "all", "%DIR%/backup"}}
        << QStringList {"scene", "import", "all", "%DIR%/backup"}
        << QStringList {packet(kSceneSelect, i32(3)), chunks(kSceneRead, kSceneChunks), packet(kSceneSelect, i32(0)), chunks(kSceneRead, kSceneChunks),
                        packet(kSceneSelect, i32(0)), chunks(kSceneWrite, kSceneChunks),
                        packet(kSceneSelect, i32(3)), chunks(kSceneWrite, kSceneChunks),
                        packet(kSceneRecall, i32(3))};

    // A read of slot 1 comes before the reset, and a recall of index 0 follows it.
    QTest::newRow("factory reset") << none << QStringList {"factory-reset", "--yes"}
        << QStringList {packet(kSceneSelect, i32(0)), chunks(kSceneRead, kSceneChunks), packet(kFactoryReset), packet(kSceneRecall, i32(0))};
}

// Each row gets its own temporary folder, so the state file starts as the factory block and %DIR%
// files stay within the row.
void TestDsplinkPackets::commandPackets()
{
    QFETCH(QList<QStringList>, setup);
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);

    QTemporaryDir rowDir;
    const QString state = rowDir.filePath(QStringLiteral("unit.state"));
    const QString trace = rowDir.filePath(QStringLiteral("trace.txt"));
    const QStringList common {"--simulate", "--sim-state", state};
    // step is a copy, so replacing %DIR% leaves the row data intact; setup runs without --trace,
    // so only the measured command's packets reach the trace.
    for (QStringList step : setup) {
        step.replaceInStrings(QStringLiteral("%DIR%"), rowDir.path());
        const Result run = DsplinkRun::run(common + step);
        // A failing setup step stops the row and reports the step with its stderr.
        QVERIFY2(run.status == 0, qPrintable(step.join(' ') + ": " + run.err));
    }
    args.replaceInStrings(QStringLiteral("%DIR%"), rowDir.path());
    const Result run = DsplinkRun::run(common + QStringList {"--trace", trace} + args);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The whole list is compared in order, so an extra, missing or reordered packet fails the row.
    QCOMPARE(sentCommands(trace), expected);
}

QTEST_GUILESS_MAIN(TestDsplinkPackets)
#include "tst_dsplink_packets.moc"
