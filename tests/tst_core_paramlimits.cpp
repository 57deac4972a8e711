// Values outside what the unit accepts: a scene file holding one is refused
// with the field named, and a block read from a unit holding them is shown
// limited and never sent back as it came.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <functional>
#include <limits>

#include "link/cmdcode.h"
#include "link/recordpacket.h"
#include "unitdata/configrecord.h"
#include "unitdata/paramlimits.h"
#include "unitdata/scenefile.h"
#include "support/sceneunit.h"
#include "support/sentpackets.h"
#include "support/scriptedsessionui.h"

namespace {

// Float quiet NaN and infinity, stored as they are by the setters below; -kInf gives the negative
// infinity used in the bypass row.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Spoil = std::function<void(DspConfig &)>;

// Band accessors work on a whole EqBand copy, so one field is changed by reading the band, writing
// the chosen member through the member pointer and storing the band back with setBand; the band's
// other fields keep the values read.
void setBandField(DspConfig &block, int ch, int band, float EqBand::*field, float value)
{
    EqBand b = block.band(ch, band);
    b.*field = value;
    block.setBand(ch, band, b);
}

// One refusal case: tag names the data row, spoil damages one field of an otherwise valid block,
// and named is the exact text the import must give as its only problem and as its refusal.
struct BadField
{
    const char *tag;
    Spoil spoil;
    const char *named;   // what the refusal must say
};

// A function-local static built once, so the _data function and the test function see the same
// rows in the same order and pass only the row index between them. Channel and band numbers in the
// texts are one-based while the setters take zero-based indexes, e.g. setDelay(11, …) is reported
// as CH12.
const QVector<BadField> &badFields()
{
    static const QVector<BadField> rows = {
        {"volume nan", [](DspConfig &b) { b.setVolume(0, kNan); }, "CH1 volume is not a number"},
        {"volume inf", [](DspConfig &b) { b.setVolume(0, kInf); }, "CH1 volume inf dB is outside -40 … 6 dB"},
        {"volume +7", [](DspConfig &b) { b.setVolume(2, 7.0f); }, "CH3 volume 7 dB is outside -40 … 6 dB"},
        {"delay 1e9", [](DspConfig &b) { b.setDelay(0, 1e9f); }, "CH1 delay 1e9 ms is outside 0 … 10 ms"},
        {"delay negative", [](DspConfig &b) { b.setDelay(11, -0.5f); }, "CH12 delay -0.5 ms is outside 0 … 10 ms"},
        {"phase 90", [](DspConfig &b) { b.setPhase(1, 90.0f); }, "CH2 phase 90 is neither 0 nor 180"},
        {"sound on 0.5", [](DspConfig &b) { b.setOutputOn(2, 0.5f); }, "CH3 sound on 0.5 is neither 0 nor 1"},
        {"bypass -inf", [](DspConfig &b) { b.setEqBypass(2, -kInf); }, "CH3 EQ bypass -inf is neither 0 nor 1"},
        {"speaker type 19", [](DspConfig &b) { b.setSpeakerType(3, 19); },
         "CH4 speaker type 19 is not a whole number from 0 to 18"},
        {"band frequency", [](DspConfig &b) { setBandField(b, 0, 11, &EqBand::freq, 30000.0f); },
         "CH1 band 12 frequency 30000 Hz is outside 20 … 20000 Hz"},
        {"band gain", [](DspConfig &b) { setBandField(b, 0, 4, &EqBand::gain, 13.0f); },
         "CH1 band 5 gain 13 dB is outside -18 … 12 dB"},
        {"band gain nan", [](DspConfig &b) { setBandField(b, 6, 0, &EqBand::gain, kNan); },
         "CH7 band 1 gain is not a number"},
        {"band Q", [](DspConfig &b) { setBandField(b, 0, 30, &EqBand::q, 0.5f); }, "CH1 band 31 Q 0.5 is outside 0.7 … 9"},
        {"band on/off", [](DspConfig &b) { setBandField(b, 1, 2, &EqBand::enable, 3.0f); },
         "CH2 band 3 on/off 3 is neither 0 nor 1"},
        {"band kind inf", [](DspConfig &b) { setBandField(b, 1, 2, &EqBand::kind, kInf); },
         "CH2 band 3 kind is not a number"},
        {"high-pass slope 9", [](DspConfig &b) { setBandField(b, 4, DspLayout::kBandHighPass, &EqBand::enable, 9.0f); },
         "CH5 high-pass slope index 9 is not a whole number from 0 to 8"},
        {"low-pass slope 2.5", [](DspConfig &b) { setBandField(b, 4, DspLayout::kBandLowPass, &EqBand::enable, 2.5f); },
         "CH5 low-pass slope index 2.5 is not a whole number from 0 to 8"},
        {"high-pass type", [](DspConfig &b) { setBandField(b, 4, DspLayout::kBandHighPass, &EqBand::q, 0.9f); },
         "CH5 high-pass type word (Q) 0.9 names none of BUTTER_W, BESSEL, LINKWITZ"},
        {"low-pass frequency", [](DspConfig &b) { setBandField(b, 4, DspLayout::kBandLowPass, &EqBand::freq, 10.0f); },
         "CH5 low-pass frequency 10 Hz is outside 20 … 20000 Hz"},
        {"analog gain", [](DspConfig &b) { b.setAnalogGain(1, 0, 0, 6.0f); },
         "CH2 HIGH IN input 1 gain 6 dB is outside -40 … 0 dB"},
        {"analog routing bit", [](DspConfig &b) { b.setAnalogRouted(0, 1, 7, 0.5f); },
         "CH1 LOW IN input 8 routing 0.5 is neither 0 nor 1"},
        {"digital routing bit", [](DspConfig &b) {
             // Stereo mixes are edited like bands, as a copy written back; channel index 11 and
             // source index 2 appear in the expected text as CH12 and COAX.
             StereoMix m = b.digitalMix(11, 2);
             m.routedR = 2.0f;
             b.setDigitalMix(11, 2, m);
         }, "CH12 COAX right routing 2 is neither 0 nor 1"},
        {"digital gain nan", [](DspConfig &b) {
             // Channel index 0, source index 0 is reported as CH1 BT; a NaN gain gets the
             // not-a-number wording instead of a range.
             StereoMix m = b.digitalMix(0, 0);
             m.gainL = kNan;
             b.setDigitalMix(0, 0, m);
         }, "CH1 BT left gain is not a number"},
    };
    return rows;
}

// The refusal test checks that this block has no problems for 8 inputs and 12 channels before
// spoiling it, so the single problem found afterwards comes from the spoiled field.
DspConfig validBlock()
{
    DspConfig block;
    block.setSceneData(SceneUnit::pattern(3));
    return block;
}

} // namespace

