#pragma once

// The points of the unit's microphone spectrum. The unit answers a
// microphone read with 32 level bytes; the session spreads them over 64
// points (a byte on every even point, the odd points between them). The
// unit does not say which frequencies its points stand for: they are taken
// as spaced evenly on a log scale from 20 Hz to 20 kHz, and this table is
// the one place that assumption lives. Everything that draws, prints or
// makes a microphone level reads it from here.

#include <array>

namespace MicBands {

constexpr int kPointCount = 64;
constexpr int kLevelCount = 32; // level bytes in the unit's answer
constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 20000.0;

// The frequency of point 0 … 63 (clamped to the ends outside that).
double frequency(int point);
const std::array<double, kPointCount> &frequencies();
// The point a level byte lands on.
constexpr int pointOfLevel(int level) { return 2 * level; }

// What a level means: 2.5 bytes per dB, byte 0 at 20 dB SPL (the virtual
// unit's microphone is calibrated so; a real unit's absolute level is as
// good as its microphone). The session shows bytes on a 0 … 100 scale.
constexpr double kBytesPerDb = 2.5;
constexpr double kZeroByteSpl = 20.0;
constexpr double splOfLevel(double level) { return level * 2.55 / kBytesPerDb + kZeroByteSpl; }

} // namespace MicBands
