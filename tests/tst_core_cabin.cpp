// The virtual unit's microphone in a cabin: reading a cabin folder and its
// refusals, the shipped car's drivers, what the microphone hears of them
// (complex sums against a computation of its own: fine steps, every band's
// power integrated on its own grid) and the microphone that moves.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "model/blockresponse.h"
#include "model/cabin.h"
#include "model/prediction.h"
#include "sim/microphone.h"
#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A factory block for 12 outputs and 8 inputs with the main output on and
// only the given outputs switched on.
DspConfig blockWith(const QList<int> &on)
{
    DspConfig block;
    makeDefaultConfig(block, DspLayout::kChannelCount, 8);
    block.setMainOn(1.0f);
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch)
        block.setOutputOn(ch, on.contains(ch) ? 1.0f : 0.0f);
    return block;
}

EqBand crossover(bool highPass, double hz)
{
    return {4.0f, float(hz), -3.0f, float(crossoverQ(2)),
            highPass ? DspLayout::kKindHighPass : DspLayout::kKindLowPass};
}

// What the microphone should hear at level point k, computed apart from
// it: the outputs' settings written out by hand, 4000 steps per band.
using Settings = QHash<int, Prediction::ChannelSettings>;
double independentBandDb(const Cabin::Folder &cabin, const Settings &settings, double mainGain, int k)
{
    const int steps = 4000;
    const double low = std::log(SimMicrophone::bandLowHz(k));
    const double high = std::log(SimMicrophone::bandHighHz(k));
    double power = 0.0;
    for (int i = 0; i < steps; ++i) {
        const double f = std::exp(low + (high - low) * (i + 0.5) / steps);
        std::complex<double> sum = 0.0;
        for (const Cabin::Driver &d : cabin.drivers)
            if (settings.contains(d.channel))
                sum += Prediction::channelTransfer(settings.value(d.channel), f) * d.valueAt(f) * mainGain;
        power += std::norm(sum);
    }
    power /= steps;
    return power > 0.0 ? 10.0 * std::log10(power) : -1e9;
}

Prediction::ChannelSettings flatSettings()
{
    Prediction::ChannelSettings s;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(DspConfig &, Settings &)>)

