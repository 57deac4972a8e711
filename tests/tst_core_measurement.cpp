// Measurement and target files as REW and spreadsheets write them: what is
// read, what is refused (with the line that shows it), and how a curve is
// read between its points.
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "model/measurement.h"

using namespace Measurement;

namespace {
// The test compares the magnitude of the interpolated phase against this value, because a phase
// halfway between 170° and −170° may come back as either +π or −π.
constexpr double kPi = 3.14159265358979323846;

// The head of a real REW text export.
const char kRewExport[] = "* Measurement data measured by REW V5.20.13\n"
                          "* Source: Umik-1  Gain: 18dB, 1/1\n"
                          "* Format: 48kHz, 24-bit\n"
                          "* Dated: 12-Dec-2026 14:05:12\n"
                          "* REW Settings:\n"
                          "*  C-weighting compensation: Off\n"
                          "* Measurement: Left tweeter\n"
                          "* Smoothing: None\n"
                          "* Frequency Step: 1/48 octave\n"
                          "* Start Frequency: 20.000 Hz\n"
                          "*\n"
                          "* Freq(Hz) SPL(dB) Phase(degrees)\n"
                          "20.000 62.153 -17.3\n"
                          "1000.000 85.011 170.0\n"
                          "2000.000 86.500 -170.0\n";
} // namespace

// Each slot calls the parser's free functions (parse, readFile, flatTarget, carTarget) directly,
// so no object state is shared between the slots.
class TestMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void unwrapsPhaseForInterpolation();
    void interpolatesOnLogAxisAndKeepsLevel();
    void thinsAbsurdlyDenseFiles();
    void readFileRefusesLargeFilesAndNamesCurves();
    void builtInTargets();
};

// Each row gives the raw text, the expected point count, whether a phase column is kept, the last
// frequency and level, and the curve name. The name is taken from a "* Measurement:" line and is
// empty otherwise.
void TestMeasurement::reads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("phase");
    QTest::addColumn<double>("lastHz");
    QTest::addColumn<double>("lastDb");
    QTest::addColumn<QString>("name");

    // Only the three rows after the starred header are data, so the curve ends at 2000 Hz and 86.5
    // dB.
    QTest::newRow("REW export") << QByteArray(kRewExport) << 3 << true << 2000.0 << 86.5 << "Left tweeter";
    QTest::newRow("tabs, CRLF, no phase") << QByteArray("20\t60.5\r\n40\t61\r\n80\t62.25\r\n") << 3 << false << 80.0 << 62.25
                                          << "";
    QTest::newRow("CSV with header") << QByteArray("Frequency,SPL,Phase\n20,70,0\n100,71,-45.5\n") << 2 << true << 100.0
                                     << 71.0 << "";
    // With semicolons as separators, the commas are decimal commas: "20,5;70,25" is read as 20.5
    // Hz and 70.25 dB.
    QTest::newRow("semicolons and decimal commas") << QByteArray("Hz;dB\n20,5;70,25\n30,5;71,5\n") << 2 << false << 30.5
                                                   << 71.5 << "";
    QTest::newRow("REW with comma and blank between columns")
        << QByteArray("* Measurement: Door L\n* Freq(Hz), SPL(dB), Phase(degrees)\n10.000000, 2.781, -12.5\n20.000000, 70.125, 3.0\n")
        << 2 << true << 20.0 << 70.125 << "Door L";
    QTest::newRow("REW with tabs and decimal commas") << QByteArray("10,000000\t2,781\n20,000000\t70,125\n") << 2 << false
                                                       << 20.0 << 70.125 << "";
    QTest::newRow("REW with semicolon and blank, decimal commas")
        << QByteArray("Freq;SPL\n10,5; 2,781\n20,5; 70,125\n") << 2 << false << 20.5 << 70.125 << "";
    QTest::newRow("blanks and decimal commas") << QByteArray("20,5 70,25 10\n30,5 71,5 20\n") << 2 << true << 30.5 << 71.5
                                               << "";
    // The UTF-8 byte order mark and the blank lines are skipped, and the fourth column is ignored.
    // The third column still counts as phase, so the last point is 25 Hz at 3 dB.
    QTest::newRow("UTF-8 mark, blank lines, extra columns")
        << QByteArray("\xEF\xBB\xBF\n20 1 2 99\n\n 25 3 4 99 \n") << 2 << true << 25.0 << 3.0 << "";
    // The line starting with # is a comment. "2e1" is read as 20 Hz and "2E4" as 20000 Hz, so the
    // exponent may use either case.
    QTest::newRow("hash comments and exponents") << QByteArray("# target\n2e1 -3\n2E4 -6.5e0\n") << 2 << false << 20000.0
                                                 << -6.5 << "";
}

