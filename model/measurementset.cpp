/*
 * Holds, per channel, a measurement, a target and optionally the settings the measurement was
 * taken with. From these it predicts each channel's response under the unit's present settings and
 * sums a chosen set of channels. Every edit calls touch(), which marks the set dirty, draws a new
 * display revision and emits changed(). Readers such as predicted(), sum() and the revision
 * getters call recompute() first, and it redoes only what is stale: a measurement resampled onto
 * the grid, a prediction whose transfer or measurement changed, and the sum when any of its parts
 * changed. save() and restore() keep paths, the sum list, smoothing and view in QSettings.
 */
#include "model/measurementset.h"

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/datamanager.h"
#include "unitdata/dspconfig.h"

const char *const MeasurementSet::kFlatTarget = "builtin:flat";
const char *const MeasurementSet::kCarTarget = "builtin:car";

namespace {

// The store the window keeps its settings in (the one ConfigManger opens).
QSettings *openMeasurementStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                         QStringLiteral("ixel"));
}

QString channelKey(int ch, const char *what)
{
    // Channel 0 with "measurement" gives "Measurements/CH1/measurement".
    return QStringLiteral("Measurements/CH%1/%2").arg(ch + 1).arg(QLatin1String(what));
}

bool valid(int ch) { return ch >= 0 && ch < MeasurementSet::kChannels; }

// Levels of the sum quoted in the description.
const double kDescribedHz[] = {100.0, 1000.0, 10000.0};

} // namespace

// Every per-channel vector has kChannels entries, and sampledStale starts true, so the first
// recompute samples every channel.
MeasurementSet::MeasurementSet(DataManager *model, QObject *parent)
    : QObject(parent)
    , model(model)
    , slots_(kChannels)
    , measuredOnGrid(kChannels)
    , sampledStale(kChannels, true)
    , predictions(kChannels)
    , revisions(kChannels, 0)
{
}

bool MeasurementSet::loadMeasurement(int ch, const QString &path, QString *error)
{
    if (!valid(ch))
        return false;
    const Measurement::ReadResult r = Measurement::readFile(path);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    // A successful load clears the problems restore() found, so describe() stops reporting them.
    problems.clear();
    slots_[ch].measurementPath = path;
    slots_[ch].measurement = r.curve;
    // A new measurement drops the settings it was taken with and is resampled at the next
    // recompute; the channel joins the sum list only once.
    slots_[ch].hasTakenWith = false;
    sampledStale[ch] = true;
    if (!sumList.contains(ch))
        sumList.append(ch);
    touch();
    return true;
}

void MeasurementSet::removeMeasurement(int ch)
{
    if (!valid(ch))
        return;
    problems.clear();
    slots_[ch].measurementPath.clear();
    slots_[ch].measurement = Measurement::Curve();
    slots_[ch].hasTakenWith = false;
    sampledStale[ch] = true;
    sumList.removeAll(ch);
    touch();
}

void MeasurementSet::setTakenWith(int ch, const Prediction::ChannelSettings &settings)
{
    if (!valid(ch))
        return;
    slots_[ch].hasTakenWith = true;
    slots_[ch].takenWith = settings;
    // Marking the channel stale makes recompute redo its prediction even when the present settings
    // have not changed.
    sampledStale[ch] = true;
    dirty = true;
    touch();
}

void MeasurementSet::clearTakenWith(int ch)
{
    if (!valid(ch) || !slots_.at(ch).hasTakenWith)
        return;
    slots_[ch].hasTakenWith = false;
    sampledStale[ch] = true;
    dirty = true;
    touch();
}

const Prediction::ChannelSettings *MeasurementSet::takenWith(int ch) const
{
    // The pointer refers to the set's own slot, and it is null when no taken-with settings are
    // set.
    return valid(ch) && slots_.at(ch).hasTakenWith ? &slots_.at(ch).takenWith : nullptr;
}

