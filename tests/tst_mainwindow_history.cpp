// The undo and redo controls of the main window as the start-up sequence
// builds them: the two title-bar buttons that say what they would do, and the
// keys, wherever the keyboard focus is in the window. No unit is plugged in.

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "app/edithistory.h"
#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "panels/allchsettingwidget.h"
#include "panels/chsettingwidget.h"
#include "panels/eqsettingwidget.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/titlebar.h"
#include "widgets/knob.h"
#include "panels/loginpanel.h"
#include "support/window/windowrig.h"

namespace {
// Looks the button up by object name among the title bar's children; a missing name gives null,
// which buttonsSayWhatTheyWouldDo checks before using either button.
QToolButton *historyButton(const char *name)
{
    return MainPanel::instance()->menuBar()->findChild<QToolButton *>(QLatin1String(name));
}

DataManager *model()
{
    return DataManager::instance();
}

AllCHSettingWidget *strips()
{
    // qobject_cast yields null if the panel at that place is not an AllCHSettingWidget, and the
    // tests dereference the result without checking.
    return qobject_cast<AllCHSettingWidget *>(MainPanel::instance()->panelAt(MainPanel::AllChannelsPlace));
}

EqSettingWidget *eqSettings()
{
    return qobject_cast<EqSettingWidget *>(MainPanel::instance()->panelAt(MainPanel::EqSettingPlace));
}
}

// All slots share one window built once in initTestCase; init empties the history before each
// slot, so the undo stack holds only that slot's own edits.
class TestMainWindowHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void buttonsSayWhatTheyWouldDo();
    void keysWorkWhereverTheFocusIs_data();
    void keysWorkWhereverTheFocusIs();
    void locksDisableUndoAndSayWhy();
    void linkedKnobTurnIsOneStep();

private:
    WindowRig rig;
    // Created in initTestCase as a child of the main panel and used only as a focus target in
    // keysWorkWhereverTheFocusIs.
    QDoubleSpinBox *editor = nullptr;
};

void TestMainWindowHistory::initTestCase()
{
    // The window is built with no unit plugged in, so history tests touch only the local model.
    QVERIFY(rig.start(WindowRig::Unit::PulledOut));
    QVERIFY(EditHistory::instance());
    // A value editor of the kind the panels use, which keeps the undo keys
    // for its own text unless the window takes them.
    editor = new QDoubleSpinBox(MainPanel::instance());
    editor->move(600, 300);
    delete LoginPanel::instance();
    MainWindow *window = showMainWindow();
    window->activateWindow();
    // Key clicks later go to the widget holding focus inside this window, so the test waits until
    // the window is really active.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void TestMainWindowHistory::cleanupTestCase()
{
    rig.stop();
}

void TestMainWindowHistory::init()
{
    // The first clear drops earlier slots' steps. Setting CH3 (index 2) back to 0.0 with the flag
    // that makes edits undoable may push a step, so the second clear removes it and every slot
    // starts from an empty history with volume 0.0.
    EditHistory::instance()->clear();
    model()->setChannelVolume(2, 0.0, true);
    EditHistory::instance()->clear();
}

void TestMainWindowHistory::buttonsSayWhatTheyWouldDo()
{
    QToolButton *undo = historyButton("UndoButton");
    QToolButton *redo = historyButton("RedoButton");
    QVERIFY(undo && redo);
    QVERIFY(undo->isVisible());
    // After init the history is empty, so neither button can act.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    model()->setChannelVolume(2, -4.0, true);
    // Index 2 shows as CH3, so the label counts channels from one while the model counts from
    // zero.
    QCOMPARE(undo->text(), QStringLiteral("Undo CH3 volume"));
    QCOMPARE(undo->accessibleName(), undo->text());
    QVERIFY(undo->isEnabled());

    // With one step only, undoing it returns 0.0, disables undo and leaves redo naming the same
    // step.
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(model()->channelVolume(2), 0.0);
    QCOMPARE(redo->text(), QStringLiteral("Redo CH3 volume"));
    QVERIFY(!undo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    QCOMPARE(model()->channelVolume(2), -4.0);
}

void TestMainWindowHistory::keysWorkWhereverTheFocusIs_data()
{
    // Focus goes to the main window itself, to the spin box, or to title-bar button 0.
    QTest::addColumn<QString>("focus");
    QTest::newRow("window") << QStringLiteral("window");
    QTest::newRow("value editor") << QStringLiteral("editor");
    QTest::newRow("menu button") << QStringLiteral("button");
}

void TestMainWindowHistory::keysWorkWhereverTheFocusIs()
{
    QFETCH(QString, focus);
    QWidget *target = focus == QLatin1String("editor") ? static_cast<QWidget *>(editor)
        : focus == QLatin1String("button")            ? static_cast<QWidget *>(MainPanel::instance()->menuBar()->button(0))
                                                      : static_cast<QWidget *>(mainWindow());
    target->setFocus();
    // setFocus can be redirected to a focus proxy and can take effect later, so the test waits for
    // the widget that really gets focus and sends keys there.
    QTRY_COMPARE(QApplication::focusWidget(), target->focusProxy() ? target->focusProxy() : target);
    QWidget *focused = QApplication::focusWidget();

    model()->setChannelVolume(2, -7.0, true);
    // Ctrl+Z undoes, and both Ctrl+Y and Ctrl+Shift+Z redo. The volume goes -7 → 0 → -7 → 0 → -7.
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), 0.0);
    QTest::keyClick(focused, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), -7.0);
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), 0.0);
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(model()->channelVolume(2), -7.0);
}