// On failure, QVERIFY2 prints the parser's own error text. The freq and db lists must both hold
// the expected number of points.
void TestMeasurement::reads()
{
    QFETCH(QByteArray, text);
    QFETCH(int, points);
    QFETCH(bool, phase);
    QFETCH(double, lastHz);
    QFETCH(double, lastDb);
    QFETCH(QString, name);
    const ReadResult r = parse(text);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.curve.freq.size(), points);
    QCOMPARE(r.curve.db.size(), points);
    QCOMPARE(r.curve.hasPhase(), phase);
    QCOMPARE(r.curve.freq.last(), lastHz);
    QCOMPARE(r.curve.db.last(), lastDb);
    QCOMPARE(r.curve.name, name);
}

void TestMeasurement::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("why");

    QTest::newRow("falling frequency") << QByteArray("* x\n20 1\n30 1\n25 1\n") << 4 << "falls";
    QTest::newRow("repeated frequency") << QByteArray("20 1\n20 2\n") << 2 << "repeats";
    QTest::newRow("NaN level") << QByteArray("20 1\n30 nan\n") << 2 << "level is not a number";
    QTest::newRow("NaN frequency") << QByteArray("20 1\nnan 1\n") << 2 << "frequency is not a number";
    QTest::newRow("infinite phase") << QByteArray("20 1 0\n30 1 inf\n") << 2 << "phase is not a number";
    // 1e999 overflows a double, and it must be refused as not a number rather than stored as
    // infinity.
    QTest::newRow("overflowing number") << QByteArray("20 1\n1e999 1\n") << 2 << "not a number";
    QTest::newRow("word after the data") << QByteArray("20 1\n30 1\nend\n") << 3 << "not a frequency";
    QTest::newRow("number glued to a word") << QByteArray("20 1\n30dB 1\n") << 2 << "not a number";
    QTest::newRow("0 Hz") << QByteArray("0 1\n30 1\n") << 1 << "above 0 Hz";
    QTest::newRow("negative frequency") << QByteArray("-20 1\n30 1\n") << 1 << "above 0 Hz";
    QTest::newRow("frequency without level") << QByteArray("20 1\n30\n") << 2 << "without a level";
    QTest::newRow("phase dropped midway") << QByteArray("20 1 0\n30 1\n") << 2 << "phase is missing";
    QTest::newRow("absurd level") << QByteArray("20 1\n30 1e6\n") << 2 << "out of any";
    QTest::newRow("one point") << QByteArray("* x\n1000 85 0\n") << 0 << "only one";
    QTest::newRow("no data") << QByteArray("Frequency,SPL\n") << 0 << "no frequency";
    QTest::newRow("empty") << QByteArray() << 0 << "no frequency";
    // The explicit length 8 keeps the three NUL bytes, which the plain char-pointer constructor
    // would cut off at the first zero.
    QTest::newRow("binary") << QByteArray("20 1\n\0\0\0", 8) << 0 << "not a text";
}

// The error must contain the expected fragment. When a line number is given, the message must also
// begin with "line N: ".
void TestMeasurement::refuses()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, why);
    const ReadResult r = parse(text);
    QVERIFY(!r.ok);
    QCOMPARE(r.line, line);
    QVERIFY2(r.error.contains(why), qPrintable(r.error));
    if (line > 0)
        QVERIFY2(r.error.startsWith(QStringLiteral("line %1: ").arg(line)), qPrintable(r.error));
}

