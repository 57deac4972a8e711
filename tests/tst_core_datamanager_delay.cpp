// Delay shown in milliseconds, centimetres or inches: conversions, limits and
// the unit signal.
#include <QSignalSpy>
#include <QTest>

#include "model/delayunitconver.h"
#include "model/devmanager.h"

// Each slot is one Qt Test function, and each *_data slot feeds its rows to the slot of the same
// name.
class TestDelayUnitConver : public QObject
{
    Q_OBJECT
private slots:
    void fromUnit_data();
    void fromUnit();
    void maxInUnit_data();
    void maxInUnit();
    void unitSignal();
    void sharedListFollowsOutputCountOfFirstUse();
};

void TestDelayUnitConver::fromUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("ms");
    QTest::addColumn<double>("shown");

    // Unit 0 is milliseconds: values pass through unchanged but are held to the range 0 to 10 ms,
    // so 12 becomes 10 and -1 becomes 0.
    QTest::newRow("ms inside") << 0 << 2.5 << 2.5 << 2.5;
    QTest::newRow("ms above 10") << 0 << 12.0 << 10.0 << 10.0;
    QTest::newRow("ms negative") << 0 << -1.0 << 0.0 << 0.0;
    // Centimetres convert at 34 per millisecond: 200 cm gives 200/34, about 5.88 ms, while 400 cm
    // would be 11.76 ms, so it is held at 10 ms and shows again as 340.
    QTest::newRow("200 cm") << 1 << 200.0 << 200.0 / 34.0 << 200.0;
    QTest::newRow("340 cm is 10 ms") << 1 << 340.0 << 10.0 << 340.0;
    QTest::newRow("400 cm stops at 10 ms") << 1 << 400.0 << 10.0 << 340.0;
    QTest::newRow("negative cm") << 1 << -5.0 << 0.0 << 0.0;
    // Inches convert at 13.386 per millisecond, so 10 ms reads back as 133.86, and larger inputs
    // such as 133.9 or 134 end at that value.
    QTest::newRow("50 inch") << 2 << 50.0 << 50.0 / 13.386 << 50.0;
    QTest::newRow("133.9 inch accepted, held at 10 ms") << 2 << 133.9 << 10.0 << 133.86;
    QTest::newRow("134 inch") << 2 << 134.0 << 10.0 << 133.86;
    QTest::newRow("negative inch") << 2 << -0.1 << 0.0 << 0.0;
}

void TestDelayUnitConver::fromUnit()
{
    QFETCH(int, unit);
    QFETCH(double, input);
    QFETCH(double, ms);
    QFETCH(double, shown);

    delayUnitConver conv;
    // The non-zero starting delay shows that negative input is set to 0 rather than leaving the
    // old 3 ms in place.
    conv.setMs(3.0);
    conv.setUnit(unit);
    conv.setFromUnit(input);
    // The comparison uses a tolerance because the divisions give inexact doubles; on failure the
    // message prints the actual value to 12 digits.
    QVERIFY2(qAbs(conv.ms() - ms) < 1e-9, qPrintable(QString::number(conv.ms(), 'g', 12)));
    QVERIFY2(qAbs(conv.valueInUnit() - shown) < 1e-9, qPrintable(QString::number(conv.valueInUnit(), 'g', 12)));
}

void TestDelayUnitConver::maxInUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("max");
    QTest::newRow("ms") << 0 << 10.0;
    QTest::newRow("cm") << 1 << 340.0;
    // For inches the reported maximum is 133.8, not the 133.86 that 10 ms converts to.
    QTest::newRow("inch: shown maximum below the accepted input") << 2 << 133.8;
}

void TestDelayUnitConver::maxInUnit()
{
    QFETCH(int, unit);
    QFETCH(double, max);
    delayUnitConver conv;
    conv.setUnit(unit);
    QCOMPARE(conv.maxInUnit(), max);
}

void TestDelayUnitConver::unitSignal()
{
    delayUnitConver conv;
    QSignalSpy spy(&conv, &delayUnitConver::unitChanged);

    // Only units 0 to 2 are accepted; 3 and -1 leave the unit at 2 and emit nothing, so exactly
    // two signals arrive.
    conv.setUnit(0); // unchanged, still announced
    conv.setUnit(2);
    conv.setUnit(3); // ignored
    conv.setUnit(-1);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(spy.at(1).at(0).toInt(), 2);
    QCOMPARE(conv.currentUnit(), 2);

    // The unit only changes how the delay is shown, never the delay.
    conv.setMs(5.0);
    conv.setUnit(1);
    QCOMPARE(conv.ms(), 5.0);
    // 5 ms at 34 cm per millisecond gives 170.
    QCOMPARE(conv.valueInUnit(), 170.0);
}

void TestDelayUnitConver::sharedListFollowsOutputCountOfFirstUse()
{
    DevManager registry;
    // The shared list is sized on its first call, from the output count of the family set at that
    // moment.
    registry.setFamily(0); // 6 outputs
    QVector<delayUnitConver *> &list = delayConverters();
    QCOMPARE(list.size(), 6);
    list.at(3)->setMs(4.0);

    registry.setFamily(5); // later changes of the unit do not rebuild the list
    QCOMPARE(delayConverters().size(), 6);
    QCOMPARE(delayConverters().at(3)->ms(), 4.0);
    // The converters are not parented to the registry or to any other QObject.
    QVERIFY(delayConverters().at(0)->parent() == nullptr);
}

QTEST_GUILESS_MAIN(TestDelayUnitConver)
#include "tst_core_datamanager_delay.moc"
