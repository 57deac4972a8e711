// The kept predictions stay true to the settings: the graph recomputes only
// the channel whose settings changed and keeps each measurement on the grid,
// so a kept value that should have been taken again would show an old tune.
// Every case compares the kept results with a set computed afresh.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "model/datamanager.h"
#include "model/measurementset.h"
#include "model/prediction.h"
#include "support/unitfixture.h"

using Prediction::ChannelSettings;
using Prediction::Complex;

namespace {

// Builds a measurement text with five points from 10 Hz to 30 kHz, all at the same level, so it
// reaches past both ends of the 20 Hz to 24 kHz test grid; each line holds frequency and dB, plus
// a zero phase column only when withPhase is set.
QByteArray flatFile(double db, bool withPhase)
{
    QByteArray text = "* Measurement: flat\n";
    for (double f : {10.0, 100.0, 1000.0, 10000.0, 30000.0}) {
        text += QByteArray::number(f) + ' ' + QByteArray::number(db);
        text += withPhase ? " 0\n" : "\n";
    }
    return text;
}

struct Rig
{
    UnitFixture unit;
    QTemporaryDir dir;
    // 200 log-spaced points from 20 Hz to 24 kHz; a test that changes the grid assigns it here
    // too, so computeAfresh builds its fresh set on the same grid.
    QVector<double> grid = Response::logFrequencies(20.0, 24000.0, 200);

    // Writes text into the temporary directory and returns its path, or an empty string if opening
    // or a full write fails, so the loadMeasurement that follows fails its QVERIFY instead of
    // reading a partial file.
    QString file(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return QString();
        return path;
    }
    // A set that has kept nothing yet, with the same files and choices.
    void computeAfresh(const MeasurementSet &kept, MeasurementSet &fresh)
    {
        // Grid first, then measurements, then summed channels, all taken from what kept reports;
        // only channels with a path are loaded, so a removed channel stays empty in both sets.
        fresh.setFrequencies(grid);
        for (int ch = 0; ch < MeasurementSet::kChannels; ++ch)
            if (!kept.measurementPath(ch).isEmpty())
                fresh.loadMeasurement(ch, kept.measurementPath(ch));
        fresh.setSumChannels(kept.sumChannels());
    }
};

// Each channel's begin, end and values, and the sum's dB and phase, must be exactly equal, not
// merely close: a kept result can differ from a fresh one only if something stale survived.
void compareWithFresh(Rig &rig, MeasurementSet &kept)
{
    // Built on the same model, so it sees the same channel settings that kept sees now.
    MeasurementSet fresh(&rig.unit.model());
    rig.computeAfresh(kept, fresh);
    for (int ch = 0; ch < MeasurementSet::kChannels; ++ch) {
        const Prediction::Predicted &a = kept.predicted(ch);
        const Prediction::Predicted &b = fresh.predicted(ch);
        QCOMPARE(a.begin, b.begin);
        QCOMPARE(a.end, b.end);
        QCOMPARE(a.value, b.value);
    }
    QCOMPARE(kept.sum().db, fresh.sum().db);
    QCOMPARE(kept.sum().phase, fresh.sum().phase);
}

// Returns the summed level at the first grid point at or above hz, searching only the span from
// s.begin to s.end that the sum covers and indexing s.db relative to s.begin; past the end it
// returns NaN, which fails any comparison.
double sumDbAt(MeasurementSet &set, double hz)
{
    const Prediction::Sum &s = set.sum();
    const QVector<double> &grid = set.frequencies();
    const int i = int(std::lower_bound(grid.begin() + s.begin, grid.begin() + s.end, hz) - grid.begin());
    return i < s.end ? s.db.at(i - s.begin) : std::nan("");
}

} // namespace

// Lets ChannelSettings travel in a QTest data column.
Q_DECLARE_METATYPE(ChannelSettings)

class TestMeasurementSet : public QObject
{
    Q_OBJECT

private slots:
    void oneChannelsChangeRedoesItAndTheSumOnly();
    void replacedMeasurementIsTakenAgain();
    void keptTransferFollowsEachSetting_data();
    void keptTransferFollowsEachSetting();
    void settingsItWasTakenWithAreDividedOut();
    void builtInTargetSitsOnThePassband();
};

