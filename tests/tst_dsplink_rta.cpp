// `dsplink rta` against the virtual unit, whose microphone hears its own
// outputs in a cabin: the printed spectrum in text and JSON, how long it
// reads (the seconds run shortened, never slept through), and its refusals.
#include "support/dsplinkrun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "sim/microphone.h"
#include "sim/virtualunit.h"
#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"

namespace {

using namespace DsplinkRun;

// Only CH1 plays, through a 24 dB/octave Linkwitz-Riley low-pass at 1 kHz.
DspConfig lowPassBlock(const DspConfig &start)
{
    // Starts from the given block and changes only main on, outputs, EQ and crossovers; everything
    // else keeps its start values.
    DspConfig block = start;
    block.setMainOn(1.0f);
    for (int ch = 0; ch < DspLayout::kChannelCount; ++ch) {
        block.setVolume(ch, 0.0f);
        block.setOutputOn(ch, ch == 0 ? 1.0f : 0.0f);
        block.setEqBypass(ch, 0.0f);
        // Band fields are enable, frequency, gain, Q and kind, as in the packets test; enable 0
        // turns all 31 EQ bands off at 0 dB.
        for (int band = 0; band < 31; ++band)
            block.setBand(ch, band, {0.0f, 1000.0f, 0.0f, 1.0f, 0.0f});
        // Both crossovers of every output start off (enable 0), at 20 Hz and 20 kHz.
        block.setBand(ch, DspLayout::kBandHighPass, {0.0f, 20.0f, -3.0f, float(crossoverQ(2)), DspLayout::kKindHighPass});
        block.setBand(ch, DspLayout::kBandLowPass, {0.0f, 20000.0f, -3.0f, float(crossoverQ(2)), DspLayout::kKindLowPass});
    }
    // Only CH1's low-pass is switched on, with enable 4 at 1 kHz.
    block.setBand(0, DspLayout::kBandLowPass, {4.0f, 1000.0f, -3.0f, float(crossoverQ(2)), DspLayout::kKindLowPass});
    return block;
}

// The flat driver's 80 dB SPL on the 0 … 100 scale.
double zeroDbLevel()
{
    // cabinByte gives the byte the simulated microphone reports for 80 dB SPL. Dividing by 255 and
    // multiplying by 100 puts it on the printed scale, so one byte step is about 0.39.
    return SimMicrophone::cabinByte(80.0) / 255.0 * 100.0;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One parsed rta run; readings stays -1 when the output carries none, as the text form does.
struct Spectrum
{
    QList<double> frequencies;
    QList<double> levels;
    int readings = -1;
};

Spectrum parsed(const Result &r, bool json)
{
    Spectrum s;
    if (json) {
        const QJsonObject root = QJsonDocument::fromJson(r.rawOut).object();
        // Missing keys read as -1, so a malformed JSON reply fails the checks below.
        s.readings = root.value("readings").toInt(-1);
        for (const QJsonValue &v : root.value("spectrum").toArray()) {
            s.frequencies << v.toObject().value("frequency").toDouble(-1);
            s.levels << v.toObject().value("level").toDouble(-1);
        }
        return s;
    }
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // Any line without exactly two fields gives an empty Spectrum, whose size then fails the
        // point count check.
        if (parts.size() != 2)
            return Spectrum {};
        s.frequencies << parts[0].toDouble();
        s.levels << parts[1].toDouble();
    }
    return s;
}

} // namespace