class TestCabin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString folder = Cabin::shippedFolder();
        QVERIFY2(!folder.isEmpty(), "the shipped cabin is not found beside the test");
        const Cabin::LoadResult r = Cabin::load(folder);
        QVERIFY2(r.ok, qPrintable(r.error));
        car = r.cabin;
    }

    void shippedCarHasItsDriversAndArrivals()
    {
        // The map: eight drivers on outputs 1 … 8; their arrivals as the
        // data set measured them, found again in the files' phase.
        const QList<QPair<QString, double>> want = {
            {"tw_L.txt", 2.9813}, {"tw_R.txt", 4.1727}, {"m_L.txt", 2.9066}, {"m_R.txt", 4.1241},
            {"w_L.txt", 4.7788},  {"w_R.txt", 4.9762},  {"c.txt", 3.8638},   {"sw.txt", 9.6691},
        };
        QCOMPARE(car.drivers.size(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            const Cabin::Driver &d = car.drivers.at(i);
            QCOMPARE(d.channel, i);
            QCOMPARE(d.file, want.at(i).first);
            QVERIFY2(std::fabs(d.arrivalMs - want.at(i).second) < 0.05,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(d.file).arg(d.arrivalMs)));
            // Taking the arrival out and putting it back gives the file.
            for (int p = 0; p < d.curve.freq.size(); p += 37) {
                const std::complex<double> v = d.valueAt(d.curve.freq.at(p));
                QVERIFY(std::fabs(20.0 * std::log10(std::abs(v)) - d.curve.db.at(p)) < 1e-9);
                QVERIFY(std::abs(std::remainder(std::arg(v) - d.curve.phase.at(p), 2.0 * kPi)) < 1e-6);
            }
        }
        QCOMPARE(car.drivers.first().speaker, QStringLiteral("FL TW"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("map");      // empty: no cabin.json
        QTest::addColumn<QByteArray>("driver");   // a.txt
        QTest::addColumn<QString>("message");
        const QByteArray good = "20 80 0\n20000 80 0\n";
        QTest::newRow("no map") << QByteArray() << good << "cabin.json: no such file";
        QTest::newRow("not JSON") << QByteArray("{\n \"channels\": {\n  \"1\": {\"file\" \"a.txt\"}\n }\n}\n") << good
                                  << "cabin.json line 3: ";
        QTest::newRow("no channels") << QByteArray("{\"about\": 1}") << good << "cabin.json: \"channels\" must be";
        QTest::newRow("empty map") << QByteArray("{\n\"channels\": {}\n}") << good
                                   << "cabin.json line 2: the map names no driver file";
        QTest::newRow("output the unit lacks")
            << QByteArray("{\"channels\": {\n \"1\": {\"file\": \"a.txt\"},\n \"13\": {\"file\": \"a.txt\"}\n}}") << good
            << "cabin.json line 3: output \"13\" is not one of the unit's (1 \u2026 12)";
        QTest::newRow("not an output") << QByteArray("{\"channels\": {\n \"left\": {\"file\": \"a.txt\"}}}") << good
                                       << "cabin.json line 2: output \"left\"";
        QTest::newRow("no file named") << QByteArray("{\"channels\": {\n\n \"4\": {\"speaker\": \"SUB1\"}}}") << good
                                       << "cabin.json line 3: output 4 names no driver file";
        QTest::newRow("missing file") << QByteArray("{\"channels\": {\n \"2\": {\"file\": \"gone.txt\"}}}") << good
                                      << "cabin.json line 2: output 2: gone.txt does not exist";
        QTest::newRow("bad driver line") << QByteArray("{\"channels\": {\"1\": {\"file\": \"a.txt\"}}}")
                                         << QByteArray("* x\n20 80 0\n10 80 0\n") << "a.txt line 3: the frequency falls";
        QTest::newRow("driver without data") << QByteArray("{\"channels\": {\"1\": {\"file\": \"a.txt\"}}}")
                                             << QByteArray("* nothing\n") << "a.txt: no frequency lines";
    }

    void refusals()
    {
        QFETCH(QByteArray, map);
        QFETCH(QByteArray, driver);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeFile(folder.filePath("a.txt"), driver));
        if (!map.isEmpty())
            QVERIFY(writeFile(folder.filePath("cabin.json"), map));
        const Cabin::LoadResult r = Cabin::load(folder.path());
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
        QVERIFY2(r.error.startsWith(QDir::toNativeSeparators(folder.path())), qPrintable(r.error));
    }

    void unreadableDriverFile()
    {
        QTemporaryDir folder;
        QVERIFY(writeFile(folder.filePath("cabin.json"), "{\"channels\": {\"1\": {\"file\": \"a.txt\"}}}"));
        QVERIFY(writeFile(folder.filePath("a.txt"), "20 80\n20000 80\n"));
        QFile::setPermissions(folder.filePath("a.txt"), QFileDevice::Permissions());
        QFile probe(folder.filePath("a.txt"));
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without permission");
        const Cabin::LoadResult r = Cabin::load(folder.path());
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("a.txt: cannot read the file"), qPrintable(r.error));
    }

    void sumsMatchAnIndependentComputation_data()
    {
        // Each case sets up the block and, apart from it, the settings the
        // independent computation uses.
        using Setup = std::function<void(DspConfig &, Settings &)>;
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<double>("mainGain");
        auto on = [](DspConfig &b, Settings &s, int ch) {
            b.setOutputOn(ch, 1.0f);
            s.insert(ch, flatSettings());
        };
        QTest::newRow("two mids in polarity") << Setup([=](DspConfig &b, Settings &s) {
            on(b, s, 2);
            on(b, s, 3);
        }) << 1.0;
        QTest::newRow("two mids out of polarity") << Setup([=](DspConfig &b, Settings &s) {
            on(b, s, 2);
            on(b, s, 3);
            b.setPhase(3, 180.0f);
            s[3].phaseDegrees = 180.0;
        }) << 1.0;
        QTest::newRow("delay null") << Setup([=](DspConfig &b, Settings &s) {
            // The left mid 1 ms later than it arrives: with the right one,
            // nulls at 500 Hz, 1.5 kHz, …
            on(b, s, 2);
            on(b, s, 3);
            b.setDelay(2, float(1.0 + 4.1241 - 2.9066));
            s[2].delayMs = b.delay(2);
        }) << 1.0;
        QTest::newRow("crossover pair") << Setup([=](DspConfig &b, Settings &s) {
            on(b, s, 2);
            on(b, s, 4);
            b.setBand(4, DspLayout::kBandLowPass, crossover(false, 250.0));
            b.setBand(2, DspLayout::kBandHighPass, crossover(true, 250.0));
            s[4].filters[Response::kLowPassSlot] = {4.0, 250.0, -3.0, double(float(crossoverQ(2)))};
            s[2].filters[Response::kHighPassSlot] = {4.0, 250.0, -3.0, double(float(crossoverQ(2)))};
        }) << 1.0;
        QTest::newRow("whole car, EQ, volumes, main volume") << Setup([=](DspConfig &b, Settings &s) {
            for (int ch = 0; ch < 8; ++ch)
                on(b, s, ch);
            b.setVolume(7, -6.0f);
            s[7].volumeDb = -6.0;
            b.setBand(0, 20, {1.0f, 3150.0f, -6.0f, 4.0f, DspLayout::kKindPeaking});
            s[0].filters[20] = {1.0, 3150.0, -6.0, 4.0};
            b.setMainVolume(-10.0f);
        }) << std::pow(10.0, -10.0 / 20.0);
    }

    void sumsMatchAnIndependentComputation()
    {
        using Setup = std::function<void(DspConfig &, Settings &)>;
        QFETCH(Setup, setup);
        QFETCH(double, mainGain);
        DspConfig block = blockWith({});
        // The factory EQ bands are on at 0 dB: flat, as the settings assume.
        Settings settings;
        setup(block, settings);
        SimMicrophone mic;
        mic.setCabin(Cabin::sampled(car, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
        const QByteArray bytes = mic.levels(block, 12, 8);
        for (int k = 0; k < MicBands::kLevelCount; ++k) {
            const double want = independentBandDb(car, settings, mainGain, k);
            QVERIFY2(std::fabs(mic.levelDb(k) - want) < 0.1,
                     qPrintable(QStringLiteral("band %1: %2 dB, computed %3 dB").arg(k).arg(mic.levelDb(k)).arg(want)));
            QCOMPARE(int(static_cast<unsigned char>(bytes.at(k))), SimMicrophone::cabinByte(mic.levelDb(k)));
        }
    }

    void phaseAndDelayShapeTheSum()
    {
        // The same two mids: out of polarity their low end cancels, and the
        // delay's null at 500 Hz leaves its band well below their power sum.
        SimMicrophone mic;
        mic.setCabin(Cabin::sampled(car, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
        auto heard = [&](const DspConfig &b) {
            mic.levels(b, 12, 8);
            QVector<double> out;
            for (int k = 0; k < MicBands::kLevelCount; ++k)
                out << mic.levelDb(k);
            return out;
        };
        DspConfig both = blockWith({2, 3});
        const QVector<double> inPhase = heard(both);
        const QVector<double> left = heard(blockWith({2}));
        const QVector<double> right = heard(blockWith({3}));
        DspConfig inverted = both;
        inverted.setPhase(3, 180.0f);
        const QVector<double> outOfPhase = heard(inverted);
        DspConfig delayed = both;
        delayed.setDelay(2, float(1.0 + 4.1241 - 2.9066));
        const QVector<double> comb = heard(delayed);
        int k500 = 0;
        while (SimMicrophone::bandHighHz(k500) < 500.0)
            ++k500;
        const double powerSum = 10.0 * std::log10(std::pow(10.0, left[k500] / 10.0) + std::pow(10.0, right[k500] / 10.0));
        QVERIFY2(comb[k500] < powerSum - 3.0, qPrintable(QStringLiteral("%1 vs %2").arg(comb[k500]).arg(powerSum)));
        // Around 25 Hz (below their protective high-pass) the two mids are
        // about as loud and a fraction of a period apart: in phase they add
        // up to nearly 6 dB over one, inverted they cancel.
        const int k25 = 1;
        QVERIFY(SimMicrophone::bandLowHz(k25) < 25.0 && SimMicrophone::bandHighHz(k25) > 25.0);
        QVERIFY(inPhase[k25] > std::max(left[k25], right[k25]) + 4.0);
        QVERIFY(outOfPhase[k25] < inPhase[k25] - 10.0);
    }

    void bandPowerAndCalibration()
    {
        // Synthetic drivers: flat at 80 dB SPL with no phase, and one that
        // drops to 70 dB in the middle of band 16.
        QTemporaryDir folder;
        const double mid = MicBands::frequency(MicBands::pointOfLevel(16));
        QVERIFY(writeFile(folder.filePath("flat.txt"), "10 80\n30000 80\n"));
        QVERIFY(writeFile(folder.filePath("step.txt"), QStringLiteral("10 80\n%1 80\n%2 70\n30000 70\n")
                                                          .arg(mid, 0, 'f', 6)
                                                          .arg(mid * 1.000001, 0, 'f', 6)
                                                          .toLatin1()));
        QVERIFY(writeFile(folder.filePath("cabin.json"),
                          "{\"channels\": {\"1\": {\"file\": \"flat.txt\"}, \"2\": {\"file\": \"flat.txt\"},"
                          " \"3\": {\"file\": \"step.txt\"}}}"));
        const Cabin::LoadResult r = Cabin::load(folder.path());
        QVERIFY2(r.ok, qPrintable(r.error));
        SimMicrophone mic;
        mic.setCabin(Cabin::sampled(r.cabin, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
        auto bytesOf = [&](const DspConfig &b) {
            const QByteArray bytes = mic.levels(b, 12, 8);
            QVector<int> out;
            for (char c : bytes)
                out << int(static_cast<unsigned char>(c));
            return out;
        };
        // One flat driver: every band at 80 dB SPL, byte 2.5 × (80 − 20).
        QCOMPARE(bytesOf(blockWith({0})), QVector<int>(32, 150));
        QVERIFY(std::fabs(mic.levelDb(0) - 80.0) < 1e-9);
        // Two of them in phase: +6 dB; one inverted: nothing, the floor.
        QCOMPARE(bytesOf(blockWith({0, 1})), QVector<int>(32, 165));
        DspConfig inverted = blockWith({0, 1});
        inverted.setPhase(1, 180.0f);
        QVERIFY(mic.levelDb(3) > 85.0);
        QCOMPARE(bytesOf(inverted), QVector<int>(32, 0));
        // The step: the band holding it has half its octave share at each
        // level, the mean of the two powers.
        bytesOf(blockWith({2}));
        QVERIFY(std::fabs(mic.levelDb(15) - 80.0) < 1e-6);
        QVERIFY(std::fabs(mic.levelDb(16) - 10.0 * std::log10((1e8 + 1e7) / 2.0)) < 0.01);
        QVERIFY(std::fabs(mic.levelDb(17) - 70.0) < 1e-6);
        // The main volume and the routing gain.
        DspConfig quieter = blockWith({0});
        quieter.setMainVolume(-12.0f);
        quieter.setAnalogGain(0, 0, 0, -6.0f);
        QCOMPARE(bytesOf(quieter), QVector<int>(32, 105));
        // Silence: main mute, an output not routed, outputs without a driver.
        DspConfig muted = blockWith({0, 1});
        muted.setMainOn(0.0f);
        QCOMPARE(bytesOf(muted), QVector<int>(32, 0));
        DspConfig unrouted = blockWith({0});
        unrouted.setAnalogRouted(0, 0, 0, 0.0f);
        QCOMPARE(bytesOf(unrouted), QVector<int>(32, 0));
        QCOMPARE(bytesOf(blockWith({5, 8, 11})), QVector<int>(32, 0));
    }

    void movingMicrophoneConverges()
    {
        SimMicrophone mic;
        mic.setCabin(Cabin::sampled(car, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
        const DspConfig block = blockWith({0, 1, 2, 3, 4, 5, 6, 7});
        mic.levels(block, 12, 8);
        QVector<double> truth;
        for (int k = 0; k < MicBands::kLevelCount; ++k)
            truth << mic.levelDb(k);
        mic.setSpread(3.0, 7);
        const int readings = 3000;
        QVector<double> mean(MicBands::kLevelCount, 0.0);
        QList<QByteArray> first;
        bool moved = false;
        for (int i = 0; i < readings; ++i) {
            const QByteArray bytes = mic.levels(block, 12, 8);
            if (i < 20)
                first << bytes;
            moved = moved || (i > 0 && bytes != first.first());
            for (int k = 0; k < MicBands::kLevelCount; ++k)
                mean[k] += static_cast<unsigned char>(bytes.at(k)) / SimMicrophone::kBytesPerDb
                           + SimMicrophone::kFloorSpl;
        }
        QVERIFY(moved);
        for (int k = 0; k < MicBands::kLevelCount; ++k) {
            mean[k] /= readings;
            // Well above the room's noise, the average is the cabin's level.
            if (truth[k] > SimMicrophone::kNoiseFloorSpl + 25.0)
                QVERIFY2(std::fabs(mean[k] - truth[k]) < 0.25,
                         qPrintable(QStringLiteral("band %1: %2 vs %3").arg(k).arg(mean[k]).arg(truth[k])));
        }
        // The same seed, the same readings.
        mic.setSpread(3.0, 7);
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(mic.levels(block, 12, 8), first.at(i));
        // Silence still reads the room's noise, not the cabin.
        mic.levels(blockWith({}), 12, 8);
        const QByteArray quiet = mic.levels(blockWith({}), 12, 8);
        for (char c : quiet)
            QVERIFY(static_cast<unsigned char>(c) <= SimMicrophone::cabinByte(SimMicrophone::kNoiseFloorSpl + 3.0));
    }

private:
    QTemporaryDir dir;
    Cabin::Folder car;
};

QTEST_GUILESS_MAIN(TestCabin)
#include "tst_core_cabin.moc"
