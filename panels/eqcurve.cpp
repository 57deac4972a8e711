/*
 * Computes each channel's frequency response for the graph. ResponseColumns::build samples the
 * plot once per size: a frequency per column and its cos and sin at both sample rates, bumping
 * generation each time. ChannelCurve::refresh reads the channel's filter slots from the model. It
 * recomputes per-column power gains only for slots that changed, or for all slots after a rebuild,
 * moves their handles and calls sum. sum multiplies the gains, converts them to pixels and sets
 * the crossover handles onto the curve. hitTest and handleRect serve mouse picking, and curveRuns
 * cuts the points into polylines.
 */
#include "panels/eqcurve.h"

#include <algorithm>
#include <cmath>

#include "model/datamanager.h"
#include "panels/eqaxismapper.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLowRate = 48000.0;
constexpr double kHighRate = 192000.0;
constexpr double kLowRateUpTo = 1000.0;
// Sums beyond this many pixels are off any screen; keeps every coordinate sane.
constexpr float kMaxPixels = 100000.0f;
// The graph's dB axis.
constexpr double kLowestHandleDb = -20.0;
constexpr double kHighestHandleDb = 15.0;
// 10 log10(x) = this × ln(x); the natural logarithm is the library's fast one.
constexpr double kDbPerNeper = 4.342944819032518;

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameFilter(const Response::Filter &a, const Response::Filter &b)
{
    return sameValue(a.enable, b.enable) && sameValue(a.freq, b.freq) && sameValue(a.gain, b.gain)
        && sameValue(a.q, b.q);
}
}

void ResponseColumns::build(const AxisMapper &axis)
{
    ++generation;
    const float width = axis.plotWidth();
    // There is one column per plot pixel, capped at kMaxColumns, and none while the axis is
    // unusable. For example, width 900.4 gives 900 columns at step 1; width 10000 gives 8192
    // columns at step ≈ 1.22.
    count = axis.isUsable() ? int(std::min(double(width), double(kMaxColumns))) : 0;
    columnStep = count > 0 && count == kMaxColumns ? width / count : 1.0f;
    // dbStep is pixels per 5 dB, so this is pixels per 1 dB.
    pixelsPerDb = axis.dbStep() / 5.0f;
    frequency.resize(count);
    cosLow.resize(count);
    sinLow.resize(count);
    cosHigh.resize(count);
    sinHigh.resize(count);
    for (int i = 0; i < count; ++i) {
        // The column's x in plot pixels gives its frequency through the inverse log axis.
        const double f = axis.xToFrequency(double(i * columnStep));
        frequency[i] = float(f);
        // The angle is ω = 2πf / fs at each rate, so biquads can be evaluated from cos ω and sin ω
        // without trigonometry per slot.
        const double wLow = kTwoPi * f / kLowRate;
        const double wHigh = kTwoPi * f / kHighRate;
        cosLow[i] = float(std::cos(wLow));
        sinLow[i] = float(std::sin(wLow));
        cosHigh[i] = float(std::cos(wHigh));
        sinHigh[i] = float(std::sin(wHigh));
    }
}

ChannelCurve::ChannelCurve(int channel, const QColor &color)
    : index(channel)
    , colour(color)
{
}

int ChannelCurve::refresh(const DataManager &model, const ResponseColumns &columns, const AxisMapper &axis, bool force)
{
    const Response::ChannelFilters now = Response::channelFilters(model, index);
    // If the columns were rebuilt since this curve last computed, every stored gain belongs to old
    // columns.
    const bool newColumns = columnsBuiltFor != columns.generation;
    int changed = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A slot is skipped only when it is not forced, the columns are the same, it was computed
        // before and its values are identical, with NaN equal to NaN.
        if (!force && !newColumns && computed[slot] && sameFilter(now[slot], filters[slot]))
            continue;
        filters[slot] = now[slot];
        recompute(slot, columns);
        placeHandle(slot, axis);
        ++changed;
    }
    columnsBuiltFor = columns.generation;
    // Sums again when any slot changed or the curve does not yet hold one point per column.
    if (changed > 0 || curve.size() != columns.count)
        sum(columns);
    return changed;
}

