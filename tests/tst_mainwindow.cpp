// The main window as the start-up sequence builds it: window ratios, the
// debug access word, the File menu after loads and debug-mode changes, the
// about box and the start panel. One application manager serves all cases;
// the unit is absent (model id 0, which counts as served): a virtual unit
// that is not plugged in stands in for the hardware, so a real unit on the
// test machine changes nothing.

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "model/configmanger.h"
#include "model/devmanager.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/titlebar.h"
#include "panels/wndtitlebar.h"
#include "model/scenechooser.h"
#include "scenes/scenedialog.h"
#include "sim/virtualunit.h"
#include "panels/aboutdialog.h"
#include "widgets/dialog.h"
#include "panels/loginpanel.h"
#include "widgets/msgbox.h"
#include "support/window/windowrig.h"

namespace {
// Every case reaches the menu bar through the main panel that the rig's start-up builds. The
// instance is dereferenced unchecked, so this is only usable between initTestCase and
// cleanupTestCase, while the panel exists.
TitleBar *menuBar()
{
    return MainPanel::instance()->menuBar();
}

// Indexes of the File items a user can see.
QList<int> visibleFileItems()
{
    // Indexes are collected from 0 up to FileItemCount - 1 in order, so the list is always
    // ascending. An expected list in fileMenu_data must follow that same order for QCOMPARE to
    // match.
    QList<int> visible;
    for (int i = 0; i < TitleBar::FileItemCount; ++i) {
        if (menuBar()->fileAction(TitleBar::FileItem(i))->isVisible())
            visible.append(i);
    }
    return visible;
}

// Builds one synthetic left-button event and delivers it with sendEvent, so the widget's handler
// has run before this returns. That is why cases can check positions right after a press or move.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint local)
{
    // A release reports no buttons still held; a press, double click or move reports the left
    // button held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // A move changes no button, so its button is NoButton; presses, double clicks and releases
    // name the left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is mapped from the local one, so a drag handler working in global
    // coordinates sees the same delta. For example, a press at (300, 10) and a move to (340, 30)
    // give (40, 20).
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends each character as one key click, so a buffer that reads typed letters sees them one at a
// time, in order.
void typeLetters(QWidget *widget, const QString &letters)
{
    for (QChar c : letters) {
        // Qt::Key codes for letters equal the upper-case code points: 'v' and 'V' both give Key_V
        // (0x56). Only letters map cleanly this way.
        const int key = c.toUpper().unicode();
        // Case travels only in the modifier: 'V' is Key_V with Shift and 'v' is Key_V alone. The
        // debugWord rows in capitals and mixed case rely on this.
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(widget, Qt::Key(key), modifiers);
    }
}

// Counts top-level Dialog wrappers whose content is an AboutDialog. Hidden ones are left out, so
// only boxes a user could see are counted.
int openAboutBoxes()
{
    int count = 0;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        auto *dialog = qobject_cast<Dialog *>(w);
        if (dialog && qobject_cast<AboutDialog *>(dialog->contentWidget()) && !w->isHidden())
            ++count;
    }
    return count;
}
}

// All cases share one rig, window and virtual unit, and run in declaration order. Each case
// therefore inherits what the previous one left: the window's visibility, the language, the
// indicator state and the start panel.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // PulledOut leaves the virtual unit unplugged, so the device reports disconnected until
    // unitItemsFollowTheConnection plugs it in.
    void initTestCase();
    // Stopping the rig must also tear down both panel singletons; the checks confirm that no
    // instance outlives it.
    void cleanupTestCase();
    // Resets what one case can leave for the next: the shared notice, an open about box and debug
    // mode.
    void init();

    // Runs first because entering the main window or any parameter load removes the start panel.
    void startsWithStartPanelAndHiddenMainWindow();
    // The start panel goes away on entering and on the first parameter load,
    // so its cases come before any case that loads.
    void startPanelPressOutsideDoesNothing();
    void startPanelDragsByTopStrip();
    void startPanelEnterShowsMainWindow();
    void ratiosAtNormalSize();
    void ratioSignal_data();
    void ratioSignal();
    void debugWord_data();
    void debugWord();
    void debugWordFromSettings();
    void fileMenu_data();
    void fileMenu();
    void defaultSceneItemsStayHidden_data();
    void defaultSceneItemsStayHidden();
    void indicatorFollowsConnection();
    void indicatorTextFits_data();
    void indicatorTextFits();
    void languageItemsSwitchTheTexts();
    void oneAboutBoxAtATime();
    void memoryOpensOneSceneDialog();
    void sceneItemsReachTheirOperations_data();
    void sceneItemsReachTheirOperations();
    void captionDoesNotMoveMaximisedWindow();
    void loadLeavesVisibleWindowWhereItIs();
    void altLetterOpensItsMenu();
    void unitItemsFollowTheConnection();

