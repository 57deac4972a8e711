#pragma once

// What the unit accepts in each field of a channel record, kept in one place:
// scene imports (the window and dsplink alike) refuse a scene with any value
// outside it, naming the field, and the session brings every record it sends
// inside it first, so odd values in a block read from a unit are shown and
// sent back limited, never as they came.

#include <QString>
#include <QStringList>

#include "unitdata/dspconfig.h"

namespace ParamLimits {

// The main volume takes whole dB only.
constexpr int kMainVolumeMin = -40;
constexpr int kMainVolumeMax = 6;
constexpr double kVolumeMin = -40.0;
constexpr double kVolumeMax = 6.0;
constexpr double kDelayMinMs = 0.0;
constexpr double kDelayMaxMs = 10.0;
constexpr double kFreqMin = 20.0;
constexpr double kFreqMax = 20000.0;
constexpr double kGainMin = -18.0;
constexpr double kGainMax = 12.0;
constexpr double kQMin = 0.7;
constexpr double kQMax = 9.0;
// The routing gains the strips write: 0 dB routed, -15 dB for a digital
// side, -40 dB not routed.
constexpr double kMixGainMin = -40.0;
constexpr double kMixGainMax = 0.0;
constexpr int kSlopeMax = DspLayout::kCrossoverSlopeMax;
constexpr int kSpeakerTypeMax = 18;
// A volume that is not a number plays at the quietest setting.
constexpr double kSafeVolume = kVolumeMin;

// Every value of channels 0 … outputCount − 1 (routing of inputs
// 0 … inputCount − 1 and of the three digital sources) that the unit does
// not accept, one translated line each that names the field, its value and
// what is accepted: "CH1 delay 1e9 ms is outside 0 … 10 ms". Empty when
// every value is accepted.
QStringList problems(const DspConfig &block, int inputCount, int outputCount);

// The nearest accepted value. A value that is not a number (NaN) takes the
// field's safe value: the quietest volume, no delay, flat gain, the default
// frequency and Q of the band, a filter off.
OutputRecord limited(const OutputRecord &record);
EqBand limited(int band, const EqBand &values);
double limitedVolume(double dB);
double limitedDelay(double ms);
double limitedPhase(double degrees);
double limitedMixGain(double dB);

// How a number is shown in the lines above: up to six significant digits,
// an exponent without "+" or leading zeros ("1e9"), "nan", "inf", "-inf".
QString number(double value);

} // namespace ParamLimits
