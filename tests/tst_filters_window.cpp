// "Import Filters…" in the real window with a (virtual) unit: the file is
// chosen, the box names the channel and what the file gives, and the import
// reaches the graph, the unit and the undo history as one step.

#include <QCheckBox>
#include <QSignalSpy>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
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
#include "widgets/msgbox.h"

namespace {
constexpr int kLoadTimeoutMs = 10000;

class FileChooser : public DialogSceneChooser
{
public:
    QString file;
    QString chooseFilterFile(const QString &, bool) override { return file; }
};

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
    void crossoverBoxNamesBothAndStartsOff();
    void blockRowsChooseChannels();

private:
    QTemporaryDir dir;
    VirtualUnit *unit = nullptr;
    SysManager *manager = nullptr;
    FileChooser chooser;
};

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
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(openImportBox());
        FilterImportBox *box = openImportBox();
        channel = box->channelBox()->currentText();
        shown = box->reportWidget()->toPlainText();
        box->importButtonWidget()->click();
    });
    FilterFileFlow::importFilters();
    QVERIFY2(channel.startsWith(QStringLiteral("CH3")), qPrintable(channel));
    QVERIFY2(shown.startsWith(QStringLiteral("Will import:")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("2 peaking filters")), qPrintable(shown));
    // After the import the same lines follow "Imported:".
    QVERIFY(messageDialog() && messageDialog()->isVisible());
    dismissNotice();
    QVERIFY(shown.contains(QStringLiteral("line 5: high shelf")));

    QCOMPARE(m->bandFreq(2, 0), 120);
    QCOMPARE(m->bandGain(2, 1), 4.0);
    // The graph's handle of band 1 moved to the file's frequency and gain.
    QTRY_VERIFY(graph->handlePosition(0) != handleBefore);
    // The unit received the two changed bands.
    QTRY_COMPARE(SentPackets::countOf(*unit, CMD_SET_EQ_BAND), bandsBefore + 2);

    QCOMPARE(EditHistory::instance()->undoText(), QStringLiteral("Import filters"));
    EditHistory::instance()->undo();
    QVERIFY(!EditHistory::instance()->canUndo());
    QCOMPARE(m->bandGain(2, 0), 0.0);
    QCOMPARE(m->bandGain(2, 1), 0.0);
    QTRY_COMPARE(graph->handlePosition(0), handleBefore);
    QTRY_COMPARE(SentPackets::countOf(*unit, CMD_SET_EQ_BAND), bandsBefore + 4);
}

void TestFiltersWindow::crossoverBoxNamesBothAndStartsOff()
{
    DataManager *m = DataManager::instance();
    m->setSpeakerType(1, 4); // FR TW: a 12 dB high-pass at 5 kHz
    m->selectChannel(m->channel(1));
    chooser.file = dir.filePath(QStringLiteral("rew-hp.txt"));
    QFile f(chooser.file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Filter Settings file\nEqualiser: Generic\n"
            "Filter  1: ON  PK  Fc 120 Hz  Gain -9.5 dB  Q 2.00\n"
            "Filter  2: ON  HP  Fc 55 Hz\n");
    f.close();
    QStringList boxes;
    QList<bool> checked;
    QString before;
    QString after;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(openImportBox());
        FilterImportBox *box = openImportBox();
        for (QCheckBox *c : box->crossoverBoxes()) {
            boxes << c->text();
            checked << c->isChecked();
        }
        before = box->reportWidget()->toPlainText();
        if (!box->crossoverBoxes().isEmpty())
            box->crossoverBoxes().first()->setChecked(true);
        after = box->reportWidget()->toPlainText();
        box->importButtonWidget()->click();
    });
    FilterFileFlow::importFilters();
    dismissNotice();
    QCOMPARE(boxes, QStringList{QStringLiteral("CH2 high-pass: BW12 5 kHz \u2192 BW12 55 Hz")});
    QCOMPARE(checked, QList<bool>{false});
    QVERIFY2(before.contains(QStringLiteral("not taken: the channel keeps its BW12 5 kHz")), qPrintable(before));
    QVERIFY2(after.contains(QStringLiteral("replaces BW12 5 kHz")), qPrintable(after));
    QCOMPARE(m->bandFreq(1, DataManager::kHighPassBand), 55);
}

void TestFiltersWindow::blockRowsChooseChannels()
{
    DataManager *m = DataManager::instance();
    m->setSpeakerType(5, 6); // FR MR: with CH2 FR TW, R fits two channels
    chooser.file = dir.filePath(QStringLiteral("apo-blocks.txt"));
    QFile f(chooser.file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Copy: L2=L\n"
            "Channel: 4\nFilter: ON PK Fc 300 Hz Gain -4 dB Q 2\n"
            "Channel: R\nFilter: ON PK Fc 500 Hz Gain -3 dB Q 2\n"
            "Channel: L2\nFilter: ON PK Fc 70 Hz Gain 5 dB Q 1\n");
    f.close();
    QStringList rows;
    QString shown;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(openImportBox());
        FilterImportBox *box = openImportBox();
        for (QComboBox *c : box->blockBoxes())
            rows << c->accessibleName() + QLatin1Char('=') + c->currentText().section(QLatin1Char(' '), 0, 0);
        // The R block goes to CH6.
        box->blockBoxes().at(1)->setCurrentIndex(6);
        shown = box->reportWidget()->toPlainText();
        box->importButtonWidget()->click();
    });
    FilterFileFlow::importFilters();
    dismissNotice();
    // R fits CH2 (FR TW) and CH6 (FR MR): not pre-filled; L2 is made by Copy:.
    QCOMPARE(rows, QStringList({"Channel for the file's block 4=CH4", "Channel for the file's block R=Not",
                                "Channel for the file's block L2=Not"}));
    QVERIFY2(shown.contains(QStringLiteral("L2 is made by Copy:")), qPrintable(shown));
    QCOMPARE(m->bandFreq(3, 0), 300);
    QCOMPARE(m->bandFreq(5, 0), 500);
}

QTEST_MAIN(TestFiltersWindow)
#include "tst_filters_window.moc"
