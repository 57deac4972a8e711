#include "model/geqfit.h"

#include <algorithm>
#include <cmath>

#include "model/response.h"

namespace GeqFit {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSteps = 60;
constexpr int kSweeps = 400;
constexpr double kSweepSettled = 1e-6;
// The derivative of a band's dB response by its gain, taken over this step:
// the single-precision sections the graph draws are noisy at the lowest
// frequencies, and a smaller step would take that noise for a slope.
constexpr double kGainStep = 0.25;
// Damping of the steps: started small, raised while a step makes the fit
// worse, lowered after one that makes it better.
constexpr double kStartDamping = 1e-3;
constexpr double kDampingUp = 4.0;
constexpr double kDampingDown = 3.0;
constexpr double kMaxDamping = 1e8;
// The fit is done when a step improves the sum of squares by less than this.
constexpr double kRelativeGain = 1e-7;

// The grid as the sections see it: cos and sin of the angular frequency at
// each of the two sample rates, worked out once.
struct Grid
{
    QVector<float> cosLow, sinLow, cosHigh, sinHigh;
    explicit Grid(const QVector<double> &frequencies, int m)
    {
        for (int i = 0; i < m; ++i) {
            const double low = 2.0 * kPi * frequencies[i] / Response::sampleRate(1.0);
            const double high = 2.0 * kPi * frequencies[i] / Response::sampleRate(1e6);
            cosLow << float(std::cos(low));
            sinLow << float(std::sin(low));
            cosHigh << float(std::cos(high));
            sinHigh << float(std::sin(high));
        }
    }
};

// The band's dB response at gain g over the whole grid, added to `out`
// (times `factor`).
void addBand(const Band &b, double g, const Grid &grid, double factor, double *out)
{
    if (g == 0.0)
        return;
    const Response::Biquad c = Response::peakingBiquad(b.freq, g, b.q);
    const bool low = Response::sampleRate(b.freq) == Response::sampleRate(1.0);
    const QVector<float> &cw = low ? grid.cosLow : grid.cosHigh;
    const QVector<float> &sw = low ? grid.sinLow : grid.sinHigh;
    for (int i = 0; i < cw.size(); ++i)
        out[i] += factor * Response::biquadDb(c, cw[i], sw[i]);
}

double cost(const QVector<Band> &bands, const QVector<double> &gains, const Grid &grid, const QVector<double> &target)
{
    QVector<double> sum(target.size(), 0.0);
    for (int k = 0; k < bands.size(); ++k)
        addBand(bands[k], gains[k], grid, 1.0, sum.data());
    double c = 0.0;
    for (int i = 0; i < sum.size(); ++i)
        c += (sum[i] - target[i]) * (sum[i] - target[i]);
    return c;
}

} // namespace

QVector<double> boundedStep(const QVector<double> &a, const QVector<double> &b, double lambda,
                            const QVector<double> &x, const QVector<double> &lower, const QVector<double> &upper)
{
    const int n = x.size();
    QVector<double> d(n, 0.0);
    QVector<double> ad(n, 0.0); // A·d, kept up to date
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        double change = 0.0;
        for (int k = 0; k < n; ++k) {
            const double diag = a[k * n + k] * (1.0 + lambda);
            if (!(diag > 0.0))
                continue;
            const double want = d[k] + (b[k] - ad[k] - lambda * a[k * n + k] * d[k]) / diag;
            const double next = std::clamp(want, lower[k] - x[k], upper[k] - x[k]);
            const double delta = next - d[k];
            if (delta == 0.0)
                continue;
            d[k] = next;
            for (int j = 0; j < n; ++j)
                ad[j] += a[j * n + k] * delta;
            change = std::max(change, std::fabs(delta));
        }
        if (change < kSweepSettled)
            break;
    }
    return d;
}

QVector<double> grid()
{
    return Response::logFrequencies(kFromHz, kToHz, kGridPoints);
}

double bandsDb(const QVector<Band> &bands, const QVector<double> &gains, double f)
{
    double sum = 0.0;
    for (int k = 0; k < bands.size() && k < gains.size(); ++k) {
        if (gains[k] != 0.0)
            sum += Response::biquadDb(Response::peakingBiquad(bands[k].freq, gains[k], bands[k].q),
                                      Response::sampleRate(bands[k].freq), f);
    }
    return sum;
}

Result fit(const QVector<Band> &bands, const QVector<double> &frequencies, const QVector<double> &target,
           double gainMin, double gainMax)
{
    const int n = bands.size();
    const int m = std::min(frequencies.size(), target.size());
    Result r;
    r.gains.fill(0.0, n);
    if (n == 0 || m == 0)
        return r;
    const Grid g(frequencies, m);
    const QVector<double> want = target.mid(0, m);
    QVector<double> jac(n * m); // by band, then grid point
    QVector<double> model(m);
    QVector<double> ata(n * n);
    QVector<double> atr(n);
    double lambda = kStartDamping;
    double now = cost(bands, r.gains, g, want);
    for (int step = 0; step < kMaxSteps; ++step) {
        // Jacobian of the summed dB response by each gain, and the residual.
        std::fill(model.begin(), model.end(), 0.0);
        std::fill(jac.begin(), jac.end(), 0.0);
        for (int k = 0; k < n; ++k) {
            const double gain = r.gains[k];
            // A step into the range keeps the section's gain meaningful.
            const double h = gain + kGainStep <= gainMax ? kGainStep : -kGainStep;
            double *col = jac.data() + k * m;
            addBand(bands[k], gain + h, g, 1.0 / h, col);
            addBand(bands[k], gain, g, -1.0 / h, col);
            addBand(bands[k], gain, g, 1.0, model.data());
        }
        for (int a = 0; a < n; ++a) {
            const double *ca = jac.constData() + a * m;
            double s = 0.0;
            for (int i = 0; i < m; ++i)
                s += ca[i] * (want[i] - model[i]);
            atr[a] = s;
            for (int b = 0; b <= a; ++b) {
                const double *cb = jac.constData() + b * m;
                double p = 0.0;
                for (int i = 0; i < m; ++i)
                    p += ca[i] * cb[i];
                ata[a * n + b] = p;
                ata[b * n + a] = p;
            }
        }
        // A step that makes the fit worse is tried again with more damping.
        bool improved = false;
        QVector<double> next(n);
        double after = now;
        while (lambda < kMaxDamping) {
            const QVector<double> d = boundedStep(ata, atr, lambda, r.gains, QVector<double>(n, gainMin),
                                                  QVector<double>(n, gainMax));
            for (int k = 0; k < n; ++k)
                next[k] = std::clamp(r.gains[k] + d[k], gainMin, gainMax);
            after = cost(bands, next, g, want);
            if (after < now) {
                improved = true;
                lambda = std::max(lambda / kDampingDown, 1e-9);
                break;
            }
            lambda *= kDampingUp;
        }
        if (!improved)
            break;
        r.gains = next;
        const bool settled = now - after < kRelativeGain * now;
        now = after;
        if (settled)
            break;
    }
    QVector<double> sum(m, 0.0);
    for (int k = 0; k < n; ++k)
        addBand(bands[k], r.gains[k], g, 1.0, sum.data());
    double squares = 0.0;
    for (int i = 0; i < m; ++i) {
        const double e = sum[i] - want[i];
        squares += e * e;
        r.maxError = std::max(r.maxError, std::fabs(e));
    }
    r.rms = std::sqrt(squares / m);
    return r;
}

} // namespace GeqFit
