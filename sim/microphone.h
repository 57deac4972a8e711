#pragma once

#include <QByteArray>
#include <QVector>
#include <array>
#include <complex>
#include <functional>
#include <random>

#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"

// The virtual unit's microphone.
//
// In a cabin (setCabin) it sits at the listening position of a car. Pink
// noise, the same on every input, goes through each output's routed inputs
// and channel settings, the main volume and mute (all handed in as the
// output's transfer, computed above the virtual unit) and then through the
// driver on that output, whose response at the microphone the cabin holds.
// The outputs add up with their phase, so delays and polarity make the dips
// and peaks they make in a car. Each of the 32 level points reads the power
// of that sum over its own band, from the geometric midpoint with the point
// below to the one with the point above (the lowest and highest bands as
// wide as the others): pink noise puts the same power into every equal
// share of an octave, so the band's level is the mean power of the sum
// over log frequency, taken at kPointsPerBand points spread evenly on that
// scale. Outputs without a driver play into nothing.
//
// Calibration in a cabin: a band at L dB SPL becomes the level byte
// kBytesPerDb × (L − kFloorSpl), held to 0 … 255: 20 dB SPL and below (and
// silence) read 0, the floor; 60 dB SPL reads 100, 80 dB SPL 150, and
// 122 dB SPL or more 255.
//
// Moving the microphone (setSpread) adds to every band of every reading a
// variation drawn evenly from ±spread dB, and the noise of the room at
// kNoiseFloorSpl (which varies as much). The source is seeded: the same
// seed gives the same readings. Averaged over many readings the variation
// cancels, and the bands well above the noise read the cabin's levels.
//
// Without a cabin it hears each switched-on output's volume and filters
// (handed in as a level in dB) summed in power, unrelated noises with flat
// drivers: a level of L dB becomes kZeroDbByte + kBytesPerDb × L, and it
// flickers by up to kFlickerDb either way from one read to the next.
//
// Without either, the unit answers with the levels it was given. Not
// thread-safe: the unit calls it under its lock.
class SimMicrophone
{
public:
    using Complex = std::complex<double>;
    // What a channel's EQ bands and crossovers do at hz, in dB.
    using FilterResponse = std::function<double(const DspConfig &block, int channel, double hz)>;
    // An output's complex transfer, from the noise on the inputs to the
    // output, at each frequency of `grid`.
    using OutputTransfer = std::function<void(const DspConfig &block, int channel, int inputCount,
                                              const QVector<double> &grid, QVector<Complex> &out)>;

    static constexpr double kZeroDbByte = 200.0;
    static constexpr double kBytesPerDb = MicBands::kBytesPerDb;
    static constexpr double kFlickerDb = 0.5;
    static constexpr double kFloorSpl = MicBands::kZeroByteSpl;
    static constexpr double kNoiseFloorSpl = 30.0;
    static constexpr int kPointsPerBand = 64;
    static constexpr quint32 kDefaultSeed = 40;
    static constexpr double kMaxSpreadDb = 20.0;

    // The frequencies a cabin's drivers are given at: band k's points are
    // [k × kPointsPerBand, (k + 1) × kPointsPerBand).
    static const QVector<double> &cabinFrequencies();
    // The edges of level point k's band.
    static double bandLowHz(int k);
    static double bandHighHz(int k);
    // The level byte of L dB SPL in a cabin (0 for silence).
    static int cabinByte(double spl);

    void setFilterResponse(FilterResponse response);
    // A cabin: per output, the driver's response at cabinFrequencies() (an
    // empty one for an output without a driver), and the outputs' transfer.
    void setCabin(const QVector<QVector<Complex>> &drivers, OutputTransfer transfer);
    bool hasCabin() const { return bool(outputTransfer); }
    bool hears() const { return bool(filterDb) || hasCabin(); }
    void setFlicker(bool on) { flicker = on; }
    // ± dB per band and reading, 0 for a microphone that stays put.
    void setSpread(double db, quint32 seed = kDefaultSeed);
    double spread() const { return spreadDb; }

    // The 32 level bytes heard from the first `outputCount` channels of
    // `block` fed from its first `inputCount` inputs.
    QByteArray levels(const DspConfig &block, int outputCount, int inputCount = 8);
    // The level at level point k without flicker or spread: dB SPL in a
    // cabin, else dB (−inf for silence).
    double levelDb(int k) const { return heardDb[size_t(k)]; }

private:
    void hearCabin(const DspConfig &block, int outputs, int inputs);
    void hearPowerSum(const DspConfig &block, int outputs);

    FilterResponse filterDb;
    OutputTransfer outputTransfer;
    QVector<QVector<Complex>> cabin;
    bool flicker = true;
    double spreadDb = 0.0;
    std::mt19937 noise { 26 };
    std::mt19937 moving { kDefaultSeed };
    // The block last heard and what it gave: the filters are computed only
    // when the settings change.
    QByteArray lastBlock;
    int lastOutputs = -1;
    int lastInputs = -1;
    QVector<Complex> transfer;  // scratch: one output's transfer
    QVector<Complex> summed;    // scratch: the sum at the microphone
    std::array<double, MicBands::kLevelCount> heardDb {};
};