private:
    // Owns the manager, the windows and the virtual unit for the whole run; the two pointers below
    // are borrowed from it.
    WindowRig rig;
    VirtualUnit *unit = nullptr;
    SysManager *manager = nullptr;
};

// The rig must start before any case touches MainPanel::instance(), since menuBar() dereferences
// it.
void TestMainWindow::initTestCase()
{
    QVERIFY(rig.start(WindowRig::Unit::PulledOut));
    unit = rig.unit();
    manager = rig.manager();
    QVERIFY(mainWindow());
    QVERIFY(!DSPDevice::instance()->isConnected());
}

void TestMainWindow::cleanupTestCase()
{
    rig.stop();
    QVERIFY(!MainPanel::instance());
    QVERIFY(!LoginPanel::instance());
}

// Any notice left open by the previous case is closed first.
void TestMainWindow::init()
{
    closeSharedBox();
    // The about box lives inside a Dialog wrapper; deleting that parent removes both, so
    // oneAboutBoxAtATime starts with no box open.
    if (AboutDialog *about = AboutDialog::instance())
        delete about->parentWidget();
    // A typed "q" switches debug mode off and empties the letter buffer.
    QTest::keyClick(mainWindow(), Qt::Key_Q);
    // Closed again after the key, so no shared box is left open when the case starts.
    closeSharedBox();
}

void TestMainWindow::startsWithStartPanelAndHiddenMainWindow()
{
    QVERIFY(LoginPanel::instance());
    QVERIFY(LoginPanel::instance()->isVisible());
    QVERIFY(mainWindow()->isHidden());
    QCOMPARE(mainWindow()->panel(), MainPanel::instance());
    // Only the three hints are masked out, so other flags may vary. The window is frameless yet
    // still asks for minimise and maximise.
    QCOMPARE(mainWindow()->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                                            | Qt::WindowMaximizeButtonHint),
             Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

void TestMainWindow::ratiosAtNormalSize()
{
    // The expected values fit a design size of 1250 x 750, with the font ratio being the smaller
    // of the two ratios: 1198 / 1250 = 0.9584 and 750 / 750 = 1.0.
    MainWindow *window = showMainWindow();
    QTRY_COMPARE(window->size(), QSize(1198, 750));
    // QTRY: the ratios are set once the resize is processed, not when showMainWindow returns.
    QTRY_VERIFY(qFuzzyCompare(SysManager::horizontalRatio(), 0.9584));
    QVERIFY(qFuzzyCompare(SysManager::verticalRatio(), 1.0));
    QVERIFY(qFuzzyCompare(SysManager::fontRatio(), 0.9584));
    QVERIFY(window->x() >= 0 && window->y() >= 0);
    // Design lengths are truncated toward zero: 1160 x 0.9584 = 1111.744.
    QCOMPARE(menuBar()->width(), 1111);
    // Hidden again so that the next case's showMainWindow starts from the normal size.
    window->hide();
}

void TestMainWindow::ratioSignal_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("emits");
    QTest::addColumn<double>("font");
    // The same size changes no ratio, so no signal is emitted.
    QTest::newRow("same size") << QSize(1198, 750) << 0 << 0.9584;
    // The rows check the rule "font ratio = smaller ratio": 1250 gives 1.0 and 1.0, so 1.0. A
    // height of 600 gives 0.8 against 0.9584, so 0.8. 625 x 375 gives 0.5 for both.
    QTest::newRow("width only") << QSize(1250, 750) << 1 << 1.0;
    QTest::newRow("height only") << QSize(1198, 600) << 1 << 0.8;
    QTest::newRow("both") << QSize(625, 375) << 1 << 0.5;
}

