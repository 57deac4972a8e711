// The link, engine and session under random faults, for a fixed list of
// seeds (the long soak with any number of seeds is bench_faultsoak). A
// failure names its seed; bench_faultsoak --seed S --runs 1 repeats it.
#include <QLoggingCategory>
#include <QTest>

#include "support/faultsoak.h"

class TestFaultSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seed_data();
    void seed();
};

void TestFaultSoak::initTestCase()
{
    // The session's lines about each time-out are many under faults; a
    // failure says what went wrong on its own.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestFaultSoak::seed_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : { 1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u })
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestFaultSoak::seed()
{
    QFETCH(quint32, seed);
    FaultSoak soak;
    const FaultSoak::Result result = soak.run(seed);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.failures.join(QLatin1Char('\n'))));
    QCOMPARE(result.tally.runs, 1);
    QVERIFY(result.tally.edits > 0);
}

QTEST_GUILESS_MAIN(TestFaultSoak)
#include "tst_core_faultsoak.moc"
