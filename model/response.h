#pragma once

// The frequency response of a channel's filters, as the response graph draws
// it and `dsplink response` prints it: plain functions without widgets.
//
// EQ bands are the unit's second-order peaking sections, evaluated as digital
// biquads (48 kHz for bands up to 1000 Hz, 192 kHz above). The crossover
// filters are drawn as the standard analogue response of their type and order
// (order = slope ÷ 6 dB per octave): Butterworth (−3 dB at the corner),
// Linkwitz-Riley for even orders (two Butterworth filters of half the order in
// series, −6 dB at the corner; odd orders fall back on Butterworth) and Bessel
// normalised to −3 dB at the corner.

#include <QVector>
#include <array>
#include <cmath>
#include <complex>

class DataManager;

namespace Response {

constexpr double kDefaultFromHz = 20.0;
constexpr double kDefaultToHz = 24000.0;
constexpr int kDefaultPoints = 200;
constexpr int kSlotCount = 33;           // 31 EQ bands, high-pass, low-pass
constexpr int kHighPassSlot = 31;
constexpr int kLowPassSlot = 32;
constexpr int kMaxCrossoverOrder = 8;    // "48dB"
constexpr float kNotchDb = -300.0f;
constexpr float kPeakDb = 300.0f;

enum CrossoverType { Butterworth = 0, Bessel = 1, LinkwitzRiley = 2 };

// Five biquad coefficients normalised to a0 = 1, single precision as the
// unit's own formulas keep them.
struct Biquad
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

// One filter slot as stored: switch value (on/off, or a crossover's slope
// index), frequency, gain and Q (a crossover's Q carries its type).
struct Filter
{
    double enable = 0.0;
    double freq = 0.0;
    double gain = 0.0;
    double q = 0.0;
};

using ChannelFilters = std::array<Filter, kSlotCount>;

// The sample rate an EQ band's section runs at.
double sampleRate(double bandFreq);
// Peaking section of a band; NaN or infinite inputs give a flat section.
Biquad peakingBiquad(double freq, double gainDb, double q);
// Magnitude of a biquad in dB at frequency f for sample rate fs.
double biquadDb(const Biquad &c, double fs, double f);
// The same from cos and sin of the normalised angular frequency, for tables.
inline float biquadDb(const Biquad &c, float cosW, float sinW);
// Its power gain |H|² there, without the logarithm: 0, infinite or NaN
// where biquadDb needs one of its special cases. A curve of many sections
// multiplies these and takes one logarithm per point.
inline float biquadPower(const Biquad &c, float cosW, float sinW);

// The type code a crossover Q carries: (Q − base) ÷ step truncated toward
// zero, negative (and unreadable) values taken as 0. May exceed 2.
int crossoverTypeCode(double q);
// The type drawn and shown for a Q: codes above 2 are taken as the highest
// known type (LINKWITZ), as codes below 0 are taken as the lowest.
int crossoverDisplayType(double q);
// Order of a crossover slope index (slope ÷ 6), 0 for off, at most 8.
int crossoverOrder(double slopeIndex);

// Analogue magnitude in dB of a crossover filter of the type and order at f.
double crossoverDb(bool highPass, int type, int order, double corner, double f);
// Its power gain |H|², without logarithms; 0 or infinite where that leaves
// double precision (far beyond an absurd corner), where crossoverDb still
// gives a finite level.
double crossoverPower(bool highPass, int type, int order, double corner, double f);

// One section of a crossover filter taken apart into the second-order
// sections (and, for odd orders, one first-order section) it is the cascade
// of. A low-pass section sits at corner × scale, a high-pass one at
// corner ÷ scale; a first-order section has no Q.
struct Section
{
    int order = 2;
    double q = 0.0;
    double scale = 1.0;
};
// The sections whose cascade is exactly what crossoverDb draws, second-order
// ones by rising Q and a first-order one last; empty for order < 1.
QVector<Section> crossoverSections(int type, int order);

// What one slot adds to its channel's response at f, in dB: 0 for a band
// that is off or has gain 0, for a crossover that is off, and for values
// that are not numbers.
double filterDb(int slot, const Filter &filter, double f);
// The channel's summed response at f, in dB.
double channelDb(const ChannelFilters &filters, double f);
// A channel's 33 slots as the parameter model reads them.
ChannelFilters channelFilters(const DataManager &model, int channel);

// The same with phase, for the prediction of what a channel plays: the
// complex transfer whose magnitude is exactly what the dB functions above
// give. A slot that adds nothing is 1.
using Complex = std::complex<double>;
// A biquad at the angle w (2π f ÷ fs), from e^−jw and e^−j2w.
Complex biquadTransfer(const Biquad &c, Complex z1, Complex z2);
Complex biquadTransfer(const Biquad &c, double fs, double f);
Complex crossoverTransfer(bool highPass, int type, int order, double corner, double f);
// The same at n frequencies at once, for a curve: the filter's sections are
// looked up once, and the loops run without a call per point. The values
// are exactly those of the single-point functions.
void biquadTransfers(const Biquad &c, const Complex *z1, const Complex *z2, int n, Complex *out);
void crossoverTransfers(bool highPass, int type, int order, double corner, const double *f, int n, Complex *out);
Complex filterTransfer(int slot, const Filter &filter, double f);
// Whether a slot changes the response at all (a band off or at 0 dB, a
// crossover off do not): the prediction skips the others.
bool filterActive(int slot, const Filter &filter);

// n frequencies spaced evenly on a log scale from `from` to `to` (both
// included); one point gives `from`.
QVector<double> logFrequencies(double from, double to, int points);

// |numerator|² and |denominator|² of a section at one angle (the transfer
// multiplied by e^jw, which changes no magnitude).
inline void biquadSquares(const Biquad &c, float cosW, float sinW, float &n, float &d)
{
    const float nr = (c.b0 + c.b2) * cosW + c.b1;
    const float ni = (c.b0 - c.b2) * sinW;
    const float dr = (1.0f + c.a2) * cosW + c.a1;
    const float di = (1.0f - c.a2) * sinW;
    n = nr * nr + ni * ni;
    d = dr * dr + di * di;
}

inline float biquadPower(const Biquad &c, float cosW, float sinW)
{
    float n;
    float d;
    biquadSquares(c, cosW, sinW, n, d);
    return n / d;
}

inline float biquadDb(const Biquad &c, float cosW, float sinW)
{
    float n;
    float d;
    biquadSquares(c, cosW, sinW, n, d);
    if (!(d > 0.0f))
        return 0.0f;
    // A perfect notch: deep enough for any drawing, finite for every sum.
    if (!(n > 0.0f))
        return kNotchDb;
    const float ratio = n / d;
    if (std::isfinite(ratio) && ratio > 0.0f)
        return 10.0f * std::log10(ratio);
    // Absurd gains (hundreds of dB) overflow single precision on the way:
    // the level then comes from the logarithms, and stays finite even when
    // a square overflowed by itself.
    const float db = 10.0f * (std::log10(n) - std::log10(d));
    if (std::isfinite(db))
        return db;
    return std::isinf(n) && !std::isinf(d) ? kPeakDb : kNotchDb;
}

} // namespace Response
