/*
 * Computes the magnitude and the complex transfer of a channel's EQ bands and crossovers. EQ bands
 * become single-precision peaking biquads, evaluated at 48 kHz or 192 kHz depending on the band
 * frequency. Crossovers are evaluated as analogue Butterworth, Linkwitz-Riley or Bessel responses.
 * Bessel coefficients and half-power points come from a table built once, and the cascade of
 * sections for every type and order is cached on first use. The dB and power functions use
 * closed-form magnitudes, while the transfer functions multiply the cached sections. filterDb,
 * filterTransfer and filterActive share the same per-slot rules for when a slot is off or invalid.
 */
#include "model/response.h"

#include <algorithm>
#include <complex>

#include "model/datamanager.h"
#include "unitdata/dspconfig.h"

namespace Response {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The unit's two sample rates, as angular frequency per Hz.
constexpr double kOmegaPerHz48k = 0.0001308996938995747;    // 2π / 48000
constexpr double kOmegaPerHz192k = 0.000032724923474893676; // 2π / 192000
constexpr double kLowRate = 48000.0;
constexpr double kHighRate = 192000.0;
// Bands at or below this frequency run at the low rate: a 1000 Hz band uses 48 kHz, a 1001 Hz band
// uses 192 kHz.
constexpr double kLowRateUpTo = 1000.0;

// The type codes are read with the single-precision values of these decimals.
const double kTypeBase = double(float(DspLayout::kCrossoverBaseQ));
const double kTypeStep = double(float(DspLayout::kCrossoverTypeStep));
// Caps the truncated code before it is converted to int, so a huge Q cannot overflow the
// conversion.
constexpr int kTypeCodeLimit = 1000;

// Peaking sections narrower than this are not drawable anyway.
constexpr double kMinPeakingQ = 0.01;
// Beyond this many decades of attenuation the "1 +" no longer matters.
constexpr double kAsymptoteExponent = 30.0;
// The ratio bounds keep log10(r) within ±300, so even order 8 gives an exponent of at most 4800,
// which is still finite.
constexpr double kMinRatio = 1e-300;
constexpr double kMaxRatio = 1e300;

bool finite(double v) { return std::isfinite(v); }

double omegaPerHz(double bandFreq)
{
    // Multiplied by the band frequency, this gives radians per sample; 1000 Hz at 48 kHz gives
    // about 0.1309 rad.
    return bandFreq <= kLowRateUpTo ? kOmegaPerHz48k : kOmegaPerHz192k;
}

// |H(jw)|² of an n-th order Butterworth low-pass is 1 / (1 + r^2n).
double butterworthDb(int order, double r)
{
    // The exponent is log10(r^2n), so at the corner (r = 1) it is 0 and the level is −10·log10(2)
    // ≈ −3.01 dB. Order 8 at r = 1000 takes the asymptote branch: 48 decades, giving −480 dB. Past
    // 30 decades, pow(10, exponent) is never formed, so it cannot overflow.
    const double exponent = 2.0 * order * std::log10(r);
    if (exponent > kAsymptoteExponent)
        return -10.0 * exponent;
    return -10.0 * std::log10(1.0 + std::pow(10.0, exponent));
}

// Reverse Bessel polynomial of order n: a_k = (2n − k)! / (2^(n−k) k! (n−k)!).
std::array<double, kMaxCrossoverOrder + 1> besselCoefficients(int n)
{
    // Entries above n stay zero. For n = 2, a0 = 4!/(4·2!) = 3, a1 = 3!/2 = 3 and a2 = 1, which is
    // s² + 3s + 3. Factorials up to 16! fit a double without loss.
    std::array<double, kMaxCrossoverOrder + 1> a {};
    auto factorial = [](int k) {
        double f = 1.0;
        for (int i = 2; i <= k; ++i)
            f *= i;
        return f;
    };
    for (int k = 0; k <= n; ++k)
        a[k] = factorial(2 * n - k) / (std::pow(2.0, n - k) * factorial(k) * factorial(n - k));
    return a;
}

// At r = 1 this gives 0.5 for any order. For very large r, r2 overflows to infinity and the power
// becomes 0.
double butterworthPower(int order, double r)
{
    const double r2 = r * r;
    double x = 1.0;
    for (int k = 0; k < order; ++k)
        x *= r2;
    return 1.0 / (1.0 + x);
}

// The polynomial at jw in real arithmetic: (jw)^k runs through w^k, j w^k,
// −w^k, −j w^k. (The library's complex product checks for infinities at
// every step, which costs more than the polynomial, and the graph takes
// this at every column.)
double besselPowerGain(int n, const std::array<double, kMaxCrossoverOrder + 1> &a, double w)
{
    // Returns a0²/|B(jw)|², so the gain is 1 at w = 0. For n = 2 and w = 1: re = 3 − 1 = 2 and im
    // = 3, giving 9/13 ≈ 0.69.
    double re = 0.0;
    double im = 0.0;
    double power = 1.0;
    for (int k = 0; k <= n; ++k) {
        const double term = a[k] * power;
        switch (k % 4) {
        case 0: re += term; break;
        case 1: im += term; break;
        case 2: re -= term; break;
        default: im -= term; break;
        }
        power *= w;
    }
    return a[0] * a[0] / (re * re + im * im);
}

struct BesselTable
{
    // Row n holds the coefficients of order n; row 0 and halfPower[0] stay zero.
    std::array<std::array<double, kMaxCrossoverOrder + 1>, kMaxCrossoverOrder + 1> coefficients {};
    // The angular frequency of the −3 dB point of the delay-normalised filter.
    std::array<double, kMaxCrossoverOrder + 1> halfPower {};

