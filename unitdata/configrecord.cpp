/*
 * Maps each ConfigRecord to the byte ranges it occupies in a DspConfig block, and uses those
 * ranges to list, compare and copy blocks record by record. all() produces the candidate records,
 * and differing() filters them through equal(). equal() and copy() both call byteRanges(), so a
 * record's ranges decide both what counts as a change and which bytes are moved. Output counts are
 * clamped to 0 … 12 and input counts to 0 … 14 before use.
 */
#include "unitdata/configrecord.h"

#include <cstring>

using namespace DspLayout;

namespace {
// Sources 0 and 1 are analog and 2 … 4 are digital, matching kAnalogMixCount in the layout.
constexpr int kFirstDigitalSource = 2;
constexpr int kWord = 4;

bool isAnalog(int source) { return source >= 0 && source < kFirstDigitalSource; }
bool isDigital(int source) { return source >= kFirstDigitalSource && source < kSourceCount; }
}

namespace ConfigRecords {

QList<ConfigRecord> all(int outputs, int inputs)
{
    outputs = qBound(0, outputs, kChannelCount);
    inputs = qBound(0, inputs, kAnalogSlots);
    QList<ConfigRecord> records;
    records.append(ConfigRecord{ConfigRecord::Main});
    records.append(ConfigRecord{ConfigRecord::Source});
    for (int ch = 0; ch < outputs; ++ch) {
        records.append(ConfigRecord{ConfigRecord::Output, ch});
        records.append(ConfigRecord{ConfigRecord::SpeakerType, ch});
        for (int band = 0; band < kBandSlotCount; ++band)
            records.append(ConfigRecord{ConfigRecord::Band, ch, band});
        for (int source = 0; source < kSourceCount; ++source) {
            // An analog source gets one gain record per input, and a digital source gets two (left
            // and right). For example, outputs 1 and inputs 4 give Main, Source, then Output,
            // SpeakerType, 33 bands, 2 × (4 + 1) analog and 3 × (2 + 1) digital records: 56 in
            // all.
            const int gains = isAnalog(source) ? inputs : 2;
            for (int input = 0; input < gains; ++input)
                records.append(ConfigRecord{ConfigRecord::MixGain, ch, input, source});
            records.append(ConfigRecord{ConfigRecord::MixRouting, ch, -1, source});
        }
    }
    return records;
}

QList<ConfigRecord> differing(const DspConfig &a, const DspConfig &b, int outputs, int inputs)
{
    QList<ConfigRecord> records;
    // Identical blocks skip the per-record scan, so the common no-change case costs a single
    // byte-array comparison.
    if (a == b)
        return records;
    const QList<ConfigRecord> candidates = all(outputs, inputs);
    for (const ConfigRecord &record : candidates) {
        if (!equal(a, b, record, inputs))
            records.append(record);
    }
    return records;
}

QList<QPair<int, int>> byteRanges(const ConfigRecord &record, int inputs)
{
    const int ch = record.channel;
    const int s = record.source;
    inputs = qBound(0, inputs, kAnalogSlots);
    switch (record.kind) {
    case ConfigRecord::Main:
        // The four main words (word0, volume, word2, on) from 11908, 16 bytes, are written as one
        // unit.
        return {{kOffMainWord0, kMainRecordSize}};
    case ConfigRecord::Source:
        return {{kOffSource, kWord}};
    case ConfigRecord::Output:
        if (isValidChannel(ch))
            return {{channelOffset(ch), kChAnalogMix}};
        break;
    case ConfigRecord::SpeakerType:
        if (isValidChannel(ch))
            return {{channelFieldOffset(ch, kChSpeakerType), 2 * kWord}};
        break;
    case ConfigRecord::Band:
        if (bandOffset(ch, record.index) >= 0)
            return {{bandOffset(ch, record.index), kEqBandSize}};
        break;
    case ConfigRecord::MixGain:
        if (isAnalog(s) && analogGainOffset(ch, s, record.index) >= 0)
            return {{analogGainOffset(ch, s, record.index), kWord}};
        if (isDigital(s) && isValidChannel(ch) && (record.index == 0 || record.index == 1))
            return {{digitalMixOffset(ch, s - kFirstDigitalSource) + record.index * kWord, kWord}};
        break;
    case ConfigRecord::MixRouting:
        if (isAnalog(s) && isValidChannel(ch) && inputs > 0)
            return {{analogRoutedOffset(ch, s, 0), inputs * kWord}};
        if (isDigital(s) && isValidChannel(ch))
            return {{digitalMixOffset(ch, s - kFirstDigitalSource) + kStereoRoutedL, 2 * kWord}};
        break;
    }
    // An out-of-range channel, index or source yields no ranges, so equal() reports such a record
    // as equal and copy() leaves `to` untouched.
    return {};
}

bool equal(const DspConfig &a, const DspConfig &b, const ConfigRecord &record, int inputs)
{
    const auto ranges = byteRanges(record, inputs);
    for (const auto &range : ranges) {
        // The comparison is bytewise, so words differing only as +0/−0 or in NaN bits count as
        // different, unlike float ==.
        if (std::memcmp(a.constData() + range.first, b.constData() + range.first, size_t(range.second)) != 0)
            return false;
    }
    return true;
}

void copy(DspConfig &to, const DspConfig &from, const ConfigRecord &record, int inputs)
{
    const auto ranges = byteRanges(record, inputs);
    for (const auto &range : ranges)
        std::memcpy(to.data() + range.first, from.constData() + range.first, size_t(range.second));
}

} // namespace ConfigRecords
