#pragma once

// A channel's filter response read straight from a parameter block, as the
// unit plays it: the block's values limited as the unit takes them, the EQ
// bands of a bypassed channel flat. For those that hold a block and no
// model (the virtual unit's microphone is handed these functions).

#include <QVector>
#include <complex>
#include <functional>
#include <memory>

#include "model/prediction.h"
#include "model/response.h"

class DspConfig;

namespace Response {

ChannelFilters blockFilters(const DspConfig &block, int channel);
// What the channel's EQ bands and crossovers do at hz, in dB (volume and
// the channel's switch not included); 0 for a channel outside the block.
double blockFilterDb(const DspConfig &block, int channel, double hz);

// The channel's settings as Prediction::channelSettings reads them from
// the model, here from a block.
Prediction::ChannelSettings blockChannelSettings(const DspConfig &block, int channel);
// What reaches an output of a signal that is the same on every input of
// the source in use: the sum of its routed inputs' gains (amplitude, 0
// when none is routed). The first `inputCount` analog inputs count.
double blockInputGain(const DspConfig &block, int channel, int inputCount);
// The main volume as amplitude, 0 while the main output is muted.
double blockMainGain(const DspConfig &block);

// An output's complex transfer from that signal to the output, on a grid
// of frequencies: input gains, channel settings, main volume and mute.
// `out` gets one value per grid point. Keeps each channel's filters from
// one call to the next and evaluates a filter again only when its values
// change (as the prediction does); not thread-safe.
using BlockTransferFunction = std::function<void(const DspConfig &block, int channel, int inputCount,
                                                 const QVector<double> &grid, QVector<std::complex<double>> &out)>;
BlockTransferFunction blockTransfers();

} // namespace Response