    BesselTable()
    {
        for (int n = 1; n <= kMaxCrossoverOrder; ++n) {
            coefficients[n] = besselCoefficients(n);
            // Bisection on a logarithmic scale. Each step moves lo or hi to their geometric mean,
            // depending on which side of one half the gain lies. After 200 halvings of the
            // four-decade span, lo and hi agree to double precision.
            double lo = 0.01;
            double hi = 100.0;
            for (int i = 0; i < 200; ++i) {
                const double mid = std::sqrt(lo * hi);
                if (besselPowerGain(n, coefficients[n], mid) > 0.5)
                    lo = mid;
                else
                    hi = mid;
            }
            // For n = 2, solving 9/((3 − w²)² + 9w²) = 0.5 gives w⁴ + 3w² − 9 = 0, so w ≈ 1.3617.
            halfPower[n] = std::sqrt(lo * hi);
        }
    }
};

const BesselTable &bessel()
{
    // Built on the first call and shared by every later call.
    static const BesselTable table;
    return table;
}

double besselDb(int order, double r)
{
    const BesselTable &t = bessel();
    const std::array<double, kMaxCrossoverOrder + 1> &a = t.coefficients[order];
    // Scaling by the half-power point puts −3 dB exactly at the corner (r = 1).
    const double w = r * t.halfPower[order];
    if (w <= 1.0)
        return 10.0 * std::log10(besselPowerGain(order, a, w));
    // Far beyond the corner w^n overflows: the polynomial is divided by w^n
    // (every term then stays within its coefficient) and w^n comes back as
    // a logarithm.
    std::complex<double> sum = 0.0;
    std::complex<double> term = std::pow(std::complex<double>(0.0, 1.0), order);
    const std::complex<double> jw(0.0, w);
    // The term for index k equals j^k·w^k / w^n. It starts at j^n for k = n and is divided by jw
    // at each step down.
    for (int k = order; k >= 0; --k) {
        sum += a[k] * term;
        term /= jw;
    }
    return 10.0 * std::log10(a[0] * a[0] / std::norm(sum)) - 20.0 * order * std::log10(w);
}

// The roots of the polynomial sum a[k] s^k (Durand-Kerner; the orders here
// are small and the roots simple).
QVector<std::complex<double>> polynomialRoots(const std::array<double, kMaxCrossoverOrder + 1> &a, int n)
{
    // The seeds are distinct powers of a non-real number, as the simultaneous iteration needs.
    // Each root is updated in place, so later roots in a sweep already use the new values.
    // Horner's rule runs on the polynomial made monic by dividing by a[n]. The loop stops after
    // 500 sweeps or once no root moved by 1e-15. For n = 0 the result is empty.
    QVector<std::complex<double>> z(n);
    const std::complex<double> seed(0.4, 0.9);
    for (int i = 0; i < n; ++i)
        z[i] = std::pow(seed, i);
    for (int iteration = 0; iteration < 500; ++iteration) {
        double moved = 0.0;
        for (int i = 0; i < n; ++i) {
            std::complex<double> p = 1.0;
            for (int k = n - 1; k >= 0; --k)
                p = p * z[i] + a[k] / a[n];
            std::complex<double> d = 1.0;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    d *= z[i] - z[j];
            const std::complex<double> step = p / d;
            z[i] -= step;
            moved = std::max(moved, std::abs(step));
        }
        if (moved < 1e-15)
            break;
    }
    return z;
}

// Section k has Q = 1/(2·sin((2k − 1)π/2n)). For order 4 this gives 1.3066 and 0.5412, sorted to
// 0.5412 and 1.3066; order 2 gives 0.7071. An odd order adds a first-order section at the corner.
QVector<Section> butterworthSections(int order)
{
    QVector<Section> out;
    for (int k = 1; k <= order / 2; ++k)
        out.append({2, 1.0 / (2.0 * std::sin((2 * k - 1) * kPi / (2.0 * order))), 1.0});
    std::sort(out.begin(), out.end(), [](const Section &x, const Section &y) { return x.q < y.q; });
    if (order % 2)
        out.append({1, 0.0, 1.0});
    return out;
}

// Each conjugate pair is taken once, through its upper root. A pole p gives a section with natural
// frequency |p|, so Q = |p|/(−2·Re p). Its scale |p| ÷ halfPower re-expresses that frequency
// relative to the −3 dB corner. A real root, present for odd orders, becomes the first-order
// section.
QVector<Section> besselSections(int order)
{
    const BesselTable &t = bessel();
    QVector<Section> out;
    bool firstOrder = false;
    double realPole = 0.0;
    for (const std::complex<double> &p : polynomialRoots(t.coefficients[order], order)) {
        // The drawn filter is normalised to −3 dB at the corner.
        const double scale = std::abs(p) / t.halfPower[order];
        if (std::fabs(p.imag()) < 1e-9 * std::abs(p)) {
            firstOrder = true;
            realPole = scale;
        } else if (p.imag() > 0.0) {
            out.append({2, std::abs(p) / (-2.0 * p.real()), scale});
        }
    }
    std::sort(out.begin(), out.end(), [](const Section &x, const Section &y) { return x.q < y.q; });
    if (firstOrder)
        out.append({1, 0.0, realPole});
    return out;
}

} // namespace

