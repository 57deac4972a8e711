// The notices about a unit that this user may not open, or that another
// program holds, come once, only while the session holds no unit, and also
// for a unit plugged in later.

#include <QSignalSpy>
#include <QTest>

#include "app/unitaccess.h"

// Each test drives UnitAccess through callables captured by reference, so flipping a local bool
// changes what the next recheck sees.
class TestUnitAccess : public QObject
{
    Q_OBJECT

private slots:
    void tellsOnce_data();
    void tellsOnce();
    void unitPluggedInLaterIsNoticed();
    void unitHeldByAnotherProgramIsToldOnce();
};

void TestUnitAccess::tellsOnce_data()
{
    QTest::addColumn<bool>("denied");
    QTest::addColumn<bool>("sessionHasUnit");
    QTest::addColumn<int>("notices");
    QTest::newRow("no permission") << true << false << 1;
    QTest::newRow("no permission, but a unit is open") << true << true << 0;
    QTest::newRow("nothing wrong") << false << false << 0;
}

void TestUnitAccess::tellsOnce()
{
    QFETCH(bool, denied);
    QFETCH(bool, sessionHasUnit);
    QFETCH(int, notices);
    UnitAccess access([&] { return denied; });
    QSignalSpy told(&access, &UnitAccess::accessDenied);
    // watch is given a callable reporting whether the session holds a unit; while it returns true,
    // no denial notice comes, so the second row expects none.
    access.watch([&] { return sessionHasUnit; });
    // Several recheck periods pass.
    QTest::qWait(2100);
    QCOMPARE(told.count(), notices);
}

void TestUnitAccess::unitPluggedInLaterIsNoticed()
{
    bool denied = false;
    UnitAccess access([&] { return denied; });
    QSignalSpy told(&access, &UnitAccess::accessDenied);
    access.watch([] { return false; });
    QCOMPARE(told.count(), 0);
    denied = true;
    // The checks rerun only on a timer, so QTRY_COMPARE polls until the notice arrives; turning
    // denied on after watch stands for a unit plugged in later.
    QTRY_COMPARE(told.count(), 1);
    // Waiting past another recheck while the unit is still denied proves the notice is not sent
    // again.
    QTest::qWait(1100);
    QCOMPARE(told.count(), 1);
    QVERIFY(UnitAccess::noticeText().contains(QLatin1String("packaging/69-corvinta-dsp.rules")));
}

void TestUnitAccess::unitHeldByAnotherProgramIsToldOnce()
{
    bool held = false;
    bool sessionHasUnit = false;
    // Access is never denied here, so only the in-use notice may come, and the denial count must
    // stay at zero.
    UnitAccess access([] { return false; });
    access.setInUseCheck([&] { return held; });
    QSignalSpy inUse(&access, &UnitAccess::unitInUse);
    QSignalSpy denied(&access, &UnitAccess::accessDenied);
    access.watch([&] { return sessionHasUnit; });
    held = true;
    QTRY_COMPARE(inUse.count(), 1);
    QTest::qWait(1100);
    QCOMPARE(inUse.count(), 1);
    QCOMPARE(denied.count(), 0);
    QVERIFY(UnitAccess::inUseText().contains(QLatin1String("in use by another program")));
}

QTEST_GUILESS_MAIN(TestUnitAccess)
#include "tst_unitaccess.moc"
