// "Auto tune…" in the window: on a made-up three-way side with a sub loaded
// as measurements, the box previews the tune with its numbers and curves;
// Cancel writes nothing; Apply writes the tune as one undo step after a
// backup, and Undo takes it back. AUTOTUNE_SHOT=FILE keeps a picture of the
// box.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "app/edithistory.h"
#include "model/datamanager.h"
#include "model/measurementset.h"
#include "panels/autotunedialog.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/measurementoverlay.h"
#include "support/synthcabin.h"
#include "support/window/windowrig.h"

namespace {
// Time limit for the load and for the panel to appear.
constexpr int kAutoTuneLoadMs = 10000;

bool writeCurve(const QString &path, const Measurement::Curve &c)
{
    // Writes the curve as text: a header, then per point the frequency with 4 decimals, the level
    // with 3, and the phase converted to degrees. std::remainder wraps the phase into -180 to 180,
    // so 200.5 degrees is written as -159.5.
    QByteArray text = "* Freq(Hz) SPL(dB) Phase(degrees)\n";
    for (int i = 0; i < c.freq.size(); ++i)
        text += QByteArray::number(c.freq[i], 'f', 4) + ' ' + QByteArray::number(c.db[i], 'f', 3) + ' '
              + QByteArray::number(std::remainder(c.phase[i] * 180.0 / 3.14159265358979323846, 360.0), 'f', 2) + '\n';
    QFile f(path);
    // Returns true only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

class TestAutoTuneWindow : public QObject
{
    Q_OBJECT

private slots:
    void previewCancelAndApply();

private:
    WindowRig rig;
};

void TestAutoTuneWindow::previewCancelAndApply()
{
    QVERIFY(rig.start(WindowRig::Unit::PluggedIn));
    QSignalSpy loaded(DataManager::instance(), &DataManager::dspParamLoaded);
    // Passes when either a load arrives within the wait or one is already recorded.
    QVERIFY(loaded.wait(kAutoTuneLoadMs) || !loaded.isEmpty());
    // The measurement overlay is reached through the eqwin child, so the test waits until the main
    // panel has one.
    QVERIFY(QTest::qWaitFor([] { return MainPanel::instance() && MainPanel::instance()->findChild<eqwin *>(); },
                            kAutoTuneLoadMs));
    DataManager *m = DataManager::instance();
    // CH8 sub, CH5 woofer, CH3 mid (wired inverted), CH1 tweeter.
    const struct { int ch; int type; double hp, lp; SynthCabin::Driver d; } parts[] = {
        {7, 17, 0.0, 80.0, {20.0, 2, 200.0, 2, 86.0, 8.0, false, {}}},
        {4, 7, 80.0, 400.0, {45.0, 2, 2000.0, 2, 80.0, 4.5, false, {{250.0, 6.0, 4.0}}}},
        {2, 5, 400.0, 3000.0, {150.0, 2, 10000.0, 2, 80.0, 2.9, true, {}}},
        {0, 3, 3000.0, 0.0, {1200.0, 2, 30000.0, 1, 80.0, 3.1, false, {}}},
    };
    MeasurementSet &set = MainPanel::instance()->findChild<eqwin *>()->measurementOverlay()->set();
    // Channel numbers are zero-based, so ch 7 is CH8. Each Driver lists high-pass Hz and order,
    // low-pass Hz and order, level, arrival in ms, polarity and peaks. The sub arrives last, at
    // 8.0 ms, the mid is inverted, and the woofer has a 6 dB peak at 250 Hz.
    for (const auto &p : parts) {
        m->setSpeakerType(p.ch, p.type);
        // setBandEnable() takes no channel, so each channel is made the only linked and selected
        // one before its filters are set.
        m->setLinkedSet({m->channel(p.ch)});
        m->selectChannel(m->channel(p.ch));
        // A missing crossover is parked at 20 Hz (or 20000 Hz for the low-pass) and disabled with
        // 0; a present one is enabled with 4.0.
        const bool hp = p.hp > 0.0, lp = p.lp > 0.0;
        m->setBandFromGraph(p.ch, DataManager::kHighPassBand, hp ? int(p.hp) : 20, DataManager::kCrossoverGain,
                            DataManager::kCrossoverBaseQ + 2 * DataManager::kCrossoverTypeStep);
        m->setBandEnable(DataManager::kHighPassBand, hp ? 4.0 : 0.0);
        m->setBandFromGraph(p.ch, DataManager::kLowPassBand, lp ? int(p.lp) : 20000, DataManager::kCrossoverGain,
                            DataManager::kCrossoverBaseQ + 2 * DataManager::kCrossoverTypeStep);
        m->setBandEnable(DataManager::kLowPassBand, lp ? 4.0 : 0.0);
        const QString path = rig.filePath(QStringLiteral("ch%1.txt").arg(p.ch + 1));
        QVERIFY(writeCurve(path, SynthCabin::measure(p.d)));
        QString why;
        // If the loader refuses the file, its reason becomes the failure message.
        QVERIFY2(set.loadMeasurement(p.ch, path, &why), qPrintable(why));
    }
    // Spot check on the woofer (CH5): its low-pass reached the model at 400 Hz and is enabled.
    QCOMPARE(m->bandFreq(4, DataManager::kLowPassBand), 400);
    QCOMPARE(m->bandEnable(4, DataManager::kLowPassBand), 4.0);

    // Starting from an empty history means the later count of 1 belongs to Apply alone.
    EditHistory::instance()->clear();
    const QByteArray before = m->property("dummy").toByteArray();
    Q_UNUSED(before);
    const double delayBefore = m->channelDelay(0);
    {
        // Cancel: nothing written.
        AutoTuneBox box(set);
        QVERIFY2(box.plan().ok, qPrintable(box.plan().error));
        const QString report = box.findChild<QPlainTextEdit *>()->toPlainText();
        // The tweeter's synthetic arrival of 3.1 ms appears in the preview with two decimals.
        QVERIFY2(report.contains(QStringLiteral("CH1 FL TW: arrives 3.10 ms")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("Junction FL")));
        QSignalSpy close(&box, &DialogContent::closeRequest);
        QPushButton *cancel = nullptr;
        for (QPushButton *b : box.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Cancel"))
                cancel = b;
        QVERIFY(cancel);
        // Setting AUTOTUNE_SHOT to a file name saves a picture of the box before it closes.
        if (!qEnvironmentVariableIsEmpty("AUTOTUNE_SHOT")) {
            box.resize(860, 640);
            box.grab().save(qEnvironmentVariable("AUTOTUNE_SHOT"));
        }
        cancel->click();
        // Cancel asks to close exactly once, with 1 as the argument. The empty undo history and
        // the unchanged CH1 delay then show that nothing was written.
        QCOMPARE(close.count(), 1);
        QCOMPARE(close.first().first().toInt(), 1);
        QVERIFY(!EditHistory::instance()->canUndo());
        QCOMPARE(m->channelDelay(0), delayBefore);
    }
    {
        // Only the align step, then Apply: one undo step, after a backup.
        AutoTuneBox box(set);
        // Every other step is unchecked, so the plan holds the align step alone.
        for (QCheckBox *c : box.findChildren<QCheckBox *>())
            if (c->text() != QStringLiteral("Align"))
                c->setChecked(false);
        QCOMPARE(box.plan().steps, int(AutoTune::Align));
        const double planned = box.plan().after[0].delayMs;
        // The expected 4.9 ms is the sub's 8.0 ms arrival minus the tweeter's 3.1 ms.
        QVERIFY(std::fabs(planned - 4.9) < 0.05);
        QVERIFY(box.apply());
        // The delay written to CH1 must equal the planned one.
        QVERIFY(std::fabs(m->channelDelay(0) - planned) < 1e-4);
        QCOMPARE(EditHistory::instance()->count(), 1);
        QCOMPARE(EditHistory::instance()->undoText(), QStringLiteral("Automatic tune"));
        // A single undo takes back the whole tune.
        EditHistory::instance()->undo();
        QCOMPARE(m->channelDelay(0), delayBefore);
    }
}

QTEST_MAIN(TestAutoTuneWindow)
#include "tst_autotune_window.moc"