// Orders above 8 are drawn as 8, and type codes other than Bessel and LinkwitzRiley fall to
// Butterworth. For Linkwitz-Riley 6, the half-order Butterworth 3 has one section of Q 1.0,
// doubled to Q 1.0 and 1.0; its odd half-order adds Q 0.5 in front, giving {0.5, 1.0, 1.0}. Odd
// Linkwitz-Riley orders are drawn as Butterworth.
QVector<Section> crossoverSections(int type, int order)
{
    if (order < 1)
        return {};
    order = std::min(order, kMaxCrossoverOrder);
    if (type == Bessel)
        return besselSections(order);
    if (type == LinkwitzRiley && order % 2 == 0) {
        const QVector<Section> half = butterworthSections(order / 2);
        QVector<Section> out;
        for (const Section &s : half)
            if (s.order == 2)
                out << s << s;
        std::sort(out.begin(), out.end(), [](const Section &x, const Section &y) { return x.q < y.q; });
        // Two first-order sections at one corner are one second-order
        // section of Q 0.5.
        if ((order / 2) % 2)
            out.prepend({2, 0.5, 1.0});
        return out;
    }
    return butterworthSections(order);
}

double sampleRate(double bandFreq)
{
    return bandFreq <= kLowRateUpTo ? kLowRate : kHighRate;
}

// The gain gives A = 10^(gain/40); gain 0 gives A = 1, equal numerator and denominator, and a flat
// section. The intermediate values are rounded to float as the stored coefficients are. Invalid
// input, or a frequency that is not positive, returns the default flat Biquad.
Biquad peakingBiquad(double freq, double gainDb, double q)
{
    if (!finite(freq) || !finite(gainDb) || !finite(q) || freq <= 0.0)
        return Biquad();
    q = std::max(q, kMinPeakingQ);
    const double w0 = omegaPerHz(freq) * freq;
    const float a = float(std::pow(10.0, double(float(gainDb / 40.0))));
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    Biquad c;
    c.b0 = float((1.0 + alpha * a) / a0);
    c.b1 = float(-2.0 * std::cos(w0) / a0);
    // A peaking section has the same middle coefficient in numerator and denominator.
    c.a1 = c.b1;
    c.b2 = float((1.0 - alpha * a) / a0);
    c.a2 = float((1.0 - alpha / a) / a0);
    return c;
}