class TestParamLimits : public QObject
{
    Q_OBJECT

private slots:
    // One data row per table entry, named by its tag and carrying only its index into badFields().
    void badFieldsAreRefusedByName_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < badFields().size(); ++i)
            QTest::newRow(badFields().at(i).tag) << i;
    }

    void badFieldsAreRefusedByName()
    {
        QFETCH(int, row);
        const BadField &bad = badFields().at(row);
        // The temporary directory and the file written into it are removed when dir goes out of
        // scope at the end of each row.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.dspcfg"));
        DspConfig block = validBlock();
        QVERIFY(ParamLimits::problems(block, 8, 12).isEmpty());
        bad.spoil(block);
        // The writer accepts the spoiled block (slot 2, 8 inputs, 12 channels), so the refusal
        // below comes from the import check and not from writing.
        QVERIFY(writeSceneFile(path, SceneUnit::toBuffer(block.sceneData()), 2, 8, 12));

        const SceneImport scene = checkSceneImport(path, {8, 12});
        QVERIFY(!scene.accepted());
        // Exactly one problem: the spoiled field is the only one named, and the same text is the
        // whole refusal.
        QCOMPARE(scene.problems, QStringList{QString::fromUtf8(bad.named)});
        QCOMPARE(scene.refusal, QString::fromUtf8(bad.named));
        // A refused import gives no slot (-1) and no data, so nothing from the file can be loaded.
        QCOMPARE(scene.slot, -1);
        QVERIFY(scene.data.isEmpty());
    }

    // Channels and inputs the unit does not have are not its values to judge.
    void onlyTheUnitsChannelsAndInputsCount()
    {
        DspConfig block = validBlock();
        // Channel index 8 is CH9 and input index 6 is CH1 HIGH IN input 7: both exist on a unit of
        // 8 inputs and 12 channels, but not on one of 6 inputs and 8 channels.
        block.setDelay(8, 1e9f);
        block.setAnalogRouted(0, 0, 6, 0.5f);
        // The first count is inputs and the second channels; swapped, input 7 would still be
        // judged and one problem would be reported.
        QVERIFY(ParamLimits::problems(block, 6, 8).isEmpty());
        QCOMPARE(ParamLimits::problems(block, 8, 12).size(), 2);
    }

    // A file without faults is accepted: its slot 4 is kept, no count question is raised since
    // file and unit counts match, and the data equals the written scene.
    void aValidFileIsTakenAsItIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("good.dspcfg"));
        const QByteArray scene = SceneUnit::pattern(9);
        QVERIFY(writeSceneFile(path, SceneUnit::toBuffer(scene), 4, 8, 12));
        const SceneImport result = checkSceneImport(path, {8, 12});
        QVERIFY2(result.accepted(), qPrintable(result.refusal));
        QCOMPARE(result.slot, 4);
        QVERIFY(result.countQuestion.isEmpty());
        // result.data is viewed as raw bytes, its size cast to int for QByteArray, and compared
        // with the pattern byte for byte.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(result.data.constData()), int(result.data.size())), scene);
    }

    // A block a unit reports with values it should never have held: the
    // model shows them limited, and neither an edit of another field of the
    // same record nor an undo's record sends them back.
    void aUnitsOddValuesAreShownLimitedAndNeverSentBack()
    {
        ScriptedSessionUi quiet;
        SceneUnit rig;
        DspConfig block;
        // A default configuration first, then CH1 given a NaN volume, a 1e9 ms delay, band 3 a NaN
        // gain and Q 40, and a high-pass slope index of 12.
        makeDefaultConfig(block, 12, 8);
        block.setModelId(VirtualUnit::kDefaultModelId);
        block.setSceneMask(1);
        block.setVolume(0, kNan);
        block.setDelay(0, 1e9f);
        setBandField(block, 0, 2, &EqBand::gain, kNan);
        setBandField(block, 0, 2, &EqBand::q, 40.0f);
        setBandField(block, 0, DspLayout::kBandHighPass, &EqBand::enable, 12.0f);
        rig.unit.setConfig(block);
        // The spy is attached before the load starts so dspParaLoaded cannot be missed; the wait
        // allows up to 10 s.
        QSignalSpy loaded(rig.session.get(), &DSPDevice::dspParaLoaded);
        rig.session->loadDspConfigs();
        QVERIFY(loaded.wait(10000));
        // Packets from the load are dropped so the counts below see only what the edits send.
        rig.unit.clearReceivedPackets();

        DataManager &model = *rig.model;
        // Each odd value is shown limited: NaN volume as kSafeVolume, the delay at the 10 ms top
        // of its range, the NaN gain as 0, Q 40 at its top value 9, slope index 12 at 8.
        QCOMPARE(model.channelVolume(0), ParamLimits::kSafeVolume);
        QCOMPARE(model.channelDelay(0), 10.0);
        QCOMPARE(model.bandGain(0, 2), 0.0);
        QCOMPARE(model.bandQ(0, 2), 9.0);
        QCOMPARE(model.bandEnable(0, DspLayout::kBandHighPass), 8.0);

        // Polarity travels with volume and delay in one record.
        model.setChannelPhase(0, 180.0);
        // QTRY_COMPARE polls until the one output record arrives; its payload floats at offsets 4,
        // 8 and 12 are volume, delay and phase.
        QTRY_COMPARE(SentPackets::sentWith(rig.unit, CMD_SET_OUTPUT).size(), 1);
        const SentPackets::Sent output = SentPackets::sentWith(rig.unit, CMD_SET_OUTPUT).first();
        QCOMPARE(output.floatAt(4), float(ParamLimits::kSafeVolume));
        QCOMPARE(output.floatAt(8), 10.0f);
        QCOMPARE(output.floatAt(12), 180.0f);

        // A Q edit carries the band's gain along.
        model.selectChannel(model.channel(0));
        model.setBandQ(2, 2.0);
        QTRY_COMPARE(SentPackets::sentWith(rig.unit, CMD_SET_EQ_BAND).size(), 1);
        const SentPackets::Sent band = SentPackets::sentWith(rig.unit, CMD_SET_EQ_BAND).first();
        // In the band record the gain at offset 24 is the limited 0, not NaN; the Q at offset 28
        // is compared with a tolerance.
        QCOMPARE(band.floatAt(24), 0.0f);
        QVERIFY(qAbs(band.floatAt(28) - 2.0f) < 1e-5f);
        // One problem remains in the session's block for 8 inputs and 12 channels after these two
        // records went out.
        QVERIFY(ParamLimits::problems(rig.session->config(), 8, 12).size() == 1); // the high-pass slope, not yet sent

        // Undo and the edits kept offline send whole records from a saved block.
        const RecordPacket undo = recordPacket(ConfigRecord(ConfigRecord::Output, 0), block, 8);
        QCOMPARE(qFromLittleEndian<float>(undo.payload.constData() + 4), float(ParamLimits::kSafeVolume));
        QCOMPARE(qFromLittleEndian<float>(undo.payload.constData() + 8), 10.0f);
        const RecordPacket filter = recordPacket(ConfigRecord(ConfigRecord::Band, 0, DspLayout::kBandHighPass), block, 8);
        QCOMPARE(qFromLittleEndian<float>(filter.payload.constData() + 16), 8.0f);
    }

    // The text ParamLimits::number gives, as seen inside the refusal texts: short exponent forms
    // for very large and very small values, lowercase nan and a signed inf.
    void numbersReadAsTyped_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1e9") << 1e9 << "1e9";
        QTest::newRow("small") << 1e-7 << "1e-7";
        QTest::newRow("plain") << -0.5 << "-0.5";
        QTest::newRow("nan") << double(kNan) << "nan";
        QTest::newRow("-inf") << -double(kInf) << "-inf";
    }

    void numbersReadAsTyped()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ParamLimits::number(value), text);
    }
};

// Runs the tests under a QCoreApplication, whose event processing the signal wait and the
// QTRY_COMPARE polls need.
QTEST_GUILESS_MAIN(TestParamLimits)
#include "tst_core_paramlimits.moc"
