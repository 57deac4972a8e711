// The link, engine and session under random faults, for a fixed list of
// seeds (the long soak with any number of seeds is bench_faultsoak). A
// failure names its seed; bench_faultsoak --seed S --runs 1 repeats it
// (with --mode late --steps 20 for the lateAcrossDeadline rows).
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
    void lateAcrossDeadline_data();
    void lateAcrossDeadline();
};

namespace {
// Replies late across the deadline leave replies owed to resent packets; a
// link that took one of them as the answer to a later packet with the same
// command (one the unit never received) would end almost every seed of this
// mode with an edit that is neither on the unit nor marked.
constexpr int kLateSteps = 20;
}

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

void TestFaultSoak::lateAcrossDeadline_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : { 1u, 3u, 7u, 8u })
        QTest::newRow(qPrintable(QStringLiteral("late seed %1").arg(seed))) << seed;
}

void TestFaultSoak::lateAcrossDeadline()
{
    QFETCH(quint32, seed);
    FaultSoak soak(kLateSteps, FaultSoak::Mode::LateAcrossDeadline);
    const FaultSoak::Result result = soak.run(seed);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.failures.join(QLatin1Char('\n'))));
    QVERIFY(result.tally.late > 0);
    QVERIFY(result.tally.edits > 0);
}

QTEST_GUILESS_MAIN(TestFaultSoak)
#include "tst_core_faultsoak.moc"