void TestMainWindowHistory::locksDisableUndoAndSayWhy()
{
    QToolButton *undo = historyButton("UndoButton");
    model()->setChannelVolume(2, -4.0, true);
    QVERIFY(undo->isEnabled());

    // Each click toggles the strip lock. While it is on, undo is disabled, its tooltip gives the
    // reason, and Ctrl+Z leaves the -4.0 step in place.
    QPushButton *stripLock = strips()->mainLockButton();
    stripLock->click();
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->toolTip(), QStringLiteral("Locked: the channel strips are locked"));
    QTest::keyClick(mainWindow(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), -4.0);
    stripLock->click();
    QVERIFY(undo->isEnabled());
    // Once unlocked, the tooltip goes back to the step's name.
    QCOMPARE(undo->toolTip(), QStringLiteral("Undo CH3 volume"));

    // The output lock on the EQ panel blocks undo in the same way. After it is released, Ctrl+Z
    // applies the step still kept since the -4.0 edit.
    QPushButton *outputLock = eqSettings()->functionButton(EqSettingWidget::LockOutputButton);
    outputLock->click();
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->toolTip(), QStringLiteral("Locked: \"Lock Output\" is on"));
    QTest::keyClick(mainWindow(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), -4.0);
    outputLock->click();
    QTest::keyClick(mainWindow(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), 0.0);
}

void TestMainWindowHistory::linkedKnobTurnIsOneStep()
{
    // CH2 starts at -6.0 and the history is cleared, so the only recorded step is the linked knob
    // turn.
    model()->setChannelVolume(1, -6.0, true);
    EditHistory::instance()->clear();
    CHSettingWidget *ch2 = strips()->strip(1);
    CHSettingWidget *ch3 = strips()->strip(2);
    ch3->channelButton()->click();
    ch2->linkButton()->click();
    ch3->linkButton()->click();
    QCOMPARE(model()->linkedSet().size(), 2);

    // CH3's knob moves 0 → -1 … -5, a change of -5 that the link adds to CH2: -6 + -5 = -11. All
    // five turns merge into one step.
    for (int i = 1; i <= 5; ++i)
        ch3->volumeKnob()->setValue(-1.0 * i);
    QCOMPARE(model()->channelVolume(1), -11.0);
    QCOMPARE(ch2->volumeKnob()->value(), -11.0);
    QCOMPARE(EditHistory::instance()->count(), 1);
    QCOMPARE(EditHistory::instance()->undoText(), QStringLiteral("CH2, CH3 volume"));

    // One undo restores both channels and CH2's knob together.
    QTest::keyClick(mainWindow(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model()->channelVolume(2), 0.0);
    QCOMPARE(model()->channelVolume(1), -6.0);
    QCOMPARE(ch2->volumeKnob()->value(), -6.0);
    // Unlinking leaves the strips as they were before this slot.
    ch2->linkButton()->click();
    ch3->linkButton()->click();
}

QTEST_MAIN(TestMainWindowHistory)
#include "tst_mainwindow_history.moc"