void TestMainWindow::ratioSignal()
{
    QFETCH(QSize, size);
    QFETCH(int, emits);
    QFETCH(double, font);
    MainWindow *window = showMainWindow();
    // Waits for the start-up ratios before the spy is made, so the spy counts only the change
    // caused by setFixedSize.
    QTRY_VERIFY(qFuzzyCompare(SysManager::horizontalRatio(), 0.9584));
    QSignalSpy spy(manager, &SysManager::windowRatioChanged);
    window->setFixedSize(size);
    QTRY_COMPARE(window->size(), size);
    // A short wait lets any late emission arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(spy.count(), emits);
    QVERIFY(qFuzzyCompare(SysManager::fontRatio(), font));
    // Setting the same three values again announces nothing.
    manager->setWindowRatio(SysManager::horizontalRatio(), SysManager::verticalRatio(), SysManager::fontRatio());
    QCOMPARE(spy.count(), emits);
    window->hide();
    // showMainWindow must bring the window back to 1198 x 750 despite the fixed size set above, or
    // later cases would start from the wrong size.
    showMainWindow();
    QTRY_COMPARE(window->size(), QSize(1198, 750));
    window->hide();
}

// The rows pin the rules of the letter buffer. Case does not matter, the word may sit among other
// letters, and a q empties the buffer and turns debug mode off. The buffer also empties on
// reaching 128 letters.
void TestMainWindow::debugWord_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("debug");
    QTest::newRow("access word") << QStringLiteral("vexor") << true;
    QTest::newRow("in capitals") << QStringLiteral("VEXOR") << true;
    QTest::newRow("mixed case") << QStringLiteral("VeXoR") << true;
    QTest::newRow("within other letters") << QStringLiteral("abvexorcd") << true;
    QTest::newRow("then a q") << QStringLiteral("vexorabq") << false;
    QTest::newRow("q inside empties the buffer") << QStringLiteral("vexqor") << false;
    QTest::newRow("q after the word in one go") << QStringLiteral("vexorq") << false;
    QTest::newRow("incomplete") << QStringLiteral("vexo") << false;
    // 123 + 5 = 128 letters: the word completes with the 128th letter, so it is found before the
    // buffer empties.
    QTest::newRow("127 letters, then the word completes at 128")
        << QString(123, QLatin1Char('a')) + QStringLiteral("vexor") << true;
    // 124 a's plus "vexo" make 128 letters and empty the buffer; the lone "r" then completes
    // nothing.
    QTest::newRow("128 letters empty the buffer before the word completes")
        << QString(124, QLatin1Char('a')) + QStringLiteral("vexor") << false;
    QTest::newRow("buffer emptied at 128, word typed afterwards")
        << QString(128, QLatin1Char('a')) + QStringLiteral("vexor") << true;
}

void TestMainWindow::debugWord()
{
    QFETCH(QString, letters);
    QFETCH(bool, debug);
    ConfigManger *config = ConfigManger::instance();
    // Relies on init's q having switched debug mode off.
    QVERIFY(!config->isDebugMode());
    typeLetters(mainWindow(), letters);
    QCOMPARE(config->isDebugMode(), debug);
    // The caption shows the "Debug" mark exactly while debug mode is on.
    QCOMPARE(mainWindow()->captionBar()->debugMark(), debug ? QStringLiteral("Debug") : QString());
}

void TestMainWindow::debugWordFromSettings()
{
    // Digits and other keys add nothing; a "q" while debug mode is already
    // off still switches it off (and says so).
    QSignalSpy changes(ConfigManger::instance(), &ConfigManger::debugModeChanged);
    QTest::keyClick(mainWindow(), Qt::Key_Q);
    // One emission even though debug mode was already off.
    QCOMPARE(changes.count(), 1);
    QTest::keyClick(mainWindow(), Qt::Key_V);
    QTest::keyClick(mainWindow(), Qt::Key_E);
    // Neither the digit nor the space enters the buffer, so it still reads "ve" when "xor" follows
    // and completes the word.
    QTest::keyClick(mainWindow(), Qt::Key_1);
    QTest::keyClick(mainWindow(), Qt::Key_Space);
    typeLetters(mainWindow(), QStringLiteral("xor"));
    QVERIFY(ConfigManger::instance()->isDebugMode());
    // The second emission is the switch-on, so each switch is announced once.
    QCOMPARE(changes.count(), 2);
}

