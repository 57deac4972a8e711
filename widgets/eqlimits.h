#pragma once

// The parameter model's starting limits for an EQ band's values, for band
// controls built while no model exists.
namespace EqLimits {
constexpr double gainMin = -18.0;
constexpr double gainMax = 12.0;
constexpr double freqMin = 20.0;
constexpr double freqMax = 20000.0;
constexpr double qMin = 0.7;
constexpr double qMax = 9.0;
}
