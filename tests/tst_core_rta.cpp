// The live analyser: the session's microphone reads against the virtual
// unit (when they go out, what they never get ahead of, when they stop),
// the averaging and peak hold of what it shows, and the virtual unit's
// microphone hearing its own outputs.
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/blockresponse.h"
#include "model/datamanager.h"
#include "model/rtaaverager.h"
#include "sim/microphone.h"
#include "sim/virtualunit.h"
#include "support/sentpackets.h"
#include "support/unitfixture.h"
#include "unitdata/micbands.h"

using namespace SentPackets;

namespace {
constexpr int kWaitMs = 10000;

using Averaging = RtaAverager::Averaging;

// Positions of the packets of `cmd` in the unit's trace.
QList<int> positionsOf(const QList<CmdCode> &codes, CmdCode cmd)
{
    QList<int> at;
    for (int i = 0; i < codes.size(); ++i)
        if (codes[i] == cmd)
            at.append(i);
    return at;
}

// Waits until the unit has received nothing new for a while: every read
// still on its way has arrived.
void settle(const VirtualUnit &unit)
{
    int last = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const int now = unit.packetsReceived();
            const bool still = now == last;
            last = now;
            return still;
        }(),
        kWaitMs);
}
// The level point whose frequency the filters below sit on.
constexpr int kCornerLevel = 15;
double cornerHz()
{
    return MicBands::frequency(MicBands::pointOfLevel(kCornerLevel));
}

// Twelve channels at 0 dB with flat filters, all but `on` switched off.
DspConfig channelsOn(const QList<int> &on)
{
    DspConfig block = UnitFixture::defaultBlock();
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch) {
        block.setVolume(ch, 0.0f);
        block.setOutputOn(ch, on.contains(ch) ? 1.0f : 0.0f);
        block.setEqBypass(ch, 0.0f);
    }
    return block;
}

EqBand lowPassLr4(double hz)
{
    return EqBand { 4.0f, float(hz), -3.0f, float(crossoverQ(2)), DspLayout::kKindLowPass };
}

// What the session's spectrum shows for a level of `db` dB (the unit's
// byte on the 0 … 100 scale).
double shownLevel(double db)
{
    const double byte = qBound(0.0, std::round(SimMicrophone::kZeroDbByte + SimMicrophone::kBytesPerDb * db), 255.0);
    return double(float(byte) / 255.0f * 100.0f);
}
} // namespace

Q_DECLARE_METATYPE(Averaging)
Q_DECLARE_METATYPE(DspConfig)

class TestRta : public QObject
{
    Q_OBJECT
private slots:
    void readsRunOnlyBetweenStartAndStop()
    {
        UnitFixture rig;
        QVERIFY(rig.loadedAtStart());
        QVERIFY(!rig.session().isAnalyserRunning());
        // A read takes longer than the read interval: reads must wait for
        // the previous one instead of piling up in the engine.
        rig.unit().setReplyLatencyMs(150);
        QSignalSpy running(&rig.session(), &DSPDevice::analyserRunningChanged);
        QSignalSpy spectrum(&rig.session(), &DSPDevice::micSpectrumChanged);
        QVERIFY(rig.session().startAnalyser());
        QVERIFY(rig.session().startAnalyser()); // twice is once
        QCOMPARE(running.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(spectrum.count() >= 3, kWaitMs);
        rig.session().stopAnalyser();
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.last().at(0).toBool(), false);
        const int readsAtStop = countOf(rig.unit(), CMD_READ_MIC_LEVELS);
        QTRY_COMPARE_WITH_TIMEOUT(rig.session().dataTransfer()->pendingRequestCount(), 0, kWaitMs);
        settle(rig.unit());
        // Only the read that was on its way when it stopped.
        QVERIFY(countOf(rig.unit(), CMD_READ_MIC_LEVELS) <= readsAtStop + 1);
    }