void TestMainWindow::fileMenu_data()
{
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QList<int>>("visible");
    // With model id 0 counting as served, debug mode shows the same six items as a plain load.
    const QList<int> served = {TitleBar::FirmwareUpgradeItem, TitleBar::RemoteFirmwareUpgradeItem,
                               TitleBar::LoadPresetItem, TitleBar::SavePresetItem,
                               TitleBar::LoadWholePresetItem, TitleBar::SaveWholePresetItem};
    QTest::newRow("no identity read") << false << served;
    QTest::newRow("debug mode") << true << served;
}

void TestMainWindow::fileMenu()
{
    QFETCH(bool, debug);
    QFETCH(QList<int>, visible);
    // Debug mode is switched on before the load, so the load refreshes the menu in debug mode.
    if (debug)
        typeLetters(mainWindow(), QStringLiteral("vexor"));
    // Emitting the signal directly stands in for a finished parameter load from the unit.
    emit DSPDevice::instance()->dspParaLoaded();
    QCOMPARE(visibleFileItems(), visible);
    // and one separator, then a separator, the two filter items and
    // "Measurements…", then a separator and "Backups…"
    QCOMPARE(TitleBar::fileMenu()->actions().size(), TitleBar::FileItemCount + 7);
    // Model id 0 counts as served, so the bar does not report a mismatch.
    QVERIFY(!menuBar()->isNotMatched());
    for (int b = 0; b < 3; ++b)
        QVERIFY(menuBar()->button(b)->isEnabled());
    QVERIFY(!MsgBox::shared());
    QCOMPARE(menuBar()->button(0)->menu(), TitleBar::fileMenu());
    QCOMPARE(menuBar()->button(1)->menu(), TitleBar::configMenu());
    // Memory carries no drop-down; a click on it opens the scene dialog directly.
    QVERIFY(!menuBar()->button(2)->menu());
}

void TestMainWindow::defaultSceneItemsStayHidden_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("parameter load") << QStringLiteral("load");
    QTest::newRow("debug on") << QStringLiteral("debug on");
    QTest::newRow("debug off") << QStringLiteral("debug off");
    QTest::newRow("language change") << QStringLiteral("language");
}

void TestMainWindow::defaultSceneItemsStayHidden()
{
    QFETCH(QString, event);
    const TitleBar::FileItem defaults[] = {TitleBar::LoadDefaultSceneItem, TitleBar::SaveAsDefaultSceneItem,
                                           TitleBar::DeleteDefaultSceneItem};
    // They are forced visible first, so the case shows that each event hides them again, not just
    // that they start hidden.
    for (TitleBar::FileItem item : defaults)
        menuBar()->fileAction(item)->setVisible(true);
    if (event == QLatin1String("load"))
        emit DSPDevice::instance()->dspParaLoaded();
    else if (event == QLatin1String("debug on"))
        typeLetters(mainWindow(), QStringLiteral("vexor"));
    else if (event == QLatin1String("debug off"))
        QTest::keyClick(mainWindow(), Qt::Key_Q);
    else {
        // Sent straight to the menu bar, so its texts are re-read before sendEvent returns. The
        // language stays English, hence "File".
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(menuBar(), &change);
        QCOMPARE(menuBar()->button(0)->accessibleName(), QStringLiteral("File"));
    }
    for (TitleBar::FileItem item : defaults)
        QVERIFY(!menuBar()->fileAction(item)->isVisible());
    // The refresh hides only the default-scene items; other items stay shown.
    QVERIFY(menuBar()->fileAction(TitleBar::FirmwareUpgradeItem)->isVisible());
}

void TestMainWindow::indicatorFollowsConnection()
{
    // The indicator is button 3. It is disabled so it cannot be clicked, and checkable so its
    // checked state can carry the connected look.
    QPushButton *indicator = menuBar()->button(3);
    QCOMPARE(indicator->objectName(), QStringLiteral("DeviceState"));
    QVERIFY(!indicator->isEnabled());
    QVERIFY(indicator->isCheckable());
    // With the unit pulled out, re-reading the connection state gives the disconnected text.
    emit DSPDevice::instance()->connectStateChanged();
    QCOMPARE(indicator->text(), QStringLiteral("DEVICE DISCONNECTED"));
    QVERIFY(!indicator->isChecked());
    menuBar()->setDeviceState(true);
    QCOMPARE(indicator->text(), QStringLiteral("DEVICE CONNECTED"));
    QVERIFY(indicator->isChecked());

    // A language switch says the same thing in the new language.
    menuBar()->configAction(TitleBar::ChineseItem)->trigger();
    QTRY_COMPARE(menuBar()->button(0)->accessibleName(), QString::fromUtf8("文件"));
    QCOMPARE(indicator->text(), QString::fromUtf8("设备已连接"));
    QVERIFY(indicator->isChecked());
    menuBar()->configAction(TitleBar::EnglishItem)->trigger();
    QTRY_COMPARE(menuBar()->button(0)->accessibleName(), QStringLiteral("File"));
    QCOMPARE(indicator->text(), QStringLiteral("DEVICE CONNECTED"));

    // Back to disconnected, so later cases find the indicator as they would with no unit.
    menuBar()->setDeviceState(false);
    QCOMPARE(indicator->text(), QStringLiteral("DEVICE DISCONNECTED"));
    QVERIFY(!indicator->isChecked());
}

