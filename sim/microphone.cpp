/*
 * Turns a DSP block into one level byte per level point, heard either in a cabin or as a power
 * sum. In a cabin, hearCabin multiplies each output's transfer by its driver's response on the
 * shared cabinFrequencies() grid, adds the outputs with phase and averages power per band.
 * Otherwise hearPowerSum adds each switched-on output's dB in power at the point's frequency.
 * levels() keeps the result in heardDb, keyed on the block bytes and the clamped counts, and the
 * setters clear that key; spread or flicker is then drawn anew on every call.
 */
#include "sim/microphone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "unitdata/paramlimits.h"

namespace {

// The ratio between neighbouring level points, and half of it on a log
// scale: a band reaches that far either side of its point.
double micLevelRatio()
{
    return MicBands::frequency(MicBands::pointOfLevel(1)) / MicBands::frequency(MicBands::pointOfLevel(0));
}

// True for NaN and for −infinity (the only value below −max), both of which mark an empty band.
bool micSilent(double db)
{
    return std::isnan(db) || db < -std::numeric_limits<double>::max();
}

} // namespace

// Level 0 has no point below it, so its low edge sits half a level step down on a log scale, the
// square root of the level ratio below its point.
double SimMicrophone::bandLowHz(int k)
{
    if (k > 0)
        return MicBands::frequency(MicBands::pointOfLevel(k) - 1);
    return MicBands::frequency(MicBands::pointOfLevel(0)) / std::sqrt(micLevelRatio());
}

// The top level likewise reaches half a level step above its own point.
double SimMicrophone::bandHighHz(int k)
{
    if (k < MicBands::kLevelCount - 1)
        return MicBands::frequency(MicBands::pointOfLevel(k) + 1);
    return MicBands::frequency(MicBands::pointOfLevel(k)) * std::sqrt(micLevelRatio());
}

const QVector<double> &SimMicrophone::cabinFrequencies()
{
    // Built on first use and shared by all instances; hearCabin skips any driver sampled at
    // another count of points.
    static const QVector<double> grid = [] {
        QVector<double> f;
        f.reserve(MicBands::kLevelCount * kPointsPerBand);
        for (int k = 0; k < MicBands::kLevelCount; ++k) {
            const double low = std::log(bandLowHz(k));
            const double high = std::log(bandHighHz(k));
            // The middle of each of kPointsPerBand equal shares of the band.
            for (int j = 0; j < kPointsPerBand; ++j)
                f.append(std::exp(low + (high - low) * (j + 0.5) / kPointsPerBand));
        }
        return f;
    }();
    return grid;
}

int SimMicrophone::cabinByte(double spl)
{
    // Values below kFloorSpl round and clamp to 0, and +infinity clamps to 255.
    if (micSilent(spl))
        return 0;
    return int(std::clamp(std::round(kBytesPerDb * (spl - kFloorSpl)), 0.0, 255.0));
}

void SimMicrophone::setFilterResponse(FilterResponse response)
{
    // Clearing the cached block makes the next levels() call hear again.
    filterDb = std::move(response);
    lastBlock.clear();
}

void SimMicrophone::setCabin(const QVector<QVector<Complex>> &drivers, OutputTransfer transfer)
{
    cabin = drivers;
    outputTransfer = std::move(transfer);
    lastBlock.clear();
}

void SimMicrophone::setSpread(double db, quint32 seed)
{
    // A non-finite spread means none; reseeding makes the same seed repeat the same readings.
    spreadDb = std::isfinite(db) ? std::clamp(db, 0.0, kMaxSpreadDb) : 0.0;
    moving.seed(seed);
}

void SimMicrophone::hearPowerSum(const DspConfig &block, int outputs)
{
    // Powers add, so two outputs each at 0 dB give about 3.01 dB; with no filter response set, the
    // inner loop never runs and every band is silent.
    for (int k = 0; k < MicBands::kLevelCount; ++k) {
        const double hz = MicBands::frequency(MicBands::pointOfLevel(k));
        double power = 0.0;
        for (int ch = 0; ch < outputs && filterDb; ++ch) {
            if (block.outputOn(ch) == 0.0f)
                continue;
            const double db = ParamLimits::limitedVolume(block.volume(ch)) + filterDb(block, ch, hz);
            if (std::isfinite(db))
                power += std::pow(10.0, db / 10.0);
        }
        heardDb[size_t(k)] = power > 0.0 ? 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
    }
}

