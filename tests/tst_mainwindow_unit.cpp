// The main window with a (virtual) unit attached: after each parameter load
// the main panel picks the device family of the unit's model id and either
// serves the unit or leaves it usable for a firmware upgrade only.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/configmanger.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/titlebar.h"
#include "sim/virtualunit.h"
#include "support/scriptedsessionui.h"
#include "panels/aboutdialog.h"
#include "widgets/dialog.h"
#include "panels/loginpanel.h"
#include "widgets/msgbox.h"
#include "support/window/windowrig.h"

namespace {
// Upper bound on every wait for a load or for the window to react to the unit.
constexpr int kLoadTimeoutMs = 10000;

TitleBar *menuBar()
{
    return MainPanel::instance()->menuBar();
}

// Collects indices of visible File actions in enum order. QList comparison is order-sensitive, so
// the expected lists must follow that order.
QList<int> visibleFileItems()
{
    QList<int> visible;
    for (int i = 0; i < TitleBar::FileItemCount; ++i) {
        if (menuBar()->fileAction(TitleBar::FileItem(i))->isVisible())
            visible.append(i);
    }
    return visible;
}

// kServedItems are the File items shown for a served unit. kUpgradeOnly is what remains for one
// that is not served.
const QList<int> kServedItems = {TitleBar::FirmwareUpgradeItem, TitleBar::RemoteFirmwareUpgradeItem,
                                 TitleBar::LoadPresetItem,      TitleBar::SavePresetItem,
                                 TitleBar::LoadWholePresetItem, TitleBar::SaveWholePresetItem};
const QList<int> kUpgradeOnly = {TitleBar::FirmwareUpgradeItem};


bool panelsEnabled(bool enabled)
{
    for (int p = 0; p < MainPanel::PlaceCount; ++p) {
        if (MainPanel::instance()->panelAt(MainPanel::PanelPlace(p))->isEnabled() != enabled)
            return false;
    }
    return true;
}
}

// One virtual unit stays plugged in for the whole run. Slots run in declared order and share its
// config, so a model id or version set by one slot carries into the next unless reloaded.
class TestMainWindowUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void firstLoadShowsMainWindowAndClosesStartPanel();
    void modelCheck_data();
    void modelCheck();
    void debugModeLiftsTheModelCheck();
    // Before the about box, whose unplugging leaves a load pending.
    void indicatorShowsChangesNotOnUnit();
    void aboutBoxFollowsTheUnit();
    void titleBarReloadsAfterLocalUpgradeOnly_data();
    void titleBarReloadsAfterLocalUpgradeOnly();

private:
    bool loadModel(quint32 modelId);

    WindowRig rig;
    VirtualUnit *unit = nullptr;
};

void TestMainWindowUnit::initTestCase()
{
    // The upgrade's waits of seconds run at a twentieth.
    WaitScale::setFactor(0.05);
    QVERIFY(rig.start(WindowRig::Unit::PluggedIn));
    unit = rig.unit();
    QVERIFY(DSPDevice::instance()->isConnected());
    // A unit is there: the start panel does not say it is missing.
    QVERIFY(LoginPanel::instance());
    QVERIFY(LoginPanel::instance()->unitNotice()->isHidden());
    // Stand-ins for the editing panels, so that their enabled state shows.
    for (int p = 0; p < MainPanel::PlaceCount; ++p)
        MainPanel::instance()->setPanel(MainPanel::PanelPlace(p), new QWidget);
}

void TestMainWindowUnit::cleanupTestCase()
{
    rig.stop();
}

void TestMainWindowUnit::init()
{
    // Closes any message box left by the previous slot and leaves debug mode, so each slot starts
    // under the normal model check.
    closeSharedBox();
    if (ConfigManger::instance()->isDebugMode())
        ConfigManger::instance()->setDebugMode(false);
}

