#pragma once

// A channel's filter response read straight from a parameter block, as the
// unit plays it: the block's values limited as the unit takes them, the EQ
// bands of a bypassed channel flat. For those that hold a block and no
// model (the virtual unit's microphone is handed this function).

#include "model/response.h"

class DspConfig;

namespace Response {

ChannelFilters blockFilters(const DspConfig &block, int channel);
// What the channel's EQ bands and crossovers do at hz, in dB (volume and
// the channel's switch not included); 0 for a channel outside the block.
double blockFilterDb(const DspConfig &block, int channel, double hz);

} // namespace Response
