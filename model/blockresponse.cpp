#include "model/blockresponse.h"

#include <cmath>

#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"

namespace Response {

namespace {
// The flat bands a bypassed channel shows; they do not depend on the counts.
const DspConfig &flatBlock()
{
    static const DspConfig flat = [] {
        DspConfig block;
        makeDefaultConfig(block, DspLayout::kChannelCount, 8);
        return block;
    }();
    return flat;
}
} // namespace

ChannelFilters blockFilters(const DspConfig &block, int channel)
{
    ChannelFilters filters;
    if (!DspLayout::isValidChannel(channel))
        return filters;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const EqBand band = ParamLimits::limited(slot, flatViewBand(block, flatBlock(), channel, slot));
        Filter &x = filters[size_t(slot)];
        x.enable = band.enable;
        x.freq = std::isfinite(band.freq) ? std::round(band.freq) : 0.0;
        x.gain = band.gain;
        x.q = band.q;
    }
    return filters;
}

double blockFilterDb(const DspConfig &block, int channel, double hz)
{
    if (!DspLayout::isValidChannel(channel))
        return 0.0;
    return channelDb(blockFilters(block, channel), hz);
}

} // namespace Response
