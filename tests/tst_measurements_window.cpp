// Measurements on the window's response graph: two measurements loaded, the
// sum of their channels in the graph's accessible description, a delay that
// turns the sum into a null at 1 kHz, and the files coming back after a
// restart, with a file that is gone reported once; a channel measured with
// the unit's microphone in the shipped car, its mutes given back at the end,
// on a cancel, when the box goes away and when the unit is pulled out.

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <QPushButton>

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/blockresponse.h"
#include "model/cabin.h"
#include "panels/channelcolors.h"

#include "model/datamanager.h"
#include "model/measurementset.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/measurementoverlay.h"
#include "panels/measurementsdialog.h"
#include "sim/microphone.h"
#include "sim/virtualunit.h"
#include "support/window/windowrig.h"

namespace {
constexpr int kLoadTimeoutMs = 10000;

eqwin *graph()
{
    return MainPanel::instance() ? MainPanel::instance()->findChild<eqwin *>() : nullptr;
}

// The sum's level at a frequency, as the description states it.
double levelAt(const QString &description, int hz)
{
    const QRegularExpression re(QStringLiteral("(-?[0-9.]+) dB at %1 Hz").arg(hz));
    const QRegularExpressionMatch m = re.match(description);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

class TestMeasurementsWindow : public QObject
{
    Q_OBJECT

private slots:
    void sumWearsAColourOfItsOwn();
    void sumFollowsADelayAndFilesComeBack();
    void microphoneMeasuresAChannelAlone();

private:
    bool startWindow();
    WindowRig rig;
};

namespace {
QString offChannels()
{
    QStringList off;
    for (int ch = 0; ch < 12; ++ch)
        if (!DataManager::instance()->channelOn(ch))
            off << QString::number(ch + 1);
    return off.join(QLatin1Char(','));
}

QPushButton *measureButton(MeasurementsBox &box, int ch)
{
    for (QPushButton *b : box.findChildren<QPushButton *>())
        if (b->accessibleName() == QStringLiteral("Measure CH%1 with the unit's microphone").arg(ch + 1))
            return b;
    return nullptr;
}
} // namespace

void TestMeasurementsWindow::microphoneMeasuresAChannelAlone()
{
    WaitScale::setFactor(0.05);
    QVERIFY(startWindow());
    const Cabin::LoadResult car = Cabin::load(Cabin::shippedFolder());
    QVERIFY2(car.ok, qPrintable(car.error));
    rig.unit()->setCabin(Cabin::sampled(car.cabin, SimMicrophone::cabinFrequencies(), 12), Response::blockTransfers());
    DataManager *model = DataManager::instance();
    model->setMainVolume(0, true);
    for (int ch = 0; ch < 12; ++ch)
        model->setChannelVolume(ch, 0.0, true);
    MeasurementSet &set = graph()->measurementOverlay()->set();
    set.removeMeasurement(2);

    // The normal end: CH3 alone, then every output on again, the average
    // kept as CH3's measurement (the 32 points the unit reads).
    {
        MeasurementsBox box(set);
        QPushButton *measure = measureButton(box, 2);
        QVERIFY(measure);
        measure->click();
        QCOMPARE(box.micChannel(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(offChannels(), QStringLiteral("1,2,4,5,6,7,8,9,10,11,12"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(box.micChannel(), -1, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(offChannels(), QString(), kLoadTimeoutMs);
        QVERIFY(set.measurement(2));
        QCOMPARE(set.measurement(2)->freq.size(), 32);
        // The left mid in this car is loudest around 2 kHz, far above the floor.
        QVERIFY(set.measurement(2)->dbAt(2000.0) > 60.0);
        // It knows what CH3 played through: the settings of then.
        QVERIFY(set.takenWith(2));
        QCOMPARE(*set.takenWith(2), Prediction::channelSettings(*model, 2));
    }
    const QString kept = set.measurementPath(2);

    // Cancelled, and the box closed while measuring: the mutes go back and
    // the measurement it had stays.
    for (bool cancel : {true, false}) {
        auto *box = new MeasurementsBox(set);
        measureButton(*box, 2)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!offChannels().isEmpty(), kLoadTimeoutMs);
        if (cancel)
            measureButton(*box, 2)->click();
        delete box;
        QTRY_COMPARE_WITH_TIMEOUT(offChannels(), QString(), kLoadTimeoutMs);
        QCOMPARE(set.measurementPath(2), kept);
    }

    // Pulled out while measuring: the mutes go back on the re-plug. The
    // measurement runs its full seconds, so that it is still running once the
    // mutes are on the unit however slow the machine; the pull-out ends it.
    {
        WaitScale::setFactor(1.0);
        MeasurementsBox box(set);
        measureButton(box, 2)->click();
        QTRY_VERIFY_WITH_TIMEOUT(DSPDevice::instance()->queuedWrites() == 0 && !offChannels().isEmpty(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.unit()->config().outputOn(0) == 0.0f, kLoadTimeoutMs);
        rig.unit()->pullOut();
        QTRY_COMPARE_WITH_TIMEOUT(box.micChannel(), -1, kLoadTimeoutMs);
        rig.unit()->plugIn();
        QTRY_VERIFY_WITH_TIMEOUT(DSPDevice::instance()->isConnected(), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(offChannels(), QString(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.unit()->config().outputOn(0) != 0.0f, kLoadTimeoutMs);
        WaitScale::setFactor(0.05);
    }
    rig.stop();
}

bool TestMeasurementsWindow::startWindow()
{
    if (!rig.start(WindowRig::Unit::PluggedIn))
        return false;
    QSignalSpy loaded(DataManager::instance(), &DataManager::dspParamLoaded);
    if (!loaded.wait(kLoadTimeoutMs) && loaded.isEmpty())
        return false;
    return QTest::qWaitFor([] { return graph() != nullptr; }, kLoadTimeoutMs);
}

// The sum is told from every channel's curve at a glance: no channel's
// colour comes near it.
void TestMeasurementsWindow::sumWearsAColourOfItsOwn()
{
    const QColor sum = ChannelColors::sumColor();
    for (int ch = 0; ch < ChannelColors::kCount; ++ch) {
        const QColor c = ChannelColors::color(ch);
        const int distance = std::abs(c.red() - sum.red()) + std::abs(c.green() - sum.green()) + std::abs(c.blue() - sum.blue());
        QVERIFY2(distance >= 120, qPrintable(QStringLiteral("CH%1's colour is close to the sum's").arg(ch + 1)));
    }
}

void TestMeasurementsWindow::sumFollowsADelayAndFilesComeBack()
{
    QVERIFY(startWindow());
    const QByteArray flat = "* Measurement: flat\n* Freq(Hz) SPL(dB) Phase(degrees)\n10 80 0\n30000 80 0\n";
    const QString left = rig.filePath(QStringLiteral("left.txt"));
    const QString right = rig.filePath(QStringLiteral("right.txt"));
    QVERIFY(writeFile(left, flat) && writeFile(right, flat));

    DataManager *model = DataManager::instance();
    model->setChannelVolume(0, 0.0, true);
    model->setChannelVolume(1, 0.0, true);
    model->setChannelDelay(1, 0.0);
    eqwin *g = graph();
    MeasurementSet &set = g->measurementOverlay()->set();
    QString why;
    QVERIFY2(set.loadMeasurement(0, left, &why), qPrintable(why));
    QVERIFY2(set.loadMeasurement(1, right, &why), qPrintable(why));
    set.save();
    QCOMPARE(set.summedChannels(), (QList<int> {0, 1}));
    QVERIFY2(g->accessibleDescription().startsWith(QStringLiteral("Sum of CH1, CH2: ")),
             qPrintable(g->accessibleDescription()));
    QVERIFY(std::fabs(levelAt(g->accessibleDescription(), 1000) - 86.0) < 0.1);

    // Half a period at 1 kHz: the sum drops there and stays at 86 dB at 100 Hz.
    model->setChannelDelay(1, 0.5);
    QTRY_VERIFY(levelAt(g->accessibleDescription(), 1000) < 60.0);
    QVERIFY(std::fabs(levelAt(g->accessibleDescription(), 100) - 86.0) < 0.5);
    // The graph draws it without trouble.
    g->grab();

    // The next start brings the files back; the one that is gone is reported.
    rig.stop();
    QVERIFY(QFile::remove(right));
    QVERIFY(startWindow());
    MeasurementSet &again = graph()->measurementOverlay()->set();
    QTRY_COMPARE(again.measurementPath(0), left);
    QVERIFY(again.measurementPath(1).isEmpty());
    QCOMPARE(again.sumChannels(), (QList<int> {0, 1}));
    QCOMPARE(again.summedChannels(), QList<int> {0});
    QVERIFY(graph()->accessibleDescription().contains(QStringLiteral("Not read again: CH2 measurement")));
    QVERIFY(graph()->accessibleDescription().contains(QStringLiteral("right.txt")));
    QCOMPARE(again.restoreProblems().size(), 1);
    // Forgotten: the start after this one does not report it again.
    rig.stop();
    QVERIFY(startWindow());
    QTRY_COMPARE(graph()->measurementOverlay()->set().measurementPath(0), left);
    QVERIFY(graph()->measurementOverlay()->set().restoreProblems().isEmpty());
    closeSharedBox();
    rig.stop();
}

QTEST_MAIN(TestMeasurementsWindow)
#include "tst_measurements_window.moc"
