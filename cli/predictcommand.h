#pragma once

// The measurement files `dsplink predict` read before looking for the unit,
// one per named channel, in the order given.

#include <QVector>

#include "model/measurement.h"

struct PredictFiles
{
    QVector<Measurement::Curve> curves;
    Measurement::Curve target;      // autotune's
};
