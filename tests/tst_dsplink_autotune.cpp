// `dsplink autotune` against the virtual unit: a made-up three-way side with
// a sub, its preview, the tune written as one step after a backup, a dry
// run that writes nothing, and the exit statuses for input it cannot use.
#include "support/dsplinkrun.h"
#include "support/synthcabin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace DsplinkRun;

// The test slots run in the order declared here. initTestCase writes the four measurement files
// once, and every test then reuses them through files. Each test builds its own simulator state
// file with preparedUnit, so no test sees another's writes.
class TestDsplinkAutotune : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tunesAndWritesOneStep();
    void dryRunWritesNothing();
    void outcomes_data();
    void outcomes();

private:
    // Holds the measurement files, the settings folder and every simulator state file. All of it
    // is removed when the object is destroyed.
    QTemporaryDir dir;
    QStringList files;          // CH=FILE for the sub, woofer, mid and tweeter
    // Writes a curve as text: a header line, then one line per point with the frequency to 4
    // decimals, the level to 3, and the phase turned from radians into degrees. std::remainder
    // wraps that phase into -180…180, so 4 rad, which is 229.18°, is written as -130.82.
    QString write(const QString &name, const Measurement::Curve &c)
    {
        QByteArray text = "* Freq(Hz) SPL(dB) Phase(degrees)\n";
        for (int i = 0; i < c.freq.size(); ++i)
            text += QByteArray::number(c.freq[i], 'f', 4) + ' ' + QByteArray::number(c.db[i], 'f', 3) + ' '
                  + QByteArray::number(std::remainder(c.phase[i] * 180.0 / 3.14159265358979323846, 360.0), 'f', 2) + '\n';
        const QString path = dir.filePath(name);
        QFile f(path);
        // A short or failed write is fatal to the whole run, because every later test passes these
        // paths to the program.
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A unit with the side's speaker types and crossovers.
    QString preparedUnit(const QString &name)
    {
        // preparedUnit sets every speaker and crossover again each time. A state file reused under
        // the same name, as in outcomes(), therefore comes back to the same crossovers, even after
        // a row has switched a filter off.
        const QString state = dir.filePath(name);
        const QStringList sim {"--simulate", "--sim-state", state};
        // Three crossover points join the four drivers: 80 Hz (sub to woofer), 400 Hz (woofer to
        // mid) and 3000 Hz (mid to tweeter). At each point the lower driver gets a low-pass and
        // the upper driver a high-pass, all 24 dB Linkwitz. These are the three junctions that
        // tunesAndWritesOneStep expects.
        const QList<QStringList> steps {
            {"set", "speaker", "8", "SUB1"},
            {"set", "speaker", "5", "FL WF"},
            {"set", "speaker", "3", "FL MR"},
            {"set", "speaker", "1", "FL TW"},
            {"set", "lowpass", "8", "--freq", "80", "--slope", "24", "--type", "linkwitz"},
            {"set", "highpass", "5", "--freq", "80", "--slope", "24", "--type", "linkwitz"},
            {"set", "lowpass", "5", "--freq", "400", "--slope", "24", "--type", "linkwitz"},
            {"set", "highpass", "3", "--freq", "400", "--slope", "24", "--type", "linkwitz"},
            {"set", "lowpass", "3", "--freq", "3000", "--slope", "24", "--type", "linkwitz"},
            {"set", "highpass", "1", "--freq", "3000", "--slope", "24", "--type", "linkwitz"},
        };
        // Each step is a separate run against the same state file. Any non-zero status stops the
        // run, since a half-prepared unit would make the later checks meaningless.
        for (const QStringList &s : steps)
            if (run(sim + s).status != 0)
                qFatal("cannot prepare the unit");
        return state;
    }
    // Returns an empty array when the file cannot be opened. The tests compare these bytes before
    // and after a run to show that nothing was written.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The whole test is skipped when the program cannot be found. useOwnSettings gives every run a
// settings folder inside the temporary directory.
void TestDsplinkAutotune::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
    QVERIFY(DsplinkRun::useOwnSettings(dir.filePath(QStringLiteral("settings"))));
    // The sixth value matches the arrival times the tests check: the tweeter's 3.1 ms and the
    // sub's 8.0 ms. Only the mid has the seventh value set, and the tests read the mid as wired
    // inverted.
    SynthCabin::Driver sub {20.0, 2, 200.0, 2, 86.0, 8.0, false, {}};
    SynthCabin::Driver woofer {45.0, 2, 2000.0, 2, 80.0, 4.5, false, {{250.0, 6.0, 4.0}}};
    SynthCabin::Driver mid {150.0, 2, 10000.0, 2, 80.0, 2.9, true, {}};
    SynthCabin::Driver tweeter {1200.0, 2, 30000.0, 1, 80.0, 3.1, false, {}};
    // Each entry has the form CH=path. Channels 8, 5, 3 and 1 match the speakers that preparedUnit
    // names.
    files << "8=" + write(QStringLiteral("sw.txt"), SynthCabin::measure(sub))
          << "5=" + write(QStringLiteral("w.txt"), SynthCabin::measure(woofer))
          << "3=" + write(QStringLiteral("m.txt"), SynthCabin::measure(mid))
          << "1=" + write(QStringLiteral("tw.txt"), SynthCabin::measure(tweeter));
}