// Writes the id into the unit's config block and starts a parameter load. The spy is created
// before the load so an early emission is not missed. The result is true only if dspParaLoaded
// arrives within the timeout and the device then reports that same id.
bool TestMainWindowUnit::loadModel(quint32 modelId)
{
    DspConfig block = unit->config();
    block.setModelId(modelId);
    unit->setConfig(block);
    QSignalSpy loaded(DSPDevice::instance(), &DSPDevice::dspParaLoaded);
    DSPDevice::instance()->loadDspConfigs();
    return loaded.wait(kLoadTimeoutMs) && DSPDevice::instance()->modelId() == modelId;
}

void TestMainWindowUnit::firstLoadShowsMainWindowAndClosesStartPanel()
{
    MainWindow *window = MainPanel::instance()->mainWindow;
    // Relies on the load that follows the connection at start-up. The start panel counts as closed
    // if it is deleted or only hidden.
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kLoadTimeoutMs);
    QTRY_VERIFY(!LoginPanel::instance() || !LoginPanel::instance()->isVisible());
    QCOMPARE(window->size(), QSize(1198, 750));
    QCOMPARE(menuBar()->button(3)->text(), QStringLiteral("DEVICE CONNECTED"));
    QVERIFY(menuBar()->button(3)->isChecked());
}

void TestMainWindowUnit::modelCheck_data()
{
    QTest::addColumn<quint32>("modelId");
    QTest::addColumn<int>("familyBefore");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<bool>("served");

    // familyBefore seeds DevManager before the load, so rows whose id fits no served family show
    // which input and output counts the load leaves.
    QTest::newRow("KESTRIN-M") << 0x8CEDAB01u << 1 << 8 << 12 << true;
    QTest::newRow("KESTRIN-H") << 0x6800AB01u << 5 << 6 << 8 << true;
    QTest::newRow("KESTRIN-J") << 0x68EDAB01u << 5 << 6 << 8 << true;
    QTest::newRow("KESTRIN-C, not served") << 0x6800A001u << 5 << 6 << 8 << false;
    QTest::newRow("KESTRIN-L, not served") << 0x6C00A001u << 0 << 6 << 12 << false;
    QTest::newRow("unknown family keeps the counts") << 0x22EDA101u << 3 << 8 << 10 << false;
    QTest::newRow("unknown model and family") << 0x12345678u << 0 << 4 << 6 << false;
}

void TestMainWindowUnit::modelCheck()
{
    QFETCH(quint32, modelId);
    QFETCH(int, familyBefore);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    QFETCH(bool, served);

    DevManager::instance()->setFamily(familyBefore);
    QVERIFY(loadModel(modelId));

    QCOMPARE(DevManager::instance()->inputCount(), inputs);
    QCOMPARE(DevManager::instance()->outputCount(), outputs);
    // An unserved unit stays connected, but the window disables the panels and buttons 1 and 2,
    // shows only the upgrade item and reports the indicator as disconnected and unchecked. Button
    // 0 stays enabled in both cases.
    QCOMPARE(menuBar()->isNotMatched(), !served);
    QVERIFY(panelsEnabled(served));
    QCOMPARE(visibleFileItems(), served ? kServedItems : kUpgradeOnly);
    QVERIFY(menuBar()->button(0)->isEnabled());
    QCOMPARE(menuBar()->button(1)->isEnabled(), served);
    QCOMPARE(menuBar()->button(2)->isEnabled(), served);
    QCOMPARE(menuBar()->button(3)->text(),
             served ? QStringLiteral("DEVICE CONNECTED") : QStringLiteral("DEVICE DISCONNECTED"));
    QCOMPARE(menuBar()->button(3)->isChecked(), served);

    // An unserved unit says why it cannot be edited; a served one says nothing
    // (the loading progress closes by itself).
    if (!served) {
        QVERIFY(MsgBox::shared());
        QCOMPARE(MsgBox::shared()->text(), QStringLiteral("The device is not matched"));
        QCOMPARE(MsgBox::shared()->dialogWidget()->title(), QStringLiteral("Tips"));
        QVERIFY(MsgBox::shared()->okButtonWidget()->isVisibleTo(MsgBox::shared()));
    } else {
        QVERIFY(!MsgBox::shared() || MsgBox::shared()->text() != QLatin1String("The device is not matched"));
    }
}