void TestMainWindow::indicatorTextFits_data()
{
    QTest::addColumn<QString>("text");
    // The look is stored as an int and cast back to TitleBar::IndicatorLook in the case.
    QTest::addColumn<int>("look");
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("fullSize"); // at the menu bar's font size
    QTest::newRow("disconnected") << QStringLiteral("DEVICE DISCONNECTED")
                                  << int(TitleBar::IndicatorLook::Disconnected) << QStringLiteral("disconnected")
                                  << true;
    QTest::newRow("connected") << QStringLiteral("DEVICE CONNECTED") << int(TitleBar::IndicatorLook::Connected)
                               << QStringLiteral("connected") << true;
    QTest::newRow("long warning") << QStringLiteral("128 CHANGES NOT YET WRITTEN TO THE UNIT")
                                  << int(TitleBar::IndicatorLook::Warning) << QStringLiteral("warning") << false;
}

void TestMainWindow::indicatorTextFits()
{
    // Whatever it says, the text keeps clear of the indicator's edges; the
    // two connection texts do so at the size of the other buttons' texts.
    QFETCH(QString, text);
    QFETCH(int, look);
    QFETCH(QString, property);
    QFETCH(bool, fullSize);
    QPushButton *indicator = menuBar()->button(3);
    // One call sets the text, the "indicator" property the style sheet can select on, and the
    // checked state, which is true only for Connected.
    menuBar()->showIndicator(text, TitleBar::IndicatorLook(look));
    QCOMPARE(indicator->text(), text);
    QCOMPARE(indicator->property("indicator").toString(), property);
    QCOMPARE(indicator->isChecked(), TitleBar::IndicatorLook(look) == TitleBar::IndicatorLook::Connected);
    // Room is the width left over after the text at the indicator's current font. A shrunken font
    // for the long warning is what lets it pass the 20-pixel check.
    const int room = indicator->width() - QFontMetrics(indicator->font()).horizontalAdvance(text);
    QVERIFY2(room >= 20, qPrintable(QStringLiteral("%1 pixels to spare").arg(room)));
    // fullSize false means the warning row expects a font smaller than button 0's.
    QCOMPARE(indicator->font().pixelSize() == menuBar()->button(0)->font().pixelSize(), fullSize);
    menuBar()->setDeviceState(false);
}