void TestDsplinkAutotune::tunesAndWritesOneStep()
{
    const QString state = preparedUnit(QStringLiteral("unit-tune.bin"));
    const QStringList sim {"--simulate", "--sim-state", state};
    // With --json the report is parsed from the raw standard output. The stdout and stderr text is
    // printed only if the "written" check fails.
    const Result r = run(sim + QStringList {"autotune"} + files + QStringList {"--json"});
    QCOMPARE(r.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(r.rawOut).object();
    QVERIFY2(root.value(QStringLiteral("written")).toBool(), qPrintable(r.out + r.err));
    // Four measured channels and three junctions, one for each crossover point set in
    // preparedUnit.
    QCOMPARE(root.value(QStringLiteral("channels")).toArray().size(), 4);
    QCOMPARE(root.value(QStringLiteral("junctions")).toArray().size(), 3);
    QVERIFY(root.value(QStringLiteral("worstDipAfterDb")).toDouble() < 1.0);
    QVERIFY(root.value(QStringLiteral("rmsAfterDb")).toDouble() < root.value(QStringLiteral("rmsBeforeDb")).toDouble());
    // The unit has 12 outputs and four of them were measured, so 12 − 4 = 8 channels are left
    // alone. The dry-run test lists the same eight.
    QCOMPARE(root.value(QStringLiteral("leftAlone")).toArray().size(), 8);
    // The first channel in the report is CH1, the tweeter. Its arrival time must come back within
    // 0.05 ms of the 3.1 ms given to its Driver.
    const QJsonObject first = root.value(QStringLiteral("channels")).toArray().first().toObject();
    QCOMPARE(first.value(QStringLiteral("channel")).toInt(), 1);
    QVERIFY(std::fabs(first.value(QStringLiteral("arrivalMs")).toDouble() - 3.1) < 0.05);

    // On the unit: the mid, wired inverted, is turned over; the tweeter is
    // delayed to arrive with the sub (8.0 − 3.1 ms, within a junction's 1 ms).
    const Result shown = run(sim + QStringList {"show", "--json"});
    QCOMPARE(shown.status, 0);
    const QJsonArray channels = QJsonDocument::fromJson(shown.rawOut).object().value(QStringLiteral("channels")).toArray();
    // At least eight channels must be shown, so the indexes below exist. A failure message shows
    // only the first 400 characters.
    QVERIFY2(channels.size() >= 8, qPrintable(shown.out.left(400)));
    // The index is zero-based, so entry 2 is CH3, the mid.
    const QJsonObject mid = channels.at(2).toObject();
    QCOMPARE(mid.value(QStringLiteral("phase")).toDouble(), 180.0);
    // Entry 0 is CH1, the tweeter. 8.0 − 3.1 = 4.9 ms, with the 1 ms tolerance of a junction plus
    // 1e-6 for floating-point rounding.
    QVERIFY(std::fabs(channels.at(0).toObject().value(QStringLiteral("delay")).toDouble() - 4.9) <= 1.0 + 1e-6);

    // Runs without --simulate: listing backups reads only the store kept under the settings chosen
    // in initTestCase.
    const Result backups = run({"backups"});
    QVERIFY2(backups.out.contains(QStringLiteral("before automatic tune")), qPrintable(backups.out));
}

void TestDsplinkAutotune::dryRunWritesNothing()
{
    const QString state = preparedUnit(QStringLiteral("unit-dry.bin"));
    // The bytes are taken after preparedUnit, so the final compare checks only what autotune
    // itself might write.
    const QByteArray before = bytesOf(state);
    const Result r = run(QStringList {"--simulate", "--sim-state", state, "autotune"} + files
                         + QStringList {"--dry-run", "--steps", "align,eq", "--boost-max", "3", "--target", "flat"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("CH1 FL TW: arrives 3.10 ms")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Sum FL: RMS error to the target")));
    QVERIFY(r.out.contains(QStringLiteral("Left alone (no measurement): CH2, CH4, CH6, CH7, CH9, CH10, CH11, CH12")));
    QVERIFY(r.out.contains(QStringLiteral("Dry run: nothing was written.")));
    QCOMPARE(bytesOf(state), before);
}

void TestDsplinkAutotune::outcomes_data()
{
    // Every row expects exit status 2 and an error text on standard error. noLowPass asks
    // outcomes() to switch a low-pass off before the run.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("noLowPass");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // A target file with just two points, 300 Hz and 5000 Hz. A failed open is ignored here; the
    // row's expected error names the span read from the file.
    const QString narrow = dir.filePath(QStringLiteral("narrow-target.txt"));
    QFile t(narrow);
    if (t.open(QIODevice::WriteOnly))
        t.write("300 0\n5000 -3\n");
    t.close();
    // With CH5's low-pass switched off, the 400 Hz junction between woofer and mid has no low-pass
    // on the woofer side.
    QTest::newRow("woofer without low-pass") << files << true << 2 << "CH5 (FL WF) has no low-pass towards CH3 (FL MR)";
    QTest::newRow("target too narrow") << files + QStringList {"--target", narrow} << false << 2
                                       << "the target covers 300 Hz to 5.00 kHz";
    QTest::newRow("unknown step") << files + QStringList {"--steps", "align,loud"} << false << 2 << "\"loud\" is no step";
    QTest::newRow("boost above 12 dB") << files + QStringList {"--boost-max", "13"} << false << 2 << "--boost-max";
    // A single channel whose file was never created, so reading it fails before anything else is
    // checked.
    QTest::newRow("missing file") << QStringList {"1=" + dir.filePath(QStringLiteral("none.txt"))} << false << 2
                                  << "cannot read";
}

// All rows share the state file unit-outcome.bin, and preparedUnit restores its crossovers at the
// start of each row.
void TestDsplinkAutotune::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(bool, noLowPass);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString state = preparedUnit(QStringLiteral("unit-outcome.bin"));
    if (noLowPass)
        QCOMPARE(run({"--simulate", "--sim-state", state, "set", "lowpass", "5", "--slope", "0"}).status, 0);
    // The bytes are taken after the optional change, so the final compare shows that a refused
    // autotune leaves the unit exactly as it found it.
    const QByteArray before = bytesOf(state);
    const Result r = run(QStringList {"--simulate", "--sim-state", state, "autotune"} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QCOMPARE(bytesOf(state), before);
}

QTEST_GUILESS_MAIN(TestDsplinkAutotune)
#include "tst_dsplink_autotune.moc"