bool MeasurementSet::loadTarget(int ch, const QString &pathOrBuiltIn, QString *error)
{
    if (!valid(ch))
        return false;
    Measurement::Curve curve;
    if (pathOrBuiltIn == QLatin1String(kFlatTarget)) {
        curve = Measurement::flatTarget();
    } else if (pathOrBuiltIn == QLatin1String(kCarTarget)) {
        curve = Measurement::carTarget();
    } else {
        const Measurement::ReadResult r = Measurement::readFile(pathOrBuiltIn);
        if (!r.ok) {
            if (error)
                *error = r.error;
            return false;
        }
        curve = r.curve;
    }
    problems.clear();
    slots_[ch].targetPath = pathOrBuiltIn;
    slots_[ch].target = curve;
    touch();
    return true;
}

void MeasurementSet::removeTarget(int ch)
{
    if (!valid(ch))
        return;
    problems.clear();
    slots_[ch].targetPath.clear();
    slots_[ch].target = Measurement::Curve();
    touch();
}

double MeasurementSet::targetOffset(int ch) const
{
    const QString t = targetPath(ch);
    const Measurement::Curve *m = measurement(ch);
    // Only the built-in targets, whose levels are absolute, are shifted to the measurement's
    // level; every other target gets no offset.
    if (!m || (t != QLatin1String(kFlatTarget) && t != QLatin1String(kCarTarget)))
        return 0.0;
    // The channel's own passband: between its crossovers that are on.
    double low = 0.0;
    double high = std::numeric_limits<double>::infinity();
    if (model) {
        // A crossover counts as on when its enable value is above 0. With a high-pass on at 80 Hz
        // and the low-pass off, the offset is the mean level of every point from 80 Hz up.
        if (model->bandEnable(ch, DataManager::kHighPassBand) > 0.0)
            low = model->bandFreq(ch, DataManager::kHighPassBand);
        if (model->bandEnable(ch, DataManager::kLowPassBand) > 0.0)
            high = model->bandFreq(ch, DataManager::kLowPassBand);
    }
    double sum = 0.0;
    int count = 0;
    double all = 0.0;
    for (int i = 0; i < m->db.size(); ++i) {
        all += m->db.at(i);
        if (i < m->freq.size() && m->freq.at(i) >= low && m->freq.at(i) <= high) {
            sum += m->db.at(i);
            ++count;
        }
    }
    // A passband the measurement does not reach: the mean over what it holds.
    return count > 0 ? sum / count : all / m->db.size();
}

QString MeasurementSet::measurementPath(int ch) const { return valid(ch) ? slots_.at(ch).measurementPath : QString(); }
QString MeasurementSet::targetPath(int ch) const { return valid(ch) ? slots_.at(ch).targetPath : QString(); }

const Measurement::Curve *MeasurementSet::measurement(int ch) const
{
    return valid(ch) && !slots_.at(ch).measurement.isEmpty() ? &slots_.at(ch).measurement : nullptr;
}

const Measurement::Curve *MeasurementSet::target(int ch) const
{
    return valid(ch) && !slots_.at(ch).target.isEmpty() ? &slots_.at(ch).target : nullptr;
}

bool MeasurementSet::hasMeasurements() const
{
    for (const Slot &s : slots_)
        if (!s.measurement.isEmpty())
            return true;
    return false;
}

void MeasurementSet::setSumChannels(const QList<int> &channels)
{
    sumList.clear();
    for (int ch : channels)
        if (valid(ch) && !sumList.contains(ch))
            sumList.append(ch);
    touch();
}

// Every revision is drawn from the one counter nextRev, so each is unique and later changes get
// larger numbers.
void MeasurementSet::touch()
{
    dirty = true;
    displayRev = ++nextRev;
    emit changed();
}

void MeasurementSet::setFrequencies(const QVector<double> &frequencies)
{
    // An unchanged grid keeps every cached sample.
    if (frequencies == transfers.frequencies())
        return;
    transfers.setFrequencies(frequencies);
    takenTransfers.setFrequencies(frequencies);
    // A new grid makes every measurement stale for resampling. changed() is not emitted here.
    sampledStale.fill(true);
    displayRev = ++nextRev;
    dirty = true;
}

