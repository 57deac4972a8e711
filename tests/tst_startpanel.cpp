// The start panel without a unit: it says that the unit is missing and how
// one is found, and it is worked by keyboard and screen reader as well as by
// mouse (a real enter button, a named close button).

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "panels/loginpanel.h"

class TestStartPanel : public QObject
{
    Q_OBJECT

private slots:
    void withoutUnitSaysWhatToDo();
    void controlsAreNamedAndFocusable();
    void keysEnter_data();
    void keysEnter();
};

void TestStartPanel::withoutUnitSaysWhatToDo()
{
    LoginPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QLabel *notice = panel.unitNotice();
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains(QStringLiteral("No unit is connected.")));
    QVERIFY(notice->text().contains(QStringLiteral("found and read automatically")));
    // Between the name and the curve of the picture, clear of the enter button.
    QVERIFY(!notice->geometry().intersects(panel.enterArea()));
    QVERIFY(!notice->geometry().intersects(panel.dragStrip()));
}

void TestStartPanel::controlsAreNamedAndFocusable()
{
    LoginPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QPushButton *enter = panel.enterControl();
    QPushButton *close = panel.closeControl();
    QCOMPARE(enter->geometry(), panel.enterArea());
    QCOMPARE(enter->accessibleName(), QStringLiteral("Enter"));
    QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
    QVERIFY(enter->focusPolicy() & Qt::TabFocus);
    QVERIFY(close->focusPolicy() & Qt::TabFocus);
    QApplication::setActiveWindow(&panel);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // The enter button has the focus from the start: Enter needs no aiming.
    QCOMPARE(QApplication::focusWidget(), enter);
}

void TestStartPanel::keysEnter_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestStartPanel::keysEnter()
{
    QFETCH(int, key);
    QPointer<LoginPanel> panel = new LoginPanel;
    QSignalSpy entered(panel.data(), &LoginPanel::enterMainWindow);
    panel->show();
    QApplication::setActiveWindow(panel);
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel->enterControl(), Qt::Key(key));
    QCOMPARE(entered.count(), 1);
    QTRY_VERIFY(!panel);
}

QTEST_MAIN(TestStartPanel)
#include "tst_startpanel.moc"