void TestMainWindow::languageItemsSwitchTheTexts()
{
    QAction *english = menuBar()->configAction(TitleBar::EnglishItem);
    QAction *chinese = menuBar()->configAction(TitleBar::ChineseItem);
    QCOMPARE(english->text(), QStringLiteral("English"));
    QVERIFY(english->isChecked());
    QVERIFY(!chinese->isChecked());
    // Both languages are offered, each named in its own script.
    QVERIFY(chinese->isVisible());
    QCOMPARE(chinese->text(), QString::fromUtf8("中文"));

    // Triggering the action switches the language at once and stores 1 in the configuration.
    chinese->trigger();
    QCOMPARE(ConfigManger::instance()->language(), 1);
    QVERIFY(chinese->isChecked());
    QVERIFY(!english->isChecked());
    // The language change reaches the widgets as a posted event.
    QTRY_COMPARE(menuBar()->button(0)->accessibleName(), QString::fromUtf8("文件"));
    // A text without the Latin letter shows it in brackets.
    QCOMPARE(menuBar()->button(0)->text(), QString::fromUtf8("文件(&F)"));
    // Like File, the Chinese texts keep their mnemonic letter in a bracketed "(&X)" suffix.
    QCOMPARE(menuBar()->configAction(TitleBar::AboutItem)->text(), QString::fromUtf8("关于(&A)"));
    QCOMPARE(menuBar()->fileAction(TitleBar::FirmwareUpgradeItem)->text(), QString::fromUtf8("固件更新(&F)"));
    // The default-scene items stay hidden after a language change too.
    QVERIFY(!menuBar()->fileAction(TitleBar::LoadDefaultSceneItem)->isVisible());
    // The language names themselves are never translated.
    QCOMPARE(english->text(), QStringLiteral("English"));
    QCOMPARE(chinese->text(), QString::fromUtf8("中文"));
    // Choosing the checked language again leaves it checked.
    chinese->trigger();
    QVERIFY(chinese->isChecked());
    QCOMPARE(ConfigManger::instance()->language(), 1);

    english->trigger();
    QCOMPARE(ConfigManger::instance()->language(), 0);
    QVERIFY(english->isChecked());
    QVERIFY(!chinese->isChecked());
    QTRY_COMPARE(menuBar()->button(0)->accessibleName(), QStringLiteral("File"));
    // In English the mnemonic is the ampersand before the first letter, with no bracket.
    QCOMPARE(menuBar()->button(0)->text(), QStringLiteral("&File"));
    QCOMPARE(menuBar()->fileAction(TitleBar::FirmwareUpgradeItem)->text(), QStringLiteral("&Firmware Upgrade"));
}

void TestMainWindow::altLetterOpensItsMenu()
{
    showMainWindow();
    mainWindow()->activateWindow();
    // Alt shortcuts only reach an active window.
    QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
    QCOMPARE(menuBar()->button(1)->text(), QStringLiteral("&Config"));
    QCOMPARE(menuBar()->button(2)->text(), QStringLiteral("&Memory"));
    // The menu runs its own loop once it opens: it is closed from there.
    QMenu *menu = TitleBar::fileMenu();
    // Once open, the menu runs its own event loop, so keyClick does not return until the menu
    // closes. The timer fires inside that loop, records the opening and closes the menu.
    bool opened = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, menu, [&] {
        if (menu->isVisible()) {
            opened = true;
            menu->close();
        }
    });
    poll.start(10);
    QTest::keyClick(mainWindow(), Qt::Key_F, Qt::AltModifier);
    // QTRY waits for the poll to have seen the menu, up to QTRY's default timeout.
    QTRY_VERIFY(opened);
}

// Upgrades and the factory reset need a unit; without one they are not offered.
void TestMainWindow::unitItemsFollowTheConnection()
{
    QVERIFY(!DSPDevice::instance()->isConnected());
    QAction *upgrade = menuBar()->fileAction(TitleBar::FirmwareUpgradeItem);
    QAction *reset = menuBar()->configAction(TitleBar::FactoryResetItem);
    QVERIFY(!upgrade->isEnabled());
    QVERIFY(!reset->isEnabled());
    unit->plugIn();
    // The connection arrives through events, so the state is polled.
    QTRY_VERIFY(DSPDevice::instance()->isConnected());
    QVERIFY(upgrade->isEnabled());
    QVERIFY(reset->isEnabled());
    unit->pullOut();
    QTRY_VERIFY(!DSPDevice::instance()->isConnected());
    QVERIFY(!upgrade->isEnabled());
    // Closes any shared notice left open before the next case.
    closeSharedBox();
}

void TestMainWindow::oneAboutBoxAtATime()
{
    QAction *about = menuBar()->configAction(TitleBar::AboutItem);
    QCOMPARE(about->text(), QStringLiteral("&About"));
    about->trigger();
    QVERIFY(AboutDialog::instance());
    // A second About while one is open must not add a box.
    about->trigger();
    QCOMPARE(openAboutBoxes(), 1);
    auto *dialog = qobject_cast<Dialog *>(AboutDialog::instance()->parentWidget());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("About"));
    // Without a connected unit there is no version to read, so "disconnected" is shown.
    QCOMPARE(AboutDialog::instance()->versionText(), QStringLiteral("DSP Version: disconnected"));

    // OK closes it; the next "About" opens a new one.
    QPointer<Dialog> first = dialog;
    auto *ok = AboutDialog::instance()->findChild<QPushButton *>();
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!first);
    QVERIFY(!AboutDialog::instance());
    about->trigger();
    // The new box is left open; the next init deletes its wrapper.
    QCOMPARE(openAboutBoxes(), 1);
}

