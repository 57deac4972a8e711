/*
 * Plans an automatic tune of the unit's output channels from per-channel measurements and a target
 * curve, and reports it. atLayout checks the input and puts every measurement on one shared
 * 480-point log grid from 20 Hz to 20 kHz, estimating each driver's arrival from its phase. It
 * also groups the channels into sides, whose neighbouring ranks form crossover pairs. plan runs
 * the chosen steps in order on one copy of the settings: Align sets delays from the arrivals,
 * Junctions searches polarity, fine delay and crossover per pair, and Eq sets levels and fits
 * parametric bands per channel and then per side sum. atNumbers predicts each channel through its
 * settings to score sides and junctions before and after, and describe turns a plan into lines of
 * text.
 */
#include "model/autotune.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "model/datamanager.h"
#include "model/geqfit.h"
#include "model/response.h"
#include "model/speakertypes.h"
#include "unitdata/dspconfig.h"

namespace AutoTune {

namespace {

using Complex = std::complex<double>;

constexpr double kAtPi = 3.14159265358979323846;
constexpr double kAtNan = std::numeric_limits<double>::quiet_NaN();
// The grid every curve of the tune lives on: 48 points per octave.
constexpr double kAtGridFrom = 20.0;
constexpr double kAtGridTo = 20000.0;
constexpr int kAtGridPoints = 480;
// Smoothing of errors and dips: 1/6 octave is ±4 points of the grid.
constexpr int kAtSixthHalf = 4;
// The minimum phase is worked out on this many points of a uniform grid.
constexpr int kAtFftSize = 65536;
// Arrivals are searched over this range, in this step, then refined.
constexpr double kAtArrivalFromMs = -5.0;
constexpr double kAtArrivalToMs = 50.0;
// The coarse search scores (50 − (−5)) / 0.002 + 1 = 27501 delays, from −5 ms to 50 ms.
constexpr double kAtArrivalStepMs = 0.002;
// Points of the passband more than this below its loudest are not used for
// the arrival (a protective filter in the measurement, a null).
constexpr double kAtArrivalRangeDb = 20.0;
// The junction search tries ±100 of these steps, ±1 ms, around each upper channel's aligned delay.
constexpr double kAtFineStepMs = 0.01;
// The arrival's band reaches one octave below the passband (÷2) and two octaves above it (×2×2).
constexpr double kAtArrivalWiden = 2.0;
// How far a measurement must reach where a channel's filter is off.
constexpr double kAtOpenLowHz = 25.0;
constexpr double kAtOpenHighHz = 16000.0;
// A crossover moves only when that lowers its worst dip by this much.
constexpr double kAtMoveGainDb = 0.5;
// Dips not to fill: at least this deep (smoothed) and at most this wide at
// half their depth.
constexpr double kAtDeepDipDb = 10.0;
constexpr double kAtNarrowOctaves = 1.0 / 3.0;
// The fit stops adding bands below this weighted RMS error, or when a band
// improves it by less than this.
constexpr double kAtFitGoodDb = 0.3;
constexpr double kAtFitWorthDb = 0.03;
// Bands whose fitted gain stays below this magnitude are dropped at the end of a fit.
constexpr double kAtPruneDb = 0.2;
// Rounds of correcting each side's summed response; the sums' dip notes come from the last round
// only.
constexpr int kAtSumRounds = 3;

// Every message of this file is translated in the one "AutoTune" context.
QString atTr(const char *text)
{
    return QCoreApplication::translate("AutoTune", text);
}

QString atHz(double f)
{
    // Three cases: 12500 gives "12.5 kHz", 1500 gives "1.50 kHz", and 999.6, being below 1000,
    // gives "1000 Hz" by qRound.
    if (f >= 1000.0)
        return QStringLiteral("%1 kHz").arg(QString::number(f / 1000.0, 'f', f >= 10000.0 ? 1 : 2));
    return QStringLiteral("%1 Hz").arg(qRound(f));
}

QString atChannel(int ch)
{
    // Channels are zero-based here and one-based in text: 0 gives "CH1".
    return QStringLiteral("CH%1").arg(ch + 1);
}

// ------------------------------------------------------------ spectra

void atFft(std::vector<Complex> &a, bool inverse)
{
    // An iterative radix-2 transform done in place; the size must be a power of two. The forward
    // transform turns by e^(−iθ), the inverse by e^(+iθ) and then divides by n.
    const int n = int(a.size());
    // Puts each element at its bit-reversed index. j is i with its bits reversed, kept current by
    // adding one at the top bit and carrying downwards. Swapping only when i < j exchanges each
    // pair once.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Butterfly stages of length 2, 4, … n; the twiddle w advances by step, the len-th root of
    // unity, along each half block.
    for (int len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * kAtPi / len * (inverse ? 1.0 : -1.0);
        const Complex step = std::polar(1.0, angle);
        for (int i = 0; i < n; i += len) {
            Complex w = 1.0;
            for (int k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k];
                const Complex v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (Complex &x : a)
            x /= double(n);
}

// The level of a curve at f, continued beyond its ends with the slope of its
// last third of an octave (within 24 dB per octave, at most 60 dB down).
double atExtendedDb(const Measurement::Curve &c, double f)
{
    const double f0 = c.freq.first();
    const double f1 = c.freq.last();
    if (f >= f0 && f <= f1)
        return c.dbAt(f);
    if (f < f0) {
        // Below the curve, the slope is the rise over its first third of an octave, times three to
        // make it per octave, kept within 0 to 24 dB so that the level only falls. A rise of 4 dB
        // gives 12 dB per octave, so one octave below f0 lies 12 dB under the first point. max(f,
        // 1e-3) keeps log2 finite near 0 Hz.
        const double slope = std::clamp((c.dbAt(f0 * std::pow(2.0, 1.0 / 3.0)) - c.db.first()) * 3.0, 0.0, 24.0);
        return std::max(c.db.first() + slope * std::log2(std::max(f, 1e-3) / f0), c.db.first() - 60.0);
    }
    // Above the curve the same is done from its last third of an octave, kept within −24 to 0 dB
    // per octave.
    const double slope = std::clamp((c.db.last() - c.dbAt(f1 / std::pow(2.0, 1.0 / 3.0))) * 3.0, -24.0, 0.0);
    return std::max(c.db.last() + slope * std::log2(f / f1), c.db.last() - 60.0);
}

// The minimum phase (radians) of the curve's level at its own points, by the
// real cepstrum on a uniform grid.
QVector<double> atMinimumPhase(const Measurement::Curve &c)
{
    // 65536 points, a power of two as atFft needs; the lower half, 32768 bins, runs from zero up
    // to the Nyquist frequency of fs.
    const int n = kAtFftSize;
    // The rate keeps the curve's last point below Nyquist: a curve to 20 kHz gives 2.2 × 20000 =
    // 44000, so fs is 48000 Hz, with bins 48000 / 65536 ≈ 0.73 Hz apart.
    const double fs = std::max(48000.0, 2.2 * c.freq.last());
    std::vector<Complex> x(n);
    for (int k = 0; k <= n / 2; ++k) {
        // Bin 0 is sampled at half a bin's frequency rather than at 0 Hz, far below any curve's
        // first point, where atExtendedDb continues the slope.
        const double f = std::max(k, 1) * fs / n * (k == 0 ? 0.5 : 1.0);
        // dB to the natural log of the magnitude: ln|H| = dB × ln 10 / 20.
        const double lnMag = atExtendedDb(c, f) * std::log(10.0) / 20.0;
        x[k] = lnMag;
        // The log spectrum is real and even, mirrored into the upper half, so its inverse
        // transform is the real cepstrum.
        if (k > 0 && k < n / 2)
            x[n - k] = lnMag;
    }
    atFft(x, true);
    // Folds the cepstrum: positive quefrencies are doubled, negative ones zeroed, and both ends
    // kept real. The forward transform then gives the log of the minimum-phase spectrum, whose
    // imaginary part is its phase.
    for (int k = 1; k < n / 2; ++k)
        x[k] *= 2.0;
    for (int k = n / 2 + 1; k < n; ++k)
        x[k] = 0.0;
    x[0] = x[0].real();
    x[n / 2] = x[n / 2].real();
    atFft(x, false);
    QVector<double> out;
    out.reserve(c.freq.size());
    for (double f : c.freq) {
        const double pos = f / fs * n;
        // Linear interpolation between bins; k stops at n/2 − 1 so that k + 1 stays within the
        // folded half.
        const int k = std::clamp(int(pos), 0, n / 2 - 1);
        const double t = pos - k;
        out.append((1.0 - t) * x[k].imag() + t * x[k + 1].imag());
    }
    return out;
}

// The arrival (ms) that lines the excess phase up over [lo, hi]: the delay
// whose turning of the phase makes the excess phase's points add up most
// coherently (robust where the measured phase is too coarse to unwrap).
bool atArrival(const Measurement::Curve &c, double lo, double hi, double *arrivalMs)
{
    // No arrival is found without phase or with fewer than 8 points; the caller then leaves
    // arrivalKnown false.
    if (!c.hasPhase() || c.freq.size() < 8)
        return false;
    const QVector<double> minPhase = atMinimumPhase(c);
    // The loudest level within the passband itself, before widening, sets the 20 dB floor for the
    // points used.
    double loudest = -1e300;
    for (int i = 0; i < c.freq.size(); ++i)
        if (c.freq[i] >= lo && c.freq[i] <= hi)
            loudest = std::max(loudest, c.db[i]);
    // The passband and what the driver still plays loudly around it: the
    // minimum phase of a narrow low band depends on the level below the
    // measured range, and the slope is found better over a wider one.
    lo /= kAtArrivalWiden;
    // A passband of 80 Hz to 2.5 kHz is searched over 40 Hz to 10 kHz.
    hi *= kAtArrivalWiden * kAtArrivalWiden;
    QVector<double> f;
    QVector<Complex> v;
    for (int i = 0; i < c.freq.size(); ++i) {
        if (c.freq[i] < lo || c.freq[i] > hi || c.db[i] < loudest - kAtArrivalRangeDb)
            continue;
        f.append(c.freq[i]);
        // Each point holds the excess response: its amplitude relative to the loudest (1 at the
        // loudest), and as phase the measured minus the minimum phase, so what remains is mostly
        // delay.
        v.append(std::polar(std::pow(10.0, (c.db[i] - loudest) / 20.0), c.phase[i] - minPhase[i]));
    }
    const int m = f.size();
    if (m < 4)
        return false;
    const int steps = int((kAtArrivalToMs - kAtArrivalFromMs) / kAtArrivalStepMs) + 1;
    QVector<Complex> turn(m), rot(m);
    // Recomputes every point's rotation directly for a given delay. The loop below calls it every
    // 1000 steps so that repeated multiplication by turn does not pile up rounding errors.
    auto reset = [&](double tauMs) {
        for (int i = 0; i < m; ++i)
            rot[i] = v[i] * std::polar(1.0, 2.0 * kAtPi * f[i] * tauMs / 1000.0);
    };
    // turn rotates a point by one search step, 0.002 ms, at that point's own frequency.
    for (int i = 0; i < m; ++i)
        turn[i] = std::polar(1.0, 2.0 * kAtPi * f[i] * kAtArrivalStepMs / 1000.0);
    QVector<double> score(steps);
    for (int s = 0; s < steps; ++s) {
        if (s % 1000 == 0)
            reset(kAtArrivalFromMs + s * kAtArrivalStepMs);
        Complex sum = 0.0;
        for (int i = 0; i < m; ++i) {
            sum += rot[i];
            rot[i] *= turn[i];
        }
        // The power of the coherent sum peaks where the trial delay cancels the excess phase's
        // slope, since all points then point one way.
        score[s] = std::norm(sum);
    }
    const int best = int(std::max_element(score.begin(), score.end()) - score.begin());
    double offset = 0.0;
    // A parabola through the best score and its two neighbours places the peak between steps. den
    // is negative only at a true maximum, and the offset stays within half a step. Scores 8, 10, 9
    // give den −3 and an offset of +1/6 step.
    if (best > 0 && best + 1 < steps) {
        const double a = score[best - 1], b = score[best], d = score[best + 1];
        const double den = a - 2.0 * b + d;
        if (den < 0.0)
            offset = std::clamp(0.5 * (a - d) / den, -0.5, 0.5);
    }
    const double coarse = kAtArrivalFromMs + (best + offset) * kAtArrivalStepMs;
    // Refined by weighted least squares on the phase left over, now smooth
    // enough to unwrap: a constant, the delay, and a term falling as 1/f for
    // the minimum phase of the level below the measured range, which is not
    // known and which turns the low passband's phase by that shape.
    constexpr int kTerms = 4;
    double ata[kTerms][kTerms + 1] = {};
    double last = 0.0;
    for (int i = 0; i < m; ++i) {
        // The phase left after the coarse delay, unwrapped against the previous point; it is now
        // smooth enough for that to hold.
        double r = std::arg(v[i] * std::polar(1.0, 2.0 * kAtPi * f[i] * coarse / 1000.0));
        if (i > 0)
            r -= 2.0 * kAtPi * std::round((r - last) / (2.0 * kAtPi));
        last = r;
        const double w = std::abs(v[i]);
        // The terms are a constant; −2π f / 1000, whose coefficient is the delay still left in ms
        // (a delay δ turns the phase by −2π f δ / 1000); and f0/f and its square for the
        // low-frequency shape. Each point weighs by its relative amplitude, and the normal
        // equations' right-hand side is the last column.
        const double basis[kTerms] = {1.0, -2.0 * kAtPi * f[i] / 1000.0, f[0] / f[i], (f[0] / f[i]) * (f[0] / f[i])};
        for (int x = 0; x < kTerms; ++x) {
            ata[x][kTerms] += w * basis[x] * r;
            for (int y = 0; y < kTerms; ++y)
                ata[x][y] += w * basis[x] * basis[y];
        }
    }
    // Gaussian elimination with partial pivoting; the delay is the second term.
    bool solvable = true;
    // Eliminates each column from every other row, not only the rows below. The matrix ends up
    // diagonal, and each term is its right-hand side over its diagonal entry.
    for (int col = 0; col < kTerms && solvable; ++col) {
        int pivot = col;
        for (int row = col + 1; row < kTerms; ++row)
            if (std::fabs(ata[row][col]) > std::fabs(ata[pivot][col]))
                pivot = row;
        // A pivot too small against the current top-left entry leaves the system unsolved; so does
        // NaN, which fails the comparison.
        if (!(std::fabs(ata[pivot][col]) > 1e-12 * std::fabs(ata[0][0]))) {
            solvable = false;
            break;
        }
        for (int k = 0; k <= kTerms; ++k)
            std::swap(ata[col][k], ata[pivot][k]);
        for (int row = 0; row < kTerms; ++row) {
            if (row == col)
                continue;
            const double factor = ata[row][col] / ata[col][col];
            for (int k = col; k <= kTerms; ++k)
                ata[row][k] -= factor * ata[col][k];
        }
    }
    double refined = coarse;
    if (solvable) {
        const double delta = ata[1][kTerms] / ata[1][1];
        // A correction that is not finite or reaches 2 ms is not trusted, and the coarse arrival
        // stands; the arrival counts as found either way.
        if (std::isfinite(delta) && std::fabs(delta) < 2.0)
            refined = coarse + delta;
    }
    *arrivalMs = refined;
    return true;
}

// The curve on the grid, its arrival taken out of the phase before the
// interpolation and put back after (so that a delay the file's points are
// too sparse for does not make up phase between them). Zero outside.
QVector<Complex> atSample(const QVector<double> &grid, const Measurement::Curve &c, double arrivalMs, int *begin,
                          int *end)
{
    // begin and end bracket the grid points within the curve's range, widened by a relative 1e-9
    // so that a grid point equal to an end is kept. end is never below begin.
    const int n = grid.size();
    QVector<Complex> out(n, 0.0);
    *begin = int(std::lower_bound(grid.begin(), grid.end(), c.freq.first() * (1.0 - 1e-9)) - grid.begin());
    *end = int(std::upper_bound(grid.begin(), grid.end(), c.freq.last() * (1.0 + 1e-9)) - grid.begin());
    *end = std::max(*end, *begin);
    QVector<double> phase;
    if (c.hasPhase()) {
        phase.resize(c.freq.size());
        for (int i = 0; i < c.freq.size(); ++i) {
            // The phase with the arrival taken out (by adding 2π f τ), then unwrapped point to
            // point so that interpolation follows the shortest turn.
            double p = c.phase[i] + 2.0 * kAtPi * c.freq[i] * arrivalMs / 1000.0;
            if (i > 0)
                p -= 2.0 * kAtPi * std::round((p - phase[i - 1]) / (2.0 * kAtPi));
            phase[i] = p;
        }
    }
    int j = 0;
    for (int i = *begin; i < *end; ++i) {
        const double f = std::clamp(grid[i], c.freq.first(), c.freq.last());
        // The grid rises, so j only moves forward. It stops at the second-to-last point so that j1
        // = j + 1 exists.
        while (j + 2 < c.freq.size() && c.freq[j + 1] < f)
            ++j;
        const int j1 = std::min(j + 1, int(c.freq.size()) - 1);
        const double span = std::log(c.freq[j1] / c.freq[j]);
        // t is the position in log frequency between the two points; equal frequencies give t = 0.
        // The level is interpolated in dB and the phase linearly, and the arrival's phase is put
        // back at the grid frequency.
        const double t = span > 0.0 ? std::clamp(std::log(f / c.freq[j]) / span, 0.0, 1.0) : 0.0;
        const double db = c.db[j] + t * (c.db[j1] - c.db[j]);
        double p = 0.0;
        if (!phase.isEmpty())
            p = phase[j] + t * (phase[j1] - phase[j]) - 2.0 * kAtPi * grid[i] * arrivalMs / 1000.0;
        out[i] = std::polar(std::pow(10.0, db / 20.0), p);
    }
    return out;
}

double atDbOfPower(double p)
{
    // Zero, negative and NaN powers all give the floor, and no level goes below it.
    return p > 0.0 ? std::max(Prediction::kFloorDb, 10.0 * std::log10(p)) : Prediction::kFloorDb;
}

// Powers smoothed over 1/6 octave at [from, to) of the grid; the window
// stays within [lo, hi) (what is covered).
QVector<double> atSmoothedDb(const QVector<double> &power, int lo, int hi)
{
    // Outside [lo, hi) the result is NaN, which later sums skip. The window shrinks at the edges:
    // at lo it averages 5 points, mid-range 9. Powers are averaged before conversion, so a null
    // counts by its power, not its dB.
    QVector<double> out(power.size(), kAtNan);
    for (int i = lo; i < hi; ++i) {
        const int a = std::max(lo, i - kAtSixthHalf);
        const int b = std::min(hi - 1, i + kAtSixthHalf);
        double s = 0.0;
        for (int k = a; k <= b; ++k)
            s += power[k];
        out[i] = atDbOfPower(s / (b - a + 1));
    }
    return out;
}

// ------------------------------------------------------------ roles

struct AtRole
{
    int side = -1;  // 0 FL, 1 FR, 2 RL, 3 RR; -1 none; -2 every side (a sub)
    int rank = 0;   // 0 sub, 1 woofer, 2 mid or full range, 3 tweeter
};

AtRole atRoleOf(int type)
{
    // Maps a speaker type code to the side and rank described in AtRole. Any code without a case,
    // 0 among them, gets no side and rank 0.
    switch (type) {
    case 1: return {0, 2};
    case 2: return {1, 2};
    case 3: return {0, 3};
    case 4: return {1, 3};
    case 5: return {0, 2};
    case 6: return {1, 2};
    case 7: return {0, 1};
    case 8: return {1, 1};
    case 11: return {2, 3};
    case 12: return {3, 3};
    case 13: return {2, 2};
    case 14: return {3, 2};
    case 15: return {2, 1};
    case 16: return {3, 1};
    case 17:
    case 18: return {-2, 0};
    default: return {-1, 0};
    }
}

// Indexed by AtRole::side, 0 to 3.
const char *const kAtSideNames[] = {"FL", "FR", "RL", "RR"};

bool atIsTweeter(int type)
{
    return atRoleOf(type).rank == 3;
}

bool atHighPassOn(const Prediction::ChannelSettings &s)
{
    return Response::filterActive(Response::kHighPassSlot, s.filters[Response::kHighPassSlot]);
}

bool atLowPassOn(const Prediction::ChannelSettings &s)
{
    return Response::filterActive(Response::kLowPassSlot, s.filters[Response::kLowPassSlot]);
}

// ------------------------------------------------------------ the layout

struct AtChannel
{
    bool measured = false;
    bool hasPhase = false;
    // Set only when the measurement has phase and atArrival succeeds; arrivalMs then holds the
    // estimate, and otherwise stays 0.
    bool arrivalKnown = false;
    double arrivalMs = 0.0;
    // [begin, end) of the grid. meas is the measurement there with its arrival restored and is
    // zero outside, as is measPower, its squared magnitude.
    int begin = 0, end = 0;          // covered grid points
    QVector<Complex> meas;           // on the grid
    QVector<double> measPower;
};

struct AtPair
{
    int low = 0;
    int high = 0;
};

struct AtSide
{
    QString name;
    QList<int> channels;             // by rank, the shared sub first
    // Each neighbouring two of channels; low is the one of lower rank.
    QVector<AtPair> pairs;
};

struct AtLayout
{
    // A non-empty error means the layout is unusable; the other fields may be only partly filled.
    QString error;
    QVector<double> grid;
    QVector<double> target;          // the target's shape on the grid
    QVector<AtChannel> ch;
    QVector<AtSide> sides;
    // measured and unmeasured list channel indices in rising order.
    QList<int> measured;
    QList<int> unmeasured;
};

// A channel's passband from its crossovers and, where one is off, the
// measured range.
void atPassband(const Prediction::ChannelSettings &s, const Measurement::Curve &c, double *lo, double *hi)
{
    *lo = atHighPassOn(s) ? s.filters[Response::kHighPassSlot].freq : std::max(kAtGridFrom, c.freq.first());
    *hi = atLowPassOn(s) ? s.filters[Response::kLowPassSlot].freq : std::min(kAtGridTo, c.freq.last());
}

AtLayout atLayout(const Input &in)
{
    AtLayout L;
    const int outputs = in.settings.size();
    L.grid = Response::logFrequencies(kAtGridFrom, kAtGridTo, kAtGridPoints);
    // The target must span the metric range to within 0.1% at each end.
    if (in.target.isEmpty() || in.target.freq.first() > kMetricFromHz * 1.001
        || in.target.freq.last() < kMetricToHz * 0.999) {
        L.error = in.target.isEmpty() ? atTr("the target is empty")
                                      : atTr("the target covers %1 to %2, not %3 to %4")
                                            .arg(atHz(in.target.freq.first()), atHz(in.target.freq.last()),
                                                 atHz(kMetricFromHz), atHz(kMetricToHz));
        return L;
    }
    for (double f : L.grid)
        L.target.append(in.target.dbAt(f));
    // Written as a negated range test so that a NaN limit is refused too.
    if (!(in.boostMaxDb >= 0.0 && in.boostMaxDb <= kGainMaxDb)) {
        L.error = atTr("the boost limit must lie within 0 to +%1 dB").arg(kGainMaxDb);
        return L;
    }
    L.ch.resize(outputs);
    for (int c = 0; c < outputs; ++c) {
        // A channel beyond the measurement list, or with an empty curve, counts as unmeasured and
        // is left alone.
        const Measurement::Curve *m = c < in.measurements.size() ? &in.measurements[c] : nullptr;
        if (!m || m->isEmpty()) {
            L.unmeasured.append(c);
            continue;
        }
        L.measured.append(c);
        double lo, hi;
        atPassband(in.settings[c], *m, &lo, &hi);
        if (hi <= lo) {
            L.error = atTr("%1 passes nothing: its high-pass at %2 lies above its low-pass at %3")
                          .arg(atChannel(c), atHz(lo), atHz(hi));
            return L;
        }
        // A filter that is off leaves the channel playing to the ends of the
        // audible range: the measurement must reach near them.
        const double needLo = atHighPassOn(in.settings[c]) ? std::max(lo, kAtGridFrom) : kAtOpenLowHz;
        const double needHi = atLowPassOn(in.settings[c]) ? std::min(hi, kAtGridTo) : kAtOpenHighHz;
        // With its high-pass off and its low-pass at 3 kHz, a channel's measurement must run from
        // 25.25 Hz or lower to 2970 Hz or higher. With a filter on, that filter's frequency
        // (clipped to the grid) is the bound, each with 1% slack.
        if (m->freq.first() > needLo * 1.01 || m->freq.last() < needHi * 0.99) {
            L.error = atTr("the measurement of %1 covers %2 to %3, not its passband %4 to %5")
                          .arg(atChannel(c), atHz(m->freq.first()), atHz(m->freq.last()), atHz(needLo), atHz(needHi));
            return L;
        }
        AtChannel &a = L.ch[c];
        a.measured = true;
        a.hasPhase = m->hasPhase();
        // The arrival is searched over the passband clipped to the grid. If the search fails, the
        // phase is sampled as it is, with 0 ms.
        if (a.hasPhase)
            a.arrivalKnown = atArrival(*m, std::max(lo, kAtGridFrom), std::min(hi, kAtGridTo), &a.arrivalMs);
        a.meas = atSample(L.grid, *m, a.arrivalKnown ? a.arrivalMs : 0.0, &a.begin, &a.end);
        a.measPower.resize(a.meas.size());
        for (int i = 0; i < a.meas.size(); ++i)
            a.measPower[i] = std::norm(a.meas[i]);
    }
    if (L.measured.isEmpty()) {
        L.error = atTr("no channel has a measurement");
        return L;
    }
    // Sides: each side's own channels with the shared sub, by rank.
    QList<int> shared;
    for (int c : std::as_const(L.measured)) {
        // A channel with no speaker type listed counts as type 0.
        const int type = c < in.speakerTypes.size() ? in.speakerTypes[c] : 0;
        if (atRoleOf(type).side == -2)
            shared.append(c);
        for (int d : std::as_const(L.measured)) {
            const int other = d < in.speakerTypes.size() ? in.speakerTypes[d] : 0;
            // Each pair of measured channels is checked once, with d after c. A first channel of
            // type 0 is not checked, and a type 0 in second place never matches, since it has no
            // side.
            if (d <= c || type == 0)
                continue;
            const AtRole r1 = atRoleOf(type), r2 = atRoleOf(other);
            // A conflict is the same code twice, or two codes with one side and rank: codes 1 and
            // 5 both map to side 0, rank 2.
            if (type == other || (r1.side >= 0 && r1.side == r2.side && r1.rank == r2.rank)) {
                L.error = atTr("%1 (%2) and %3 (%4) play the same part: give each channel its own speaker type")
                              .arg(atChannel(c), QLatin1String(SpeakerTypes::name(type)), atChannel(d),
                                   QLatin1String(SpeakerTypes::name(other)));
                return L;
            }
        }
    }
    // Two shared channels of different codes pass the check above and are refused here.
    if (shared.size() > 1) {
        L.error = atTr("%1 and %2 are both subwoofers: the tune takes one")
                      .arg(atChannel(shared.at(0)), atChannel(shared.at(1)));
        return L;
    }
    // A side with none of its own channels is skipped, so a sub alone makes no side.
    for (int side = 0; side < 4; ++side) {
        AtSide s;
        s.name = QLatin1String(kAtSideNames[side]);
        for (int c : std::as_const(L.measured))
            if (atRoleOf(in.speakerTypes.value(c)).side == side)
                s.channels.append(c);
        if (s.channels.isEmpty())
            continue;
        // The sub goes in front and all are sorted by rank. The checks above leave no two ranks
        // equal within a side (the sub's rank is 0, a side's own channels 1 to 3), so the order is
        // fixed even though std::sort is not stable.
        s.channels = shared + s.channels;
        std::sort(s.channels.begin(), s.channels.end(), [&](int a, int b) {
            return atRoleOf(in.speakerTypes.value(a)).rank < atRoleOf(in.speakerTypes.value(b)).rank;
        });
        for (int k = 0; k + 1 < s.channels.size(); ++k) {
            const int lo = s.channels[k], hi = s.channels[k + 1];
            const Prediction::ChannelSettings &a = in.settings[lo], &b = in.settings[hi];
            // Every pair needs the lower channel's low-pass and the upper channel's high-pass on.
            // When both are missing, the message names the lower channel.
            if (!atLowPassOn(a) || !atHighPassOn(b)) {
                const int missing = !atLowPassOn(a) ? lo : hi;
                L.error = atTr("%1 (%2) has no %3 towards %4 (%5) on side %6")
                              .arg(atChannel(missing),
                                   QLatin1String(SpeakerTypes::name(in.speakerTypes.value(missing))),
                                   missing == lo ? atTr("low-pass") : atTr("high-pass"),
                                   atChannel(missing == lo ? hi : lo),
                                   QLatin1String(SpeakerTypes::name(in.speakerTypes.value(missing == lo ? hi : lo))),
                                   s.name);
                return L;
            }
            s.pairs.append({lo, hi});
        }
        L.sides.append(s);
    }
    return L;
}

// A channel's predicted response with the settings, on the grid.
QVector<Complex> atPredict(const AtLayout &L, int c, const Prediction::ChannelSettings &s)
{
    // The measurement times the transfer of one channel's settings, computed in slot 0 of a fresh
    // Transfers on the grid; zero outside the covered points.
    const AtChannel &a = L.ch[c];
    QVector<Complex> out(L.grid.size(), 0.0);
    Prediction::Transfers t;
    t.setFrequencies(L.grid);
    t.update(0, s);
    const QVector<Complex> &h = t.transfer(0);
    for (int i = a.begin; i < a.end; ++i)
        out[i] = a.meas[i] * h[i];
    return out;
}

// The worst dip of a pair's sum over [iLo, iHi): how far the complex sum
// falls short of the two added in phase, both 1/6-octave smoothed. The mean
// square dip goes to *meanSquare.
double atDip(const QVector<Complex> &A, const QVector<Complex> &B, int iLo, int iHi, int covLo, int covHi,
             double *meanSquare = nullptr)
{
    // The window is widened by the smoothing half-width so that the points at its ends get full
    // smoothing, and kept within the two channels' common coverage.
    const int a0 = std::max(covLo, iLo - kAtSixthHalf), a1 = std::min(covHi, iHi + kAtSixthHalf);
    if (a1 <= a0)
        return 0.0;
    double inPhase[256], sum[256];
    // Only the first 256 points are used. The widest window, in the junction search, is about 4/3
    // octave plus 8 points, some 72, well below that.
    const int span = std::min(a1 - a0, 256);
    for (int k = 0; k < span; ++k) {
        const Complex a = A[a0 + k], b = B[a0 + k];
        const double m = std::abs(a) + std::abs(b);
        // (|a| + |b|)² is what the two would give in phase, and |a + b|² never exceeds it, so
        // every dip is at least 0. Equal parts 90° apart dip 3.01 dB; opposite ones fall to the
        // floor.
        inPhase[k] = m * m;
        sum[k] = std::norm(a + b);
    }
    double worst = 0.0, squares = 0.0;
    int count = 0;
    for (int i = std::max(iLo, a0); i < std::min(iHi, a0 + span); ++i) {
        // Each point's 1/6-octave sums stay within the copied span.
        const int lo = std::max(0, i - a0 - kAtSixthHalf), hi = std::min(span - 1, i - a0 + kAtSixthHalf);
        double p = 0.0, s = 0.0;
        for (int k = lo; k <= hi; ++k) {
            p += inPhase[k];
            s += sum[k];
        }
        const double dip = p > 0.0 ? atDbOfPower(p) - atDbOfPower(s) : 0.0;
        worst = std::max(worst, dip);
        squares += dip * dip;
        ++count;
    }
    // No point in range gives a mean square of 0.
    if (meanSquare)
        *meanSquare = count ? squares / count : 0.0;
    return worst;
}

int atIndexAt(const QVector<double> &grid, double f)
{
    // The first grid index at or above f; grid.size() when f lies above the grid.
    return int(std::lower_bound(grid.begin(), grid.end(), f) - grid.begin());
}

double atJunctionHz(const Prediction::ChannelSettings &low, const Prediction::ChannelSettings &high)
{
    const bool lp = atLowPassOn(low), hp = atHighPassOn(high);
    const double a = low.filters[Response::kLowPassSlot].freq, b = high.filters[Response::kHighPassSlot].freq;
    // With both filters on, the junction is their geometric mean: a low-pass at 2 kHz and a
    // high-pass at 3 kHz meet at about 2449 Hz. With one on, it is that filter's frequency; with
    // none, 0, which atPairDip takes as no junction.
    if (lp && hp)
        return std::sqrt(a * b);
    return lp ? a : hp ? b : 0.0;
}

double atPairDip(const AtLayout &L, const QVector<QVector<Complex>> &P, const AtPair &p, double fc,
                 double *meanSquare = nullptr)
{
    // A junction at 0 Hz or NaN has no dip.
    if (!(fc > 0.0))
        return 0.0;
    const AtChannel &a = L.ch[p.low], &b = L.ch[p.high];
    // The dip is judged half an octave either side of fc.
    const int lo = atIndexAt(L.grid, fc / std::sqrt(2.0)), hi = atIndexAt(L.grid, fc * std::sqrt(2.0));
    return atDip(P[p.low], P[p.high], lo, hi, std::max(a.begin, b.begin), std::min(a.end, b.end), meanSquare);
}

// The side's sum on the grid as power (complex where every part has phase).
QVector<double> atSidePower(const AtLayout &L, const QVector<QVector<Complex>> &P, const AtSide &s, int *lo, int *hi)
{
    const int n = L.grid.size();
    *lo = 0;
    *hi = n;
    // The parts add as complex values only when every channel of the side has phase; otherwise
    // their powers add. The range is the overlap of all coverages, and outside it the power is 0.
    bool phase = true;
    for (int c : s.channels) {
        *lo = std::max(*lo, L.ch[c].begin);
        *hi = std::min(*hi, L.ch[c].end);
        phase = phase && L.ch[c].hasPhase;
    }
    QVector<double> out(n, 0.0);
    for (int i = *lo; i < *hi; ++i) {
        Complex sum = 0.0;
        double power = 0.0;
        for (int c : s.channels) {
            if (phase)
                sum += P[c][i];
            else
                power += std::norm(P[c][i]);
        }
        out[i] = phase ? std::norm(sum) : power;
    }
    return out;
}

// RMS of (smoothed level − target) over the metric range, its mean taken out
// (a tune's numbers do not depend on how loud it plays).
double atRms(const AtLayout &L, const QVector<double> &smoothedDb, double from, double to,
             const QVector<double> *weights = nullptr)
{
    double sw = 0.0, sum = 0.0;
    for (int i = 0; i < L.grid.size(); ++i) {
        if (L.grid[i] < from || L.grid[i] > to || std::isnan(smoothedDb[i]))
            continue;
        const double w = weights ? (*weights)[i] : 1.0;
        sw += w;
        sum += w * (smoothedDb[i] - L.target[i]);
    }
    if (!(sw > 0.0))
        return 0.0;
    // The weighted mean error is taken out first, so a curve 3 dB above the target everywhere
    // scores 0. NaN points and points outside [from, to] are skipped; with no weight left the RMS
    // is 0.
    const double mean = sum / sw;
    double sq = 0.0;
    for (int i = 0; i < L.grid.size(); ++i) {
        if (L.grid[i] < from || L.grid[i] > to || std::isnan(smoothedDb[i]))
            continue;
        const double w = weights ? (*weights)[i] : 1.0;
        const double e = smoothedDb[i] - L.target[i] - mean;
        sq += w * e * e;
    }
    return std::sqrt(sq / sw);
}

Numbers atNumbers(const AtLayout &L, const QVector<Prediction::ChannelSettings> &settings,
                  QVector<QVector<Complex>> *predictedOut = nullptr)
{
    // P holds each measured channel's prediction by channel index. Unmeasured entries stay empty,
    // and no side or pair refers to them.
    Numbers out;
    QVector<QVector<Complex>> P(settings.size());
    for (int c : L.measured)
        P[c] = atPredict(L, c, settings[c]);
    for (const AtSide &s : L.sides) {
        SideReport r;
        r.name = s.name;
        r.channels = s.channels;
        int lo, hi;
        const QVector<double> power = atSidePower(L, P, s, &lo, &hi);
        r.dbAfter = atSmoothedDb(power, lo, hi);
        r.rmsAfterDb = atRms(L, r.dbAfter, kMetricFromHz, kMetricToHz);
        // The worst figures are maxima over all sides and all junctions.
        out.worstRmsDb = std::max(out.worstRmsDb, r.rmsAfterDb);
        out.sides.append(r);
        for (const AtPair &p : s.pairs) {
            JunctionReport j;
            j.side = s.name;
            j.low = p.low;
            j.high = p.high;
            j.freqAfterHz = atJunctionHz(settings[p.low], settings[p.high]);
            j.dipAfterDb = atPairDip(L, P, p, j.freqAfterHz);
            out.worstDipDb = std::max(out.worstDipDb, j.dipAfterDb);
            out.junctions.append(j);
        }
    }
    if (predictedOut)
        *predictedOut = P;
    return out;
}

// ------------------------------------------------------------ the EQ fit

struct AtBand
{
    double freq = 1000.0;
    double gain = 0.0;
    double q = 1.0;
};

// Fits peaking sections (as the unit runs and the graph draws them) to a
// wanted correction on a set of grid points, by weighted least squares of
// their summed dB responses: bands are placed one at a time where the error
// is largest, and all of them are then adjusted together by
// Levenberg-Marquardt steps whose bounded linear problems the graphic EQ
// fit's solver takes.
class AtFitter
{
public:
    AtFitter(const QVector<double> &freqs, const QVector<double> &want, const QVector<double> &weight, double fLo,
             double fHi, double gainMax)
        : f(freqs), want(want), w(weight), fLo(std::max(fLo, kAtGridFrom)), fHi(std::min(fHi, kAtGridTo)),
          gainMax(gainMax)
    {
        // Precomputes cos and sin of ω at each point for two sample rates: the one Response gives
        // a band at 1 Hz and the one it gives a band at 1 MHz. add() takes the first set when a
        // band's rate equals the 1 Hz one, and the second otherwise. The limits are clipped to the
        // grid.
        for (double x : f) {
            const double low = 2.0 * kAtPi * x / Response::sampleRate(1.0);
            const double high = 2.0 * kAtPi * x / Response::sampleRate(1e6);
            cosLow.append(float(std::cos(low)));
            sinLow.append(float(std::sin(low)));
            cosHigh.append(float(std::cos(high)));
            sinHigh.append(float(std::sin(high)));
        }
        for (double x : w)
            weightSum += x;
    }

    QVector<AtBand> run(QVector<AtBand> bands, int maxBands)
    {
        // Given bands are clamped and polished first (20 steps). Bands are then added one at a
        // time, each followed by 10 steps on the whole set, while the RMS exceeds 0.3 dB, the
        // count allows, and each addition gains at least 0.03 dB. A rejected addition is
        // discarded.
        for (AtBand &b : bands)
            clampBand(b);
        if (!bands.isEmpty())
            improve(bands, 20);
        double now = rms(bands);
        while (bands.size() < maxBands && now > kAtFitGoodDb) {
            QVector<AtBand> next = bands;
            next.append(candidate(next));
            improve(next, 10);
            const double after = rms(next);
            if (now - after < kAtFitWorthDb)
                break;
            bands = next;
            now = after;
        }
        // Bands that do nothing stay off.
        QVector<AtBand> kept;
        // Bands below 0.2 dB are pruned and the rest polished again; if every band goes, the
        // result is empty.
        for (const AtBand &b : std::as_const(bands))
            if (std::fabs(b.gain) >= kAtPruneDb)
                kept.append(b);
        if (kept.size() != bands.size() && !kept.isEmpty())
            improve(kept, 10);
        return kept;
    }

    double rms(const QVector<AtBand> &bands) const
    {
        // With no weight the RMS is 0, at or below kAtFitGoodDb, so run adds no band.
        if (!(weightSum > 0.0))
            return 0.0;
        const QVector<double> model = response(bands);
        double s = 0.0;
        for (int i = 0; i < f.size(); ++i)
            s += w[i] * (want[i] - model[i]) * (want[i] - model[i]);
        return std::sqrt(s / weightSum);
    }

    QVector<double> response(const QVector<AtBand> &bands) const
    {
        QVector<double> out(f.size(), 0.0);
        for (const AtBand &b : bands)
            add(b, 1.0, out.data());
        return out;
    }

private:
    void add(const AtBand &b, double factor, double *out) const
    {
        // A 0 dB peaking band is flat and adds nothing. factor scales the dB, which the Jacobian
        // uses for its difference quotient.
        if (b.gain == 0.0)
            return;
        const Response::Biquad c = Response::peakingBiquad(b.freq, b.gain, b.q);
        const bool low = Response::sampleRate(b.freq) == Response::sampleRate(1.0);
        const QVector<float> &cw = low ? cosLow : cosHigh;
        const QVector<float> &sw = low ? sinLow : sinHigh;
        for (int i = 0; i < cw.size(); ++i)
            out[i] += factor * double(Response::biquadDb(c, cw[i], sw[i]));
    }

    void clampBand(AtBand &b) const
    {
        b.freq = std::clamp(b.freq, fLo, fHi);
        b.gain = std::clamp(b.gain, kGainMinDb, gainMax);
        b.q = std::clamp(b.q, kQMin, kQMax);
    }

    // A new band where the weighted error is largest, as wide as the error's
    // half-height there.
    AtBand candidate(const QVector<AtBand> &bands) const
    {
        // Scores each point in [fLo, fHi] by the weighted residual summed over it and two
        // neighbours on each side, and takes the largest magnitude.
        const QVector<double> model = response(bands);
        int best = -1;
        double bestScore = 0.0;
        for (int i = 0; i < f.size(); ++i) {
            if (f[i] < fLo || f[i] > fHi)
                continue;
            double s = 0.0;
            for (int k = std::max(0, i - 2); k <= std::min(int(f.size()) - 1, i + 2); ++k)
                s += w[k] * (want[k] - model[k]);
            if (std::fabs(s) > bestScore) {
                bestScore = std::fabs(s);
                best = i;
            }
        }
        AtBand b;
        // With no point in range, the band sits at the range's geometric centre with 0 gain and Q
        // 1.
        if (best < 0) {
            b.freq = std::sqrt(fLo * fHi);
            return b;
        }
        const double r = want[best] - model[best];
        int a = best, z = best;
        // The span grows while the residual keeps its sign and stays at least half the peak's.
        while (a > 0 && (want[a - 1] - model[a - 1]) * r > 0.0 && std::fabs(want[a - 1] - model[a - 1]) >= std::fabs(r) / 2)
            --a;
        while (z + 1 < f.size() && (want[z + 1] - model[z + 1]) * r > 0.0
               && std::fabs(want[z + 1] - model[z + 1]) >= std::fabs(r) / 2)
            ++z;
        // Width converts to Q by Q = √r / (r − 1), with r = 2^octaves: one octave gives Q ≈ 1.41,
        // half an octave ≈ 2.87, and the 0.05-octave minimum ≈ 28.8 before clamping.
        const double octaves = std::max(std::log2(f[z] / f[a]), 0.05);
        const double ratio = std::pow(2.0, octaves);
        b.freq = f[best];
        // The gain is the residual at the peak, clamped to the limits.
        b.gain = r;
        b.q = std::sqrt(ratio) / (ratio - 1.0);
        clampBand(b);
        return b;
    }

    double cost(const QVector<double> &x, int n) const
    {
        // The unnormalised weighted sum of squares that the damped loop compares; rms() divides by
        // the weights and takes the root.
        QVector<AtBand> bands = fromParams(x, n);
        const QVector<double> model = response(bands);
        double s = 0.0;
        for (int i = 0; i < f.size(); ++i)
            s += w[i] * (want[i] - model[i]) * (want[i] - model[i]);
        return s;
    }

    static QVector<AtBand> fromParams(const QVector<double> &x, int n)
    {
        // Each band's parameters are log2 of frequency, gain in dB and log2 of Q, so that steps in
        // frequency and Q act as ratios.
        QVector<AtBand> out(n);
        for (int k = 0; k < n; ++k)
            out[k] = {std::exp2(x[3 * k]), x[3 * k + 1], std::exp2(x[3 * k + 2])};
        return out;
    }

    void improve(QVector<AtBand> &bands, int maxSteps) const
    {
        const int n = bands.size();
        const int p = 3 * n;
        const int m = f.size();
        QVector<double> x(p), lower(p), upper(p);
        for (int k = 0; k < n; ++k) {
            x[3 * k] = std::log2(bands[k].freq);
            x[3 * k + 1] = bands[k].gain;
            x[3 * k + 2] = std::log2(bands[k].q);
            lower[3 * k] = std::log2(fLo);
            upper[3 * k] = std::log2(fHi);
            lower[3 * k + 1] = kGainMinDb;
            upper[3 * k + 1] = gainMax;
            lower[3 * k + 2] = std::log2(kQMin);
            upper[3 * k + 2] = std::log2(kQMax);
        }
        // Difference steps are 0.01 octave, 0.25 dB and 0.03 in log2 Q.
        const double steps[3] = {0.01, 0.25, 0.03};
        QVector<double> jac(p * m), base(n * m), model(m), ata(p * p), atr(p);
        double lambda = 1e-3;
        double now = cost(x, n);
        for (int step = 0; step < maxSteps; ++step) {
            std::fill(base.begin(), base.end(), 0.0);
            std::fill(model.begin(), model.end(), 0.0);
            std::fill(jac.begin(), jac.end(), 0.0);
            const QVector<AtBand> at = fromParams(x, n);
            for (int k = 0; k < n; ++k) {
                add(at[k], 1.0, base.data() + k * m);
                for (int i = 0; i < m; ++i)
                    model[i] += base[k * m + i];
                for (int j = 0; j < 3; ++j) {
                    const int q = 3 * k + j;
                    // A step that would pass the upper bound is taken backwards instead.
                    const double h = x[q] + steps[j] <= upper[q] ? steps[j] : -steps[j];
                    QVector<double> moved = x;
                    moved[q] += h;
                    // Only band k changes, so its column is (moved response − base response) / h.
                    AtBand b = fromParams(moved, n)[k];
                    double *col = jac.data() + q * m;
                    add(b, 1.0 / h, col);
                    for (int i = 0; i < m; ++i)
                        col[i] -= base[k * m + i] / h;
                }
            }
            // Builds the normal equations JᵀWJ, filled symmetrically from the lower half, and JᵀW
            // times the residual.
            for (int a = 0; a < p; ++a) {
                const double *ca = jac.constData() + a * m;
                double s = 0.0;
                for (int i = 0; i < m; ++i)
                    s += w[i] * ca[i] * (want[i] - model[i]);
                atr[a] = s;
                for (int b = 0; b <= a; ++b) {
                    const double *cb = jac.constData() + b * m;
                    double t = 0.0;
                    for (int i = 0; i < m; ++i)
                        t += w[i] * ca[i] * cb[i];
                    ata[a * p + b] = t;
                    ata[b * p + a] = t;
                }
            }
            bool improved = false;
            QVector<double> next(p);
            double after = now;
            // The damping grows ×4 until a bounded step lowers the cost, giving up at 1e8. A
            // success eases it ÷3 (not below 1e-9) for the next step, and lambda carries over
            // between steps of one call.
            while (lambda < 1e8) {
                const QVector<double> d = GeqFit::boundedStep(ata, atr, lambda, x, lower, upper);
                for (int q = 0; q < p; ++q)
                    next[q] = std::clamp(x[q] + d[q], lower[q], upper[q]);
                after = cost(next, n);
                if (after < now) {
                    improved = true;
                    lambda = std::max(lambda / 3.0, 1e-9);
                    break;
                }
                lambda *= 4.0;
            }
            if (!improved)
                break;
            x = next;
            // Stops once a step gains less than a relative 1e-5.
            const bool settled = now - after < 1e-5 * now;
            now = after;
            if (settled)
                break;
        }
        bands = fromParams(x, n);
    }

    QVector<double> f, want, w;
    QVector<float> cosLow, sinLow, cosHigh, sinHigh;
    double fLo, fHi, gainMax;
    double weightSum = 0.0;
};

// The unit's values of a band: whole hertz, gain to 0.1 dB, Q to 0.01.
AtBand atQuantised(const AtBand &b)
{
    AtBand q;
    // 1234.6 Hz, 3.47 dB and Q 1.234 become 1235 Hz, 3.5 dB and Q 1.23. The gain is clamped to the
    // unit's limits, not to the boost limit.
    q.freq = std::clamp(std::round(b.freq), kAtGridFrom, kAtGridTo);
    q.gain = std::clamp(std::round(b.gain * 10.0) / 10.0, kGainMinDb, kGainMaxDb);
    q.q = std::clamp(std::round(b.q * 100.0) / 100.0, kQMin, kQMax);
    return q;
}

const DspConfig &atDefaults()
{
    // A function-local static, built once on first use.
    static const DspConfig block = [] {
        DspConfig b;
        makeDefaultConfig(b, 1, 1);
        return b;
    }();
    return block;
}

// Puts the bands into the channel's 31 slots, by rising frequency; the
// others are off (no gain, their default frequency and Q).
void atPutBands(Prediction::ChannelSettings &s, QVector<AtBand> bands)
{
    // Sorted bands fill the lowest slots. A slot with no band gets gain 0 with the frequency and Q
    // of the same slot of channel 0 in the default block. Bands beyond kMaxBands find no slot.
    std::sort(bands.begin(), bands.end(), [](const AtBand &a, const AtBand &b) { return a.freq < b.freq; });
    for (int slot = 0; slot < kMaxBands; ++slot) {
        Response::Filter &x = s.filters[slot];
        if (slot < bands.size()) {
            const AtBand b = atQuantised(bands[slot]);
            x = {1.0, b.freq, b.gain, b.q};
        } else {
            const EqBand d = atDefaults().band(0, slot);
            x = {1.0, double(d.freq), 0.0, double(d.q)};
        }
    }
}

QVector<AtBand> atBandsOf(const Prediction::ChannelSettings &s)
{
    QVector<AtBand> out;
    // Collects, in slot order, the slots Response::filterActive counts; the reports count these as
    // bands.
    for (int slot = 0; slot < kMaxBands; ++slot)
        if (Response::filterActive(slot, s.filters[slot]))
            out.append({s.filters[slot].freq, s.filters[slot].gain, s.filters[slot].q});
    return out;
}

// Runs of points where the wanted boost is deep and narrow: left alone.
// Marks them in `masked` and returns one text per run.
QStringList atDeepDips(const QVector<double> &grid, const QVector<double> &want, int lo, int hi, QVector<bool> &masked)
{
    QStringList out;
    int i = lo;
    // Scans runs where the wanted boost exceeds 5 dB, half the deep-dip depth; NaN ends a run. In
    // each run the peak sets the depth. The width is measured where the curve stays at least half
    // that deep, which may reach past the run.
    while (i < hi) {
        if (std::isnan(want[i]) || want[i] <= kAtDeepDipDb / 2.0) {
            ++i;
            continue;
        }
        int end = i;
        int peak = i;
        while (end < hi && !std::isnan(want[end]) && want[end] > kAtDeepDipDb / 2.0) {
            if (want[end] > want[peak])
                peak = end;
            ++end;
        }
        const double depth = want[peak];
        int a = peak, z = peak;
        while (a > lo && want[a - 1] >= depth / 2.0)
            --a;
        while (z + 1 < hi && want[z + 1] >= depth / 2.0)
            ++z;
        // Width in octaves of the half-depth span, at about 48 grid points per octave. A 12 dB
        // peak whose half-depth span covers 12 points (0.25 octave) is masked.
        const double width = std::log2(grid[std::min(z + 1, int(grid.size()) - 1)] / grid[a]);
        if (depth >= kAtDeepDipDb && width <= kAtNarrowOctaves) {
            // With the skirts the smoothing gave it.
            int from = std::max(lo, std::min(i, a) - kAtSixthHalf / 2), to = std::min(hi, std::max(end, z + 1) + kAtSixthHalf / 2);
            // The mask reaches kAtSixthHalf / 2 = 2 points beyond both the run and the half-depth
            // span, clipped to [lo, hi).
            for (int k = from; k < to; ++k)
                masked[k] = true;
            out.append(atTr("a dip of %1 dB at %2 is left alone (too deep and narrow to fill)")
                           .arg(QString::number(depth, 'f', 1), atHz(grid[peak])));
        }
        // The next run search starts after this run.
        i = end;
    }
    return out;
}

QString atDelayText(double ms)
{
    return QString::number(ms, 'f', 2);
}

} // namespace

// ------------------------------------------------------------ public

QString ChannelReport::alignText() const
{
    // plan fills hasPhase from whether an arrival was found, so a measurement with phase whose
    // estimate failed also reads as having none.
    if (!hasPhase)
        return atTr("not aligned: the measurement has no phase");
    return atTr("arrives %1 ms, delay set %2 ms").arg(atDelayText(arrivalMs), atDelayText(alignedDelayMs));
}

QList<int> Plan::changedChannels() const
{
    QList<int> out;
    // Only indices present in both lists are compared.
    for (int c = 0; c < after.size() && c < before.size(); ++c)
        if (!(after[c] == before[c]))
            out.append(c);
    return out;
}

Input inputFrom(const DataManager &model, int outputs)
{
    // Measurements are left empty, one per output, for the caller to fill; a channel left empty is
    // reported as unmeasured.
    Input in;
    for (int c = 0; c < outputs; ++c) {
        in.settings.append(Prediction::channelSettings(model, c));
        in.speakerTypes.append(model.speakerType(c));
    }
    in.measurements.resize(outputs);
    in.target = Measurement::carTarget();
    in.graphicEq = model.eqType() == DataManager::Graphic;
    return in;
}

int stepsFromText(const QString &text, QString *problem)
{
    int steps = 0;
    // Words are comma-separated, case-insensitive and trimmed; empty parts are skipped and repeats
    // are harmless. An unknown word returns 0 with a problem naming it, and no word at all returns
    // 0 with its own problem.
    const QStringList words = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : words) {
        const QString w = raw.trimmed().toLower();
        if (w == QLatin1String("align"))
            steps |= Align;
        else if (w == QLatin1String("junctions"))
            steps |= Junctions;
        else if (w == QLatin1String("eq"))
            steps |= Eq;
        else {
            if (problem)
                *problem = atTr("\"%1\" is no step (align, junctions, eq)").arg(raw.trimmed());
            return 0;
        }
    }
    if (steps == 0 && problem)
        *problem = atTr("no step named (align, junctions, eq)");
    return steps;
}

QString stepsText(int steps)
{
    // Always in the order align, junctions, eq, whatever order the text had, in the form
    // stepsFromText reads.
    QStringList w;
    if (steps & Align)
        w << QStringLiteral("align");
    if (steps & Junctions)
        w << QStringLiteral("junctions");
    if (steps & Eq)
        w << QStringLiteral("eq");
    return w.join(QLatin1Char(','));
}

Numbers evaluate(const Input &input, const QVector<Prediction::ChannelSettings> &settings)
{
    // Runs the same layout checks as plan; a refused layout gives Numbers with only its error set.
    const AtLayout L = atLayout(input);
    if (!L.error.isEmpty()) {
        Numbers n;
        n.error = L.error;
        return n;
    }
    return atNumbers(L, settings);
}

Plan plan(const Input &in)
{
    Plan plan;
    // Bits outside AllSteps are dropped. before and after start out equal, and ok is set only at
    // the very end, so every refusal leaves it untouched.
    plan.steps = in.steps & AllSteps;
    plan.boostMaxDb = in.boostMaxDb;
    plan.before = in.settings;
    plan.after = in.settings;
    if (plan.steps == 0) {
        plan.error = atTr("no step chosen");
        return plan;
    }
    if ((plan.steps & Eq) && in.graphicEq) {
        plan.error = atTr("the EQ is in graphic mode, whose bands keep their frequencies and Q: switch to parametric "
                          "for the EQ step, or leave it out");
        return plan;
    }
    const AtLayout L = atLayout(in);
    // grid and unmeasured are filled even when the layout is refused.
    plan.grid = L.grid;
    plan.unmeasured = L.unmeasured;
    if (!L.error.isEmpty()) {
        plan.error = L.error;
        return plan;
    }
    plan.tuned = L.measured;
    // cur aliases plan.after: each step edits it in place and sees what earlier steps set.
    QVector<Prediction::ChannelSettings> &cur = plan.after;
    const int outputs = in.settings.size();

    // ---- Align: every driver arrives with the latest one.
    if (plan.steps & Align) {
        double latest = -1e300;
        for (int c : L.measured)
            if (L.ch[c].arrivalKnown)
                latest = std::max(latest, L.ch[c].arrivalMs);
        // The sentinel survives only when no channel has a known arrival.
        if (latest == -1e300) {
            plan.notes.append(atTr("Align skipped: no measurement has phase"));
        } else {
            for (int c : L.measured) {
                if (!L.ch[c].arrivalKnown)
                    continue;
                // The latest driver gets 0 ms and earlier ones the difference: arrivals of 1.20
                // and 3.456 ms give the first 2.256 → 2.26 ms. Channels without an arrival keep
                // their delay.
                const double want = latest - L.ch[c].arrivalMs;
                const double set = std::clamp(std::round(want * 100.0) / 100.0, 0.0, 10.0);
                // Noted only when the 10 ms cap, not the rounding, cut the delay.
                if (set < want - 0.005)
                    plan.notes.append(atTr("%1 would need %2 ms of delay; the unit gives 10 ms at most")
                                          .arg(atChannel(c), atDelayText(want)));
                cur[c].delayMs = set;
            }
        }
    }

    // ---- Junctions: polarity and fine delay of the upper channel, and the
    // crossover within a third of an octave.
    const QVector<Prediction::ChannelSettings> aligned = cur;
    // aligned holds the settings after Align; each junction's fine delay, kept in fineMs, and the
    // reports' aligned delay are taken against it.
    QVector<double> fineMs(outputs, 0.0);
    QVector<bool> flipped(outputs, false);
    if (plan.steps & Junctions) {
        for (const AtSide &side : L.sides) {
            for (const AtPair &p : side.pairs) {
                if (!L.ch[p.low].hasPhase || !L.ch[p.high].hasPhase) {
                    plan.notes.append(atTr("Junction %1–%2 skipped: a measurement has no phase")
                                          .arg(atChannel(p.low), atChannel(p.high)));
                    continue;
                }
                // Pairs run in order on cur, so each pair sees the changes of the ones before it.
                const double fc = atJunctionHz(cur[p.low], cur[p.high]);
                const int highType = in.speakerTypes.value(p.high);
                double floorHz = 0.0;
                // A tweeter's crossover does not go below the lower of its type's default
                // high-pass and its current one.
                if (atIsTweeter(highType))
                    floorHz = std::min(double(SpeakerTypes::row(highType).highPassFreq),
                                       cur[p.high].filters[Response::kHighPassSlot].freq);
                struct Choice
                {
                    double fc = 0.0, worst = 1e9, score = 1e18, delay = 0.0;
                    bool flip = false;
                };
                Choice atStart, best;
                const double baseDelay = aligned[p.high].delayMs;
                // A shared channel's crossover (the sub's) serves every side:
                // one side's junction does not move it.
                const bool movable = atRoleOf(in.speakerTypes.value(p.low)).side != -2;
                // Candidates go in twelfth-octave steps up to ±1/3 octave: for fc 2449 Hz, from
                // about 1944 to 3086 Hz. k = 0 is the start, and a pair whose lower channel is
                // shared tries only that.
                for (int k = movable ? -4 : 0; k <= (movable ? 4 : 0); ++k) {
                    const double f = std::round(fc * std::pow(2.0, k / 12.0));
                    if (f < floorHz - 0.5 || f < kAtGridFrom || f > kAtGridTo)
                        continue;
                    Prediction::ChannelSettings low = cur[p.low], high = cur[p.high];
                    // At k = 0 both filters keep their own frequencies, which may differ, as fc is
                    // their mean; other candidates set both to f.
                    low.filters[Response::kLowPassSlot].freq = k == 0 ? low.filters[Response::kLowPassSlot].freq : f;
                    high.filters[Response::kHighPassSlot].freq = k == 0 ? high.filters[Response::kHighPassSlot].freq : f;
                    const QVector<Complex> A = atPredict(L, p.low, low);
                    // The upper channel is predicted without delay and polarity, which the loop
                    // below applies by hand.
                    Prediction::ChannelSettings bare = high;
                    bare.delayMs = 0.0;
                    bare.phaseDegrees = 0.0;
                    const QVector<Complex> B0 = atPredict(L, p.high, bare);
                    // The window spans half an octave beyond both the old and the candidate
                    // frequency, so each candidate is judged around its own crossover.
                    const int iLo = atIndexAt(L.grid, std::min(fc, f) / std::sqrt(2.0));
                    const int iHi = atIndexAt(L.grid, std::max(fc, f) * std::sqrt(2.0));
                    const int covLo = std::max(L.ch[p.low].begin, L.ch[p.high].begin);
                    const int covHi = std::min(L.ch[p.low].end, L.ch[p.high].end);
                    Choice here;
                    here.fc = f;
                    for (int flip = 0; flip < 2; ++flip) {
                        const double pol = std::fmod(high.phaseDegrees + (flip ? 180.0 : 0.0), 360.0);
                        // ±100 fine steps around the aligned delay, ±1 ms, kept within the unit's
                        // 0 to 10 ms.
                        for (int s = -100; s <= 100; ++s) {
                            const double d = baseDelay + s * kAtFineStepMs;
                            if (d < -1e-9 || d > 10.0 + 1e-9)
                                continue;
                            QVector<Complex> B(B0.size(), 0.0);
                            // Only the points atDip reads are filled; the rest stay 0.
                            const int a0 = std::max(0, iLo - kAtSixthHalf), a1 = std::min(int(B0.size()), iHi + kAtSixthHalf);
                            for (int i = a0; i < a1; ++i)
                                B[i] = B0[i] * std::polar(1.0, pol * kAtPi / 180.0 - 2.0 * kAtPi * L.grid[i] * d / 1000.0);
                            double ms = 0.0;
                            const double worst = atDip(A, B, iLo, iHi, covLo, covHi, &ms);
                            // The mean square dip decides, plus 0.01 per ms moved and a tiny cost
                            // for flipping, so near-ties prefer the smaller shift and the polarity
                            // as it was.
                            const double score = ms + 0.01 * std::fabs(s * kAtFineStepMs) + (flip ? 1e-6 : 0.0);
                            if (score < here.score) {
                                here.score = score;
                                here.worst = worst;
                                here.delay = d;
                                here.flip = flip;
                            }
                        }
                    }
                    if (k == 0)
                        atStart = here;
                    // best is the candidate with the lowest worst dip; it must be lower by 1e-9,
                    // so ties keep the earlier one.
                    if (here.worst < best.worst - 1e-9)
                        best = here;
                }
                // The start stays unless the best lowers the worst dip by more than 0.5 dB. If the
                // start was not a candidate (below the floor or off the grid), the best is taken.
                // With no candidate at all, the pair is left alone.
                const Choice chosen = best.fc != 0.0 && atStart.fc != 0.0 && best.worst < atStart.worst - kAtMoveGainDb
                                          ? best
                                          : (atStart.fc != 0.0 ? atStart : best);
                if (chosen.fc == 0.0)
                    continue;
                // Filters move only when another frequency won; the start leaves both as they
                // were.
                if (chosen.fc != atStart.fc) {
                    cur[p.low].filters[Response::kLowPassSlot].freq = chosen.fc;
                    cur[p.high].filters[Response::kHighPassSlot].freq = chosen.fc;
                }
                cur[p.high].delayMs = std::round(chosen.delay * 100.0) / 100.0;
                if (chosen.flip) {
                    // A flip turns 180 into 0 and any other value into 180; flipped records it for
                    // the report.
                    cur[p.high].phaseDegrees = cur[p.high].phaseDegrees == 180.0 ? 0.0 : 180.0;
                    flipped[p.high] = !flipped[p.high];
                }
                // fineMs is what Junctions added to the aligned delay, for the report.
                fineMs[p.high] = cur[p.high].delayMs - aligned[p.high].delayMs;
            }
        }
    }

    // ---- EQ to the target: each channel in its passband, then each side's sum.
    if (plan.steps & Eq) {
        struct Fit
        {
            QVector<int> points;             // grid indices of its region
            QVector<double> weight;          // per grid point
            double lo = 0.0, hi = 0.0;
            QVector<double> smoothedDb;      // the driver alone
            double level = 0.0;              // weighted mean above the target
            QVector<AtBand> bands;
            QStringList notes;
        };
        QVector<Fit> fits(outputs);
        for (int c : L.measured) {
            Fit &F = fits[c];
            const AtChannel &a = L.ch[c];
            atPassband(cur[c], in.measurements[c], &F.lo, &F.hi);
            // xo keeps only the crossover filters, so the weights come from the passband shape
            // alone: |H|² capped at 1, points under 0.01 (−20 dB) dropped, within half an octave
            // beyond the passband.
            Prediction::ChannelSettings xo;
            xo.filters = Response::ChannelFilters {};
            xo.filters[Response::kHighPassSlot] = cur[c].filters[Response::kHighPassSlot];
            xo.filters[Response::kLowPassSlot] = cur[c].filters[Response::kLowPassSlot];
            Prediction::Transfers t;
            t.setFrequencies(L.grid);
            t.update(0, xo);
            F.weight.fill(0.0, L.grid.size());
            F.smoothedDb = atSmoothedDb(a.measPower, a.begin, a.end);
            const double rLo = F.lo / std::sqrt(2.0), rHi = F.hi * std::sqrt(2.0);
            double sw = 0.0, sum = 0.0;
            for (int i = a.begin; i < a.end; ++i) {
                if (L.grid[i] < rLo || L.grid[i] > rHi)
                    continue;
                const double w = std::min(1.0, std::norm(t.transfer(0)[i]));
                if (w < 0.01)
                    continue;
                F.points.append(i);
                F.weight[i] = w;
                sw += w;
                sum += w * (F.smoothedDb[i] - L.target[i]);
            }
            // The driver's weighted mean level above the target over its region; 0 when it has no
            // points.
            F.level = sw > 0.0 ? sum / sw : 0.0;
        }
        double level = 1e300;
        for (int c : L.measured)
            level = std::min(level, fits[c].level);
        // Every driver is brought down to the quietest one: levels of 5.2 and 8.0 dB give the
        // second −2.8 dB of volume and the first 0. Volume rounds to 0.1 dB within −40 to +6.
        for (int c : L.measured)
            cur[c].volumeDb = std::clamp(std::round((level - fits[c].level) * 10.0) / 10.0, -40.0, 6.0);
        plan.targetDb.resize(L.grid.size());
        // The target as drawn: its shape raised to the common level.
        for (int i = 0; i < L.grid.size(); ++i)
            plan.targetDb[i] = L.target[i] + level;

        auto fitChannel = [&](int c, const QVector<double> &wantAll, bool noteDips) {
            Fit &F = fits[c];
            const QVector<double> &w = F.weight;
            QVector<double> want = wantAll;
            // The region's points rise, so its first and last points bound the dip search and the
            // masking.
            int lo = F.points.isEmpty() ? 0 : F.points.first(), hi = F.points.isEmpty() ? 0 : F.points.last() + 1;
            // A dip left alone gets no boost: the EQ stays at 0 dB there
            // rather than spilling into it from the bands around.
            QVector<bool> masked(want.size(), false);
            const QStringList dips = atDeepDips(L.grid, want, lo, hi, masked);
            for (int i = lo; i < hi;) {
                if (!masked[i]) {
                    ++i;
                    continue;
                }
                int end = i;
                while (end < hi && masked[end])
                    ++end;
                // The trend across it: a straight line between its edges.
                const double left = i > lo ? want[i - 1] : (end < hi ? want[end] : 0.0);
                const double right = end < hi ? want[end] : left;
                for (int k = i; k < end; ++k)
                    want[k] = std::min(want[k], left + (right - left) * (k - i + 1) / double(end - i + 1));
                i = end;
            }
            if (noteDips)
                F.notes += dips;
            bool capped = false;
            QVector<double> pf, pw, pv;
            // Wants are clamped to the gain floor and the boost limit. The note appears when a
            // want exceeded the limit by more than 0.05 dB.
            for (int i : std::as_const(F.points)) {
                if (want[i] > in.boostMaxDb + 0.05)
                    capped = true;
                pf.append(L.grid[i]);
                pw.append(w[i]);
                pv.append(std::clamp(want[i], kGainMinDb, in.boostMaxDb));
            }
            if (capped && noteDips)
                F.notes.append(atTr("boosts capped at +%1 dB").arg(QString::number(in.boostMaxDb, 'f', 1)));
            // The fit may place bands up to half an octave beyond the passband. It starts from the
            // channel's previous bands, none on the first pass.
            AtFitter fitter(pf, pv, pw, F.lo / std::sqrt(2.0), F.hi * std::sqrt(2.0), in.boostMaxDb);
            F.bands = fitter.run(F.bands, kMaxBands);
            atPutBands(cur[c], F.bands);
        };
        for (int c : L.measured) {
            const Fit &F = fits[c];
            // First pass: the correction is the target at the common level, minus the driver's
            // smoothed level and its new volume.
            QVector<double> want(L.grid.size(), kAtNan);
            for (int i : F.points)
                want[i] = L.target[i] + level - F.smoothedDb[i] - cur[c].volumeDb;
            fitChannel(c, want, true);
        }
        // The sums: each side's remaining error goes to its channels by
        // their share of the sum at each frequency.
        for (int round = 0; round < kAtSumRounds && !L.sides.isEmpty(); ++round) {
            // Each round predicts every channel with its current EQ, spreads each side's remaining
            // error over that side's channels, and refits them.
            QVector<QVector<Complex>> P(outputs);
            for (int c : L.measured)
                P[c] = atPredict(L, c, cur[c]);
            QVector<QVector<double>> corr(outputs), count(outputs);
            for (const AtSide &s : L.sides) {
                int lo, hi;
                const QVector<double> power = atSidePower(L, P, s, &lo, &hi);
                const QVector<double> db = atSmoothedDb(power, lo, hi);
                QVector<double> err(L.grid.size(), kAtNan);
                for (int i = lo; i < hi; ++i)
                    err[i] = L.target[i] + level - db[i];
                // Deep, narrow dips of the sum get no correction; their notes are kept only from
                // the last round.
                QVector<bool> masked(L.grid.size(), false);
                const QStringList dips = atDeepDips(L.grid, err, lo, hi, masked);
                if (round == kAtSumRounds - 1)
                    for (const QString &d : dips)
                        plan.notes.append(atTr("Sum %1: %2").arg(s.name, d));
                QVector<double> total(L.grid.size(), 0.0);
                QVector<QVector<double>> own(s.channels.size());
                for (int k = 0; k < s.channels.size(); ++k) {
                    own[k] = atSmoothedDb([&] {
                        QVector<double> pw(L.grid.size());
                        for (int i = 0; i < pw.size(); ++i)
                            pw[i] = std::norm(P[s.channels[k]][i]);
                        return pw;
                    }(), lo, hi);
                    for (int i = lo; i < hi; ++i)
                        total[i] += std::pow(10.0, own[k][i] / 10.0);
                }
                for (int k = 0; k < s.channels.size(); ++k) {
                    const int c = s.channels[k];
                    if (corr[c].isEmpty()) {
                        corr[c].fill(0.0, L.grid.size());
                        count[c].fill(0.0, L.grid.size());
                    }
                    for (int i = lo; i < hi; ++i) {
                        // A channel's share is its fraction of the side's smoothed power at that
                        // point. The shared sub is in every side, so its corrections add up over
                        // the sides and count averages them; masked points count with 0.
                        const double share = total[i] > 0.0 ? std::pow(10.0, own[k][i] / 10.0) / total[i] : 0.0;
                        corr[c][i] += masked[i] ? 0.0 : share * err[i];
                        count[c][i] += 1.0;
                    }
                }
            }
            for (int c : L.measured) {
                if (corr[c].isEmpty())
                    continue;
                Fit &F = fits[c];
                QVector<double> want(L.grid.size(), kAtNan);
                for (int i : std::as_const(F.points)) {
                    double e = 0.0;
                    for (const AtBand &b : std::as_const(F.bands))
                        e += Response::filterDb(0, {1.0, b.freq, b.gain, b.q}, L.grid[i]);
                    // The new want is the channel's present EQ curve plus its averaged correction.
                    // It is refitted from the present bands without repeating the notes.
                    want[i] = e + (count[c][i] > 0.0 ? corr[c][i] / count[c][i] : 0.0);
                }
                fitChannel(c, want, false);
            }
        }
        for (int c : L.measured)
            for (const QString &n : std::as_const(fits[c].notes))
                plan.notes.append(QStringLiteral("%1: %2").arg(atChannel(c), n));
    }

    // ---- The numbers and curves, before and after.
    QVector<QVector<Complex>> Pb, Pa;
    // Before and after use one layout, so their sides and junctions line up by index.
    const Numbers nb = atNumbers(L, plan.before, &Pb);
    const Numbers na = atNumbers(L, cur, &Pa);
    if (plan.targetDb.isEmpty()) {
        // Without the EQ step the target is drawn at the sums' mean level.
        double sum = 0.0;
        int n = 0;
        for (const SideReport &s : na.sides)
            for (int i = 0; i < L.grid.size(); ++i)
                if (L.grid[i] >= kMetricFromHz && L.grid[i] <= kMetricToHz && !std::isnan(s.dbAfter[i])) {
                    sum += s.dbAfter[i] - L.target[i];
                    ++n;
                }
        // The mean of every side's curve minus the target over the metric range; 0 when there are
        // no points.
        const double offset = n ? sum / n : 0.0;
        for (double t : L.target)
            plan.targetDb.append(t + offset);
    }
    for (int k = 0; k < na.sides.size(); ++k) {
        SideReport s = na.sides[k];
        s.rmsBeforeDb = nb.sides[k].rmsAfterDb;
        s.dbBefore = nb.sides[k].dbAfter;
        plan.sides.append(s);
    }
    for (int k = 0; k < na.junctions.size(); ++k) {
        JunctionReport j = na.junctions[k];
        j.freqBeforeHz = nb.junctions[k].freqAfterHz;
        j.dipBeforeDb = nb.junctions[k].dipAfterDb;
        // Flips and fine delay were kept per upper channel.
        j.flipped = flipped[j.high];
        j.fineDelayMs = fineMs[j.high];
        plan.junctions.append(j);
    }
    plan.rmsBeforeDb = nb.worstRmsDb;
    plan.rmsAfterDb = na.worstRmsDb;
    plan.dipBeforeDb = nb.worstDipDb;
    plan.dipAfterDb = na.worstDipDb;
    plan.channels.clear();
    for (int c : L.measured) {
        ChannelReport r;
        r.channel = c;
        r.type = QLatin1String(SpeakerTypes::name(in.speakerTypes.value(c)));
        // hasPhase reports whether an arrival was found, not whether the measurement has phase.
        r.hasPhase = L.ch[c].arrivalKnown;
        r.arrivalMs = L.ch[c].arrivalMs;
        r.delayBeforeMs = plan.before[c].delayMs;
        r.delayAfterMs = cur[c].delayMs;
        r.alignedDelayMs = aligned[c].delayMs;
        // Counted as inverted only at exactly 180°.
        r.invertedBefore = plan.before[c].phaseDegrees == 180.0;
        r.invertedAfter = cur[c].phaseDegrees == 180.0;
        r.volumeBeforeDb = plan.before[c].volumeDb;
        r.volumeAfterDb = cur[c].volumeDb;
        r.bandsBefore = atBandsOf(plan.before[c]).size();
        r.bandsAfter = atBandsOf(cur[c]).size();
        QVector<double> pb(L.grid.size()), pa(L.grid.size());
        for (int i = 0; i < L.grid.size(); ++i) {
            pb[i] = std::norm(Pb[c][i]);
            pa[i] = std::norm(Pa[c][i]);
        }
        r.dbBefore = atSmoothedDb(pb, L.ch[c].begin, L.ch[c].end);
        r.dbAfter = atSmoothedDb(pa, L.ch[c].begin, L.ch[c].end);
        double lo, hi;
        atPassband(cur[c], in.measurements[c], &lo, &hi);
        double blo, bhi;
        atPassband(plan.before[c], in.measurements[c], &blo, &bhi);
        // Each channel's error is taken over its own passband: before with the old crossovers,
        // after with the new ones.
        r.rmsBeforeDb = atRms(L, r.dbBefore, std::max(blo, kAtGridFrom), std::min(bhi, kAtGridTo));
        r.rmsAfterDb = atRms(L, r.dbAfter, std::max(lo, kAtGridFrom), std::min(hi, kAtGridTo));
        if ((plan.steps & (Align | Junctions)) && !L.ch[c].hasPhase)
            r.notes.append(atTr("not aligned: the measurement has no phase"));
        plan.channels.append(r);
    }
    plan.ok = true;
    return plan;
}

QStringList describe(const Plan &p)
{
    QStringList out;
    // A refused plan gives a single line with its reason.
    if (!p.ok) {
        out << atTr("Refused: %1").arg(p.error);
        return out;
    }
    out << atTr("Steps: %1").arg(stepsText(p.steps));
    for (const ChannelReport &r : p.channels) {
        QString line = QStringLiteral("%1 %2: ").arg(atChannel(r.channel), r.type);
        QStringList parts;
        parts << r.alignText();
        // Polarity is mentioned only when it changed.
        if (r.invertedAfter != r.invertedBefore)
            parts << (r.invertedAfter ? atTr("inverted") : atTr("normal polarity"));
        parts << atTr("volume %1 dB").arg(QString::number(r.volumeAfterDb, 'f', 1));
        parts << QCoreApplication::translate("AutoTune", "%n band(s)", nullptr, r.bandsAfter);
        parts << atTr("error %1 → %2 dB").arg(QString::number(r.rmsBeforeDb, 'f', 2), QString::number(r.rmsAfterDb, 'f', 2));
        out << line + parts.join(QStringLiteral(", "));
    }
    for (const JunctionReport &j : p.junctions) {
        QString line = atTr("Junction %1 %2–%3 at %4: worst dip %5 → %6 dB")
                           .arg(j.side, atChannel(j.low), atChannel(j.high), atHz(j.freqAfterHz),
                                QString::number(j.dipBeforeDb, 'f', 1), QString::number(j.dipAfterDb, 'f', 1));
        // A crossover move shows only above 0.5 Hz, and a fine delay only from 0.005 ms, printed
        // with its sign.
        if (std::fabs(j.freqAfterHz - j.freqBeforeHz) > 0.5)
            line += atTr(" (crossover moved from %1)").arg(atHz(j.freqBeforeHz));
        if (j.flipped)
            line += atTr("; %1 polarity turned over").arg(atChannel(j.high));
        if (std::fabs(j.fineDelayMs) >= 0.005)
            line += atTr("; %1 fine delay %2 ms").arg(atChannel(j.high), QString::asprintf("%+.2f", j.fineDelayMs));
        out << line;
    }
    for (const SideReport &s : p.sides)
        out << atTr("Sum %1: RMS error to the target %2 → %3 dB (100 Hz–10 kHz)")
                   .arg(s.name, QString::number(s.rmsBeforeDb, 'f', 2), QString::number(s.rmsAfterDb, 'f', 2));
    for (const QString &n : p.notes)
        out << n;
    if (!p.unmeasured.isEmpty()) {
        QStringList names;
        for (int c : p.unmeasured)
            names << atChannel(c);
        out << atTr("Left alone (no measurement): %1").arg(names.join(QStringLiteral(", ")));
    }
    return out;
}

} // namespace AutoTune
