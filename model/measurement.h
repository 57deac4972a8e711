#pragma once

// Measured responses and target curves as measurement programs write them:
// REW's "Export measurement as text" (comment lines starting with `*`, then
// `frequency SPL phase` lines) and plain two- or three-column text or CSV,
// with a header line or none. Read line by line; a file that cannot be a
// response is refused with the number of the line that shows it, so no
// value that is not a number ever reaches a curve.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <complex>

namespace Measurement {

// Larger files are not measurements.
constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
// A curve keeps at most this many points; denser files are thinned, with a
// note. REW's densest export (96 points per octave, 1 Hz … 96 kHz) fits.
constexpr int kMaxPoints = 2000;
constexpr int kMinPoints = 2;
// Levels and frequencies beyond these are not acoustic measurements.
constexpr double kMaxHz = 1.0e6;
constexpr double kMaxAbsDb = 500.0;

struct Curve
{
    QString name;               // REW's "Measurement:" line, else empty
    QVector<double> freq;       // Hz, strictly rising, > 0
    QVector<double> db;
    QVector<double> phase;      // radians, unwrapped; empty without phase
    QStringList notes;          // what was done to the file ("thinned …")

    bool isEmpty() const { return freq.isEmpty(); }
    bool hasPhase() const { return !phase.isEmpty(); }
    // Whether f lies within the measured range (no value is made up beyond).
    bool covers(double f) const;
    // Level at f, interpolated linearly over log frequency; the end values
    // are held outside the range (targets are read this way).
    double dbAt(double f) const;
    // Level and phase as one complex value (phase 0 without phase).
    std::complex<double> valueAt(double f) const;
};

struct ReadResult
{
    bool ok = false;
    int line = 0;               // the line a refusal names, 0 for the file
    QString error;              // "line 12: the frequency does not rise"
    Curve curve;
};

ReadResult parse(const QByteArray &bytes);
ReadResult readFile(const QString &path);

// Built-in targets (absolute levels in dB, no phase). Flat: 0 dB from 20 Hz
// to 20 kHz. Car: +6 dB below 40 Hz falling to 0 dB at 120 Hz (the cabin
// gain a car adds anyway, kept as the target), then a tilt of −1 dB per
// octave above 1 kHz down to −4.3 dB at 20 kHz (a slightly soft top end).
Curve flatTarget();
Curve carTarget();

} // namespace Measurement