void TestMainWindow::memoryOpensOneSceneDialog()
{
    QTest::mouseClick(menuBar()->button(2), Qt::LeftButton);
    QTest::mouseClick(menuBar()->button(2), Qt::LeftButton);
    QVERIFY(SceneDialog::instance());
    int dialogs = 0;
    // Every visible Dialog is counted, so a second scene dialog or any other open dialog fails the
    // count of one.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<Dialog *>(w);
        if (dialog && dialog->isVisible()) {
            ++dialogs;
            QCOMPARE(dialog->title(), QStringLiteral("Scene"));
        }
    }
    QCOMPARE(dialogs, 1);
    // Deleting the wrapper removes the dialog before the next case.
    delete SceneDialog::instance()->parentWidget();
}

void TestMainWindow::sceneItemsReachTheirOperations_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("notice");
    QTest::newRow("save preset") << int(TitleBar::SavePresetItem) << "Select a file to save scene ..." << QString();
    QTest::newRow("load preset") << int(TitleBar::LoadPresetItem) << "Select a scene file to import ..." << QString();
    // With no unit, the whole-preset load stops at the notice before asking any question.
    QTest::newRow("load whole preset") << int(TitleBar::LoadWholePresetItem) << QString() << "No devices were found";
}

// Without a unit; the choices are left unmade, so nothing modal opens.
void TestMainWindow::sceneItemsReachTheirOperations()
{
    QFETCH(int, item);
    QFETCH(QString, asked);
    QFETCH(QString, notice);
    // Each choice records its title and returns the cancelled answer (-1 or empty), so the
    // operation ends without opening anything modal.
    struct Unanswered : SceneChooser
    {
        int chooseSlot(const QString &title, bool) override { asked << title; return -1; }
        QList<QPair<int, UCharBuffer>> chooseSceneFiles(const QString &title, int) override { asked << title; return {}; }
        QString chooseSaveFile(const QString &caption) override { asked << caption; return {}; }
        QString chooseFolder(const QString &caption) override { asked << caption; return {}; }
        QString chooseOpenFile(const QString &caption) override { asked << caption; return {}; }
        QStringList asked;
    } chooser;
    ConfigManger *config = ConfigManger::instance();
    SceneChooser *windowChooser = config->sceneChooser();
    QVERIFY(windowChooser);
    // The stack chooser is swapped in only around the trigger, and the window's chooser is
    // restored before any check. A failing check returns early and must not leave this object
    // installed.
    config->setSceneChooser(&chooser);
    menuBar()->fileAction(TitleBar::FileItem(item))->trigger();
    config->setSceneChooser(windowChooser);
    // Either exactly one question with the expected title, or none.
    QCOMPARE(chooser.asked, asked.isEmpty() ? QStringList() : QStringList{asked});
    // An empty expected notice means no shared box was opened.
    QCOMPARE(MsgBox::shared() ? MsgBox::shared()->text() : QString(), notice);
}

void TestMainWindow::captionDoesNotMoveMaximisedWindow()
{
    MainWindow *window = showMainWindow();
    WndTitleBar *caption = window->captionBar();
    const QPoint before = window->pos();
    sendMouse(caption, QEvent::MouseButtonPress, QPoint(300, 10));
    sendMouse(caption, QEvent::MouseMove, QPoint(340, 30));
    sendMouse(caption, QEvent::MouseButtonRelease, QPoint(340, 30));
    // A caption drag moves the window by the mouse's delta: (340, 30) - (300, 10) = (40, 20).
    QTRY_COMPARE(window->pos(), before + QPoint(40, 20));

    // A double click on the caption maximises, another one restores.
    sendMouse(caption, QEvent::MouseButtonDblClick, QPoint(300, 10));
    QTRY_VERIFY(window->isMaximized());
    // Lets the maximised geometry settle before its position is recorded.
    QTest::qWait(50);
    const QPoint maximised = window->pos();
    sendMouse(caption, QEvent::MouseButtonPress, QPoint(300, 10));
    sendMouse(caption, QEvent::MouseMove, QPoint(340, 30));
    sendMouse(caption, QEvent::MouseButtonRelease, QPoint(340, 30));
    QTest::qWait(20);
    // A drag on the caption of a maximised window must not move it.
    QCOMPARE(window->pos(), maximised);
    auto *maximize = caption->findChild<QPushButton *>(QStringLiteral("MaximizeButton"));
    // The maximise button's checked state mirrors the window state.
    QVERIFY(maximize->isChecked());

    sendMouse(caption, QEvent::MouseButtonDblClick, QPoint(300, 10));
    QTRY_VERIFY(!window->isMaximized());
    // Restoring brings back the normal size, not the size seen while maximised.
    QTRY_COMPARE(window->size(), QSize(1198, 750));
    QVERIFY(!maximize->isChecked());
    window->hide();
}

