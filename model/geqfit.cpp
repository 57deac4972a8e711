#include "model/geqfit.h"

#include <algorithm>
#include <cmath>

#include "model/response.h"

namespace GeqFit {

namespace {

constexpr int kOuterSteps = 12;
constexpr int kActiveSetRounds = 40;
// The derivative of a band's dB response by its gain, taken over this step.
constexpr double kGainStep = 0.01;
// Steps smaller than this (dB, on every gain) end the iteration.
constexpr double kSettled = 1e-4;
// Keeps the normal equations solvable when two bands all but coincide.
constexpr double kRidge = 1e-9;

double bandDb(const Band &b, double gain, double f)
{
    if (gain == 0.0)
        return 0.0;
    return Response::biquadDb(Response::peakingBiquad(b.freq, gain, b.q), Response::sampleRate(b.freq), f);
}

// Solves the symmetric positive system m·x = v for the free variables only
// (Cholesky); the others are left at 0.
QVector<double> solveFree(const QVector<double> &m, const QVector<double> &v, const QVector<bool> &free, int n)
{
    QVector<int> idx;
    for (int i = 0; i < n; ++i)
        if (free[i])
            idx.append(i);
    const int k = idx.size();
    QVector<double> l(k * k, 0.0);
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = m[idx[i] * n + idx[j]];
            for (int p = 0; p < j; ++p)
                s -= l[i * k + p] * l[j * k + p];
            if (i == j)
                l[i * k + i] = std::sqrt(std::max(s, kRidge));
            else
                l[i * k + j] = s / l[j * k + j];
        }
    }
    QVector<double> y(k);
    for (int i = 0; i < k; ++i) {
        double s = v[idx[i]];
        for (int p = 0; p < i; ++p)
            s -= l[i * k + p] * y[p];
        y[i] = s / l[i * k + i];
    }
    QVector<double> x(n, 0.0);
    for (int i = k - 1; i >= 0; --i) {
        double s = y[i];
        for (int p = i + 1; p < k; ++p)
            s -= l[p * k + i] * x[idx[p]];
        x[idx[i]] = s / l[i * k + i];
    }
    return x;
}

} // namespace

QVector<double> grid()
{
    return Response::logFrequencies(kFromHz, kToHz, kGridPoints);
}

double bandsDb(const QVector<Band> &bands, const QVector<double> &gains, double f)
{
    double sum = 0.0;
    for (int k = 0; k < bands.size() && k < gains.size(); ++k)
        sum += bandDb(bands[k], gains[k], f);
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
    QVector<double> jac(m * n);
    QVector<double> model(m);
    QVector<double> ata(n * n);
    QVector<double> atr(n);
    for (int step = 0; step < kOuterSteps; ++step) {
        // The Jacobian of the summed dB response by each gain, and the residual.
        for (int i = 0; i < m; ++i)
            model[i] = 0.0;
        for (int k = 0; k < n; ++k) {
            const double g = r.gains[k];
            // A step into the range keeps the section's gain meaningful.
            const double h = g + kGainStep <= gainMax ? kGainStep : -kGainStep;
            for (int i = 0; i < m; ++i) {
                const double at = bandDb(bands[k], g, frequencies[i]);
                model[i] += at;
                jac[i * n + k] = (bandDb(bands[k], g + h, frequencies[i]) - at) / h;
            }
        }
        std::fill(ata.begin(), ata.end(), 0.0);
        std::fill(atr.begin(), atr.end(), 0.0);
        for (int i = 0; i < m; ++i) {
            const double res = target[i] - model[i];
            const double *row = jac.constData() + i * n;
            for (int a = 0; a < n; ++a) {
                atr[a] += row[a] * res;
                for (int b = 0; b <= a; ++b)
                    ata[a * n + b] += row[a] * row[b];
            }
        }
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < a; ++b)
                ata[b * n + a] = ata[a * n + b];

        // Bounded step: pin the gains whose step leaves the range, solve for
        // the rest, and free a pinned gain again when the gradient of the
        // objective (with the pinned steps in place) points back inside.
        QVector<bool> free(n, true);
        QVector<double> d(n, 0.0);
        for (int round = 0; round < kActiveSetRounds; ++round) {
            QVector<double> rhs = atr;
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    if (!free[b])
                        rhs[a] -= ata[a * n + b] * d[b];
            const QVector<double> x = solveFree(ata, rhs, free, n);
            bool changed = false;
            for (int k = 0; k < n; ++k) {
                if (!free[k])
                    continue;
                d[k] = x[k];
                const double g = r.gains[k] + d[k];
                if (g > gainMax || g < gainMin) {
                    d[k] = std::clamp(g, gainMin, gainMax) - r.gains[k];
                    free[k] = false;
                    changed = true;
                }
            }
            if (changed)
                continue;
            for (int k = 0; k < n; ++k) {
                if (free[k])
                    continue;
                double grad = atr[k];
                for (int b = 0; b < n; ++b)
                    grad -= ata[k * n + b] * d[b];
                const bool atTop = r.gains[k] + d[k] >= gainMax;
                if ((atTop && grad < 0.0) || (!atTop && grad > 0.0)) {
                    free[k] = true;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
        double moved = 0.0;
        for (int k = 0; k < n; ++k) {
            r.gains[k] = std::clamp(r.gains[k] + d[k], gainMin, gainMax);
            moved = std::max(moved, std::fabs(d[k]));
        }
        if (moved < kSettled)
            break;
    }
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
        const double e = bandsDb(bands, r.gains, frequencies[i]) - target[i];
        sum += e * e;
        r.maxError = std::max(r.maxError, std::fabs(e));
    }
    r.rms = std::sqrt(sum / m);
    return r;
}

} // namespace GeqFit
