// "Import Filters…" in the real window with a (virtual) unit: the file is
// chosen, the box names the channel and what the file gives, and the import
// reaches the graph, the unit and the undo history as one step.

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include "app/edithistory.h"
#include "app/sysmanager.h"
#include "link/cmdcode.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "panels/eqwin.h"
#include "panels/filterfileflow.h"
#include "panels/loginpanel.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "scenes/dialogscenechooser.h"
#include "sim/virtualunit.h"
#include "support/sentpackets.h"
#include "widgets/dialog.h"

namespace {
// How long initTestCase waits for the virtual unit's parameters to load.
constexpr int kLoadTimeoutMs = 10000;

// Answers every filter-file request with the path stored in file, ignoring both arguments, so no
// file dialog opens during the test.
class FileChooser : public DialogSceneChooser
{
public:
    QString file;
    QString chooseFilterFile(const QString &, bool) override { return file; }
};

// Looks through the visible top-level Dialog windows for one whose content is a filter import box,
// and returns nullptr while none is open.
FilterImportBox *openImportBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
            if (auto *box = qobject_cast<FilterImportBox *>(d->contentWidget()))
                return box;
    }
    return nullptr;
}
}

class TestFiltersWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void importShowsOnGraphAndUnitAndUndoes();

private:
    QTemporaryDir dir;
    VirtualUnit *unit = nullptr;
    SysManager *manager = nullptr;
    FileChooser chooser;
};

// Settings are kept under the temporary folder. The unit is attached and the manager built, and
// its first parameter load is awaited before the scene chooser is installed and the main window
// shown. The login panel is deleted before the main window is shown.
void TestFiltersWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    WaitScale::setFactor(0.05);
    unit = new VirtualUnit(VirtualUnit::kDefaultModelId);
    unit->attach();
    manager = new SysManager(qApp);
    QSignalSpy loaded(DSPDevice::instance(), &DSPDevice::dspParaLoaded);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    ConfigManger::instance()->setSceneChooser(&chooser);
    delete LoginPanel::instance();
    showMainWindow();
}

void TestFiltersWindow::cleanupTestCase()
{
    delete manager;
    delete unit;
}

// Imports a three-filter file into channel 3 (index 2). It checks what the box reports, that the
// two peaking filters reach the model, the graph and the unit, and that one undo takes back the
// whole import.
void TestFiltersWindow::importShowsOnGraphAndUnitAndUndoes()
{
    DataManager *m = DataManager::instance();
    m->selectChannel(m->channel(2));
    chooser.file = dir.filePath(QStringLiteral("rew.txt"));
    QFile f(chooser.file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Filter Settings file\nEqualiser: Generic\n"
            "Filter  1: ON  PK  Fc 120 Hz  Gain -9.5 dB  Q 2.00\n"
            "Filter  2: ON  PK  Fc 3000 Hz  Gain 4.0 dB  Q 1.50\n"
            "Filter  3: ON  HS  Fc 8000 Hz  Gain 2.0 dB\n");
    f.close();
    auto *graph = qobject_cast<eqwin *>(MainPanel::instance()->panelAt(MainPanel::EqGraphPlace));
    QVERIFY(graph);
    const QPoint handleBefore = graph->handlePosition(0);
    const int bandsBefore = SentPackets::countOf(*unit, CMD_SET_EQ_BAND);
    EditHistory::instance()->clear();

    QString shown;
    QString channel;
    // The lambda runs from the event loop that importFilters keeps running while the box is open.
    // It reads the channel and the report, then clicks Import, which lets importFilters return.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(openImportBox());
        FilterImportBox *box = openImportBox();
        channel = box->channelBox()->currentText();
        shown = box->reportWidget()->toPlainText();
        box->importButtonWidget()->click();
    });
    FilterFileFlow::importFilters();
    QVERIFY2(channel.startsWith(QStringLiteral("CH3")), qPrintable(channel));
    QVERIFY2(shown.contains(QStringLiteral("2 peaking filters")), qPrintable(shown));
    // The high shelf on the file's fifth line is listed in the report rather than imported; only
    // the two peaking filters change bands.
    QVERIFY(shown.contains(QStringLiteral("line 5: high shelf")));

    // The file's filter 1 lands on band index 0 of channel index 2.
    QCOMPARE(m->bandFreq(2, 0), 120);
    QCOMPARE(m->bandGain(2, 1), 4.0);
    // The graph's handle of band 1 moved to the file's frequency and gain.
    QTRY_VERIFY(graph->handlePosition(0) != handleBefore);
    // The unit received the two changed bands.
    QTRY_COMPARE(SentPackets::countOf(*unit, CMD_SET_EQ_BAND), bandsBefore + 2);

    QCOMPARE(EditHistory::instance()->undoText(), QStringLiteral("Import filters"));
    EditHistory::instance()->undo();
    // Nothing is left to undo after one undo, so the import was recorded as a single step.
    QVERIFY(!EditHistory::instance()->canUndo());
    QCOMPARE(m->bandGain(2, 0), 0.0);
    QCOMPARE(m->bandGain(2, 1), 0.0);
    QTRY_COMPARE(graph->handlePosition(0), handleBefore);
    // Undoing sends the two bands again, which brings the count to four more than before the
    // import.
    QTRY_COMPARE(SentPackets::countOf(*unit, CMD_SET_EQ_BAND), bandsBefore + 4);
}

QTEST_MAIN(TestFiltersWindow)
#include "tst_filters_window.moc"