void TestMainWindow::startPanelPressOutsideDoesNothing()
{
    LoginPanel *panel = LoginPanel::instance();
    QVERIFY(panel);
    QSignalSpy entered(panel, &LoginPanel::enterMainWindow);
    const QPoint before = panel->pos();
    // (100, 300) lies below the 30-pixel drag strip and outside the enter area, so neither a drag
    // nor an entry happens.
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(100, 300));
    sendMouse(panel, QEvent::MouseMove, QPoint(160, 340));
    sendMouse(panel, QEvent::MouseButtonRelease, QPoint(160, 340));
    // Just outside the enter area's corners.
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(392, 470));
    // (452, 529) is one pixel right of and below its bottom-right corner.
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(452, 529));
    QTest::qWait(20);
    QCOMPARE(entered.count(), 0);
    QCOMPARE(panel->pos(), before);
    QCOMPARE(LoginPanel::instance(), panel);
}

void TestMainWindow::startPanelDragsByTopStrip()
{
    LoginPanel *panel = LoginPanel::instance();
    // The drag strip is the panel's top 30 pixels at full width.
    QCOMPARE(panel->dragStrip(), QRect(0, 0, panel->width(), 30));
    const QPoint before = panel->pos();
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(100, 10));
    sendMouse(panel, QEvent::MouseMove, QPoint(150, 40));
    // The panel follows the move itself, before the release.
    QTRY_COMPARE(panel->pos(), before + QPoint(50, 30));
    sendMouse(panel, QEvent::MouseButtonRelease, QPoint(150, 40));
    // After the release, moving no longer drags.
    const QPoint dropped = panel->pos();
    sendMouse(panel, QEvent::MouseMove, QPoint(200, 60));
    QTest::qWait(20);
    QCOMPARE(panel->pos(), dropped);
}

void TestMainWindow::startPanelEnterShowsMainWindow()
{
    QPointer<LoginPanel> panel = LoginPanel::instance();
    // Its last pixel is (451, 528); the press below hits exactly that corner.
    QCOMPARE(panel->enterArea(), QRect(393, 470, 59, 59));
    // Hidden first, so the visibility check shows that the enter press is what showed it.
    mainWindow()->hide();
    QSignalSpy entered(panel.data(), &LoginPanel::enterMainWindow);
    sendMouse(panel, QEvent::MouseButtonPress, QPoint(451, 528));
    // The press emits enterMainWindow before sendEvent returns.
    QCOMPARE(entered.count(), 1);
    QVERIFY(mainWindow()->isVisible());
    // The panel is deleted through the event loop, so QTRY waits for the pointer to clear.
    QTRY_VERIFY(!panel);
    QVERIFY(!LoginPanel::instance());
}

void TestMainWindow::loadLeavesVisibleWindowWhereItIs()
{
    MainWindow *window = showMainWindow();
    const QPoint centred = window->pos();
    sendMouse(window->captionBar(), QEvent::MouseButtonPress, QPoint(300, 10));
    sendMouse(window->captionBar(), QEvent::MouseMove, QPoint(250, 5));
    sendMouse(window->captionBar(), QEvent::MouseButtonRelease, QPoint(250, 5));
    // Dragged by (250, 5) - (300, 10) = (-50, -5) from where showMainWindow centred it.
    QTRY_COMPARE(window->pos(), centred - QPoint(50, 5));
    emit DSPDevice::instance()->dspParaLoaded();
    QTest::qWait(20);
    // A load while the window is visible keeps the position the user gave it.
    QCOMPARE(window->pos(), centred - QPoint(50, 5));
    // Hidden and asked for again, it comes back centred.
    window->hide();
    emit DSPDevice::instance()->dspParaLoaded();
    // A load while the window is hidden shows it before the emit returns.
    QVERIFY(window->isVisible());
    // The window is re-centred when shown again, undoing the earlier drag.
    QTRY_COMPARE(window->pos(), centred);
    window->hide();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
