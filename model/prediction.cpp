/*
 * Computes what each channel will sound like. A channel's transfer is one gain factor (volume,
 * mute, polarity, delay) times every filter slot's response. A prediction multiplies the
 * measurement, sampled on the grid, by that transfer, optionally divided by the transfer the
 * measurement was taken through. Transfers caches results per channel and per slot on one grid, so
 * update() redoes only what changed; setFrequencies() must come first. sum() combines predictions,
 * and the remaining helpers turn values into level, phase, group delay and smoothed curves.
 */
#include "model/prediction.h"

#include <algorithm>
#include <cmath>

#include "model/datamanager.h"

namespace Prediction {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An off channel or any non-finite value gives 0, which later reads as kFloorDb. Example: −6 dB,
// 0°, 1 ms at 250 Hz gives magnitude about 0.501 at angle −π/2.
Complex gainOf(const ChannelSettings &s, double f)
{
    if (!s.on || !std::isfinite(s.volumeDb) || !std::isfinite(s.phaseDegrees) || !std::isfinite(s.delayMs))
        return 0.0;
    const double angle = s.phaseDegrees * kPi / 180.0 - 2.0 * kPi * f * s.delayMs / 1000.0;
    return std::polar(std::pow(10.0, s.volumeDb / 20.0), angle);
}

// Complex product without the library's infinity checks (see
// Response::biquadTransfer).
inline Complex times(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

bool sameFilter(const Response::Filter &a, const Response::Filter &b)
{
    return a.enable == b.enable && a.freq == b.freq && a.gain == b.gain && a.q == b.q;
}

bool sameGain(const ChannelSettings &a, const ChannelSettings &b)
{
    return a.volumeDb == b.volumeDb && a.on == b.on && a.phaseDegrees == b.phaseDegrees && a.delayMs == b.delayMs;
}

} // namespace

bool operator==(const ChannelSettings &a, const ChannelSettings &b)
{
    // Compares the filter half and the gain half, the same two parts update() checks separately to
    // decide what to redo.
    for (int slot = 0; slot < Response::kSlotCount; ++slot)
        if (!sameFilter(a.filters[slot], b.filters[slot]))
            return false;
    return sameGain(a, b);
}

ChannelSettings channelSettings(const DataManager &model, int channel)
{
    ChannelSettings s;
    s.filters = Response::channelFilters(model, channel);
    s.volumeDb = model.channelVolume(channel);
    s.on = model.channelOn(channel);
    s.phaseDegrees = model.channelPhase(channel);
    s.delayMs = model.channelDelay(channel);
    return s;
}

Complex channelTransfer(const ChannelSettings &settings, double f)
{
    Complex h = gainOf(settings, f);
    for (int slot = 0; slot < Response::kSlotCount; ++slot)
        h *= Response::filterTransfer(slot, settings.filters[slot], f);
    return h;
}

void Transfers::setFrequencies(const QVector<double> &frequencies)
{
    grid = frequencies;
    const int n = grid.size();
    z1Low.resize(n);
    z2Low.resize(n);
    z1High.resize(n);
    z2High.resize(n);
    for (int i = 0; i < n; ++i) {
        // One table for the rate Response gives a very low frequency and one for the rate it gives
        // a very high one; evaluate() picks the table whose rate equals the band's own.
        const double low = 2.0 * kPi * grid.at(i) / Response::sampleRate(1.0);
        const double high = 2.0 * kPi * grid.at(i) / Response::sampleRate(1.0e9);
        z1Low[i] = std::polar(1.0, -low);
        z2Low[i] = std::polar(1.0, -2.0 * low);
        z1High[i] = std::polar(1.0, -high);
        z2High[i] = std::polar(1.0, -2.0 * high);
    }
    // Cached transfers belong to the old grid, so every channel is fully evaluated again on its
    // next update().
    channels.clear();
    evaluated = 0;
}

const QVector<Complex> &Transfers::transfer(int channel) const
{
    static const QVector<Complex> none;
    return channel >= 0 && channel < channels.size() ? channels.at(channel).total : none;
}

void Transfers::evaluate(int slot, const Response::Filter &filter, QVector<Complex> &out)
{
    if (!Response::filterActive(slot, filter)) {
        out.clear();        // empty: multiplies by 1
        return;
    }
    const int n = grid.size();
    out.resize(n);
    ++evaluated;
    // Slots below the high-pass slot are peaking bands, computed as biquads on their rate's table;
    // the others are crossovers evaluated on the grid frequencies directly.
    if (slot < Response::kHighPassSlot) {
        const Response::Biquad c = Response::peakingBiquad(filter.freq, filter.gain, filter.q);
        const bool low = Response::sampleRate(filter.freq) == Response::sampleRate(1.0);
        const QVector<Complex> &z1 = low ? z1Low : z1High;
        const QVector<Complex> &z2 = low ? z2Low : z2High;
        Response::biquadTransfers(c, z1.constData(), z2.constData(), n, out.data());
        return;
    }
    Response::crossoverTransfers(slot == Response::kHighPassSlot, Response::crossoverDisplayType(filter.q),
                                 Response::crossoverOrder(filter.enable), filter.freq, grid.constData(), n, out.data());
}

bool Transfers::update(int channel, const ChannelSettings &settings)
{
    if (channel < 0)
        return false;
    if (channel >= channels.size())
        channels.resize(channel + 1);
    Channel &c = channels[channel];
    // A valid channel with unchanged settings keeps its cached total and reports no change, so
    // callers can skip downstream work.
    if (c.valid && c.settings == settings)
        return false;
    // A first update evaluates every slot; later ones evaluate only the slots whose filter values
    // differ.
    for (int slot = 0; slot < Response::kSlotCount; ++slot)
        if (!c.valid || !sameFilter(c.settings.filters[slot], settings.filters[slot]))
            evaluate(slot, settings.filters[slot], c.perSlot[slot]);
    // Volume, polarity and delay are one factor per point, kept apart from
    // the filters: a change of filters does not redo its sines and cosines.
    const int n = grid.size();
    if (!c.valid || !sameGain(c.settings, settings)) {
        c.gain.resize(n);
        Complex *g = c.gain.data();
        for (int i = 0; i < n; ++i)
            g[i] = gainOf(settings, grid.at(i));
    }
    c.settings = settings;
    c.valid = true;
    c.total.resize(n);
    Complex *total = c.total.data();
    // The total starts from the gain factor, then takes each non-empty slot's product. Gain always
    // has n points here, because a channel becomes valid only after gain was filled on the current
    // grid.
    std::copy(c.gain.constBegin(), c.gain.constEnd(), total);
    for (const QVector<Complex> &s : c.perSlot)
        if (!s.isEmpty()) {
            const Complex *factor = s.constData();
            for (int i = 0; i < n; ++i)
                total[i] = times(total[i], factor[i]);
        }
    return true;
}

Predicted sampled(const QVector<double> &grid, const Measurement::Curve &measurement)
{
    Predicted p;
    p.hasPhase = measurement.hasPhase();
    const int n = grid.size();
    p.value.fill(0.0, n);
    if (measurement.isEmpty())
        return p;
    // begin is the first grid point at or above the first measured frequency, and end is one past
    // the last point at or below the last. max keeps end ≥ begin when the measurement falls
    // between two grid points.
    p.begin = int(std::lower_bound(grid.begin(), grid.end(), measurement.freq.first()) - grid.begin());
    p.end = int(std::upper_bound(grid.begin(), grid.end(), measurement.freq.last()) - grid.begin());
    p.end = std::max(p.end, p.begin);
    for (int i = p.begin; i < p.end; ++i)
        p.value[i] = measurement.valueAt(grid.at(i));
    return p;
}

Predicted predict(const Predicted &measured, const QVector<Complex> &transfer)
{
    Predicted p;
    p.hasPhase = measured.hasPhase;
    const int n = measured.value.size();
    // A transfer from another grid yields zeros everywhere with an empty range, rather than mixing
    // sizes.
    if (transfer.size() != n) {
        p.value.fill(0.0, n);
        return p;
    }
    p.begin = measured.begin;
    p.end = measured.end;
    p.value.resize(n);
    Complex *out = p.value.data();
    const Complex *m = measured.value.constData();
    const Complex *t = transfer.constData();
    std::fill(out, out + p.begin, Complex(0.0));
    for (int i = p.begin; i < p.end; ++i)
        out[i] = times(m[i], t[i]);
    std::fill(out + p.end, out + n, Complex(0.0));
    return p;
}

Predicted predict(const Predicted &measured, const QVector<Complex> &transfer, const QVector<Complex> &takenWith)
{
    const int n = measured.value.size();
    if (takenWith.size() != n)
        return predict(measured, transfer);
    // A floor of −60 dB is 0.001 in magnitude. A value then of magnitude 1e−5 is scaled up to
    // 0.001, keeping its phase; zero or non-finite values become the real 0.001, since the negated
    // test also catches NaN.
    const double floor = std::pow(10.0, kDivideFloorDb / 20.0);
    QVector<Complex> ratio(transfer.size());
    for (int i = 0; i < transfer.size() && i < n; ++i) {
        Complex then = takenWith.at(i);
        const double size = std::abs(then);
        if (!(size >= floor))
            then = size > 0.0 && std::isfinite(size) ? then * (floor / size) : Complex(floor);
        ratio[i] = transfer.at(i) / then;
    }
    return predict(measured, ratio);
}

Predicted predict(const QVector<double> &grid, const Measurement::Curve &measurement, const QVector<Complex> &transfer)
{
    if (measurement.isEmpty() || transfer.size() != grid.size()) {
        Predicted p;
        p.hasPhase = measurement.hasPhase();
        p.value.fill(0.0, grid.size());
        return p;
    }
    return predict(sampled(grid, measurement), transfer);
}

Sum sum(const QVector<const Predicted *> &parts)
{
    Sum s;
    if (parts.isEmpty())
        return s;
    // The range starts as the first part's whole grid and narrows to the points every part covers;
    // one part without phase makes the whole sum a power sum.
    s.begin = 0;
    s.end = parts.first()->value.size();
    for (const Predicted *p : parts) {
        s.begin = std::max(s.begin, p->begin);
        s.end = std::min(s.end, p->end);
        s.powerSum = s.powerSum || !p->hasPhase;
    }
    s.end = std::max(s.end, s.begin);
    QVector<Complex> complexPart(s.end - s.begin, 0.0);
    QVector<double> power(s.end - s.begin, 0.0);
    for (const Predicted *p : parts)
        for (int i = s.begin; i < s.end; ++i) {
            if (p->hasPhase)
                complexPart[i - s.begin] += p->value.at(i);
            else
                power[i - s.begin] += std::norm(p->value.at(i));
        }
    s.db.resize(s.end - s.begin);
    for (int i = 0; i < s.db.size(); ++i) {
        // Complex parts add before squaring, so opposite values cancel to kFloorDb. Two equal
        // parts in phase give +6 dB over one; in power they give +3 dB.
        const double total = std::norm(complexPart.at(i)) + power.at(i);
        s.db[i] = total > 0.0 ? std::max(kFloorDb, 10.0 * std::log10(total)) : kFloorDb;
    }
    if (!s.powerSum)
        s.phase = unwrappedPhase(complexPart, 0, complexPart.size());
    return s;
}

double dbOf(Complex value)
{
    const double n = std::norm(value);
    if (!(n > 0.0) || !std::isfinite(n))
        return kFloorDb;
    return std::max(kFloorDb, 10.0 * std::log10(n));
}

double wrappedDegrees(double radians)
{
    if (!std::isfinite(radians))
        return 0.0;
    // remainder gives −180 to 180. −180 is moved to 180, and adding 0.0 turns −0 into +0.
    double d = std::remainder(radians * 180.0 / kPi, 360.0);
    if (d <= -180.0)
        d += 360.0;
    return d + 0.0;
}

QVector<double> unwrappedPhase(const QVector<Complex> &values, int begin, int end)
{
    QVector<double> out;
    out.reserve(std::max(0, end - begin));
    for (int i = begin; i < end; ++i) {
        double p = std::arg(values.at(i));
        // Each value shifts by whole turns to lie within π of the previous one. Example: −3.1
        // after 3.1 differs by −6.2, which rounds to −1 turn, so it becomes about 3.18.
        if (!out.isEmpty())
            p -= 2.0 * kPi * std::round((p - out.last()) / (2.0 * kPi));
        out.append(p);
    }
    return out;
}

QVector<double> groupDelayMs(const QVector<double> &frequencies, const QVector<double> &phase)
{
    const int n = std::min(frequencies.size(), phase.size());
    QVector<double> out(n, 0.0);
    if (n < 2)
        return out;
    for (int i = 0; i < n; ++i) {
        // Central difference, one-sided at the ends. Radians over angular frequency give seconds,
        // times 1000 for ms; a non-positive frequency step gives 0.
        const int a = std::max(0, i - 1);
        const int b = std::min(n - 1, i + 1);
        const double dw = 2.0 * kPi * (frequencies.at(b) - frequencies.at(a));
        const double d = dw > 0.0 ? -(phase.at(b) - phase.at(a)) / dw * 1000.0 : 0.0;
        out[i] = std::isfinite(d) ? d : 0.0;
    }
    return out;
}

QVector<double> smoothed(const QVector<double> &frequencies, const QVector<double> &db, Smoothing smoothing)
{
    const int n = std::min(frequencies.size(), db.size());
    if (smoothing == Smoothing::None || n < 3)
        return db.mid(0, n);
    // Half the band as a frequency ratio: Third gives 2^(1/6), about 1.122, so a point at 1000 Hz
    // averages from about 891 to 1122 Hz.
    const double halfBand = std::pow(2.0, 0.5 / double(int(smoothing)));
    // Power prefix sums; the window of each point is found by two moving
    // edges, so the whole curve takes one pass.
    QVector<double> prefix(n + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[i + 1] = prefix.at(i) + std::pow(10.0, db.at(i) / 10.0);
    QVector<double> out(n);
    int lo = 0, hi = 0;
    for (int i = 0; i < n; ++i) {
        // Both edges only move forward, which relies on ascending frequencies; hi starts no lower
        // than i, so each window holds its own point.
        while (frequencies.at(lo) < frequencies.at(i) / halfBand)
            ++lo;
        hi = std::max(hi, i);
        while (hi + 1 < n && frequencies.at(hi + 1) <= frequencies.at(i) * halfBand)
            ++hi;
        // Mean power over the window from the prefix sums, converted back to dB with the same
        // floor.
        const double mean = (prefix.at(hi + 1) - prefix.at(lo)) / double(hi + 1 - lo);
        out[i] = mean > 0.0 ? std::max(kFloorDb, 10.0 * std::log10(mean)) : kFloorDb;
    }
    return out;
}

} // namespace Prediction
