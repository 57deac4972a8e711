// Measurements on the window's response graph: two measurements loaded, the
// sum of their channels in the graph's accessible description, a delay that
// turns the sum into a null at 1 kHz, and the files coming back after a
// restart, with a file that is gone reported once.

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "panels/channelcolors.h"

#include "model/datamanager.h"
#include "model/measurementset.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/measurementoverlay.h"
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

private:
    bool startWindow();
    WindowRig rig;
};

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