void TestMainWindowUnit::debugModeLiftsTheModelCheck()
{
    MainWindow *window = MainPanel::instance()->mainWindow;
    // Same id as the not-served row of modelCheck_data, so the mismatch box opens and is closed
    // before typing.
    QVERIFY(loadModel(0x6800A001u));
    QVERIFY(menuBar()->isNotMatched());
    closeSharedBox();

    // Typing the sequence into the window turns debug mode on. The mismatch is lifted at once,
    // without a new load, and no box remains.
    QTest::keyClicks(window, QStringLiteral("vexor"));
    QVERIFY(ConfigManger::instance()->isDebugMode());
    QVERIFY(!menuBar()->isNotMatched());
    QVERIFY(panelsEnabled(true));
    QCOMPARE(visibleFileItems(), kServedItems);
    QVERIFY(menuBar()->button(1)->isEnabled() && menuBar()->button(2)->isEnabled());
    QCOMPARE(menuBar()->button(3)->text(), QStringLiteral("DEVICE CONNECTED"));
    QVERIFY(!MsgBox::shared());

    // A load in debug mode keeps everything open.
    QVERIFY(loadModel(0x6800A001u));
    QVERIFY(panelsEnabled(true));
    closeSharedBox();

    // Q leaves debug mode, and the mismatch, disabled panels and box return immediately for the id
    // already loaded.
    QTest::keyClick(window, Qt::Key_Q);
    QVERIFY(!ConfigManger::instance()->isDebugMode());
    QVERIFY(menuBar()->isNotMatched());
    QVERIFY(panelsEnabled(false));
    QCOMPARE(visibleFileItems(), kUpgradeOnly);
    QVERIFY(MsgBox::shared());
    QCOMPARE(MsgBox::shared()->text(), QStringLiteral("The device is not matched"));
}

void TestMainWindowUnit::aboutBoxFollowsTheUnit()
{
    // The version is set after the model load and then loaded again, so the about box reads the
    // version from the unit's current config.
    QVERIFY(loadModel(0x68EDAB01u));
    DspConfig block = unit->config();
    block.setVersion(0x01020304u);
    unit->setConfig(block);
    QSignalSpy loaded(DSPDevice::instance(), &DSPDevice::dspParaLoaded);
    DSPDevice::instance()->loadDspConfigs();
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    closeSharedBox();

    menuBar()->configAction(TitleBar::AboutItem)->trigger();
    AboutDialog *about = AboutDialog::instance();
    QVERIFY(about);
    QCOMPARE(about->versionText(), QStringLiteral("DSP Version: KESTRIN-J-DSP V2.3.4"));

    // Pulling the unit out changes the line to disconnected and may open a box. The same dialog
    // instance stays open throughout.
    unit->pullOut();
    QTRY_COMPARE_WITH_TIMEOUT(about->versionText(), QStringLiteral("DSP Version: disconnected"), kLoadTimeoutMs);
    closeSharedBox();
    QCOMPARE(AboutDialog::instance(), about);

    unit->plugIn();
    // Connecting refreshes the line at once, the load that follows again.
    QTRY_COMPARE_WITH_TIMEOUT(about->versionText(), QStringLiteral("DSP Version: KESTRIN-J-DSP V2.3.4"),
                              kLoadTimeoutMs);
    // Deleting the parent also deletes the about dialog, since Qt deletes child widgets with their
    // parent.
    delete about->parentWidget();
}

