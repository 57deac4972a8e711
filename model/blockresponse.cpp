/*
 * Computes a channel's response straight from a DspConfig block, without a model. blockFilters
 * limits each EQ slot through ParamLimits, passing flatBlock() to flatViewBand as the flat
 * reference. blockChannelSettings adds volume, switch, phase and delay to those filters.
 * blockInputGain and blockMainGain turn routing and main volume into plain amplitudes.
 * blockTransfers ties all of these into one closure that keeps a Prediction::Transfers cache
 * between calls.
 */
#include "model/blockresponse.h"

#include <algorithm>
#include <cmath>

#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"

namespace Response {

namespace {
// The flat bands a bypassed channel shows; they do not depend on the counts.
const DspConfig &flatBlock()
{
    // Built on the first call only; every later call returns this same block.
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
    // A channel outside the block gets default-constructed filters.
    ChannelFilters filters;
    if (!DspLayout::isValidChannel(channel))
        return filters;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const EqBand band = ParamLimits::limited(slot, flatViewBand(block, flatBlock(), channel, slot));
        Filter &x = filters[size_t(slot)];
        x.enable = band.enable;
        // The frequency is rounded to whole Hz, for example 1234.6 becomes 1235, and a NaN or
        // infinite frequency becomes 0.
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

Prediction::ChannelSettings blockChannelSettings(const DspConfig &block, int channel)
{
    Prediction::ChannelSettings s;
    if (!DspLayout::isValidChannel(channel)) {
        s.on = false;
        return s;
    }
    s.filters = blockFilters(block, channel);
    s.volumeDb = ParamLimits::limitedVolume(block.volume(channel));
    // Any nonzero switch value counts as on.
    s.on = block.outputOn(channel) != 0.0f;
    s.phaseDegrees = ParamLimits::limitedPhase(block.phase(channel));
    s.delayMs = ParamLimits::limitedDelay(block.delay(channel));
    return s;
}

double blockInputGain(const DspConfig &block, int channel, int inputCount)
{
    if (!DspLayout::isValidChannel(channel))
        return 0.0;
    int source = block.source();
    if (source < 0 || source >= DspLayout::kSourceCount)
        source = 1; // as the model reads an unknown source
    const bool digital = source >= DspLayout::kAnalogMixCount;
    // A digital source always counts two inputs; an analog one counts inputCount, clamped to 0 …
    // kAnalogSlots.
    const int inputs = digital ? 2 : std::clamp(inputCount, 0, DspLayout::kAnalogSlots);
    double gain = 0.0;
    for (int input = 0; input < inputs; ++input)
        if (block.isMixRouted(channel, source, input))
            gain += std::pow(10.0, ParamLimits::limitedMixGain(block.mixGain(channel, source, input)) / 20.0);
    return gain;
}

double blockMainGain(const DspConfig &block)
{
    if (block.mainOn() == 0.0f)
        return 0.0;
    // For example, a main volume of −6 dB gives about 0.501.
    return std::pow(10.0, ParamLimits::limitedVolume(block.mainVolume()) / 20.0);
}

BlockTransferFunction blockTransfers()
{
    // The shared_ptr lets every copy of the returned closure use one cache; the frequencies are
    // reset only when the grid differs from the last one.
    auto cache = std::make_shared<Prediction::Transfers>();
    return [cache](const DspConfig &block, int channel, int inputCount, const QVector<double> &grid,
                   QVector<std::complex<double>> &out) {
        if (cache->frequencies() != grid)
            cache->setFrequencies(grid);
        cache->update(channel, blockChannelSettings(block, channel));
        const double gain = blockInputGain(block, channel, inputCount) * blockMainGain(block);
        const QVector<std::complex<double>> &t = cache->transfer(channel);
        out.resize(grid.size());
        for (int i = 0; i < grid.size(); ++i)
            out[i] = i < t.size() ? t.at(i) * gain : 0.0;
    };
}

} // namespace Response
