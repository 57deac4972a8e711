/*
 * Builds, once on first use, the 64 point frequencies spaced evenly on a log scale from 20 Hz to
 * 20 kHz, and looks a point up, clamping it to the ends.
 */
#include "unitdata/micbands.h"

#include <cmath>

namespace MicBands {

const std::array<double, kPointCount> &frequencies()
{
    static const std::array<double, kPointCount> table = [] {
        std::array<double, kPointCount> f {};
        const double ratio = kHighestHz / kLowestHz;
        // Point i is 20 Hz times 1000^(i/63), so each step multiplies by about 1.116: point 0 is
        // 20 Hz and point 63 is 20 kHz.
        for (int i = 0; i < kPointCount; ++i)
            f[size_t(i)] = kLowestHz * std::pow(ratio, double(i) / (kPointCount - 1));
        // The ends exactly, not what pow() rounds them to.
        f.front() = kLowestHz;
        f.back() = kHighestHz;
        return f;
    }();
    return table;
}

double frequency(int point)
{
    if (point < 0)
        point = 0;
    if (point >= kPointCount)
        point = kPointCount - 1;
    return frequencies()[size_t(point)];
}

} // namespace MicBands