void TestMeasurement::unwrapsPhaseForInterpolation()
{
    // 170° and −170° are 20° apart: halfway (on the log axis) lies 180°, not 0°.
    const ReadResult r = parse(kRewExport);
    QVERIFY(r.ok);
    // On a log axis the midpoint of 1000 and 2000 Hz is their geometric mean, √2000000 ≈ 1414.2
    // Hz.
    const double mid = std::sqrt(1000.0 * 2000.0);
    const std::complex<double> v = r.curve.valueAt(mid);
    QVERIFY(std::fabs(std::fabs(std::arg(v)) - kPi) < 1e-9);
    // valueAt gives a linear amplitude, so 20·log10 turns it back into dB. The result must be the
    // plain mean of the two levels, (85.011 + 86.5) / 2 = 85.7555.
    QVERIFY(std::fabs(20 * std::log10(std::abs(v)) - (85.011 + 86.5) / 2) < 1e-9);
}

void TestMeasurement::interpolatesOnLogAxisAndKeepsLevel()
{
    // A target 30 dB below 0 stays there; halfway on the log axis is 100 Hz.
    const ReadResult r = parse("10 -30\n1000 -40\n");
    QVERIFY(r.ok);
    // log10(100) = 2 lies exactly halfway between 1 and 3, so the level is the exact mean, −35.
    QCOMPARE(r.curve.dbAt(100.0), -35.0);
    // Outside the curve, dbAt holds the nearest end value, while covers() reports false there.
    // covers() is also false for NaN.
    QCOMPARE(r.curve.dbAt(5.0), -30.0);
    QCOMPARE(r.curve.dbAt(5000.0), -40.0);
    QVERIFY(r.curve.covers(10.0) && r.curve.covers(1000.0));
    QVERIFY(!r.curve.covers(9.99) && !r.curve.covers(1000.1) && !r.curve.covers(std::nan("")));
}

// 500000 rising frequencies from 1 to n, each with a phase. The result must be thinned to at most
// kMaxPoints while keeping the first and last frequency and a phase for every kept point. The
// thinning is reported in exactly one note.
void TestMeasurement::thinsAbsurdlyDenseFiles()
{
    QByteArray text;
    const int n = 500000;
    for (int i = 1; i <= n; ++i)
        text += QByteArray::number(i) + " 1 2\n";
    const ReadResult r = parse(text);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.curve.freq.size() <= kMaxPoints);
    QCOMPARE(r.curve.freq.size(), r.curve.phase.size());
    QCOMPARE(r.curve.freq.first(), 1.0);
    QCOMPARE(r.curve.freq.last(), double(n));
    QCOMPARE(r.curve.notes.size(), 1);
    QVERIFY(r.curve.notes.first().contains(QStringLiteral("thinned")));
}

void TestMeasurement::readFileRefusesLargeFilesAndNamesCurves()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    QFile f(big);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // resize zero-fills the file to one byte over the limit, so size alone must cause the refusal
    // that names 10 MB.
    QVERIFY(f.resize(kMaxBytes + 1));
    f.close();
    ReadResult r = readFile(big);
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("10 MB")));

    r = readFile(dir.filePath(QStringLiteral("missing.txt")));
    QVERIFY(!r.ok && r.error.contains(QStringLiteral("cannot read")));

    // A file without a "* Measurement:" line is named after its file name without the suffix:
    // "woofer L.csv" gives "woofer L".
    const QString plain = dir.filePath(QStringLiteral("woofer L.csv"));
    QFile g(plain);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("20,80\n200,82\n");
    g.close();
    r = readFile(plain);
    QVERIFY(r.ok);
    QCOMPARE(r.curve.name, QStringLiteral("woofer L"));
}

// The flat target reads 0 dB even outside 20 Hz to 20 kHz. The car target is 6 dB at 30 Hz and 0
// dB at 500 Hz, falls to −1 dB one octave above 1 kHz, and lies strictly between 0 and 6 dB at 80
// Hz.
void TestMeasurement::builtInTargets()
{
    const Curve flat = flatTarget();
    for (double f : {10.0, 20.0, 1000.0, 20000.0, 30000.0})
        QCOMPARE(flat.dbAt(f), 0.0);
    const Curve car = carTarget();
    QCOMPARE(car.dbAt(30.0), 6.0);
    QCOMPARE(car.dbAt(500.0), 0.0);
    QVERIFY(std::fabs(car.dbAt(2000.0) + 1.0) < 1e-9);     // −1 dB per octave above 1 kHz
    QVERIFY(car.dbAt(80.0) > 0.0 && car.dbAt(80.0) < 6.0);
}

QTEST_GUILESS_MAIN(TestMeasurement)
#include "tst_core_measurement.moc"
