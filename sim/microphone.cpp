#include "sim/microphone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "unitdata/paramlimits.h"

void SimMicrophone::setFilterResponse(FilterResponse response)
{
    filterDb = std::move(response);
    lastBlock.clear();
}

QByteArray SimMicrophone::levels(const DspConfig &block, int outputCount)
{
    const int outputs = std::clamp(outputCount, 0, int(DspLayout::kChannelCount));
    const QByteArray bytes = block.bytes();
    if (bytes != lastBlock || outputs != lastOutputs) {
        lastBlock = bytes;
        lastOutputs = outputs;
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
    std::uniform_real_distribution<double> flickerDb(-kFlickerDb, kFlickerDb);
    QByteArray out(MicBands::kLevelCount, '\0');
    for (int k = 0; k < MicBands::kLevelCount; ++k) {
        double db = heardDb[size_t(k)];
        if (std::isnan(db) || db < -std::numeric_limits<double>::max())
            continue; // silence
        if (flicker)
            db += flickerDb(noise);
        const double level = std::round(kZeroDbByte + kBytesPerDb * db);
        out[k] = char(static_cast<unsigned char>(std::clamp(level, 0.0, 255.0)));
    }
    return out;
}
