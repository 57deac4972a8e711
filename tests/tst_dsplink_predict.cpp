// `dsplink predict` against the virtual unit: the blocks it prints for the
// unit's settings (a delay that makes a null in the sum), its JSON, and the
// exit statuses for refused files, bad command lines and a missing unit.
#include "support/dsplinkrun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DsplinkRun;

// Output lines of one block, split into numbers.
QList<QList<double>> block(const QString &out, const QString &name)
{
    // Collects the lines after the header "# name" up to the next line starting with '#'; if no
    // such header exists, the result is empty.
    QList<QList<double>> rows;
    bool in = false;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#'))) {
            in = line == QStringLiteral("# ") + name;
            continue;
        }
        if (!in)
            continue;
        // Fields are split on single spaces; a token that is not a number reads as 0.
        QList<double> row;
        for (const QString &t : line.split(QLatin1Char(' ')))
            row.append(t.toDouble());
        rows.append(row);
    }
    return rows;
}

// Finds the row whose first column, the frequency, lies within 0.01 Hz of hz; returns an empty
// list when none does.
QList<double> at(const QList<QList<double>> &rows, double hz)
{
    for (const QList<double> &r : rows)
        if (std::fabs(r.first() - hz) < 0.01)
            return r;
    return {};
}

} // namespace

// Runs the predict command against simulated units, using measurement files written into one
// shared temporary folder.
class TestDsplinkPredict : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void delayedChannelMakesANullInTheSum();
    void json();
    void outcomes_data();
    void outcomes();

private:
    QTemporaryDir dir;
    QString flat;
    // Writes text into the shared folder and returns its path; qFatal ends the whole run if the
    // write is incomplete.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

void TestDsplinkPredict::initTestCase()
{
    if (DsplinkRun::program().isEmpty())
        QSKIP("dsplink is not built");
    QVERIFY(dir.isValid());
    // Points the program at a settings folder inside the temporary folder.
    QVERIFY(DsplinkRun::useOwnSettings(dir.filePath(QStringLiteral("settings"))));
    // A flat measurement, 0 dB and 0° from 10 Hz to 30 kHz, covers every grid used here.
    flat = write(QStringLiteral("flat.txt"), "* Measurement: flat\n* Freq(Hz) SPL(dB) Phase(degrees)\n10 0 0\n30000 0 0\n");
}

void TestDsplinkPredict::delayedChannelMakesANullInTheSum()
{
    const QString state = dir.filePath(QStringLiteral("unit-delay.bin"));
    const QStringList sim {"--simulate", "--sim-state", state};
    // Sets the 0.5 delay on CH2 in the state file that the predict run then reads.
    QCOMPARE(run(sim + QStringList {"set", "delay", "2", "0.5"}).status, 0);
    // 1 kHz and 2 kHz lie on a grid of 4 points per octave from 250 Hz.
    const Result r = run(sim + QStringList {"predict", "1=" + flat, "CH2=" + flat, "--sum", "--from", "250", "--to", "4000",
                                             "--points", "17"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("# CH1\n250.00 ")), qPrintable(r.out));
    // One header each for CH1, CH2 and sum.
    QCOMPARE(r.out.count(QLatin1Char('#')), 3);
    const QList<QList<double>> one = block(r.out, QStringLiteral("CH1"));
    const QList<QList<double>> two = block(r.out, QStringLiteral("CH2"));
    const QList<QList<double>> sum = block(r.out, QStringLiteral("sum"));
    // 17 is four octaves times 4 points, plus the end point.
    QCOMPARE(one.size(), 17);
    QCOMPARE(sum.size(), 17);
    for (const QList<double> &row : one + two + sum) {
        QCOMPARE(row.size(), 3);
        // Each row holds frequency, level and phase, with the phase wrapped into -180…180.
        QVERIFY(row.at(2) >= -180.0 && row.at(2) <= 180.0);
    }
    // Half a period at 1 kHz: CH2 is turned by 180°, the sum has a null.
    QCOMPARE(at(two, 1000.0).at(2), 180.0);
    QVERIFY(at(sum, 1000.0).at(1) < -30.0);
    // At 2 kHz the delay is a full period, so the two equal channels add in phase: 20·log10(2) ≈
    // 6.021 dB.
    QVERIFY(std::fabs(at(sum, 2000.0).at(1) - 6.021) < 0.002);
    // CH1 has no delay and a flat file, so its level stays at 0 dB.
    QCOMPARE(at(one, 1000.0).at(1), 0.0);
}