    void pausedWhileTheLinkIsTaken_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<CmdCode>>("codes");
        QTest::newRow("parameter load") << "load" << QList<CmdCode> { CMD_READ_CONFIG };
        QTest::newRow("scene read") << "sceneRead" << QList<CmdCode> { CMD_SCENE_SELECT, CMD_SCENE_READ };
        QTest::newRow("scene write") << "sceneWrite" << QList<CmdCode> { CMD_SCENE_SELECT, CMD_SCENE_WRITE };
    }

    void pausedWhileTheLinkIsTaken()
    {
        QFETCH(QString, operation);
        QFETCH(QList<CmdCode>, codes);
        UnitFixture rig;
        QVERIFY(rig.loadedAtStart());
        // Hundreds of packets at 1 ms, and the unit's second between scene
        // commands shortened to 100 ms only: the read timer fires many times
        // meanwhile, in the pauses too.
        rig.unit().setReplyLatencyMs(1);
        WaitScale::setFactor(0.1);
        QSignalSpy spectrum(&rig.session(), &DSPDevice::micSpectrumChanged);
        QVERIFY(rig.session().startAnalyser());
        QVERIFY(spectrum.wait(kWaitMs));
        rig.unit().clearReceivedPackets();
        if (operation == QLatin1String("load")) {
            QSignalSpy loaded(&rig.session(), &DSPDevice::dspParaLoaded);
            rig.session().loadDspConfigs();
            QVERIFY(loaded.wait(kWaitMs));
        } else if (operation == QLatin1String("sceneRead")) {
            UCharBuffer buffer;
            QVERIFY(rig.session().readSceneData(buffer, 2));
        } else {
            const QByteArray scene = pattern(DspLayout::kSceneDataSize, 3);
            QVERIFY(rig.session().writeSceneData(
                UCharBuffer(scene.constBegin(), scene.constEnd()), 2));
        }
        // Reads go on afterwards.
        spectrum.clear();
        QTRY_VERIFY_WITH_TIMEOUT(spectrum.count() >= 2, kWaitMs);
        rig.session().stopAnalyser();
        settle(rig.unit());

        const QList<CmdCode> trace = sentCodes(rig.unit());
        int first = int(trace.size());
        int last = -1;
        for (CmdCode code : codes) {
            const QList<int> at = positionsOf(trace, code);
            QVERIFY2(!at.isEmpty(), "the operation reached the unit");
            first = qMin(first, at.first());
            last = qMax(last, at.last());
        }
        for (int i : positionsOf(trace, CMD_READ_MIC_LEVELS))
            QVERIFY2(i < first || i > last, qPrintable(QStringLiteral("microphone read at packet %1 inside %2 … %3")
                                                            .arg(i).arg(first).arg(last)));
    }

    void editsGoAheadOfReads()
    {
        UnitFixture rig;
        QVERIFY(rig.loadedAtStart());
        rig.unit().setReplyLatencyMs(20);
        QSignalSpy spectrum(&rig.session(), &DSPDevice::micSpectrumChanged);
        QVERIFY(rig.session().startAnalyser());
        QVERIFY(spectrum.wait(kWaitMs));
        // Twelve writes of twelve records at once take longer than several
        // read intervals; none of the reads may slip in between them.
        rig.unit().clearReceivedPackets();
        for (int ch = 0; ch < 12; ++ch)
            rig.model().setChannelVolume(ch, -10.0 - ch, true);
        QTRY_VERIFY_WITH_TIMEOUT(countOf(rig.unit(), CMD_SET_OUTPUT) == 12, kWaitMs);
        spectrum.clear();
        QVERIFY(spectrum.wait(kWaitMs)); // and the reads go on
        rig.session().stopAnalyser();
        settle(rig.unit());

        const QList<CmdCode> trace = sentCodes(rig.unit());
        const QList<int> writes = positionsOf(trace, CMD_SET_OUTPUT);
        QCOMPARE(writes.size(), 12);
        QCOMPARE(writes.last() - writes.first(), 11);
        // At most the one read that was already on its way when the edits came.
        QVERIFY(writes.first() <= 1);
    }

    void stopsWhenTheUnitGoes()
    {
        UnitFixture rig;
        QVERIFY(rig.loadedAtStart());
        QSignalSpy running(&rig.session(), &DSPDevice::analyserRunningChanged);
        QVERIFY(rig.session().startAnalyser());
        QSignalSpy connection(&rig.session(), &DSPDevice::connectStateChanged);
        rig.unit().pullOut();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session().isConnected(), kWaitMs);
        QVERIFY(!rig.session().isAnalyserRunning());
        QCOMPARE(running.count(), 2);
        QVERIFY(!rig.session().startAnalyser());

        // Back again, it stays stopped until asked.
        QSignalSpy loaded(&rig.session(), &DSPDevice::dspParaLoaded);
        rig.unit().plugIn();
        QVERIFY(loaded.wait(kWaitMs));
        rig.unit().clearReceivedPackets();
        QTest::qWait(200);
        QCOMPARE(countOf(rig.unit(), CMD_READ_MIC_LEVELS), 0);
        QVERIFY(!rig.session().isAnalyserRunning());
    }

    void microphoneHearsTheOutputs_data()
    {
        QTest::addColumn<DspConfig>("block");
        // Expected level in dB at level points 0, kCornerLevel − 6 (two
        // octaves below the corner), kCornerLevel and 31; NaN for silence.
        QTest::addColumn<QList<double>>("expected");
        const double nan = std::nan("");
        QTest::newRow("one channel, flat") << channelsOn({0}) << QList<double> {0, 0, 0, 0};
        QTest::newRow("two channels add in power") << channelsOn({0, 5}) << QList<double> {3.0103, 3.0103, 3.0103, 3.0103};
        QTest::newRow("nothing on is silence") << channelsOn({}) << QList<double> {nan, nan, nan, nan};
        DspConfig quieter = channelsOn({0, 1});
        quieter.setVolume(1, -12.0f);
        quieter.setOutputOn(0, 0.0f);
        QTest::newRow("volume, and a switched-off channel unheard") << quieter << QList<double> {-12, -12, -12, -12};
        DspConfig lowPass = channelsOn({2});
        lowPass.setBand(2, DspLayout::kBandLowPass, lowPassLr4(cornerHz()));
        // Linkwitz-Riley, fourth order: two second-order Butterworths in a row.
        auto lr4 = [](int level) {
            const double r = MicBands::frequency(MicBands::pointOfLevel(level)) / cornerHz();
            return -20.0 * std::log10(1.0 + std::pow(r, 4));
        };
        QTest::newRow("low-pass") << lowPass << QList<double> {lr4(0), lr4(kCornerLevel - 6), -6.0206, lr4(31)};
        DspConfig peak = channelsOn({3});
        peak.setBand(3, 4, EqBand { 1.0f, float(cornerHz()), 6.0f, 4.0f, 0.0f });
        QTest::newRow("EQ band") << peak << QList<double> {0, 0, 6, 0};
        DspConfig bypassed = peak;
        bypassed.setEqBypass(3, 1.0f);
        QTest::newRow("bypassed EQ plays flat") << bypassed << QList<double> {0, 0, 0, 0};
    }

    void microphoneHearsTheOutputs()
    {
        QFETCH(DspConfig, block);
        QFETCH(QList<double>, expected);
        SimMicrophone mic;
        mic.setFlicker(false);
        QVERIFY(!mic.hears());
        mic.setFilterResponse(&Response::blockFilterDb);
        const QByteArray bytes = mic.levels(block, DspLayout::kChannelCount);
        QCOMPARE(bytes.size(), MicBands::kLevelCount);
        const QList<int> points {0, kCornerLevel - 6, kCornerLevel, MicBands::kLevelCount - 1};
        for (int i = 0; i < points.size(); ++i) {
            const int k = points[i];
            const double want = expected[i];
            const auto byte = static_cast<unsigned char>(bytes[k]);
            if (std::isnan(want)) {
                QCOMPARE(int(byte), 0);
                continue;
            }
            QVERIFY2(std::fabs(mic.levelDb(k) - want) < 0.1,
                     qPrintable(QStringLiteral("level %1: %2 dB").arg(k).arg(mic.levelDb(k))));
            const double wantByte = qBound(0.0, SimMicrophone::kZeroDbByte + SimMicrophone::kBytesPerDb * want, 255.0);
            QVERIFY(std::fabs(byte - wantByte) <= 1.0);
        }
    }

    void analyserShowsALowPassOfTheUnit()
    {
        UnitFixture rig(channelsOn({0}));
        QVERIFY(rig.loadedAtStart());
        rig.unit().setOutputResponse(&Response::blockFilterDb);
        rig.unit().setMicFlicker(false);
        QSignalSpy spectrum(&rig.session(), &DSPDevice::micSpectrumChanged);
        QVERIFY(rig.session().startAnalyser());
        QVERIFY(spectrum.wait(kWaitMs));
        const int corner = MicBands::pointOfLevel(kCornerLevel);
        QCOMPARE(rig.session().micLevels()[corner], shownLevel(0));
        QCOMPARE(rig.session().micLevels()[62], shownLevel(0));

        const EqBand lp = lowPassLr4(cornerHz());
        QVERIFY(rig.session().writeBandFull(0, DspLayout::kBandLowPass, int(lp.freq), lp.gain, lp.q, lp.enable));
        // The read on its way may predate the write; the one after cannot.
        spectrum.clear();
        QTRY_VERIFY_WITH_TIMEOUT(spectrum.count() >= 2, kWaitMs);
        rig.session().stopAnalyser();
        const QVector<double> &shown = rig.session().micLevels();
        QCOMPARE(shown[corner - 12], shownLevel(Response::blockFilterDb(rig.session().config(), 0,
                                                                         MicBands::frequency(corner - 12))));
        QVERIFY(std::fabs(shown[corner] - shownLevel(-6.02)) <= 0.4);
        QCOMPARE(shown[62], 0.0);
    }

    void averaging_data()
    {
        QTest::addColumn<Averaging>("averaging");
        QTest::addColumn<QList<double>>("readings");
        QTest::addColumn<double>("elapsedMs");
        QTest::addColumn<double>("expected");
        const double step = 100.0 * (1.0 - std::exp(-125.0 / 125.0));
        QTest::newRow("off shows the last reading") << Averaging::Off << QList<double> { 0, 100, 40 } << 50.0 << 40.0;
        QTest::newRow("fast: one time constant") << Averaging::Fast << QList<double> { 0, 100 } << 125.0 << step;
        QTest::newRow("slow: an eighth of its time constant")
            << Averaging::Slow << QList<double> { 0, 100 } << 125.0 << 100.0 * (1.0 - std::exp(-0.125));
        QTest::newRow("fast: no time, no change") << Averaging::Fast << QList<double> { 20, 100 } << 0.0 << 20.0;
        QTest::newRow("fast: negative time, no change") << Averaging::Fast << QList<double> { 20, 100 } << -5.0 << 20.0;
        QTest::newRow("whole: the mean") << Averaging::Whole << QList<double> { 10, 20, 60 } << 50.0 << 30.0;
        QTest::newRow("first reading as it is") << Averaging::Slow << QList<double> { 70 } << 50.0 << 70.0;
    }

    void averaging()
    {
        QFETCH(Averaging, averaging);
        QFETCH(QList<double>, readings);
        QFETCH(double, elapsedMs);
        QFETCH(double, expected);
        RtaAverager avg(averaging);
        for (double r : readings)
            avg.add(QVector<double>(MicBands::kPointCount, r), elapsedMs);
        QCOMPARE(avg.levels().size(), MicBands::kPointCount);
        QVERIFY2(std::fabs(avg.levels()[17] - expected) < 1e-9,
                 qPrintable(QString::number(avg.levels()[17])));
    }

    void averagingKeepsTimeNotReadCount()
    {
        // The same second in 20 or in 4 readings gives the same slow average.
        RtaAverager often(Averaging::Slow);
        RtaAverager seldom(Averaging::Slow);
        often.add({0.0}, 0);
        seldom.add({0.0}, 0);
        for (int i = 0; i < 20; ++i)
            often.add({100.0}, 50);
        for (int i = 0; i < 4; ++i)
            seldom.add({100.0}, 250);
        QVERIFY(std::fabs(often.levels()[0] - seldom.levels()[0]) < 1e-9);
        QVERIFY(std::fabs(often.levels()[0] - 100.0 * (1.0 - std::exp(-1.0))) < 1e-9);
    }

    void badReadingsNeverShowAsNumbersTheyAreNot()
    {
        RtaAverager avg(Averaging::Fast);
        avg.setPeakHold(true);
        avg.add({std::nan(""), 10.0}, 0);
        avg.add({50.0, std::nan("")}, 125);
        avg.add({std::numeric_limits<double>::infinity(), 30.0}, 125);
        for (double v : avg.levels() + avg.peaks())
            QVERIFY(std::isfinite(v));
        QVERIFY(avg.levels()[0] > 0.0); // the one real reading counted
        // A reading of another length starts afresh instead of reading past the end.
        avg.add(QVector<double>(3, 5.0), 50);
        QCOMPARE(avg.levels(), QVector<double>(3, 5.0));
        QCOMPARE(avg.readingCount(), 1);
    }

    void peakHold()
    {
        RtaAverager avg(Averaging::Off);
        avg.add({10.0, 80.0}, 50);
        QVERIFY(avg.peaks().isEmpty());
        avg.setPeakHold(true);
        avg.add({40.0, 20.0}, 50); // held from here on, not from before
        avg.add({30.0, 50.0}, 50);
        QCOMPARE(avg.peaks(), (QVector<double> {40.0, 50.0}));
        QCOMPARE(avg.levels(), (QVector<double> {30.0, 50.0}));
        // The peaks are of what is shown: a slow average never reaches a
        // single loud reading, and neither does its peak.
        RtaAverager slow(Averaging::Slow);
        slow.setPeakHold(true);
        slow.add({0.0}, 0);
        slow.add({100.0}, 50);
        slow.add({0.0}, 50);
        QVERIFY(slow.peaks()[0] < 10.0);
        QCOMPARE(slow.peaks()[0], qMax(slow.levels()[0], slow.peaks()[0]));
        slow.reset();
        QVERIFY(slow.isEmpty());
        QVERIFY(slow.peaks().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRta)
#include "tst_core_rta.moc"
