#pragma once

// Small made-up cabins with known answers for the automatic tune: drivers
// as minimum-phase band-passes (with peaks and nulls where wanted), a known
// arrival and polarity, "measured" the way a measurement program exports
// them (48 points per octave, 20 Hz to 20 kHz, level and unwrapped phase).

#include <QVector>

#include "model/measurement.h"
#include "model/prediction.h"

namespace SynthCabin {

struct Peak
{
    double freq = 1000.0;
    double gainDb = 0.0;
    double q = 1.0;
};

struct Driver
{
    double highPassHz = 0.0;    // the driver's own roll-off (Butterworth), 0 for none
    int highPassOrder = 2;
    double lowPassHz = 0.0;
    int lowPassOrder = 2;
    double levelDb = 80.0;
    double arrivalMs = 0.0;
    bool inverted = false;
    QVector<Peak> peaks;        // peaking sections in the driver (negative gains: dips)
};

Measurement::Curve measure(const Driver &d, bool withPhase = true);

// Settings with a Linkwitz-Riley 24 dB/octave high-pass and/or low-pass
// (0: that filter off), every EQ band off.
Prediction::ChannelSettings crossovers(double highPassHz, double lowPassHz);

} // namespace SynthCabin