void TestMainWindowUnit::indicatorShowsChangesNotOnUnit()
{
    // Starts from the default model so the indicator reads as connected before writes fail.
    QVERIFY(loadModel(VirtualUnit::kDefaultModelId));
    closeSharedBox();
    QPushButton *indicator = menuBar()->button(3);
    QCOMPARE(indicator->text(), QStringLiteral("DEVICE CONNECTED"));
    DSPDevice *device = DSPDevice::instance();

    // Two writes whose acknowledgements never come.
    unit->setAnswering(false);
    QVERIFY(device->writeChannelVolume(1, -31.0, true));
    // The count uses the singular for one pending write and the plural for two. The indicator
    // property switches to warning while any write is unacknowledged.
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("1 CHANGE NOT ON UNIT"), kLoadTimeoutMs);
    QVERIFY(device->writeChannelDelay(2, 3.0));
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("2 CHANGES NOT ON UNIT"), kLoadTimeoutMs);
    QCOMPARE(indicator->property("indicator").toString(), QStringLiteral("warning"));

    // The unit answers the next write and takes both again.
    unit->setAnswering(true);
    // Once the unit answers, this write also carries the two earlier values. The config then holds
    // volume -31 on channel 1 and delay 3 on channel 2, and the indicator returns to connected.
    QVERIFY(device->writeChannelPhase(3, 180.0));
    QTRY_COMPARE_WITH_TIMEOUT(indicator->text(), QStringLiteral("DEVICE CONNECTED"), kLoadTimeoutMs);
    QCOMPARE(indicator->property("indicator").toString(), QStringLiteral("connected"));
    QCOMPARE(unit->config().volume(1), -31.0f);
    QCOMPARE(unit->config().delay(2), 3.0f);
}

void TestMainWindowUnit::titleBarReloadsAfterLocalUpgradeOnly_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reloads");
    // Only the local upgrade whose package name fits firmware 1.2 queues a reload. The V1.9
    // package is refused, and the remote upgrade finishes without one.
    QTest::newRow("local upgrade") << int(TitleBar::FirmwareUpgradeItem) << "KESTRIN-M_APP_V1.2.bin" << true;
    QTest::newRow("refused package") << int(TitleBar::FirmwareUpgradeItem) << "KESTRIN-M_APP_V1.9.bin" << false;
    QTest::newRow("remote upgrade") << int(TitleBar::RemoteFirmwareUpgradeItem) << "Remote_v2.bin" << false;
}

void TestMainWindowUnit::titleBarReloadsAfterLocalUpgradeOnly()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(bool, reloads);
    DspConfig block = unit->config();
    block.setVersion(0x00010205u); // firmware 1.2.5: packages named ..._APP_V1.2
    unit->setConfig(block);
    QVERIFY(loadModel(VirtualUnit::kDefaultModelId));
    // The load that follows every connection, too.
    QTRY_VERIFY(!DSPDevice::instance()->isLoadingParameters());
    // Slows the unit's loader a little so the upgrade passes through its waits rather than
    // finishing instantly.
    unit->setLoaderDelayMs(30);
    // The bytes are filler: the rows differ only by file name and upgrade item.
    QFile package(rig.filePath(name));
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write(QByteArray(100, '\x42'));
    package.close();
    // The scripted UI returns the package as the chosen file and yes to the one question. The
    // failure messages list every notice it showed, joined by '|'.
    ScriptedSessionUi ui;
    ui.files.enqueue(package.fileName());
    ui.answers.enqueue(true);
    const int imagesBefore = unit->finishedImages();

    // The item's slot returns once the sequence has ended.
    menuBar()->fileAction(TitleBar::FileItem(item))->trigger();
    QVERIFY2(ui.fileCaptions.size() == 1, qPrintable(ui.noticeTexts().join(QLatin1Char('|'))));
    // Every package except the refused ...V1.9 one finishes one image on the unit, the remote one
    // included.
    QVERIFY2(unit->finishedImages() == imagesBefore + (name.endsWith(QLatin1String(".9.bin")) ? 0 : 1),
             qPrintable(ui.noticeTexts().join(QLatin1Char('|'))));
    QVERIFY(!DSPDevice::instance()->isUpgrading());
    // The reload after a local upgrade is the single queued request. The test then waits for it to
    // finish so the next row starts with no load pending.
    QCOMPARE(DSPDevice::instance()->dataTransfer()->pendingRequestCount(), reloads ? 1 : 0);
    if (reloads) {
        QSignalSpy loaded(DSPDevice::instance(), &DSPDevice::dspParaLoaded);
        QVERIFY(loaded.wait(kLoadTimeoutMs));
    }
}

QTEST_MAIN(TestMainWindowUnit)
#include "tst_mainwindow_unit.moc"