void ChannelCurve::setFilter(int slot, const Response::Filter &filter, const ResponseColumns &columns,
                             const AxisMapper &axis)
{
    // Out-of-range slots are ignored. Unlike refresh, this does not call sum, so the caller must
    // call sum for the curve to change.
    if (slot < 0 || slot >= kSlotCount)
        return;
    filters[slot] = filter;
    recompute(slot, columns);
    placeHandle(slot, axis);
}

void ChannelCurve::recompute(int slot, const ResponseColumns &columns)
{
    computed[slot] = true;
    const Response::Filter &x = filters[slot];
    // Slots from kHighPassSlot on are the crossovers: their enable holds the order and their q the
    // display type.
    if (slot >= Response::kHighPassSlot) {
        const int order = Response::crossoverOrder(x.enable);
        // A crossover that is off, or whose corner is non-finite or not positive, is flat. It
        // returns before its stored gains are touched, and sum skips flat slots.
        flat[slot] = order == 0 || !std::isfinite(x.freq) || x.freq <= 0.0;
        if (flat[slot])
            return;
        QVector<double> &out = crossoverPowers[size_t(slot - Response::kHighPassSlot)];
        out.resize(columns.count);
        const bool highPass = slot == Response::kHighPassSlot;
        const int type = Response::crossoverDisplayType(x.q);
        for (int i = 0; i < columns.count; ++i)
            out[i] = Response::crossoverPower(highPass, type, order, x.freq, columns.frequency[i]);
        return;
    }
    // A band is flat when it is off, at 0 dB, or when its enable or gain is not finite.
    flat[slot] = x.enable == 0.0 || x.gain == 0.0 || !std::isfinite(x.enable) || !std::isfinite(x.gain);
    if (flat[slot])
        return;
    QVector<float> &out = bandPowers[slot];
    out.resize(columns.count);
    const Response::Biquad c = Response::peakingBiquad(x.freq, x.gain, x.q);
    sections[slot] = c;
    // Bands up to 1 kHz are evaluated at the 48 kHz rate and higher ones at the 192 kHz rate;
    // slotDb makes the same choice.
    const bool low = x.freq <= kLowRateUpTo;
    const float *cosW = low ? columns.cosLow.constData() : columns.cosHigh.constData();
    const float *sinW = low ? columns.sinLow.constData() : columns.sinHigh.constData();
    float *dst = out.data();
    for (int i = 0; i < columns.count; ++i)
        dst[i] = Response::biquadPower(c, cosW[i], sinW[i]);
}

float ChannelCurve::slotDb(int slot, int column, const ResponseColumns &columns) const
{
    // Computes one slot's dB at one column directly. This is used only for columns where the
    // product of gains left range.
    if (flat[slot])
        return 0.0f;
    const Response::Filter &x = filters[slot];
    if (slot >= Response::kHighPassSlot) {
        return float(Response::crossoverDb(slot == Response::kHighPassSlot, Response::crossoverDisplayType(x.q),
                                           Response::crossoverOrder(x.enable), x.freq, columns.frequency[column]));
    }
    const bool low = x.freq <= kLowRateUpTo;
    return low ? Response::biquadDb(sections[slot], columns.cosLow[column], columns.sinLow[column])
               : Response::biquadDb(sections[slot], columns.cosHigh[column], columns.sinHigh[column]);
}

float ChannelCurve::levelFromDb(int column, const ResponseColumns &columns) const
{
    float total = 0.0f;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Only active slots add their level, and flat slots give 0 dB.
        if (hasHandle(slot))
            total += slotDb(slot, column, columns) * columns.pixelsPerDb;
    }
    return total;
}

void ChannelCurve::placeHandle(int slot, const AxisMapper &axis)
{
    const Response::Filter &x = filters[slot];
    double gain = x.gain;
    if (slot >= Response::kHighPassSlot) {
        // Its own level at its corner until the sum puts it on the curve.
        gain = Response::crossoverDb(slot == Response::kHighPassSlot, Response::crossoverDisplayType(x.q),
                                     Response::crossoverOrder(x.enable), x.freq, x.freq);
    }
    // A non-finite gain puts the handle at 0 dB. A finite gain is clamped to ±1000 dB before
    // mapping.
    const float y = axis.dbToY(std::isfinite(gain) ? std::clamp(gain, -1000.0, 1000.0) : 0.0);
    handles[slot] = QPointF(axis.frequencyToX(x.freq), y);
}

