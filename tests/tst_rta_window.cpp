// The live analyser in the window, against the virtual unit whose
// microphone hears its outputs: "RTA" starts and stops the session's reads
// and the spectrum shows on the response graph; averaging and peak hold
// reach what is shown; hiding the graph and pulling the unit out stop it.

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/blockresponse.h"
#include "panels/eqaxismapper.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/rtaoverlay.h"
#include "sim/virtualunit.h"
#include "support/window/windowrig.h"
#include "unitdata/micbands.h"
#include "widgets/combobox.h"

namespace {
constexpr int kWaitMs = 10000;

eqwin *graph()
{
    return qobject_cast<eqwin *>(MainPanel::instance()->panelAt(MainPanel::EqGraphPlace));
}

RtaOverlay *overlay()
{
    return graph() ? graph()->findChild<RtaOverlay *>() : nullptr;
}

DSPDevice *session()
{
    return DSPDevice::instance();
}

// The colour the graph shows just above its floor at a low frequency,
// where the analyser's bar stands.
QColor besideTheFloor()
{
    const AxisMapper &axis = graph()->axis();
    const QImage image = graph()->grab().toImage();
    const double x = double(axis.leftMargin() + axis.frequencyToX(MicBands::frequency(6)));
    const double y = double(axis.zeroLine() - axis.dbToY(-18.0));
    return image.pixelColor(QPoint(int(x), int(y)));
}
} // namespace

class TestRtaWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        WaitScale::setFactor(0.05);
        QVERIFY(rig.start(WindowRig::Unit::PluggedIn));
        rig.unit()->setOutputResponse(&Response::blockFilterDb);
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow() && mainWindow()->isVisible(), kWaitMs);
        QVERIFY(overlay());
        QTRY_VERIFY_WITH_TIMEOUT(overlay()->startButton()->isEnabled(), kWaitMs);
    }

    void cleanupTestCase()
    {
        rig.stop();
    }

    void init()
    {
        closeSharedBox();
    }

    void startShowStop()
    {
        RtaOverlay *rta = overlay();
        const QColor before = besideTheFloor();
        QTest::mouseClick(rta->startButton(), Qt::LeftButton);
        QVERIFY(session()->isAnalyserRunning());
        QVERIFY(rta->startButton()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(rta->shown().readingCount() >= 2, kWaitMs);
        QCOMPARE(rta->shown().levels(), session()->micLevels()); // no averaging yet
        QVERIFY(rta->shown().levels()[6] > 50.0);
        // The bars are drawn on the graph, under the curves.
        QVERIFY(besideTheFloor() != before);

        // Slow averaging lags behind a change; peak hold holds.
        rta->averagingBox()->setCurrentIndex(1);
        rta->peakHoldBox()->setChecked(true);
        QCOMPARE(rta->shown().averaging(), RtaAverager::Averaging::Slow);
        const int readings = rta->shown().readingCount();
        QTRY_VERIFY_WITH_TIMEOUT(rta->shown().readingCount() >= readings + 2, kWaitMs);
        QCOMPARE(rta->shown().peaks().size(), MicBands::kPointCount);

        QTest::mouseClick(rta->startButton(), Qt::LeftButton);
        QVERIFY(!session()->isAnalyserRunning());
        QVERIFY(rta->shown().isEmpty());
        // Nothing of it is left on the graph.
        QTRY_COMPARE(besideTheFloor(), before);
        rta->averagingBox()->setCurrentIndex(0);
        rta->peakHoldBox()->setChecked(false);
    }

    void hidingTheGraphStops()
    {
        RtaOverlay *rta = overlay();
        QTest::mouseClick(rta->startButton(), Qt::LeftButton);
        QVERIFY(session()->isAnalyserRunning());
        graph()->hide();
        QVERIFY(!session()->isAnalyserRunning());
        QVERIFY(!rta->startButton()->isChecked());
        // Nor does a hidden graph start it (a click through the keyboard).
        rta->startButton()->click();
        QVERIFY(!session()->isAnalyserRunning());
        QVERIFY(!rta->startButton()->isChecked());
        graph()->show();
    }

    void unplugStops()
    {
        RtaOverlay *rta = overlay();
        QTest::mouseClick(rta->startButton(), Qt::LeftButton);
        QVERIFY(session()->isAnalyserRunning());
        rig.unit()->pullOut();
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isConnected(), kWaitMs);
        closeSharedBox();
        QVERIFY(!session()->isAnalyserRunning());
        QVERIFY(!rta->startButton()->isChecked());
        QVERIFY(!rta->startButton()->isEnabled());
        QVERIFY(rta->shown().isEmpty());
        rig.unit()->plugIn();
        QTRY_VERIFY_WITH_TIMEOUT(rta->startButton()->isEnabled(), kWaitMs);
        QVERIFY(!rta->startButton()->isChecked());
        QVERIFY(!session()->isAnalyserRunning());
    }

private:
    WindowRig rig;
};

QTEST_MAIN(TestRtaWindow)
#include "tst_rta_window.moc"
