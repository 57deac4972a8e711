#pragma once

// Fits the gains of the graphic EQ's bands, whose frequencies and Q stay as
// they are, to a target response: least squares of the summed band
// responses (the same peaking sections the graph draws) against the target
// on a log-spaced grid, each gain within the unit's range. The band
// responses overlap, so the gains are solved together, not band by band.

#include <QVector>

namespace GeqFit {

constexpr double kFromHz = 20.0;
constexpr double kToHz = 20000.0;
constexpr int kGridPoints = 200;

struct Band
{
    double freq = 0.0;
    double q = 0.0;
};

struct Result
{
    QVector<double> gains;  // dB, one per band
    double rms = 0.0;       // dB, over the grid
    double maxError = 0.0;  // dB, largest absolute error on the grid
};

// The grid the fit works on.
QVector<double> grid();

// `target` holds the wanted level (dB) at each frequency of `frequencies`.
// Levenberg-Marquardt steps on the dB responses, each step a bounded linear
// least squares solved by projected Gauss-Seidel, damped further while it
// would make the fit worse.
Result fit(const QVector<Band> &bands, const QVector<double> &frequencies, const QVector<double> &target,
           double gainMin, double gainMax);

// The solver's bounded step, shared with the other fits of band sections
// (the automatic tune's): minimises ½dᵀ(A + λ·diag A)d − bᵀd with each
// x + d within [lower, upper], by projected Gauss-Seidel sweeps (each step
// in turn to its best value given the others, then into its bounds);
// converges for a positive matrix A (n × n, row by row).
QVector<double> boundedStep(const QVector<double> &a, const QVector<double> &b, double lambda,
                            const QVector<double> &x, const QVector<double> &lower, const QVector<double> &upper);

// The summed response (dB) of the bands at the given gains, at f.
double bandsDb(const QVector<Band> &bands, const QVector<double> &gains, double f);

} // namespace GeqFit