void MeasurementSet::settingsChanged()
{
    dirty = true;
    // Without a measurement no prediction depends on the settings, so no signal is sent.
    if (hasMeasurements())
        emit changed();
}

void MeasurementSet::recompute()
{
    if (!dirty)
        return;
    dirty = false;
    const QVector<double> &grid = transfers.frequencies();
    // Without a model no channel is predicted. Channels beyond the unit's count get an empty
    // prediction.
    const int channels = model ? std::min(kChannels, DspLayout::kChannelCount) : 0;
    const QList<int> summed = summedChannels();
    // The sum is redone when the set of summed channels differs from the one it was built from,
    // even if no prediction changed.
    bool sumChanged = summed != sumCacheOf;
    for (int ch = 0; ch < kChannels; ++ch) {
        const Measurement::Curve &m = slots_.at(ch).measurement;
        const bool newMeasurement = sampledStale.at(ch);
        if (newMeasurement) {
            measuredOnGrid[ch] = m.isEmpty() ? Prediction::Predicted() : Prediction::sampled(grid, m);
            sampledStale[ch] = false;
        }
        if (m.isEmpty() || ch >= channels) {
            // An empty prediction gets a new revision only when something changed: a fresh
            // sampling, or a prediction not yet emptied.
            if (newMeasurement || !predictions.at(ch).value.isEmpty()) {
                predictions[ch] = Prediction::Predicted();
                revisions[ch] = ++nextRev;
            }
            continue;
        }
        // An unchanged channel keeps its transfer and its prediction; a
        // changed one costs one product per point.
        const bool newTransfer = transfers.update(ch, Prediction::channelSettings(*model, ch));
        const Slot &slot = slots_.at(ch);
        // The taken-with transfer is kept up to date on every pass. A change of taken-with
        // settings alone still redoes the prediction, because setTakenWith and clearTakenWith mark
        // the channel stale.
        if (slot.hasTakenWith)
            takenTransfers.update(ch, slot.takenWith);
        if (newTransfer || newMeasurement) {
            predictions[ch] = slot.hasTakenWith ? Prediction::predict(measuredOnGrid.at(ch), transfers.transfer(ch),
                                                                      takenTransfers.transfer(ch))
                                                : Prediction::predict(measuredOnGrid.at(ch), transfers.transfer(ch));
            revisions[ch] = ++nextRev;
            sumChanged = sumChanged || summed.contains(ch);
        }
    }
    if (!sumChanged)
        return;
    QVector<const Prediction::Predicted *> parts;
    // The parts point into predictions and follow summedChannels' rising order.
    for (int ch : summed)
        parts.append(&predictions.at(ch));
    sumCache = Prediction::sum(parts);
    sumCacheOf = summed;
    sumRev = ++nextRev;
}

quint64 MeasurementSet::predictionRevision(int ch)
{
    recompute();
    return valid(ch) ? revisions.at(ch) : 0;
}

quint64 MeasurementSet::sumRevision()
{
    recompute();
    return sumRev;
}

const Prediction::Predicted &MeasurementSet::predicted(int ch)
{
    recompute();
    // A static empty prediction gives invalid channels a reference that stays valid.
    static const Prediction::Predicted none;
    return valid(ch) ? predictions.at(ch) : none;
}

const Prediction::Sum &MeasurementSet::sum()
{
    recompute();
    return sumCache;
}

QList<int> MeasurementSet::summedChannels() const
{
    QList<int> out;
    for (int ch : sumList)
        if (measurement(ch))
            out.append(ch);
    // Sorting makes the comparison with sumCacheOf independent of the order in which channels were
    // added.
    std::sort(out.begin(), out.end());
    return out;
}