// Runs rta against a unit state file and cabin folders made once in initTestCase and shared by
// every test.
class TestDsplinkRta : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (DsplinkRun::program().isEmpty())
            QSKIP("dsplink is not built");
        QVERIFY(dir.isValid());
        QVERIFY(DsplinkRun::useOwnSettings(dir.filePath(QStringLiteral("config"))));
        // The unit is built in-process only to write a state file, which each run loads with
        // --sim-state.
        VirtualUnit unit;
        unit.setConfig(lowPassBlock(unit.config()));
        state = dir.filePath(QStringLiteral("lowpass.state"));
        QVERIFY(unit.saveState(state));
        // A cabin of one flat driver at 80 dB SPL on CH1, and one whose map
        // names an output the unit lacks.
        QVERIFY(QDir(dir.path()).mkpath("flat") && QDir(dir.path()).mkpath("bad"));
        cabin = dir.filePath("flat");
        // Flat 80 dB from 20 Hz to 20 kHz, so any level change comes from the unit's filters.
        QVERIFY(writeText(cabin + "/d.txt", "20 80\n20000 80\n"));
        QVERIFY(writeText(cabin + "/cabin.json", "{\"channels\": {\"1\": {\"file\": \"d.txt\"}}}"));
        QVERIFY(writeText(dir.filePath("bad/d.txt"), "20 80\n20000 80\n"));
        QVERIFY(writeText(dir.filePath("bad/cabin.json"),
                          "{\"channels\": {\n \"1\": {\"file\": \"d.txt\"},\n \"13\": {\"file\": \"d.txt\"}}}"));
    }

    void spectrumOfALowPass_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("lines") << false;
        QTest::newRow("json") << true;
    }

    void spectrumOfALowPass()
    {
        QFETCH(bool, json);
        QStringList args {"--simulate", "--sim-state", state, "--sim-cabin", cabin, "rta"};
        if (json)
            args << "--json";
        const Result r = run(args);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        const Spectrum s = parsed(r, json);
        // Both forms print one level per band the microphone reports.
        QCOMPARE(s.levels.size(), MicBands::kPointCount);
        if (json)
            QVERIFY(s.readings >= 1);
        QCOMPARE(s.frequencies.first(), 20.0);
        QCOMPARE(s.frequencies.last(), 20000.0);
        for (int i = 0; i < MicBands::kPointCount; ++i) {
            // Printed frequencies must match MicBands to within 0.01 Hz.
            QVERIFY2(std::fabs(s.frequencies[i] - MicBands::frequency(i)) < 0.01, qPrintable(QString::number(i)));
            // Below 300 Hz the low-pass takes almost nothing. Above 4 kHz, only even-indexed
            // points are checked, against a 45 dB drop, which leaves a margin under the ideal 48.
            const double hz = MicBands::frequency(i);
            // Below the corner the channel plays flat (a level byte is
            // 0.4 dB).
            if (hz < 300.0)
                QVERIFY2(std::fabs(s.levels[i] - zeroDbLevel()) < 1.0, qPrintable(QString::number(s.levels[i])));
            // Two octaves above it, LR4 has taken 48 dB.
            if (hz > 4000.0 && i % 2 == 0)
                QVERIFY2(s.levels[i] < zeroDbLevel() - 45.0, qPrintable(QString::number(s.levels[i])));
        }
    }

    void secondsSetHowLongItReads()
    {
        // Zero seconds: one reading. A whole second, shortened to half of
        // it, holds several.
        const Result once = run({"--simulate", "--sim-state", state, "rta", "--seconds", "0", "--json"});
        QCOMPARE(once.status, 0);
        QCOMPARE(parsed(once, true).readings, 1);
        // The scale halves waits, so "--seconds 1" runs about half a second and must still give at
        // least two readings. Unsetting it right after keeps later runs at full waits.
        qputenv("DSP_TEST_WAIT_SCALE", "0.5");
        const Result longer = run({"--simulate", "--sim-state", state, "rta", "--seconds", "1", "--json"});
        qunsetenv("DSP_TEST_WAIT_SCALE");
        QCOMPARE(longer.status, 0);
        QVERIFY(parsed(longer, true).readings >= 2);
    }

    // Each row gives the arguments, the exit status (1 for no unit, 2 for a bad command line or
    // cabin) and part of the expected message.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no unit") << QStringList {"--wait", "0.2", "rta"} << 1 << "no unit found";
        QTest::newRow("negative seconds") << QStringList {"rta", "--seconds", "-1"} << 2
                                          << "--seconds -1 is out of range 0\u20263600 s";
        QTest::newRow("seconds not a number") << QStringList {"rta", "--seconds", "ten"} << 2
                                              << "--seconds \"ten\" is not a number";
        QTest::newRow("an argument too many") << QStringList {"rta", "3"} << 2
                                              << "usage: dsplink rta [--seconds N] [--json]";
        QTest::newRow("another command's option") << QStringList {"rta", "--points", "5"} << 2
                                                   << "option --points does not go with rta";
        QTest::newRow("cabin with an output the unit lacks")
            << QStringList {"--simulate", "--sim-cabin", dir.filePath("bad"), "rta"} << 2
            << QStringLiteral("cabin.json line 3: output \"13\" is not one of the unit's (1 \u2026 12)");
        QTest::newRow("no cabin there") << QStringList {"--simulate", "--sim-cabin", dir.filePath("none"), "rta"} << 2
                                        << QStringLiteral("none: no such folder");
        // The bad cabin is passed without --simulate, and this refusal comes instead of the cabin
        // error.
        QTest::newRow("cabin without --simulate") << QStringList {"--sim-cabin", dir.filePath("bad"), "rta"} << 2
                                                  << QStringLiteral("option --sim-cabin only goes with --simulate");
        QTest::newRow("seconds elsewhere") << QStringList {"info", "--seconds", "5"} << 2
                                           << "option --seconds does not go with info";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Result r = run(args);
        QCOMPARE(r.status, status);
        // Every refusal is a single stderr line starting with "dsplink: ", and stdout stays empty.
        QVERIFY2(r.err.startsWith(QStringLiteral("dsplink: ")) && r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(r.out, QString());
    }

private:
    QTemporaryDir dir;
    // State file written in initTestCase and loaded by each run through --sim-state.
    QString state;
    // Cabin folder with one flat driver on CH1.
    QString cabin;
};

QTEST_GUILESS_MAIN(TestDsplinkRta)
#include "tst_dsplink_rta.moc"
