#include "model/rtaaverager.h"

#include <algorithm>
#include <cmath>

RtaAverager::RtaAverager(Averaging averaging)
    : mode(averaging)
{
}

void RtaAverager::setAveraging(Averaging averaging)
{
    if (averaging == mode)
        return;
    mode = averaging;
    // The old average was built with another weight: a "Whole" run must not
    // start from what a fast average left.
    readings = 0;
}

void RtaAverager::setPeakHold(bool on)
{
    holding = on;
    peak.clear();
}

void RtaAverager::reset()
{
    readings = 0;
    average.clear();
    peak.clear();
}

void RtaAverager::add(const QVector<double> &levels, double elapsedMs)
{
    if (!average.isEmpty() && levels.size() != average.size())
        reset();
    if (readings == 0 || average.size() != levels.size()) {
        average = levels;
        // A point that starts as no number stays at 0 until it reads one.
        for (double &v : average)
            if (!std::isfinite(v))
                v = 0.0;
    } else {
        double weight = 1.0; // Off: the reading as it is
        const double dt = std::isfinite(elapsedMs) && elapsedMs > 0.0 ? elapsedMs : 0.0;
        if (mode == Averaging::Fast)
            weight = 1.0 - std::exp(-dt / kFastMs);
        else if (mode == Averaging::Slow)
            weight = 1.0 - std::exp(-dt / kSlowMs);
        else if (mode == Averaging::Whole)
            weight = 1.0 / (readings + 1);
        for (int i = 0; i < levels.size(); ++i) {
            if (std::isfinite(levels[i]))
                average[i] += weight * (levels[i] - average[i]);
        }
    }
    ++readings;
    if (!holding)
        return;
    if (peak.size() != average.size()) {
        peak = average;
        return;
    }
    for (int i = 0; i < average.size(); ++i)
        peak[i] = std::max(peak[i], average[i]);
}