// Invalid input gives 0 dB. Otherwise the angle is handed as float cos and sin to the inline
// single-precision evaluation.
double biquadDb(const Biquad &c, double fs, double f)
{
    if (!finite(f) || !finite(fs) || fs <= 0.0)
        return 0.0;
    const double w = 2.0 * kPi * f / fs;
    return biquadDb(c, float(std::cos(w)), float(std::sin(w)));
}

int crossoverTypeCode(double q)
{
    if (!finite(q))
        return 0;
    // A Q of base + 1.5 steps reads as code 1. A Q up to one step below base truncates to −0,
    // which is not below zero, so it also reads as 0.
    const double t = std::trunc((q - kTypeBase) / kTypeStep);
    if (t < 0.0)
        return 0;
    return t > kTypeCodeLimit ? kTypeCodeLimit : int(t);
}

int crossoverDisplayType(double q)
{
    return std::min(crossoverTypeCode(q), int(LinkwitzRiley));
}

int crossoverOrder(double slopeIndex)
{
    if (!finite(slopeIndex) || slopeIndex < 0.5)
        return 0;
    // Compared before rounding: a huge index does not fit the integer types.
    if (slopeIndex >= kMaxCrossoverOrder)
        return kMaxCrossoverOrder;
    return int(std::lround(slopeIndex));
}

// The high-pass uses corner/f, the low-pass mirrored about the corner on a log axis. An even-order
// Linkwitz-Riley is twice the dB of Butterworth at half the order: −6.02 dB at the corner. Invalid
// input gives 0 dB.
double crossoverDb(bool highPass, int type, int order, double corner, double f)
{
    if (order < 1 || !finite(corner) || !finite(f) || corner <= 0.0 || f <= 0.0)
        return 0.0;
    order = std::min(order, kMaxCrossoverOrder);
    // Ratios beyond these (a corner of 1e30 Hz) only push the level further
    // out of any drawing; kept finite, they keep every sum finite.
    const double r = std::clamp(highPass ? corner / f : f / corner, kMinRatio, kMaxRatio);
    switch (type) {
    case Bessel:
        return besselDb(order, r);
    case LinkwitzRiley:
        if (order % 2 == 0)
            return 2.0 * butterworthDb(order / 2, r);
        return butterworthDb(order, r);
    default:
        return butterworthDb(order, r);
    }
}

// Invalid input gives 1, a power gain that changes nothing. An even Linkwitz-Riley squares the
// half-order Butterworth power, matching the doubled dB in crossoverDb.
double crossoverPower(bool highPass, int type, int order, double corner, double f)
{
    if (order < 1 || !finite(corner) || !finite(f) || corner <= 0.0 || f <= 0.0)
        return 1.0;
    order = std::min(order, kMaxCrossoverOrder);
    const double r = std::clamp(highPass ? corner / f : f / corner, kMinRatio, kMaxRatio);
    switch (type) {
    case Bessel: {
        const BesselTable &t = bessel();
        return besselPowerGain(order, t.coefficients[order], r * t.halfPower[order]);
    }
    case LinkwitzRiley:
        if (order % 2 == 0) {
            const double p = butterworthPower(order / 2, r);
            return p * p;
        }
        return butterworthPower(order, r);
    default:
        return butterworthPower(order, r);
    }
}

// Slots 31 and 32 are the crossovers: enable holds the slope index and Q holds the type code, and
// slot 31 is the high-pass. The EQ bands below them pick their sample rate from their own
// frequency.
double filterDb(int slot, const Filter &filter, double f)
{
    if (slot < 0 || slot >= kSlotCount || !finite(filter.enable) || !finite(filter.freq) || !finite(filter.q))
        return 0.0;
    if (slot >= kHighPassSlot) {
        const int order = crossoverOrder(filter.enable);
        return crossoverDb(slot == kHighPassSlot, crossoverDisplayType(filter.q), order, filter.freq, f);
    }
    if (filter.enable == 0.0 || filter.gain == 0.0 || !finite(filter.gain))
        return 0.0;
    return biquadDb(peakingBiquad(filter.freq, filter.gain, filter.q), sampleRate(filter.freq), f);
}

// Adding dB values multiplies the magnitudes, matching the slots applied in series.
double channelDb(const ChannelFilters &filters, double f)
{
    double sum = 0.0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        sum += filterDb(slot, filters[slot], f);
    return sum;
}

