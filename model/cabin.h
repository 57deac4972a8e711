#pragma once

// A cabin: what a microphone at the listening position of a real car hears
// from each driver alone, with the unit's filters flat. A folder holds one
// measurement file per driver (the texts the measurement reader takes) and
// `cabin.json`, the map from the unit's outputs to those files:
//
//   {"channels": {"1": {"file": "tw_L.txt", "speaker": "FL TW"}, …}}
//
// ("speaker", optional, names the speaker type as dsplink does.) Outputs
// the map leaves out are not connected. A cabin that cannot be read is
// refused whole, with the file and the line that shows why.

#include <QString>
#include <QVector>
#include <complex>

#include "model/measurement.h"

namespace Cabin {

// The map's name in a cabin folder, and the car shipped with the program.
constexpr const char *kMapFile = "cabin.json";
constexpr const char *kShippedCabin = "passat-b8";
constexpr qint64 kMaxMapBytes = 1024 * 1024;

struct Driver
{
    int channel = 0;            // output, counted from 0
    QString file;               // as the map names it
    QString speaker;            // empty when the map names none
    Measurement::Curve curve;
    // The driver's arrival at the microphone, found in its phase (the
    // slope a pure delay gives it) and kept apart: the phase that remains
    // changes slowly, so it is interpolated between the file's points
    // without ever missing a turn, however far apart they are.
    double arrivalMs = 0.0;
    Measurement::Curve rest;    // the curve with the arrival taken out

    // Level and phase at f (the ends held outside the measured range).
    std::complex<double> valueAt(double f) const;
};

struct Folder
{
    QString path;
    QVector<Driver> drivers;    // by rising channel
};

struct LoadResult
{
    bool ok = false;
    QString error;              // "…/cabin.json line 4: output 13 is not one of the unit's (1 … 12)"
    Folder cabin;
};

// Reads a cabin folder for a unit of `outputCount` outputs.
LoadResult load(const QString &folder, int outputCount = 12);

// The drivers at the frequencies of `grid`, one list per output of
// `outputCount`: empty for an output without a driver.
QVector<QVector<std::complex<double>>> sampled(const Folder &cabin, const QVector<double> &grid, int outputCount);

// The car shipped with the program: beside the installed program
// (share/corvinta-dsp-link/cabins) or, for a build inside the source tree,
// in the tree's cabins/ folder. Empty when neither is found.
QString shippedFolder();

// The bulk delay in ms of a curve with phase: the pure delay whose phase
// slope best matches the curve's phase above 1 kHz (0 without phase).
double arrivalOf(const Measurement::Curve &curve);

} // namespace Cabin
