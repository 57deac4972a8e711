#pragma once

// What a channel will sound like in the car: its measurement times what the
// unit does to the channel (EQ bands and crossovers with their phase, the
// channel's volume, mute, polarity and delay), and the sum of several such
// channels with phase, so that a delay or an inverted tweeter shows its dips
// where the car has them. The main volume and mute are left out: this is
// the tune, not the listening level. The graph and `dsplink predict` both
// compute it here.

#include <QVector>
#include <array>
#include <complex>

#include "model/measurement.h"
#include "model/response.h"

class DataManager;

namespace Prediction {

using Complex = std::complex<double>;

// A level of nothing (a muted channel, a perfect null), finite for drawing.
constexpr double kFloorDb = -300.0;

// What the unit does to one channel, as the model reads it: bypassed EQ
// bands already read flat there.
struct ChannelSettings
{
    Response::ChannelFilters filters {};
    double volumeDb = 0.0;
    bool on = true;
    double phaseDegrees = 0.0;      // polarity: 180 inverts
    double delayMs = 0.0;
};
bool operator==(const ChannelSettings &a, const ChannelSettings &b);
ChannelSettings channelSettings(const DataManager &model, int channel);

// The channel's own transfer at one frequency.
Complex channelTransfer(const ChannelSettings &settings, double f);

// The channels' transfers on one frequency grid, kept between recomputes:
// a filter is evaluated once per grid point, and only again when its slot's
// values change; a channel whose settings did not change is not touched.
class Transfers
{
public:
    void setFrequencies(const QVector<double> &frequencies);
    const QVector<double> &frequencies() const { return grid; }
    // True when the channel's transfer changed.
    bool update(int channel, const ChannelSettings &settings);
    // Empty for a channel never updated.
    const QVector<Complex> &transfer(int channel) const;
    // Filters evaluated since the grid was set (for the benchmark).
    long long evaluations() const { return evaluated; }

private:
    struct Channel
    {
        bool valid = false;
        ChannelSettings settings;
        std::array<QVector<Complex>, Response::kSlotCount> perSlot;
        QVector<Complex> gain;      // volume, polarity and delay
        QVector<Complex> total;
    };
    void evaluate(int slot, const Response::Filter &filter, QVector<Complex> &out);
    QVector<double> grid;
    // e^−jw and e^−j2w at each grid point for the unit's two sample rates.
    QVector<Complex> z1Low, z2Low, z1High, z2High;
    QVector<Channel> channels;
    long long evaluated = 0;
};

// A channel's predicted response on the grid points its measurement covers,
// [begin, end); `value` holds every grid point (0 outside the range).
struct Predicted
{
    int begin = 0;
    int end = 0;
    bool hasPhase = true;
    QVector<Complex> value;
};
Predicted predict(const QVector<double> &grid, const Measurement::Curve &measurement, const QVector<Complex> &transfer);
// The measurement alone on the grid, in the same form (its level and phase
// at each point it covers): what every prediction of the channel multiplies,
// worth keeping while the measurement and the grid stay.
Predicted sampled(const QVector<double> &grid, const Measurement::Curve &measurement);
// The prediction from a sampled measurement: one product per point.
Predicted predict(const Predicted &sampledMeasurement, const QVector<Complex> &transfer);
// The same for a measurement taken through the channel's settings of
// then (`takenWith`, their transfer on the grid): those are divided out
// before today's are applied, so a filter that was on while measuring is
// not counted twice. Where the settings of then took the level below
// kDivideFloorDb, the division stops there: a measurement's noise under a
// steep filter is not raised without bound.
constexpr double kDivideFloorDb = -60.0;
Predicted predict(const Predicted &sampledMeasurement, const QVector<Complex> &transfer,
                  const QVector<Complex> &takenWith);

// The sum over the grid points every part covers. Parts with phase add as
// complex values; a part without phase adds in power (powerSum), and the sum
// then has no phase.
struct Sum
{
    int begin = 0;
    int end = 0;
    bool powerSum = false;
    QVector<double> db;             // per grid point of [begin, end)
    QVector<double> phase;          // radians, unwrapped; empty for a power sum
};
Sum sum(const QVector<const Predicted *> &parts);

double dbOf(Complex value);
// Phase in degrees, wrapped to −180 … 180.
double wrappedDegrees(double radians);
// Unwrapped phase of consecutive values, in radians.
QVector<double> unwrappedPhase(const QVector<Complex> &values, int begin, int end);
// Group delay −dφ/dω in ms at each point, from neighbouring points.
QVector<double> groupDelayMs(const QVector<double> &frequencies, const QVector<double> &phase);

// Display smoothing over 1/n octave (n = 0: none): the power (not the
// complex value) is averaged over the band around each point, so that
// smoothing never makes a null out of phase differences. For curves on a
// log-spaced grid.
enum class Smoothing { None = 0, Twelfth = 12, Sixth = 6, Third = 3 };
QVector<double> smoothed(const QVector<double> &frequencies, const QVector<double> &db, Smoothing smoothing);

} // namespace Prediction