void ChannelCurve::sum(const ResponseColumns &columns)
{
    const int count = columns.count;
    curve.resize(count);
    // The product starts at unit gain, so a channel with no active, non-flat slot sums to 0 dB.
    product.fill(1.0, count);
    double *dst = product.data();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!hasHandle(slot) || flat[slot])
            continue;
        if (slot >= Response::kHighPassSlot) {
            const QVector<double> &r = crossoverPowers[size_t(slot - Response::kHighPassSlot)];
            // Gains computed for fewer columns than there are now are skipped, never read past
            // their end.
            if (r.size() < count)
                continue;
            const double *src = r.constData();
            for (int i = 0; i < count; ++i)
                dst[i] *= src[i];
        } else {
            const QVector<float> &r = bandPowers[slot];
            if (r.size() < count)
                continue;
            const float *src = r.constData();
            for (int i = 0; i < count; ++i)
                dst[i] *= double(src[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        const double p = dst[i];
        // A notch, an absurd gain or a corner far beyond any frequency takes
        // the product out of range: each slot's own level then counts.
        float y = p > 0.0 && std::isfinite(p) ? float(kDbPerNeper * std::log(p)) * columns.pixelsPerDb
                                              : levelFromDb(i, columns);
        // levelFromDb can still give NaN, for example +∞ and −∞ dB from two slots; such a column
        // is drawn at 0.
        if (std::isnan(y))
            y = 0.0f;
        // For example, p = 100 gives 4.3429 × ln 100 = 20 dB, which is 60 pixels at 3 pixels per
        // dB.
        y = std::clamp(y, -kMaxPixels, kMaxPixels);
        curve[i] = QPointF(i * columns.columnStep, std::trunc(y));
    }
    // A crossover handle sits on the curve at its corner: where its own
    // response (-3 dB Butterworth, -6 dB Linkwitz-Riley) and every other
    // filter put the channel there. It stays within the drawn levels, where
    // it can be taken.
    for (int slot = Response::kHighPassSlot; slot <= Response::kLowPassSlot; ++slot) {
        if (!hasHandle(slot) || !std::isfinite(filters[slot].freq))
            continue;
        // The handle's level is the whole channel's level at this crossover's corner frequency.
        double level = Response::channelDb(filters, filters[slot].freq);
        if (!std::isfinite(level))
            level = double(DataManager::kCrossoverGain);
        level = std::clamp(level, kLowestHandleDb, kHighestHandleDb);
        handles[slot].setY(level * columns.pixelsPerDb);
    }
}

bool ChannelCurve::hasHandle(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    const double v = filters[slot].enable;
    // An enable below 0.001 in magnitude counts as off. A negative enable of larger magnitude
    // counts as on.
    return std::isfinite(v) && std::fabs(v) >= 0.001;
}

QRectF ChannelCurve::handleRect(int slot) const
{
    const int size = slot >= Response::kHighPassSlot ? kCrossoverHandleSize : kBandHandleSize;
    // Truncated like the curve points, so a handle and the curve line up.
    const QPointF centre(std::trunc(handles[slot].x()), std::trunc(handles[slot].y()));
    return QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size);
}

int ChannelCurve::hitTest(const QPointF &point) const
{
    // Lower slots win where handles overlap, so bands come before crossovers.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (hasHandle(slot) && handleRect(slot).contains(point))
            return slot;
    }
    return -1;
}

QVector<QVector<QPointF>> curveRuns(const QVector<QPointF> &points, double floorY)
{
    QVector<QVector<QPointF>> runs;
    QVector<QPointF> run;
    for (const QPointF &p : points) {
        // A point exactly at floorY stays in its run. A run of a single point is dropped, because
        // a polyline needs two points.
        if (p.y() < floorY) {
            if (run.size() > 1)
                runs.append(run);
            run.clear();
        } else {
            run.append(p);
        }
    }
    if (run.size() > 1)
        runs.append(run);
    return runs;
}
