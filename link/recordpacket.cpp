/*
 * Turns one record of a parameter block into the setter command and payload that write it, with
 * values passed through ParamLimits first. packetOf picks the command and builds the payload;
 * recordPacket then adds the WriteRecord that names what the write sets. A record with no byte
 * ranges at the given input count yields command 0 and an empty payload.
 */
#include "link/recordpacket.h"

#include "link/payloads.h"
#include "unitdata/paramlimits.h"

#include <cmath>

using namespace DspLayout;

namespace {
// Sources below this are analog and route per input; from here on each source is a left/right
// pair.
constexpr int kFirstDigitalSource = 2;

quint32 routingBits(const DspConfig &values, int ch, int source, int inputs)
{
    // Analog source: bit i is set when input i is routed, for i below both inputs and
    // kAnalogSlots.
    if (source < kFirstDigitalSource) {
        quint32 bits = 0;
        for (int i = 0; i < inputs && i < kAnalogSlots; ++i) {
            if (values.analogRouted(ch, source, i) != 0.0f)
                bits |= 1u << i;
        }
        return bits;
    }
    const StereoMix mix = values.digitalMix(ch, source - kFirstDigitalSource);
    // A digital source owns bits 2*source and 2*source+1 for left and right; source 3 fully routed
    // gives bits 6 and 7, 0xC0.
    return (mix.routedL != 0.0f ? 1u << (2 * source) : 0u) | (mix.routedR != 0.0f ? 1u << (2 * source + 1) : 0u);
}
}

// Undo, redo and the edits kept while no unit was there send whole records
// from a block that may hold values the unit does not accept (read from it or
// from a file): they leave limited, as every other write does.
namespace {
struct Wire
{
    CmdCode cmd = 0;
    UCharBuffer payload;
};
Wire packetOf(const ConfigRecord &record, const DspConfig &values, int inputs);
}

RecordPacket recordPacket(const ConfigRecord &record, const DspConfig &values, int inputs)
{
    const Wire wire = packetOf(record, values, inputs);
    RecordPacket packet;
    packet.cmd = wire.cmd;
    packet.payload = wire.payload;
    // Main and Source keep only the command; the other kinds add channel, band or mix indices.
    packet.record.cmd = packet.cmd;
    switch (record.kind) {
    case ConfigRecord::Main:
    case ConfigRecord::Source:
        break;
    case ConfigRecord::Output:
    case ConfigRecord::SpeakerType:
        packet.record.channel = record.channel;
        break;
    case ConfigRecord::Band:
        // Uses the chosen command, so high-pass, low-pass and ordinary bands stay distinct
        // records.
        packet.record = WriteRecord::band(packet.cmd, record.channel, record.index);
        break;
    case ConfigRecord::MixGain:
        packet.record = WriteRecord::mixGain(record.channel, record.index, record.source);
        break;
    case ConfigRecord::MixRouting:
        packet.record = WriteRecord::mixRouting(record.channel, record.source);
        break;
    }
    return packet;
}

namespace {
Wire packetOf(const ConfigRecord &record, const DspConfig &values, int inputs)
{
    const int ch = record.channel;
    // Nothing to send for this record at this input count: cmd 0, empty payload.
    if (ConfigRecords::byteRanges(record, inputs).isEmpty())
        return {};
    switch (record.kind) {
    case ConfigRecord::Main: {
        const MainRecord main = values.mainRecord();
        // A NaN or infinite word0 goes out as 0.
        const float word0 = std::isfinite(main.word0) ? main.word0 : 0.0f;
        return {CMD_SET_MAIN, mainPayload(word0, ParamLimits::limitedVolume(main.volume), main.word2 != 0.0f,
                                          main.on != 0.0f)};
    }
    case ConfigRecord::Source:
        return {CMD_SET_SOURCE, sourcePayload(values.source())};
    case ConfigRecord::Output: {
        const OutputRecord out = ParamLimits::limited(values.outputRecord(ch));
        return {CMD_SET_OUTPUT, outputPayload(ch, out.volume, out.delay, out.phase, out.outputOn, out.eqBypass)};
    }
    case ConfigRecord::SpeakerType:
        return {CMD_SET_SPEAKER_TYPE, speakerTypePayload(ch, values.speakerType(ch), values.speakerTypeAux(ch))};
    case ConfigRecord::Band: {
        const int band = record.index;
        const EqBand b = ParamLimits::limited(band, values.band(ch, band));
        // The band index selects the command; the payload layout is the same for all three.
        const CmdCode cmd = band == kBandHighPass ? CMD_SET_HIGH_PASS
            : band == kBandLowPass                ? CMD_SET_LOW_PASS
                                                  : CMD_SET_EQ_BAND;
        return {cmd, eqBandPayload(ch, band, b.enable, b.freq, b.gain, b.q, b.kind)};
    }
    case ConfigRecord::MixGain:
        return {CMD_SET_MIX_GAIN,
                mixGainPayload(ch, record.index,
                               ParamLimits::limitedMixGain(values.mixGain(ch, record.source, record.index)),
                               record.source)};
    case ConfigRecord::MixRouting:
        return {CMD_SET_MIX_ROUTING, mixRoutingPayload(ch, routingBits(values, ch, record.source, inputs),
                                                       record.source)};
    }
    // A kind none of the cases handles also gives cmd 0.
    return {};
}
} // namespace