void TestMeasurementSet::settingsItWasTakenWithAreDividedOut()
{
    // A flat 80 dB measurement taken through a 500 Hz high-pass, the
    // channel flat now: the prediction is the measurement with the
    // high-pass taken out. Forgotten again, or with a new file, it is the
    // measurement as it is.
    Rig rig;
    QVERIFY(rig.unit.loadedAtStart());
    DataManager &model = rig.unit.model();
    // 0 dB and no delay on the channel now, so the high-pass set on then is the only difference
    // between then and now.
    model.setChannelVolume(0, 0.0, true);
    model.setChannelDelay(0, 0.0);
    MeasurementSet set(&model);
    set.setFrequencies(rig.grid);
    const QString path = rig.file(QStringLiteral("tw.txt"), flatFile(80.0, true));
    QVERIFY(set.loadMeasurement(0, path));
    // A freshly loaded measurement has no settings attached.
    QCOMPARE(set.takenWith(0), nullptr);
    ChannelSettings then = Prediction::channelSettings(model, 0);
    // The high-pass slot of then, at 500 Hz, with its last value rounded to float precision.
    then.filters[Response::kHighPassSlot] = {4.0, 500.0, -3.0, double(float(crossoverQ(2)))};
    set.setTakenWith(0, then);
    QVERIFY(set.takenWith(0));
    auto levelAt = [&](double hz) {
        const QVector<double> &grid = set.frequencies();
        // Same index as gridAt below, the first grid point at or above hz, so the level and the
        // cut are read at one frequency.
        const int i = int(std::lower_bound(grid.begin(), grid.end(), hz) - grid.begin());
        return Prediction::dbOf(set.predicted(0).value.at(i));
    };
    auto gridAt = [&](double hz) {
        return *std::lower_bound(rig.grid.begin(), rig.grid.end(), hz);
    };
    // How far the taken-with settings sat below the current ones at that point, in dB; dividing
    // them out must lift the flat 80 dB measurement to 80 minus cut, above 80.
    const double cut = Prediction::dbOf(Prediction::channelTransfer(then, gridAt(300.0)))
                       - Prediction::dbOf(Prediction::channelTransfer(Prediction::channelSettings(model, 0), gridAt(300.0)));
    QVERIFY(cut < -10.0);
    QVERIFY2(std::fabs(levelAt(300.0) - (80.0 - cut)) < 0.05, qPrintable(QString::number(levelAt(300.0))));
    // Far above 500 Hz the high-pass passes almost everything, so almost nothing is lifted.
    QVERIFY(std::fabs(levelAt(5000.0) - 80.0) < 0.1);
    set.clearTakenWith(0);
    QVERIFY(std::fabs(levelAt(300.0) - 80.0) < 0.05);
    set.setTakenWith(0, then);
    // Loading a file again drops the attached settings, even from the same path.
    QVERIFY(set.loadMeasurement(0, path));
    QCOMPARE(set.takenWith(0), nullptr);
    QVERIFY(std::fabs(levelAt(300.0) - 80.0) < 0.05);
}

// A tweeter measured 20 dB down below its high-pass: the built-in target sits
// on its passband, not on the mean that the unplayed octaves pull down.
void TestMeasurementSet::builtInTargetSitsOnThePassband()
{
    Rig rig;
    QVERIFY(rig.unit.loadedAtStart());
    DataManager &model = rig.unit.model();
    model.selectChannel(model.channel(0));
    MeasurementSet set(&model);
    set.setFrequencies(rig.grid);
    QByteArray text = "* Measurement: tweeter\n";
    for (double f : {20.0, 100.0, 500.0, 2000.0, 5000.0, 10000.0, 20000.0})
        text += QByteArray::number(f) + ' ' + (f < 2000.0 ? "60" : "80") + '\n';
    QVERIFY(set.loadMeasurement(0, rig.file(QStringLiteral("tw.txt"), text)));
    QVERIFY(set.loadTarget(0, QString::fromLatin1(MeasurementSet::kFlatTarget)));
    // Plain mean of the seven file points, three at 60 dB and four at 80: 500 / 7, about 71.43 dB.
    const double mean = (3 * 60.0 + 4 * 80.0) / 7.0;
    model.setBandEnable(DataManager::kHighPassBand, 0.0);
    QVERIFY(std::fabs(set.targetOffset(0) - mean) < 1e-9);
    // With the high-pass at 2000 Hz only the four 80 dB points lie in the passband, so the offset
    // is exactly 80.
    model.setBandFreq(DataManager::kHighPassBand, 2000.0);
    model.setBandEnable(DataManager::kHighPassBand, 2.0);
    QVERIFY(std::fabs(set.targetOffset(0) - 80.0) < 1e-9);
    // A passband the measurement does not reach: all of it.
    model.setBandFreq(DataManager::kLowPassBand, 1000.0);
    model.setBandEnable(DataManager::kLowPassBand, 2.0);
    // A low-pass at 1000 Hz below the 2000 Hz high-pass leaves no point between them, and the
    // offset falls back to the mean of all points.
    QVERIFY(std::fabs(set.targetOffset(0) - mean) < 1e-9);
}