void SimMicrophone::hearCabin(const DspConfig &block, int outputs, int inputs)
{
    const QVector<double> &grid = cabinFrequencies();
    const int n = grid.size();
    summed.fill(Complex(0.0), n);
    Complex *sum = summed.data();
    for (int ch = 0; ch < outputs && ch < cabin.size(); ++ch) {
        const QVector<Complex> &driver = cabin.at(ch);
        if (driver.size() != n)
            continue; // no driver on this output
        outputTransfer(block, ch, inputs, grid, transfer);
        if (transfer.size() != n)
            continue;
        const Complex *t = transfer.constData();
        const Complex *d = driver.constData();
        for (int i = 0; i < n; ++i) {
            // Transfer times driver, added with phase: two equal outputs in phase give four times
            // one output's power (+6.02 dB), and in opposite polarity they cancel.
            const double re = t[i].real() * d[i].real() - t[i].imag() * d[i].imag();
            const double im = t[i].real() * d[i].imag() + t[i].imag() * d[i].real();
            sum[i] = Complex(sum[i].real() + re, sum[i].imag() + im);
        }
    }
    for (int k = 0; k < MicBands::kLevelCount; ++k) {
        double power = 0.0;
        // Mean over the band's points, which are even in log frequency, as pink noise has equal
        // power per equal log share.
        for (int i = k * kPointsPerBand; i < (k + 1) * kPointsPerBand; ++i)
            power += std::norm(sum[i]);
        power /= kPointsPerBand;
        heardDb[size_t(k)] =
            power > 0.0 && std::isfinite(power) ? 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
    }
}

QByteArray SimMicrophone::levels(const DspConfig &block, int outputCount, int inputCount)
{
    const int outputs = std::clamp(outputCount, 0, int(DspLayout::kChannelCount));
    const int inputs = std::clamp(inputCount, 0, int(DspLayout::kAnalogSlots));
    const QByteArray &bytes = block.bytes();
    // Hearing is redone only when the bytes or counts change; the spread and flicker below are
    // drawn on every call.
    if (bytes != lastBlock || outputs != lastOutputs || inputs != lastInputs) {
        lastBlock = bytes;
        lastOutputs = outputs;
        lastInputs = inputs;
        if (hasCabin())
            hearCabin(block, outputs, inputs);
        else
            hearPowerSum(block, outputs);
    }
    QByteArray out(MicBands::kLevelCount, '\0');
    if (hasCabin()) {
        std::uniform_real_distribution<double> moved(-spreadDb, spreadDb);
        for (int k = 0; k < MicBands::kLevelCount; ++k) {
            double db = heardDb[size_t(k)];
            // Two draws per band, in band order; cabin and room add in power, so a silent band
            // reads just the moved room noise.
            if (spreadDb > 0.0) {
                // The cabin's level where the microphone is now, and the
                // room's own noise there.
                const double here = micSilent(db) ? 0.0 : std::pow(10.0, (db + moved(moving)) / 10.0);
                const double room = std::pow(10.0, (kNoiseFloorSpl + moved(moving)) / 10.0);
                db = 10.0 * std::log10(here + room);
            }
            out[k] = char(static_cast<unsigned char>(cabinByte(db)));
        }
        return out;
    }
    std::uniform_real_distribution<double> flickerDb(-kFlickerDb, kFlickerDb);
    for (int k = 0; k < MicBands::kLevelCount; ++k) {
        double db = heardDb[size_t(k)];
        if (micSilent(db))
            continue; // silence
        if (flicker)
            db += flickerDb(noise);
        // 0 dB reads kZeroDbByte, and each dB moves it by kBytesPerDb.
        const double level = std::round(kZeroDbByte + kBytesPerDb * db);
        out[k] = char(static_cast<unsigned char>(std::clamp(level, 0.0, 255.0)));
    }
    return out;
}