// Mirrors the cases where filterDb returns 0, except that a crossover with order > 0 but a
// frequency that is not positive is also inactive.
bool filterActive(int slot, const Filter &filter)
{
    if (slot < 0 || slot >= kSlotCount || !finite(filter.enable) || !finite(filter.freq) || !finite(filter.q))
        return false;
    if (slot >= kHighPassSlot)
        return crossoverOrder(filter.enable) > 0 && filter.freq > 0.0;
    return filter.enable != 0.0 && filter.gain != 0.0 && finite(filter.gain);
}

namespace {

// Spelled out in real arithmetic: the library's complex operators check for
// infinities on every step, which costs more than the filter.
inline Complex biquadAt(double b0, double b1, double b2, double a1, double a2, Complex z1, Complex z2)
{
    // Evaluates (b0 + b1·z1 + b2·z2)/(1 + a1·z1 + a2·z2) by multiplying by the denominator's
    // conjugate. A zero or NaN denominator gives 1.
    const double nr = b0 + b1 * z1.real() + b2 * z2.real();
    const double ni = b1 * z1.imag() + b2 * z2.imag();
    const double dr = 1.0 + a1 * z1.real() + a2 * z2.real();
    const double di = a1 * z1.imag() + a2 * z2.imag();
    const double d = dr * dr + di * di;
    if (!(d > 0.0))
        return 1.0;
    return {(nr * dr + ni * di) / d, (ni * dr - nr * di) / d};
}

} // namespace

Complex biquadTransfer(const Biquad &c, Complex z1, Complex z2)
{
    return biquadAt(double(c.b0), double(c.b1), double(c.b2), double(c.a1), double(c.a2), z1, z2);
}

void biquadTransfers(const Biquad &c, const Complex *z1, const Complex *z2, int n, Complex *out)
{
    const double b0 = double(c.b0), b1 = double(c.b1), b2 = double(c.b2), a1 = double(c.a1), a2 = double(c.a2);
    // The same arithmetic as biquadAt(), to the bit, without its branch and
    // on the values as pairs of doubles (the layout std::complex
    // guarantees): the loop then runs without a jump per point.
    const double *x1 = reinterpret_cast<const double *>(z1);
    const double *x2 = reinterpret_cast<const double *>(z2);
    double *o = reinterpret_cast<double *>(out);
    for (int i = 0; i < n; ++i) {
        const double r1 = x1[2 * i], i1 = x1[2 * i + 1], r2 = x2[2 * i], i2 = x2[2 * i + 1];
        const double nr = b0 + b1 * r1 + b2 * r2;
        const double ni = b1 * i1 + b2 * i2;
        const double dr = 1.0 + a1 * r1 + a2 * r2;
        const double di = a1 * i1 + a2 * i2;
        const double d = dr * dr + di * di;
        const bool usable = d > 0.0;
        const double divisor = usable ? d : 1.0;
        const double re = usable ? nr * dr + ni * di : 1.0;
        const double im = usable ? ni * dr - nr * di : 0.0;
        o[2 * i] = re / divisor;
        o[2 * i + 1] = im / divisor;
    }
}

Complex biquadTransfer(const Biquad &c, double fs, double f)
{
    if (!finite(f) || !finite(fs) || fs <= 0.0)
        return 1.0;
    const double w = 2.0 * kPi * f / fs;
    // std::polar(1, −w) is e^−jw. Invalid input gives 1, as for a slot that adds nothing.
    return biquadTransfer(c, std::polar(1.0, -w), std::polar(1.0, -2.0 * w));
}

namespace {

// The sections of every type and order, found once: Bessel's come from a
// root search.
const QVector<Section> &sectionsOf(int type, int order)
{
    // Covers types 0 to 2 and orders 1 to 8; order 0 stays an empty list. Clamping the indices
    // makes any type or order select a row: an empty cascade returns 1.
    static const auto table = [] {
        std::array<std::array<QVector<Section>, kMaxCrossoverOrder + 1>, LinkwitzRiley + 1> t;
        for (int ty = 0; ty <= LinkwitzRiley; ++ty)
            for (int n = 1; n <= kMaxCrossoverOrder; ++n)
                t[ty][n] = crossoverSections(ty, n);
        return t;
    }();
    return table[std::clamp(type, 0, int(LinkwitzRiley))][std::clamp(order, 0, kMaxCrossoverOrder)];
}

} // namespace