void TestMeasurementSet::oneChannelsChangeRedoesItAndTheSumOnly()
{
    Rig rig;
    QVERIFY(rig.unit.loadedAtStart());
    DataManager &model = rig.unit.model();
    // Same level and no delay on the three channels, so their flat equal measurements add in
    // phase.
    for (int ch : {0, 1, 2}) {
        model.setChannelVolume(ch, 0.0, true);
        model.setChannelDelay(ch, 0.0);
    }
    MeasurementSet set(&model);
    set.setFrequencies(rig.grid);
    for (int ch : {0, 1, 2})
        QVERIFY(set.loadMeasurement(ch, rig.file(QStringLiteral("ch%1.txt").arg(ch), flatFile(80.0, true))));
    set.setSumChannels({0, 1});
    // Two flat 80 dB channels in phase add to twice the amplitude: 80 + 20·log10(2) ≈ 86.02 dB.
    QVERIFY(std::fabs(sumDbAt(set, 1000.0) - 86.02) < 0.05);
    // Revisions count recomputations; an unchanged revision shows a result was kept.
    const quint64 before0 = set.predictionRevision(0);
    const quint64 before1 = set.predictionRevision(1);
    const quint64 before2 = set.predictionRevision(2);
    const quint64 sumBefore = set.sumRevision();

    // Nothing changed: everything is kept.
    set.settingsChanged();
    QCOMPARE(set.predictionRevision(1), before1);
    QCOMPARE(set.sumRevision(), sumBefore);

    // Half a period at 1 kHz on CH2: its prediction and the sum change.
    model.setChannelDelay(1, 0.5);
    set.settingsChanged();
    QVERIFY(set.predictionRevision(1) != before1);
    QVERIFY(set.sumRevision() != sumBefore);
    QCOMPARE(set.predictionRevision(0), before0);
    QCOMPARE(set.predictionRevision(2), before2);
    // At 1 kHz a 0.5 ms delay turns CH2 by 180 degrees, so two equal channels cancel and the sum
    // falls far below 80 dB.
    QVERIFY(sumDbAt(set, 1000.0) < 70.0);
    compareWithFresh(rig, set);

    // CH3 is not in the sum: the sum is kept.
    const quint64 sumNow = set.sumRevision();
    model.setChannelVolume(2, -6.0, true);
    set.settingsChanged();
    // Channel 2 is outside the sum set {0, 1}, so only its own prediction is redone.
    QVERIFY(set.predictionRevision(2) != before2);
    QCOMPARE(set.sumRevision(), sumNow);
    compareWithFresh(rig, set);
}