void TestDsplinkPredict::json()
{
    const QString state = dir.filePath(QStringLiteral("unit-json.bin"));
    const QString noPhase = write(QStringLiteral("no-phase.csv"), "Frequency,SPL\n100,80\n1000,80\n");
    const Result r = run({"--simulate", "--sim-state", state, "predict", "3=" + flat, "4=" + noPhase, "--sum", "--points",
                          "5", "--json"});
    QCOMPARE(r.status, 0);
    // Because CH4 has no phase, the program notes on stderr that it sums power.
    QVERIFY2(r.err.contains(QStringLiteral("power sum")), qPrintable(r.err));
    const QJsonObject root = QJsonDocument::fromJson(r.rawOut).object();
    // QJsonObject keeps its keys sorted, so this check does not depend on the order the program
    // writes them in.
    QCOMPARE(root.keys(), (QStringList {"CH3", "CH4", "sum"}));
    const QJsonArray three = root.value(QStringLiteral("CH3")).toArray();
    QCOMPARE(three.size(), 5);
    QCOMPARE(three.first().toArray().size(), 3);
    // The first grid point sits at 20 Hz, the bottom of the default range.
    QCOMPARE(three.first().toArray().at(0).toDouble(), 20.0);
    QVERIFY(three.first().toArray().at(2).isDouble());
    // The measurement without phase covers 100 … 1000 Hz: two grid points of
    // five (118 and 693 Hz), printed without phase; the sum covers what both
    // cover, in power, without phase.
    const QJsonArray four = root.value(QStringLiteral("CH4")).toArray();
    QCOMPARE(four.size(), 2);
    // A missing phase is written as JSON null rather than left out, so each row keeps three
    // entries.
    QVERIFY(four.first().toArray().at(2).isNull());
    const QJsonArray sum = root.value(QStringLiteral("sum")).toArray();
    QCOMPARE(sum.size(), 2);
    QVERIFY(sum.first().toArray().at(2).isNull());
}

void TestDsplinkPredict::outcomes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    const QString falling = write(QStringLiteral("falling.txt"), "* x\n20 1 0\n30 1 0\n25 1 0\n");
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    QTest::newRow("falling frequency") << QStringList {"--simulate", "predict", "1=" + flat, "2=" + falling} << 2
                                       << "falling.txt: line 4: the frequency falls";
    QTest::newRow("missing file") << QStringList {"--simulate", "predict", "1=" + missing} << 2 << "cannot read";
    QTest::newRow("no CH=FILE") << QStringList {"--simulate", "predict", flat} << 2 << "is not CH=FILE";
    QTest::newRow("nothing named") << QStringList {"--simulate", "predict", "--sum"} << 2 << "usage: dsplink predict";
    // "ch1=" and "1=" name the same channel, whatever the case of the prefix.
    QTest::newRow("channel twice") << QStringList {"--simulate", "predict", "1=" + flat, "ch1=" + flat} << 2
                                   << "CH1 is named twice";
    QTest::newRow("channel 13") << QStringList {"--simulate", "predict", "13=" + flat} << 2 << "channel";
    QTest::newRow("from above to") << QStringList {"--simulate", "predict", "1=" + flat, "--from", "500", "--to", "100"}
                                   << 2 << "must lie below";
    QTest::newRow("unknown option") << QStringList {"--simulate", "predict", "1=" + flat, "--eq"} << 2 << "--eq";
    // Without --simulate the program looks for a real unit for 0.2 s and exits with status 1.
    QTest::newRow("no unit") << QStringList {"--wait", "0.2", "predict", "1=" + flat} << 1 << "no unit found";
    // Status 2 and the file error show that measurement files are checked before the unit search
    // fails.
    QTest::newRow("bad file before no unit") << QStringList {"--wait", "0.2", "predict", "1=" + falling} << 2 << "line 4";
}

void TestDsplinkPredict::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Result r = run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    // A refused run prints nothing on stdout.
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestDsplinkPredict)
#include "tst_dsplink_predict.moc"
