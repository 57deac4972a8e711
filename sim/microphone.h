#pragma once

#include <QByteArray>
#include <array>
#include <functional>
#include <random>

#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"

// The virtual unit's microphone. It hears pink noise played through every
// switched-on output channel: each channel's volume and the response of
// its EQ bands and crossovers, summed in power (the channels' noises are
// unrelated, so their phases do not matter), sampled at the frequencies of
// the 32 level points (MicBands). The main volume is left out, as a tune
// is set up at one listening level. Pink noise has the same power in every
// band of the same width in octaves, so on its own it reads flat; it also
// flickers, by up to kFlickerDb either way from one read to the next.
//
// A level of L dB becomes the byte kZeroDbByte + kBytesPerDb × L, held to
// 0 … 255: one channel at 0 dB with flat filters reads 200 (78 on the
// session's 0 … 100 scale), silence 0.
//
// The filters' response is computed above the virtual unit, so it is handed
// in; without it the microphone hears nothing and the unit answers with
// the levels it was given. Not thread-safe: the unit calls it under its lock.
class SimMicrophone
{
public:
    // What a channel's EQ bands and crossovers do at hz, in dB.
    using FilterResponse = std::function<double(const DspConfig &block, int channel, double hz)>;

    static constexpr double kZeroDbByte = 200.0;
    static constexpr double kBytesPerDb = 2.5;
    static constexpr double kFlickerDb = 0.5;

    void setFilterResponse(FilterResponse response);
    bool hears() const { return bool(filterDb); }
    void setFlicker(bool on) { flicker = on; }

    // The 32 level bytes heard from the first `outputCount` channels of `block`.
    QByteArray levels(const DspConfig &block, int outputCount);
    // The level in dB at level point k without the flicker (−inf for silence).
    double levelDb(int k) const { return heardDb[size_t(k)]; }

private:
    FilterResponse filterDb;
    bool flicker = true;
    std::mt19937 noise { 26 };
    // The block last heard and what it gave: the filters are computed only
    // when the settings change.
    QByteArray lastBlock;
    int lastOutputs = -1;
    std::array<double, MicBands::kLevelCount> heardDb {};
};