namespace {

// One point of a crossover: the cascade of its sections at f.
Complex crossoverAt(const QVector<Section> &sections, bool highPass, double corner, double f)
{
    // hr and hi hold the running product, starting at 1. A low-pass section sits at corner·scale
    // and a high-pass one at corner/scale, which gives the two forms of w.
    double hr = 1.0, hi = 0.0;
    auto multiply = [&](double r, double i) {
        const double t = hr * r - hi * i;
        hi = hr * i + hi * r;
        hr = t;
    };
    for (const Section &s : sections) {
        const double w = highPass ? f * s.scale / corner : f / (corner * s.scale);
        if (s.order == 1) {
            // Low-pass 1 / (1 + jw), high-pass jw / (1 + jw).
            const double d = 1.0 + w * w;
            if (highPass)
                multiply(w * w / d, w / d);
            else
                multiply(1.0 / d, -w / d);
            continue;
        }
        // Denominator 1 − w² + jw/Q; numerator 1 (low-pass) or −w² (high-pass).
        const double dr = 1.0 - w * w;
        const double di = w / s.q;
        // For Butterworth 2 low-pass at the corner: w = 1, dr = 0, di ≈ 1.414 and d = 2. The
        // factor is −0.707j, which is −3 dB at −90°.
        const double d = dr * dr + di * di;
        const double n = highPass ? -w * w : 1.0;
        // d is zero, NaN or overflowed only at extreme w. There, the limits are taken: a low-pass
        // has fallen to 0 and a high-pass has risen to 1.
        if (!(d > 0.0) || !finite(d))
            return highPass ? Complex(1.0) : Complex(0.0);
        multiply(n * dr / d, -n * di / d);
    }
    // A product that left double range is taken as 0.
    if (!finite(hr) || !finite(hi))
        return 0.0;
    return {hr, hi};
}

bool crossoverDrawn(int order, double corner)
{
    return order >= 1 && finite(corner) && corner > 0.0;
}

} // namespace

Complex crossoverTransfer(bool highPass, int type, int order, double corner, double f)
{
    if (!crossoverDrawn(order, corner) || !finite(f) || f <= 0.0)
        return 1.0;
    return crossoverAt(sectionsOf(type, order), highPass, corner, f);
}

// out must hold n values. Points with a frequency that is not finite or not positive get 1, as
// crossoverTransfer gives them.
void crossoverTransfers(bool highPass, int type, int order, double corner, const double *f, int n, Complex *out)
{
    if (!crossoverDrawn(order, corner)) {
        std::fill(out, out + n, Complex(1.0));
        return;
    }
    const QVector<Section> &sections = sectionsOf(type, order);
    for (int i = 0; i < n; ++i)
        out[i] = finite(f[i]) && f[i] > 0.0 ? crossoverAt(sections, highPass, corner, f[i]) : Complex(1.0);
}

Complex filterTransfer(int slot, const Filter &filter, double f)
{
    if (!filterActive(slot, filter))
        return 1.0;
    // The order is clamped again by sectionsOf, so slope indices up to any size are drawn at order
    // 8.
    if (slot >= kHighPassSlot)
        return crossoverTransfer(slot == kHighPassSlot, crossoverDisplayType(filter.q), crossoverOrder(filter.enable),
                                 filter.freq, f);
    return biquadTransfer(peakingBiquad(filter.freq, filter.gain, filter.q), sampleRate(filter.freq), f);
}

// Reads enable, frequency, gain and Q of each of the 33 slots of the channel from the model.
ChannelFilters channelFilters(const DataManager &model, int channel)
{
    ChannelFilters filters;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Filter &x = filters[slot];
        x.enable = model.bandEnable(channel, slot);
        x.freq = model.bandFreq(channel, slot);
        x.gain = model.bandGain(channel, slot);
        x.q = model.bandQ(channel, slot);
    }
    return filters;
}

// Points are spaced by a constant ratio: 20 to 20000 Hz with 4 points gives 20, 200, 2000 and
// 20000. When from is greater than to, the list descends.
QVector<double> logFrequencies(double from, double to, int points)
{
    QVector<double> out;
    if (points <= 0 || !finite(from) || !finite(to) || from <= 0.0 || to <= 0.0)
        return out;
    out.reserve(points);
    if (points == 1) {
        out.append(from);
        return out;
    }
    const double span = std::log(to / from);
    for (int i = 0; i < points; ++i)
        out.append(i == points - 1 ? to : from * std::exp(span * i / (points - 1)));
    return out;
}

} // namespace Response