void TestMeasurementSet::replacedMeasurementIsTakenAgain()
{
    Rig rig;
    QVERIFY(rig.unit.loadedAtStart());
    DataManager &model = rig.unit.model();
    model.setChannelVolume(0, 0.0, true);
    model.setChannelVolume(1, 0.0, true);
    MeasurementSet set(&model);
    set.setFrequencies(rig.grid);
    QVERIFY(set.loadMeasurement(0, rig.file(QStringLiteral("a.txt"), flatFile(80.0, true))));
    QVERIFY(set.loadMeasurement(1, rig.file(QStringLiteral("b.txt"), flatFile(80.0, true))));
    // Index of the first grid point at or above 1000 Hz, read before and after the file is
    // replaced.
    const int at = int(std::lower_bound(rig.grid.begin(), rig.grid.end(), 1000.0) - rig.grid.begin());
    QVERIFY(std::fabs(Prediction::dbOf(set.predicted(0).value.at(at)) - 80.0) < 0.01);
    const quint64 before = set.predictionRevision(0);

    // The same channel, a louder file without phase: the sum turns to power.
    QVERIFY(set.loadMeasurement(0, rig.file(QStringLiteral("c.txt"), flatFile(90.0, false))));
    QVERIFY(set.predictionRevision(0) != before);
    QVERIFY(std::fabs(Prediction::dbOf(set.predicted(0).value.at(at)) - 90.0) < 0.01);
    // The new file has no phase column, so the sum reports power summing instead of adding complex
    // values.
    QVERIFY(set.sum().powerSum);
    compareWithFresh(rig, set);

    // A new grid takes every measurement again.
    rig.grid = Response::logFrequencies(30.0, 20000.0, 150);
    set.setFrequencies(rig.grid);
    compareWithFresh(rig, set);

    set.removeMeasurement(0);
    QVERIFY(set.predicted(0).value.isEmpty());
    // Removing a measurement also drops its channel from the summed channels.
    QCOMPARE(set.summedChannels(), QList<int> {1});
    compareWithFresh(rig, set);
}

void TestMeasurementSet::keptTransferFollowsEachSetting_data()
{
    QTest::addColumn<ChannelSettings>("changed");
    // s repeats the start settings of keptTransferFollowsEachSetting field by field; each row
    // changes one setting from it, and the last row two at once.
    ChannelSettings s;
    s.filters[4] = {1.0, 300.0, 4.0, 2.0};
    s.filters[Response::kHighPassSlot] = {4.0, 80.0, -3.0, double(float(crossoverQ(2)))};
    s.volumeDb = -3.0;
    s.delayMs = 0.25;
    ChannelSettings c = s;
    c.volumeDb = 2.5;
    QTest::newRow("volume") << c;
    c = s;
    c.phaseDegrees = 180.0;
    QTest::newRow("polarity") << c;
    c = s;
    c.delayMs = 1.5;
    QTest::newRow("delay") << c;
    c = s;
    c.on = false;
    QTest::newRow("muted") << c;
    c = s;
    // Only the gain of slot 4 changes, so the kept transfer must redo that one band correctly.
    c.filters[4].gain = -6.0;
    QTest::newRow("one band") << c;
    c = s;
    c.filters[Response::kHighPassSlot].freq = 120.0;
    c.delayMs = 0.0;
    QTest::newRow("crossover and delay") << c;
}

void TestMeasurementSet::keptTransferFollowsEachSetting()
{
    QFETCH(ChannelSettings, changed);
    const QVector<double> grid = Response::logFrequencies(20.0, 24000.0, 300);
    ChannelSettings start;
    start.filters[4] = {1.0, 300.0, 4.0, 2.0};
    start.filters[Response::kHighPassSlot] = {4.0, 80.0, -3.0, double(float(crossoverQ(2)))};
    start.volumeDb = -3.0;
    start.delayMs = 0.25;
    Prediction::Transfers kept;
    kept.setFrequencies(grid);
    // Both calls must report a change: the first computes from nothing, the second from different
    // settings.
    QVERIFY(kept.update(0, start));
    QVERIFY(kept.update(0, changed));
    Prediction::Transfers fresh;
    fresh.setFrequencies(grid);
    fresh.update(0, changed);
    // The transfer updated from start to changed must equal exactly one computed only from
    // changed.
    QCOMPARE(kept.transfer(0), fresh.transfer(0));
    // Every 29th of the 300 points, eleven in all, checked against channelTransfer at that
    // frequency, allowing an error of 1e-9 relative to the value, or absolute where its magnitude
    // is below 1.
    for (int i = 0; i < grid.size(); i += 29) {
        const Complex want = Prediction::channelTransfer(changed, grid.at(i));
        QVERIFY(std::abs(kept.transfer(0).at(i) - want) <= 1e-9 * std::max(1.0, std::abs(want)));
    }
}

QTEST_MAIN(TestMeasurementSet)
#include "tst_core_measurementset.moc"