QString MeasurementSet::describe()
{
    const QList<int> chosen = summedChannels();
    QString missing;
    if (!problems.isEmpty())
        missing = tr("Not read again: %1").arg(problems.join(QStringLiteral("; ")));
    if (chosen.isEmpty())
        return missing;
    QStringList names;
    for (int ch : chosen)
        names << QStringLiteral("CH%1").arg(ch + 1);
    const Prediction::Sum &s = sum();
    const QVector<double> &grid = frequencies();
    QStringList levels;
    for (double hz : kDescribedHz) {
        // Only the part of the grid the sum covers, [s.begin, s.end), is searched. Each described
        // frequency is quoted at the first grid point at or above it, and s.db is indexed from
        // s.begin.
        const auto it = std::lower_bound(grid.begin() + s.begin, grid.begin() + s.end, hz);
        const int i = int(it - grid.begin());
        // A described frequency beyond the sum's span is left out of the text.
        if (i < s.end && i >= s.begin)
            levels << tr("%1 dB at %2 Hz").arg(QString::number(s.db.at(i - s.begin), 'f', 1)).arg(hz);
    }
    QString text = tr("Sum of %1: %2").arg(names.join(QStringLiteral(", ")), levels.join(QStringLiteral(", ")));
    if (s.powerSum)
        text += tr(" (power sum: a measurement has no phase)");
    if (!missing.isEmpty())
        text += QStringLiteral(". ") + missing;
    return text;
}

void MeasurementSet::save() const
{
    QScopedPointer<QSettings> store(openMeasurementStore());
    for (int ch = 0; ch < kChannels; ++ch) {
        const Slot &s = slots_.at(ch);
        // An empty path removes the key, so a cleared channel is not restored.
        if (s.measurementPath.isEmpty())
            store->remove(channelKey(ch, "measurement"));
        else
            store->setValue(channelKey(ch, "measurement"), s.measurementPath);
        if (s.targetPath.isEmpty())
            store->remove(channelKey(ch, "target"));
        else
            store->setValue(channelKey(ch, "target"), s.targetPath);
    }
    QStringList sums;
    for (int ch : sumList)
        sums << QString::number(ch + 1);
    // The sum list is stored as 1-based channel numbers.
    store->setValue(QStringLiteral("Measurements/sum"), sums);
    store->setValue(QStringLiteral("Measurements/smoothing"), int(smoothing));
    store->setValue(QStringLiteral("Measurements/view"), int(view));
    store->sync();
}

QStringList MeasurementSet::restore()
{
    QStringList found;
    QScopedPointer<QSettings> store(openMeasurementStore());
    // When nothing was ever saved, nothing is loaded and no change is signalled.
    if (!store->childGroups().contains(QStringLiteral("Measurements")))
        return found;
    for (int ch = 0; ch < kChannels; ++ch) {
        const QString m = store->value(channelKey(ch, "measurement")).toString();
        const QString t = store->value(channelKey(ch, "target")).toString();
        QString why;
        // `why` is reused; each failed load overwrites it before it is reported.
        if (!m.isEmpty() && !loadMeasurement(ch, m, &why))
            found << tr("CH%1 measurement %2: %3").arg(ch + 1).arg(m, why);
        if (!t.isEmpty() && !loadTarget(ch, t, &why))
            found << tr("CH%1 target %2: %3").arg(ch + 1).arg(t, why);
    }
    QList<int> sums;
    // A list, as save() writes it (one number reads as a plain string).
    const QVariant stored = store->value(QStringLiteral("Measurements/sum"));
    const QStringList numbers = stored.typeId() == QMetaType::QStringList ? stored.toStringList()
                                                                           : stored.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &n : numbers)
        sums << n.toInt() - 1;
    // Without a stored list, the channels the loads above added to the sum stay.
    if (store->contains(QStringLiteral("Measurements/sum")))
        setSumChannels(sums);
    const int smooth = store->value(QStringLiteral("Measurements/smoothing"), 0).toInt();
    // Only 3, 6 and 12 are taken as smoothing; any other stored value keeps the current one.
    if (smooth == 3 || smooth == 6 || smooth == 12)
        smoothing = Prediction::Smoothing(smooth);
    const int v = store->value(QStringLiteral("Measurements/view"), 0).toInt();
    if (v >= 0 && v <= int(View::GroupDelay))
        view = View(v);
    // A file that is gone is reported now, once, and forgotten.
    if (!found.isEmpty())
        save();
    // Assigned after all the loads, since every successful load clears problems.
    problems = found;
    touch();
    return found;
}
